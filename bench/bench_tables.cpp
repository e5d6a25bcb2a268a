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
//
// Painting the same table, its cell borders also declared in CSS (litehtml
// draws none from the border attribute): one viewport from the middle and
// the whole table, ours on a surface that draws nothing but counts,
// litehtml through a container that builds every cell's border geometry
// into the same kind of surface (litehtml_geometry.h), as both build the
// geometry a drawing surface is handed.
//
// Sorting a 10,000-row table by a text, a "float" and a "date" column (no
// packaged peer sorts HTML tables): rows per second of Sort, and the ratio
// to a plain stable sort of the same keys read beforehand (the text keys
// compared by the same collation).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/collate.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

#include "enginebench.h"
#include "htmldraw/htmldraw.h"
#include "litehtml_geometry.h"
#include "nullcanvas.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 1024, kHeight = 768, kRuns = 5;

// CssBorders: the cells' borders are declared in the style sheet too, for
// painting beside litehtml, which draws none from the border attribute.
std::string MakeTableHtml(int Rows, int Cols, bool Fixed, bool CssBorders = false) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  std::string s = "<html><head><style>td, th {padding: 2px 4px}";
  if (CssBorders) s += " table, td, th {border: 1px solid #808080}";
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

void BM_TablePaint(benchmark::State& State, bool Whole) {
  bench::StartEngine();
  const std::string html = MakeTableHtml(1000, 10, false, true);
  static TObject target;
  for (auto _ : State) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TNullCanvas::StaticClass(), false));
    doc->Parse(UTF8ToString(html), heUTF16, 0);
    doc->CalcSize(kWidth, kHeight);
    const int height = doc->DocumentHeight, middle = height / 2;
    const TRect view{0, 0, kWidth, kHeight}, whole{0, 0, kWidth, height};
    const double ours = bench::Median(kRuns, [] {}, [&] {
      if (Whole)
        doc->Draw(&target, whole, whole, 0, 0, 0);
      else
        doc->Draw(&target, view, view, 0, static_cast<float>(-middle), 0);
    });
    bench::TLitehtmlGeometryContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const litehtml::position clip(0, 0, kWidth, kHeight);
    const double theirs = bench::Median(kRuns, [] {}, [&] {
      if (Whole)
        peer->draw(0, 0, 0, nullptr);
      else
        peer->draw(0, 0, -middle, &clip);
    });
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

BENCHMARK_CAPTURE(BM_TablePaint, viewport, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TablePaint, whole, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kSortRows = 10000;

// Column 0 text, 1 "float" (digit groups with blanks), 2 "date".
std::string MakeSortHtml() {
  static const char* const kWords[] = {"pear", "Apple", "apple", "fig", "Quince", "kiwi", "lime", "date"};
  std::string s = "<table><thead><tr><th>T</th><th>F</th><th>D</th></tr></thead><tbody>";
  uint32_t x = 12345;
  for (int r = 0; r < kSortRows; ++r) {
    x = x * 1103515245u + 12345u;
    const uint32_t v = x >> 8;
    char date[16];
    std::snprintf(date, sizeof date, "%02u.%02u.%04u", 1 + v % 28, 1 + (v >> 5) % 12, 1990 + (v >> 9) % 40);
    s += "<tr><td>" + std::string(kWords[v % 8]) + std::to_string(v % 997) + "</td><td class=float>" +
         std::to_string(v % 1000) + " " + std::to_string(100 + (v >> 10) % 900) + "</td><td class=date>" + date +
         "</td></tr>";
  }
  return s + "</tbody></table>";
}

// The same keys as Sort reads them, then a plain stable sort.
double PlainSort(TTableElement* T, int Col) {
  std::vector<std::pair<String, double>> keys;
  for (TTableRow* r : T->Body) {
    const String text = r->Cells(Col)->RawInnerText();
    double v = 0;
    if (Col == 1) {
      String t;
      for (char16_t ch : text)
        if (ch != u' ') t += ch;
      v = ParseFloat(t);
    } else if (Col == 2) {
      v = ParseDateTimeMask(text, u"");
    }
    keys.emplace_back(text, v);
  }
  return bench::Median(kRuns, [] {}, [&] {
    std::vector<std::pair<String, double>> k = keys;
    if (Col == 0)
      std::stable_sort(k.begin(), k.end(), [](const auto& A, const auto& B) { return AnsiCompareStr(A.first, B.first) < 0; });
    else
      std::stable_sort(k.begin(), k.end(), [](const auto& A, const auto& B) { return A.second < B.second; });
    benchmark::DoNotOptimize(k.data());
  });
}

void BM_TableSort(benchmark::State& State) {
  bench::StartEngine();
  SetCollationLocale("");
  const int col = static_cast<int>(State.range(0));
  const String html = UTF8ToString(MakeSortHtml());
  for (auto _ : State) {
    TOwned<THtDocument> doc = ParseOurs(html);
    doc->CalcSize(kWidth, kHeight);
    TTableElement* t = nullptr;
    for (TElement* e = doc->NextElement(); e && !t; e = e->NextElement()) t = ObjectAs<TTableElement>(e);
    if (!t || t->BodyCount() != kSortRows) {
      State.SkipWithError("table not built");
      break;
    }
    // Each run sorts the other way round, from the order the last left.
    const double ours = bench::Median(kRuns, [] {}, [&] { t->Sort(col, true); });
    const double plain = PlainSort(t, col);
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["rows_per_s"] = kSortRows / ours;
    State.counters["plain_ms"] = plain * 1e3;
    State.counters["ours/plain"] = ours / plain;
  }
}

BENCHMARK(BM_TableSort)->ArgName("col")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
