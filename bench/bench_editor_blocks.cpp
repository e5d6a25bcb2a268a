// Block formatting of a large selection: the first 1,000 paragraphs of
// Debian's python3.11-doc library pages in one document, loaded into a
// headless 800 x 600 editor on the screen canvas, all of it selected, then
// MakeList("ul"), IncreaseIdent and SetAlignment("center"), each timed
// alone on a freshly loaded document. Beside them Qt's QTextEdit
// (offscreen platform) over the whole document: QTextCursor::createList,
// and QTextBlockFormat merges of one more indent level and of centred
// alignment. Counters give the medians in milliseconds and the ratios
// editor/Qt (below 1: faster).
#include <benchmark/benchmark.h>

#include <string>

#include "editorbench.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr int kParagraphs = 1000;
constexpr int kRuns = 3;

void BM_EditorBlocks(benchmark::State& State) {
  bench::TSelectedParagraphs doc(kParagraphs);
  if (doc.Html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  THtmlEditor* ed = doc.Ed;
  for (auto _ : State) {
    const double list = doc.Time(kRuns, [&] { ed->MakeList(u"ul", nullptr); });
    const double indent = doc.Time(kRuns, [&] { ed->IncreaseIdent(); });
    const double center = doc.Time(kRuns, [&] { ed->SetAlignment(u"center"); });
    State.SetIterationTime(list + indent + center);
    // What the list command made of the paragraphs: items of one list.
    doc.Time(1, [&] { ed->MakeList(u"ul", nullptr); });
    State.counters["lists"] = ed->Doc()->Body()->Countof(u"ul");
    State.counters["items"] = ed->Doc()->Body()->Countof(u"ul") == 1
                                  ? static_cast<TElement*>(ed->Doc()->Body()->FirstChildTag())->Countof(u"li")
                                  : 0;
    const bench::TQtBlockTimes qt = bench::QtBlockTimes(doc.Html, kRuns);
    bench::ReportRows(State, "qt",
                      {{"list", list, qt.CreateList}, {"indent", indent, qt.Indent}, {"center", center, qt.Center}});
  }
}

BENCHMARK(BM_EditorBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
