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
    const double bold = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetBold(true); });
    const double color = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetColor(0xFFFF0000); });
    const double size = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetFontSize(20); });
    State.SetIterationTime(bold + color + size);
    State.counters["bold_ms"] = bold * 1e3;
    State.counters["color_ms"] = color * 1e3;
    State.counters["size_ms"] = size * 1e3;
    const bench::TQtFormatTimes qt = bench::QtFormatTimes(html, kRuns);
    if (qt.Bold > 0) {
      State.counters["qt_bold_ms"] = qt.Bold * 1e3;
      State.counters["qt_color_ms"] = qt.Color * 1e3;
      State.counters["qt_size_ms"] = qt.FontSize * 1e3;
      State.counters["bold/qt"] = bold / qt.Bold;
      State.counters["color/qt"] = color / qt.Color;
      State.counters["size/qt"] = size / qt.FontSize;
    }
  }
}

BENCHMARK(BM_EditorFormat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
