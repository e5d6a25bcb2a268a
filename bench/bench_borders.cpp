// Painting box decorations side by side with litehtml: a page of 1,000
// inline-block boxes with mixed border styles, widths and colours, some
// sides transparent, radii, outlines and box shadows, laid out once at
// 800 px and painted whole. Both engines paint onto the same kind of
// surface, one that draws nothing but counts its strokes, fills and
// shadows, and both build every side's geometry before handing it over:
// ours inside THtDocument.Draw; litehtml hands its container a box's border
// description, so the container here builds what a drawing container builds
// from it (a filled mitred polygon per side, two for double and the 3D
// styles, a stroked centre line for dots and dashes, arcs at rounded
// corners, the background's rectangle or rounded path) with the same
// surface's paths. litehtml has no outlines or box shadows, so those cost it
// nothing.
// "ours/litehtml" is the time ratio of one paint (below 1: ours is
// faster); each figure is the median of several paints.
#include <benchmark/benchmark.h>

#include <string>

#include "enginebench.h"
#include "litehtml_geometry.h"
#include "nullcanvas.h"
#include "../tests/support/decorated_boxes.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

void BM_PaintBoxDecorations(benchmark::State& State) {
  bench::StartEngine();
  const std::string html = test::DecoratedBoxesHtml(1000);
  static TObject target;
  for (auto _ : State) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TNullCanvas::StaticClass(), false));
    doc->Parse(UTF8ToString(html), heUTF16, 0);
    doc->CalcSize(kWidth, kHeight);
    const TRect whole{0, 0, kWidth, doc->DocumentHeight};
    const double ours = bench::Median(9, [] {}, [&] { doc->Draw(&target, whole, whole, 0, 0, 0); });

    bench::TLitehtmlGeometryContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const double theirs = bench::Median(9, [] {}, [&] { peer->draw(0, 0, 0, nullptr); });
    auto* surface = static_cast<TNullCanvas*>(doc->Surface);
    surface->Fills = surface->Strokes = surface->Shadows = 0;
    doc->Draw(&target, whole, whole, 0, 0, 0);
    container.ResetCounts();
    peer->draw(0, 0, 0, nullptr);
    State.counters["litehtml_fills"] = container.Fills();
    State.counters["litehtml_strokes"] = container.Strokes();
    State.counters["fills"] = surface->Fills;
    State.counters["strokes"] = surface->Strokes;
    State.counters["shadows"] = surface->Shadows;
    State.SetIterationTime(ours);
    State.counters["height"] = doc->DocumentHeight;
    State.counters["litehtml_height"] = peer->height();
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

BENCHMARK(BM_PaintBoxDecorations)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
