// Style sheet parsing: the style sheets of the Python documentation
// (python3.11-doc) repeated to 0.4 MB and 4 MB, parsed into a sheet and
// freed. The median of several runs is reported as MB/s of UTF-8 source;
// the two sizes show whether the time grows linearly with the sheet: the
// larger case prints its rate over the smallest one's ("vs_smallest", 1.0
// when the time is linear).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/stylesheet.h"
#include "htutils/codepages.h"
#include "htutils/startup.h"

namespace ht {
namespace {

std::string DocStyleSheets() {
  std::string all;
  for (const char* n : {"basic", "classic", "default", "pydoctheme", "pygments"}) {
    std::ifstream f(std::string("/usr/share/doc/python3.11/html/_static/") + n + ".css", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    all += ss.str() + "\n";
  }
  return all;
}

void BM_CSSParse_DocSheets(benchmark::State& State) {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    return true;
  }();
  (void)started;
  static const std::string unit = DocStyleSheets();
  if (unit.size() < 100) {
    State.SkipWithError("python3.11-doc style sheets not found (tools/bench installs them)");
    return;
  }
  const size_t target = static_cast<size_t>(State.range(0)) * 100000;
  std::string bytes;
  while (bytes.size() < target) bytes += unit;
  const String text = UTF8ToString(bytes);
  // The rate of the smallest size run so far in this process.
  static double smallest = 0;
  static int64_t smallestSize = 0;
  for (auto _ : State) {
    std::vector<double> t;
    for (int r = 0; r < 7; ++r) {
      auto start = std::chrono::steady_clock::now();
      auto* sheet = new TCSSStyleSheet;
      sheet->Parse(text);
      delete sheet;
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    State.SetIterationTime(t[t.size() / 2]);
    const double rate = static_cast<double>(bytes.size()) / 1e6 / t[t.size() / 2];
    State.counters["MB/s"] = rate;
    if (smallestSize == 0 || State.range(0) < smallestSize) {
      smallestSize = State.range(0);
      smallest = rate;
    } else if (State.range(0) > smallestSize) {
      State.counters["vs_smallest"] = rate / smallest;
    }
  }
  State.counters["source_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
// Sizes in units of 0.1 MB.
BENCHMARK(BM_CSSParse_DocSheets)->Arg(4)->Arg(40)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
