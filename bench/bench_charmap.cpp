// Opening the symbol picker for DejaVu Sans (about 6,000 glyphs): the grid
// document generated from the font's characters, parsed, then styled and laid
// out at the picker's 900 pixel width on the screen canvas, each step timed
// alone (medians). No packaged peer draws the same grid; the reference is
// the engine alone on a plain table of the same size (same rows, cells and
// characters, no hint classes or style sheet), parsed and laid out the same
// way. Counters give the medians in milliseconds, each step's share of the
// whole, and the ratio whole / plain table.
#include <benchmark/benchmark.h>

#include "editor/fhteditactions/fhteditactions.h"
#include "enginebench.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/dom/document.h"

namespace ht {
namespace {

constexpr int kRuns = 5;
constexpr int kWidth = 900, kHeight = 700;

TOwned<THtDocument> Parse(const String& Html) {
  TOwned<THtDocument> d(NewObject<THtDocument>(THtCanvasFMX::StaticClass(), false));
  d->Parse(Html, heUTF16, 0);
  return d;
}

// The same rows and characters as a bare table.
String PlainTable(const std::vector<uint32_t>& Codes) {
  String r = u"<table><tr>";
  int inRow = 0;
  for (uint32_t c : Codes) {
    if (c <= 32) continue;
    if (inRow == 21) {
      r += u"</tr><tr>";
      inRow = 0;
    }
    r += u"<td>&#" + IntToStr(int64_t(c)) + u";</td>";
    ++inRow;
  }
  return r + u"</tr></table>";
}

void BM_CharMapOpen(benchmark::State& State) {
  bench::StartScreenCanvas();
  const std::vector<uint32_t> codes = FontFamilyCodePoints(u"DejaVu Sans");
  for (auto _ : State) {
    THtCharMap map;
    String grid;
    const double gen = bench::Median(kRuns, [] {}, [&] { grid = map.GenerateMapHTML(u"DejaVu Sans"); });
    TOwned<THtDocument> doc;
    const double parse = bench::Median(kRuns, [&] { doc.reset(); }, [&] { doc = Parse(grid); });
    const double layout = bench::Median(kRuns, [&] { doc = Parse(grid); }, [&] { doc->CalcSize(kWidth, kHeight); });
    const String plain = PlainTable(codes);
    const double plainAll = bench::Median(kRuns, [&] { doc.reset(); }, [&] {
      doc = Parse(plain);
      doc->CalcSize(kWidth, kHeight);
    });
    const double whole = gen + parse + layout;
    State.SetIterationTime(whole);
    State.counters["glyphs"] = double(map.CellsWritten);
    State.counters["generate_ms"] = gen * 1e3;
    State.counters["parse_ms"] = parse * 1e3;
    State.counters["layout_ms"] = layout * 1e3;
    State.counters["generate_share"] = gen / whole;
    State.counters["parse_share"] = parse / whole;
    State.counters["layout_share"] = layout / whole;
    State.counters["plain_table_ms"] = plainAll * 1e3;
    State.counters["whole/plain"] = whole / plainAll;
  }
}

BENCHMARK(BM_CharMapOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
