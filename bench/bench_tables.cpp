// Table layout side by side with litehtml: a generated table of 1,000 rows
// by 10 columns with a header row, a cell spanning 2 columns in every 10th
// row, a cell spanning 3 rows every 25 rows and a few words per cell, laid
// out at 1024 pixels. Both engines measure text with the same fixed metrics
// (litehtml_peer.h). Ours: Parse then CalcSize (styling, column measuring
// and distribution, layout), and a relayout alone (RecalcStyles then
// CalcSize); litehtml: creating the document then render. The "fixed" case
// declares table-layout: fixed with a width (only our side acts on it).
// The "wide" case is 40 rows by 2,000 columns under a header cell spanning
// them all, each row with a cell spanning 2 to 18 columns at its own place.
// Each figure is the median of 5 runs; "ours/litehtml" is the time ratio
// (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <string>

#include "enginebench.h"
#include "htmldraw/htmldraw.h"
#include "litehtml_peer.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 1024, kHeight = 768, kRuns = 5;

std::string MakeTableHtml(int Rows, int Cols, bool Fixed) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  std::string s = "<html><head><style>td, th {padding: 2px 4px}";
  if (Fixed) s += " table {table-layout: fixed; width: 100%}";
  s += "</style></head><body><table border=1><thead><tr>";
  if (Cols > 10)
    s += "<th colspan=" + std::to_string(Cols) + ">One header over every column</th>";
  else
    for (int c = 0; c < Cols; ++c) s += "<th>Column " + std::to_string(c) + "</th>";
  s += "</tr></thead><tbody>";
  int covered = 0;  // rows still covered by the last rowspan in column 0
  for (int r = 0; r < Rows; ++r) {
    s += "<tr>";
    int c = 0;
    if (covered > 0) {
      --covered;
      c = 1;
    } else if (r % 25 == 0) {
      s += "<td rowspan=3>spanning three rows</td>";
      covered = 2;
      c = 1;
    }
    const int spanAt = Cols > 10 ? (r * 37) % (Cols - 20) : -1, span = 2 + r % 17;
    for (; c < Cols; ++c) {
      const bool wide = r % 10 == 0 && c == 4;
      if (c == spanAt) s += "<td colspan=" + std::to_string(span) + ">";
      else s += wide ? "<td colspan=2>" : "<td>";
      for (int w = 0; w < 1 + (r + c) % 4; ++w) {
        if (w) s += ' ';
        s += kWords[(r * 7 + c * 3 + w) % 8];
      }
      s += "</td>";
      if (c == spanAt) c += span - 1;
      else if (wide) ++c;
    }
    s += "</tr>";
  }
  return s + "</tbody></table></body></html>";
}

TOwned<THtDocument> ParseOurs(const String& Html) {
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  d->Parse(Html, heUTF16, 0);
  return d;
}

void BM_TableLayout(benchmark::State& State, bool Fixed) {
  bench::StartEngine();
  const std::string html = MakeTableHtml(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)), Fixed);
  const String html16 = UTF8ToString(html);
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = bench::Median(
        kRuns, [&] { doc.reset(); },
        [&] {
          doc = ParseOurs(html16);
          doc->CalcSize(kWidth, kHeight);
        });
    const double relayout = bench::Median(kRuns, [] {}, [&] {
      doc->RecalcStyles();
      doc->CalcSize(kWidth, kHeight);
    });
    doc.reset();
    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    const double theirs = bench::Median(kRuns, [] {}, [&] {
      auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
      peer->render(kWidth);
    });
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
    State.counters["ours_relayout_ms"] = relayout * 1e3;
  }
}

BENCHMARK_CAPTURE(BM_TableLayout, auto, false)->Args({1000, 10})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableLayout, fixed, true)->Args({1000, 10})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableLayout, wide, false)->Args({40, 2000})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
