// DOCX to HTML side by side: our converter and Debian's pandoc ("pandoc -f
// docx -t html") on the same documents, written by bench/docx/
// make_bench_docx.py with python3-docx: about 100 pages of styled text with
// lists and tables, and one with 200 pictures.
//
// pandoc runs as a process: its time per document is wall time minus its
// start-up, measured on a document of one empty paragraph. Without pandoc,
// or without python3-docx to write the documents, the benchmarks are
// skipped (tools/bench installs both); a failing pandoc run fails its
// benchmark. The cold mode converts each document once in a fresh process
// (coldrun.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coldrun.h"
#include "htrtf/htrtf.h"
#include "htutils/startup.h"

namespace {

using namespace ht;

const char* const kNames[] = {"long.docx", "pictures.docx"};

// The generated documents, removed at exit.
struct TDocFolder {
  std::string Path;  // empty when the documents cannot be made
  TDocFolder() {
    const std::string d = "/tmp/ht_bench_" + std::to_string(getpid()) + "_docx";
    const std::string cmd = "/usr/bin/python3 '" HT_SOURCE_DIR "/bench/docx/make_bench_docx.py' '" + d +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) Path = d;
  }
  ~TDocFolder() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

const std::string& DocFolder() {
  static const TDocFolder folder;
  return folder.Path;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// One conversion of the package's bytes per iteration: the String
// interface (UTF-16 HTML, what the editor opens) or the UTF-8 result.
template <bool UTF8>
void ConvertWarm(benchmark::State& State) {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  if (DocFolder().empty()) {
    State.SkipWithError("python3-docx is not installed");
    return;
  }
  const std::string bytes = ReadAll(DocFolder() + "/" + kNames[State.range(0)]);
  const TBytes data(bytes.begin(), bytes.end());
  for (auto _ : State) {
    TDOCXConverter c(UTF8);
    c.ParseBytes(data);
    if constexpr (UTF8) {
      const UTF8String html = c.TakeUTF8();
      benchmark::DoNotOptimize(html.data());
    } else {
      const String html = c.TakeHTML();
      benchmark::DoNotOptimize(html.data());
    }
  }
  State.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
void BM_DocxToHtml(benchmark::State& State) { ConvertWarm<false>(State); }
void BM_DocxToUTF8(benchmark::State& State) { ConvertWarm<true>(State); }
// Argument: 0 the long document, 1 the pictures. Wall time, as for the peer.
BENCHMARK(BM_DocxToHtml)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxToUTF8)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cold mode: each document converted once in a fresh process, from
// its file, by the String interface ("docx") or to UTF-8 ("docx-utf8").
void RunCold(benchmark::State& State, const char* Kind) {
  if (DocFolder().empty()) {
    State.SkipWithError("python3-docx is not installed");
    return;
  }
  htbench::RunColdConversions(State, Kind, DocFolder() + "/" + kNames[State.range(0)]);
}
void BM_DocxToHtmlCold(benchmark::State& State) { RunCold(State, "docx"); }
void BM_DocxToUTF8Cold(benchmark::State& State) { RunCold(State, "docx-utf8"); }
BENCHMARK(BM_DocxToHtmlCold)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxToUTF8Cold)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Wall time of one pandoc run, or a negative value when it fails.
double RunPandoc(const std::string& File) {
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(("pandoc -f docx -t html '" + File + "' >/dev/null 2>&1").c_str());
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : -1;
}

void BM_Pandoc(benchmark::State& State) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
    State.SkipWithError("pandoc is not installed");
    return;
  }
  if (DocFolder().empty()) {
    State.SkipWithError("python3-docx is not installed");
    return;
  }
  double startup = 1e9;
  for (int i = 0; i < 3; ++i) startup = std::min(startup, RunPandoc(DocFolder() + "/empty.docx"));
  const std::string file = DocFolder() + "/" + kNames[State.range(0)];
  double total = 0;
  for (auto _ : State) {
    const double run = startup < 0 ? -1 : RunPandoc(file);
    if (run < 0) {
      // A failing peer times nothing: the benchmark fails instead.
      State.SkipWithError("pandoc failed");
      return;
    }
    const double t = std::max(1e-6, run - startup);
    total += t;
    State.SetIterationTime(t);
  }
  State.counters["docs_per_s"] = static_cast<double>(State.iterations()) / total;
  State.counters["startup_ms"] = startup * 1000;
}
BENCHMARK(BM_Pandoc)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
