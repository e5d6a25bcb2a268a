// The editor's caret on a large real page: library/stdtypes.html of Debian's
// python3.11-doc loaded into a headless 800 x 600 editor on the screen
// canvas. Three steps: SetCarettoPoint at 100 points spread over the
// document (each after scrolling its part into view), CaretDown from the
// start through the whole document, and one DocChanged of a paragraph (the
// snapshot of its outer HTML). Beside them Qt's QTextEdit on the same HTML
// (offscreen platform): cursorForPosition at the same 100 view points and
// QTextCursor::movePosition(Down) through the document. Counters give the
// medians in milliseconds and the ratios editor/Qt (below 1: faster).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editorbench.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr char kPage[] = "/usr/share/doc/python3.11-doc/html/library/stdtypes.html";
constexpr int kRuns = 5;

void BM_EditorCaret(benchmark::State& State) {
  const std::string html = bench::ReadFileBytes(kPage);
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewPageEditor(State, form.get(), html);
  if (!ed) return;
  const int content = ed->GetContentHeight();
  int downSteps = 0;
  for (auto _ : State) {
    const double points = bench::Median(
        kRuns, [] {},
        [&] {
          for (int i = 0; i < 100; ++i) {
            ed->Scroll(0, static_cast<float>(content) * i / 100 - ed->OffsetY);
            ed->SetCarettoPoint(static_cast<float>(100 + (i % 5) * 100), 300);
          }
        });
    const double down = bench::Median(
        kRuns,
        [&] {
          ed->CaretStart();
          downSteps = 0;
        },
        [&] {
          while (ed->CaretDown()) ++downSteps;
        });
    TElement* para = nullptr;
    for (TElement* e = ed->Doc()->Body(); e && !para; e = e->NextElement())
      if (e->Tag() == u"p") para = e;
    const double changed = bench::Median(
        kRuns, [&] { ed->History->Clear(); }, [&] { ed->DocChanged(para, eopOther, true); });
    State.SetIterationTime(points + down + changed);
    State.counters["points_ms"] = points * 1e3;
    State.counters["down_ms"] = down * 1e3;
    State.counters["down_steps"] = downSteps;
    State.counters["docchanged_ms"] = changed * 1e3;
    const bench::TQtTextTimes qt = bench::QtTextTimes(html, kRuns);
    if (qt.CursorForPosition > 0) {
      State.counters["qt_points_ms"] = qt.CursorForPosition * 1e3;
      State.counters["qt_down_ms"] = qt.MoveDown * 1e3;
      State.counters["qt_down_steps"] = qt.DownSteps;
      State.counters["points/qt"] = points / qt.CursorForPosition;
      State.counters["down/qt"] = down / qt.MoveDown;
    }
  }
}

BENCHMARK(BM_EditorCaret)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
