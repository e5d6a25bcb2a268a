// Pointer moves side by side with litehtml: a generated document of about
// 100 pages (the layout benchmark's paragraphs with coloured and bold spans,
// at 800 x 600), laid out once and marked drawn, scrolled to its middle, then
// 200 moves across the viewport on a grid (each finds the element under the
// pointer and updates hover). litehtml runs on_mouse_over at the same
// points of its own rendering. "ours/litehtml" is the time ratio of the 200
// moves (below 1: ours is faster). The second case adds one positioned box. A second benchmark times saving and
// restoring a selection that spans the document (linear positions both ways;
// litehtml has no counterpart).
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/measure_canvas.h"
#include "enginebench.h"
#include "litehtml_peer.h"
#include "textdocs.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kMoves = 200;

TOwned<THtDocument> LaidOutDocument(const std::string& Html) {
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  doc->Parse(UTF8ToString(Html), heUTF16, 0);
  doc->CalcSize(kWidth, kHeight);
  // Marked drawn as a paint of the whole document would.
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  return doc;
}

// The grid point of move I in the viewport.
TPoint MovePoint(int I) { return TPoint{(I * 37) % kWidth, (I * 53) % kHeight}; }

void BM_PointerMoves(benchmark::State& State) {
  bench::StartEngine();
  std::string html = bench::MakeHtml(bench::TShape::Spans, 640);
  // Argument 1: the page also holds a positioned box, so every move looks
  // for the topmost element under the pointer past the first hit.
  if (State.range(0) == 1) html += "<div style='position:relative;z-index:1'>stacked</div>";
  for (auto _ : State) {
    TOwned<THtDocument> doc = LaidOutDocument(html);
    const int middle = doc->DocumentHeight / 2;
    doc->FDocOffsetY = static_cast<float>(-middle);
    const double ours = bench::Median(9, [] {}, [&] {
      for (int i = 0; i < kMoves; ++i) {
        const TPoint p = MovePoint(i);
        doc->OnMouseMove(p.X, p.Y, {});
      }
    });

    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const double theirs = bench::Median(9, [] {}, [&] {
      litehtml::position::vector redraw;
      for (int i = 0; i < kMoves; ++i) {
        const TPoint p = MovePoint(i);
        peer->on_mouse_over(p.X, p.Y + middle, p.X, p.Y, redraw);
      }
    });
    State.SetIterationTime(ours);
    State.counters["pages"] = static_cast<double>(doc->DocumentHeight) / kHeight;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

void BM_SaveRestoreSelection(benchmark::State& State) {
  bench::StartEngine();
  const std::string html = bench::MakeHtml(bench::TShape::Spans, 640);
  for (auto _ : State) {
    TOwned<THtDocument> doc = LaidOutDocument(html);
    TDocSelection* sel = doc->Selection;
    sel->SelectAll();
    sel->ShrinktoText();
    const double ours = bench::Median(9, [] {}, [&] {
      sel->SaveSelection();
      sel->RestoreSelection();
    });
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
  }
}

BENCHMARK(BM_PointerMoves)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRestoreSelection)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
