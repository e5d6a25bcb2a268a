// Flex and multi-column layout side by side with WeasyPrint: one page with
// a wrapping row flex container of N items and a two-column block of 10 x N
// lines, laid out at 800 pixels. Ours times THtDocument.CalcSize of a
// freshly parsed document on the measuring surface (fixed metrics);
// WeasyPrint (Debian's, installed by tools/bench) runs as a Python process
// that parses once and times only its render(), median of the same number
// of runs, printed back to us. WeasyPrint measures with real fonts and lays
// out paged media, so the ratio shows the order of magnitude, not a
// like-for-like text measure. litehtml lays out neither flex nor columns,
// so it is no peer here. "ours/weasyprint" is the time ratio (below 1: ours
// is faster); without WeasyPrint the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "htmldraw/htmldraw.h"
#include "enginebench.h"
#include "weasyprint_peer.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

std::string MakeFlexColumnsHtml(int Items) {
  std::string s =
      "<html><head><style>body { margin: 8px }"
      " .row { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: center }"
      " .item { flex-basis: 120px; flex-grow: 1; margin: 4px; padding: 4px; border: 1px solid #888 }"
      " .cols { column-count: 2; column-gap: 24px }</style></head><body><div class='row'>";
  for (int i = 0; i < Items; ++i)
    s += "<div class='item'>item " + std::to_string(i) + (i % 3 ? " with a few words" : "") + "</div>";
  s += "</div><div class='cols'>";
  for (int i = 0; i < Items * 10; ++i) s += "line " + std::to_string(i) + " of the columns<br>";
  return s + "</div></body></html>";
}

void BM_FlexColumnsLayout(benchmark::State& State) {
  bench::StartEngine();
  if (!bench::WeasyPrintInstalled()) {
    State.SkipWithError("weasyprint is not installed");
    return;
  }
  const int items = static_cast<int>(State.range(0));
  const std::string html = MakeFlexColumnsHtml(items);
  const std::string file = "/tmp/ht_bench_flexcolumns_" + std::to_string(items) + ".html";
  std::ofstream(file, std::ios::binary) << html;
  const String html16 = UTF8ToString(html);
  const int runs = 5;
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = bench::Median(
        runs,
        [&] {
          doc.reset(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
          doc->Parse(html16, heUTF16, 0);
        },
        [&] { doc->CalcSize(kWidth, kHeight); });
    doc.reset();
    const double theirs = bench::WeasyPrintMedian(file, runs);
    if (theirs <= 0) {
      State.SkipWithError("weasyprint did not run");
      break;
    }
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["weasyprint_ms"] = theirs * 1e3;
    State.counters["ours/weasyprint"] = ours / theirs;
  }
  std::remove(file.c_str());
}

BENCHMARK(BM_FlexColumnsLayout)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
