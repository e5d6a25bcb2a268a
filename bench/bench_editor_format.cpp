// Character formatting of a large selection: the first 1,000 paragraphs of
// Debian's python3.11-doc library pages in one document, loaded into a
// headless 800 x 600 editor on the screen canvas, all of it selected, then
// bold, a colour and a font size through the text style at the caret, each
// timed alone on a freshly loaded document. Beside them Qt's QTextEdit
// (offscreen platform) with QTextCursor::mergeCharFormat of the same
// properties over the whole document. Counters give the medians in
// milliseconds and the ratios editor/Qt (below 1: faster).
#include <benchmark/benchmark.h>

#include <string>

#include "editorbench.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr int kParagraphs = 1000;
constexpr int kRuns = 3;

void BM_EditorFormat(benchmark::State& State) {
  bench::TSelectedParagraphs doc(kParagraphs);
  if (doc.Html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  THtmlEditor* ed = doc.Ed;
  for (auto _ : State) {
    const double bold = doc.Time(kRuns, [&] { ed->TextStyle.SetBold(true); });
    const double color = doc.Time(kRuns, [&] { ed->TextStyle.SetColor(0xFFFF0000); });
    const double size = doc.Time(kRuns, [&] { ed->TextStyle.SetFontSize(20); });
    State.SetIterationTime(bold + color + size);
    const bench::TQtFormatTimes qt = bench::QtFormatTimes(doc.Html, kRuns);
    bench::ReportRows(State, "qt", {{"bold", bold, qt.Bold}, {"color", color, qt.Color}, {"size", size, qt.FontSize}});
  }
}

BENCHMARK(BM_EditorFormat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
