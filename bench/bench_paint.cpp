// Painting side by side with litehtml: a generated document of about 100
// pages (the layout benchmark's paragraphs of words with coloured and bold
// spans, at 800 x 600)
// laid out once, then painted onto a surface that draws nothing: one
// viewport in the middle of the document, and the whole document. Ours
// paints through THtDocument.Draw on a surface with text layouts whose
// text objects do nothing (so the stretches, ranges and culling are all
// done); litehtml draws through a container whose drawing callbacks do
// nothing. "ours/litehtml" is the time ratio of one paint (below 1: ours is
// faster); each figure is the median of several paints.
//
// The "backgrounds" cases paint the same document with a background on
// every paragraph, in turn a colour, a linear gradient, a radial gradient
// and a tiled 16 x 16 picture (litehtml 0.6 reads only the colour and the
// picture of these; its container is asked for the picture's size).
//
// The "layers" case paints 2,000 small positioned boxes with as many
// distinct z-indexes (half of them inside a wrapper that is no stacking
// context), whole: painting must not grow with layers times boxes. The
// "viewport_2layers" and "viewport_4layers" cases add one and three
// z-indexed boxes to the first document: a few layers must not cost a
// long document's viewport much.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/measure_canvas.h"
#include "enginebench.h"
#include "litehtml_peer.h"
#include "nullcanvas.h"
#include "textdocs.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

const char* const kBackgroundSheet =
    " .b0 { background: #e0e8ff }"
    " .b1 { background-image: linear-gradient(to right, #ffffff, #c0c0ff) }"
    " .b2 { background-image: radial-gradient(circle at 50% 50%, #ffffff, #ffc0c0) }"
    " .b3 { background: url(tile.png) repeat }";

// The paragraphs take the classes b0 to b3 in turn.
void AddBackgrounds(std::string& Html) {
  Html.insert(Html.find("</style>"), kBackgroundSheet);
  int n = 0;
  for (size_t at = Html.find("<p>"); at != std::string::npos; at = Html.find("<p>", at + 1))
    Html.replace(at, 3, "<p class=b" + std::to_string(n++ % 4) + ">");
}

void BM_Paint(benchmark::State& State, bool Whole, bool Backgrounds, int Layers = 1) {
  bench::StartEngine();
  std::string html = bench::MakeHtml(bench::TShape::Spans, 640);
  if (Backgrounds) AddBackgrounds(html);
  for (int z = 1; z < Layers; ++z)
    html.insert(html.find("<p"), "<div style='position:relative;z-index:" + std::to_string(z) + "'>z</div>");
  static TObject target;
  for (auto _ : State) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TNullCanvas::StaticClass(), false));
    doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return test::TestPng(16, 16); };
    doc->Parse(UTF8ToString(html), heUTF16, 0);
    doc->CalcSize(kWidth, kHeight);
    const int height = doc->DocumentHeight;
    const int middle = height / 2;
    const TRect view{0, 0, kWidth, kHeight};
    const TRect whole{0, 0, kWidth, height};
    const double ours = bench::Median(9, [] {}, [&] {
      if (Whole)
        doc->Draw(&target, whole, whole, 0, 0, 0);
      else
        doc->Draw(&target, view, view, 0, static_cast<float>(-middle), 0);
    });

    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    container.ImageSide = 16;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const litehtml::position clip(0, 0, kWidth, kHeight);
    const double theirs = bench::Median(9, [] {}, [&] {
      if (Whole)
        peer->draw(0, 0, 0, nullptr);
      else
        peer->draw(0, 0, -middle, &clip);
    });
    auto* surface = static_cast<TNullCanvas*>(doc->Surface);
    surface->Fills = surface->Images = 0;
    if (Whole)
      doc->Draw(&target, whole, whole, 0, 0, 0);
    else
      doc->Draw(&target, view, view, 0, static_cast<float>(-middle), 0);
    State.counters["fills"] = surface->Fills;
    State.counters["images"] = surface->Images;
    State.SetIterationTime(ours);
    State.counters["pages"] = static_cast<double>(height) / kHeight;
    State.counters["litehtml_pages"] = static_cast<double>(peer->height()) / kHeight;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

// Boxes with distinct z-indexes, interleaved up and down.
std::string LayersHtml(int Boxes) {
  std::string html = "<html><head><style>div.z{position:absolute;width:20px;height:20px;background:#c0c0ff}"
                     "</style></head><body><div>";
  for (int i = 0; i < Boxes; ++i) {
    if (i == Boxes / 2) html += "</div>";
    const int z = i % 2 ? i : -i;
    html += "<div class=z style='left:" + std::to_string(i % 40 * 20) + "px;top:" + std::to_string(i / 40 * 20) +
            "px;z-index:" + std::to_string(z) + "'>" + std::to_string(i) + "</div>";
  }
  return html + "</body></html>";
}

void BM_PaintLayers(benchmark::State& State) {
  bench::StartEngine();
  const std::string html = LayersHtml(2000);
  static TObject target;
  for (auto _ : State) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TNullCanvas::StaticClass(), false));
    doc->Parse(UTF8ToString(html), heUTF16, 0);
    doc->CalcSize(kWidth, kHeight);
    const TRect whole{0, 0, kWidth, doc->DocumentHeight};
    const double ours = bench::Median(9, [] {}, [&] { doc->Draw(&target, whole, whole, 0, 0, 0); });
    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const double theirs = bench::Median(9, [] {}, [&] { peer->draw(0, 0, 0, nullptr); });
    auto* surface = static_cast<TNullCanvas*>(doc->Surface);
    surface->Fills = 0;
    doc->Draw(&target, whole, whole, 0, 0, 0);
    State.counters["fills"] = surface->Fills;
    State.counters["layers"] = static_cast<double>(doc->Body() ? doc->Body()->ZLayers().size() : 0);
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

BENCHMARK_CAPTURE(BM_Paint, viewport, false, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, whole, true, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, backgrounds_viewport, false, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, backgrounds_whole, true, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, viewport_2layers, false, false, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, viewport_4layers, false, false, 4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLayers)->Name("BM_Paint/layers")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
