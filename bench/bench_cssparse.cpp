// Style sheet parsing: the style sheets of the Python documentation
// (python3.11-doc) repeated to 0.4 MB and 4 MB, parsed into a sheet and
// freed. The median of several runs is reported as MB/s of UTF-8 source;
// the two sizes show whether the time grows linearly with the sheet: the
// larger case prints its rate over the smallest one's ("vs_smallest", 1.0
// when the time is linear).
//
// HT_BENCH_CSSONCE=<size in 0.1 MB>: one parse + free of the sheet at that
// size, then exit (for callgrind or cachegrind: counts independent of the
// machine's load); with HT_BENCH_CSSREPEAT=<n>, n of them, printing the
// median time (and that of the freeing alone) and the minor page faults of
// the runs after the first (the memory a freed sheet gave back and the next
// one faults in again).
// HT_BENCH_CSSHEAP=<size>: the heap a parsed sheet holds
// per source byte. HT_BENCH_CSSDUMP=1: every rule, selector, declaration,
// compiled declaration and index bucket of each style sheet of the
// documentation and of their concatenation, on standard output; a digest
// of it before and after a change shows that the sheets read the same.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/stylesheet.h"
#include "htutils/codepages.h"
#include "htutils/startup.h"

namespace ht {
namespace {

const char* const kSheetNames[] = {"basic", "classic", "default", "pydoctheme", "pygments"};

std::string ReadSheet(const char* Name) {
  std::ifstream f(std::string("/usr/share/doc/python3.11/html/_static/") + Name + ".css", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string DocStyleSheets() {
  std::string all;
  for (const char* n : kSheetNames) all += ReadSheet(n) + "\n";
  return all;
}

// The documentation's sheets repeated to at least Tenths * 0.1 MB.
std::string RepeatedSheets(int64_t Tenths) {
  const std::string unit = DocStyleSheets();
  std::string bytes;
  if (unit.size() < 100) return bytes;
  while (bytes.size() < static_cast<size_t>(Tenths) * 100000) bytes += unit;
  return bytes;
}

void Started() {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    return true;
  }();
  (void)started;
}

// --- the dump ---------------------------------------------------------------

std::string U(StringView S) { return StringToUTF8(S); }

void DumpToken(std::string& O, const TCSSToken& T) {
  O += "[" + std::to_string(int(T.CType)) + " '" + U(T.Name) + "' " + std::to_string(T.StartPos) + "-" +
       std::to_string(T.EndPos) + " f" + std::to_string(+T.Flags) + " c" + std::to_string(T.Color) + " u" +
       std::to_string(int(T.MUnit)) + "]";
}

void DumpTokens(std::string& O, const TCSSTokens& Ts) {
  for (const TCSSToken& t : Ts) DumpToken(O, t);
}

void DumpMeasure(std::string& O, const TMeasure& M) {
  O += "{" + std::to_string(M.FValue) + " u" + std::to_string(int(M.FMUnit)) + " fl";
  for (int i = 0; i < 32; ++i)
    if (M.Flags.Contains(static_cast<TMeasureFlag>(i))) O += std::to_string(i) + ",";
  O += M.Calc ? " calc1" : " calc0";
  if (M.Calc) DumpTokens(O, *M.Calc);
  O += "}";
}

int ProcNumber(TCSSApplyProc P) {
  const TCSSApplyProc procs[] = {nullptr, CSSApplyProcs.Default, CSSApplyProcs.Background, CSSApplyProcs.Display,
                                 CSSApplyProcs.FontWeight, CSSApplyProcs.WhiteSpace};
  for (int i = 0; i < 6; ++i)
    if (P == procs[i]) return i;
  return 9;
}

void DumpValue(std::string& O, const TCSSValue& V, const TCSSSection* R) {
  O += "  " + U(V.Name) + " p" + std::to_string(V.Prop ? V.Prop->ID : -1) + " ";
  DumpToken(O, V.Token);
  O += " i" + std::to_string(V.Important) + std::to_string(V.Prefixed) + std::to_string(V.Inherit) + " a" +
       std::to_string(ProcNumber(V.ApplyProc)) + " ";
  DumpMeasure(O, V.Measure);
  DumpMeasure(O, V.Measure2);
  O += V.Section == R ? " s1 :" : " s0 :";
  DumpTokens(O, V.Tokens);
  O += " |" + U(V.AsString()) + "\n";
}

void DumpMaps(std::string& O, const char* Name, TCSSStyleMaps* M) {
  if (!M) return;
  const TCSSStyleMap* maps[] = {M->IdMap, M->TagMap, M->ClassMap, M->AttrMap, M->PseudoMap};
  for (int k = 0; k < 5; ++k) {
    if (!maps[k]) continue;
    for (int i = 0; i < maps[k]->BucketCount(); ++i) {
      const TCSSSelectors* b = maps[k]->BucketAt(i);
      O += std::string(Name) + std::to_string(k) + " " + U(b->Key) + ":";
      for (int j = 0; j < b->Count(); ++j) O += " " + std::to_string(b->Items(j)->Order);
      O += "\n";
    }
  }
}

std::string DumpSheet(const std::string& Bytes) {
  std::string o;
  auto* sheet = new TCSSStyleSheet;
  sheet->Parse(UTF8ToString(Bytes));
  for (int i = 0; i < sheet->SectionCount(); ++i) {
    const TCSSSection* r = sheet->Section(i);
    o += "rule " + std::to_string(i) + " " + std::to_string(r->BlockStartPos) + "-" + std::to_string(r->BlockEndPos) +
         " c" + std::to_string(r->Custom) + std::to_string(r->FontFace) + " m" +
         (r->MediaSet == DefaultMediaSet ? std::string("def") : U(r->MediaSet->AsString())) + " sel" +
         std::to_string(r->Selectors->StartPos) + "-" + std::to_string(r->Selectors->EndPos) + "\n";
    for (int j = 0; j < r->Selectors->Count(); ++j) {
      const TCSSSelector* s = r->Selectors->Items(j);
      o += " S " + U(s->AsString()) + " w" + std::to_string(s->Weight) + " o" + std::to_string(s->Order) + " sp" +
           std::to_string(s->Specificity()) + " " + std::to_string(s->StartPos) + "-" + std::to_string(s->EndPos) +
           "\n";
    }
    o += " V\n";
    for (int j = 0; j < r->Values.Count(); ++j) DumpValue(o, r->Values[j], r);
    o += " C\n";
    for (int j = 0; j < r->CompiledValues.Count(); ++j) DumpValue(o, r->CompiledValues[j], r);
    o += " AS " + U(r->AsString()) + "\n";
  }
  DumpMaps(o, "main", sheet->Main);
  DumpMaps(o, "before", sheet->Before);
  DumpMaps(o, "after", sheet->After);
  DumpMaps(o, "marker", sheet->Marker);
  o += "sheet " + U(sheet->AsString()) + "\n";
  delete sheet;
  return o;
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

struct TRegistrar {
  TRegistrar() {
    if (const char* size = std::getenv("HT_BENCH_CSSONCE")) {
      Started();
      const std::string bytes = RepeatedSheets(std::atoll(size));
      const String text = UTF8ToString(bytes);
      const char* repeat = std::getenv("HT_BENCH_CSSREPEAT");
      const int runs = repeat ? std::max(1, std::atoi(repeat)) : 1;
      std::vector<double> t, freeing;
      long faults = 0;
      for (int r = 0; r < runs; ++r) {
        const long before = MinorFaults();
        auto start = std::chrono::steady_clock::now();
        auto* sheet = new TCSSStyleSheet;
        sheet->Parse(text);
        if (r == 0) std::printf("%d rules\n", sheet->SectionCount());
        const auto parsed = std::chrono::steady_clock::now();
        delete sheet;
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        freeing.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - parsed).count());
        // The first run touches fresh memory; later ones show what a
        // repeated parse faults in again.
        if (r > 0) faults += MinorFaults() - before;
      }
      if (runs > 1) {
        std::sort(t.begin() + 1, t.end());
        std::sort(freeing.begin() + 1, freeing.end());
        const double median = t[1 + (t.size() - 1) / 2];
        std::printf("%d runs after the first: median %.2f ms (freeing %.2f ms), %.1f MB/s, %.0f minor faults per run\n",
                    runs - 1, median * 1e3, freeing[1 + (freeing.size() - 1) / 2] * 1e3,
                    static_cast<double>(bytes.size()) / 1e6 / median, static_cast<double>(faults) / (runs - 1));
      }
      std::fflush(stdout);
      std::_Exit(0);
    }
    if (const char* size = std::getenv("HT_BENCH_CSSHEAP")) {
      Started();
      const std::string bytes = RepeatedSheets(std::atoll(size));
      const String text = UTF8ToString(bytes);
      const size_t before = mallinfo2().uordblks;
      auto* sheet = new TCSSStyleSheet;
      sheet->Parse(text);
      const size_t after = mallinfo2().uordblks;
      std::printf("%zu source bytes, sheet heap %zu bytes, %.2f per source byte\n", bytes.size(), after - before,
                  static_cast<double>(after - before) / static_cast<double>(bytes.size()));
      delete sheet;
      std::fflush(stdout);
      std::_Exit(0);
    }
    if (std::getenv("HT_BENCH_CSSDUMP")) {
      Started();
      std::string all;
      for (const char* n : kSheetNames) {
        const std::string bytes = ReadSheet(n);
        const std::string o = std::string("FILE ") + n + "\n" + DumpSheet(bytes);
        std::fwrite(o.data(), 1, o.size(), stdout);
        all += bytes + "\n";
      }
      const std::string o = "ALL\n" + DumpSheet(all);
      std::fwrite(o.data(), 1, o.size(), stdout);
      std::fflush(stdout);
      std::_Exit(0);
    }
  }
} gRegistrar;

void BM_CSSParse_DocSheets(benchmark::State& State) {
  Started();
  const std::string bytes = RepeatedSheets(State.range(0));
  if (bytes.empty()) {
    State.SkipWithError("python3.11-doc style sheets not found (tools/bench installs them)");
    return;
  }
  const String text = UTF8ToString(bytes);
  // The rate of the smallest size run so far in this process.
  static double smallest = 0;
  static int64_t smallestSize = 0;
  for (auto _ : State) {
    std::vector<double> t;
    const long faults = MinorFaults();
    for (int r = 0; r < 7; ++r) {
      auto start = std::chrono::steady_clock::now();
      auto* sheet = new TCSSStyleSheet;
      sheet->Parse(text);
      delete sheet;
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Pages the runs faulted in: memory a freed sheet gave back to the
    // system and the next one took again.
    State.counters["minflt/run"] = static_cast<double>(MinorFaults() - faults) / 7;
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
