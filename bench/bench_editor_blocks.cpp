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
  const std::string html = bench::PythonDocParagraphs(kParagraphs);
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  const String text = UTF8ToString(html);
  auto fresh = [&] {
    ed->HTML()->SetText(text);
    bench::SelectEverything(ed);
  };
  for (auto _ : State) {
    const double list = bench::Median(kRuns, fresh, [&] { ed->MakeList(u"ul", nullptr); });
    const double indent = bench::Median(kRuns, fresh, [&] { ed->IncreaseIdent(); });
    const double center = bench::Median(kRuns, fresh, [&] { ed->SetAlignment(u"center"); });
    State.SetIterationTime(list + indent + center);
    // What the list command made of the paragraphs: items of one list.
    fresh();
    ed->MakeList(u"ul", nullptr);
    State.counters["lists"] = ed->Doc()->Body()->Countof(u"ul");
    State.counters["items"] = ed->Doc()->Body()->Countof(u"ul") == 1
                                  ? static_cast<TElement*>(ed->Doc()->Body()->FirstChildTag())->Countof(u"li")
                                  : 0;
    State.counters["list_ms"] = list * 1e3;
    State.counters["indent_ms"] = indent * 1e3;
    State.counters["center_ms"] = center * 1e3;
    const bench::TQtBlockTimes qt = bench::QtBlockTimes(html, kRuns);
    if (qt.CreateList > 0) {
      State.counters["qt_list_ms"] = qt.CreateList * 1e3;
      State.counters["qt_indent_ms"] = qt.Indent * 1e3;
      State.counters["qt_center_ms"] = qt.Center * 1e3;
      State.counters["list/qt"] = list / qt.CreateList;
      State.counters["indent/qt"] = indent / qt.Indent;
      State.counters["center/qt"] = center / qt.Center;
    }
  }
}

BENCHMARK(BM_EditorBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
