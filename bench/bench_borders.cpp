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

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

std::string BoxesHtml(int Count) {
  static const char* const kStyles[] = {"solid", "dashed", "dotted", "double", "groove", "ridge"};
  static const char* const kColors[] = {"#c00", "#0a0", "#00c", "#888", "#c80"};
  std::string h = "<html><body style=\"margin:8px\">";
  for (int i = 0; i < Count; ++i) {
    std::string s = "display:inline-block;width:" + std::to_string(40 + i % 7 * 10) +
                    "px;height:" + std::to_string(20 + i % 3 * 8) + "px;margin:6px;";
    s += "border:" + std::to_string(i % 4 + 1) + "px " + kStyles[i % 6] + " " + kColors[i % 5] + ";";
    if (i % 6 == 1) s += "border-top-color:transparent;border-left-width:3px;";
    if (i % 6 == 4) s += "border-right:none;border-bottom-width:5px;";
    if (i % 3 == 0) s += "border-radius:" + std::to_string(i % 10 + 2) + "px;";
    if (i % 9 == 2) s += "border-radius:4px 12px 6px 0;";
    if (i % 4 == 0) s += "outline:1px solid #333;outline-offset:2px;";
    if (i % 5 == 0) s += "box-shadow:2px 2px 4px rgba(0,0,0,0.4);";
    h += "<div style=\"" + s + "\"></div>";
  }
  return h + "</body></html>";
}

void BM_PaintBoxDecorations(benchmark::State& State) {
  bench::StartEngine();
  const std::string html = BoxesHtml(1000);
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
