// RTF to HTML side by side: our converter and Debian's unrtf ("unrtf
// --html") on the same generated documents (1 MB and 10 MB: a font and a
// colour table, many paragraphs of self-written text with character
// formatting, hexadecimal escapes and Unicode escapes; the structured kind
// also has nested list items, table rows and hexadecimal pictures).
//
// unrtf runs as a process: its time per document is measured as wall time
// minus its start-up, measured on an empty document; a failing run fails
// the benchmark. The cold mode converts each document once in a fresh
// process (coldrun.h), through the String interface and streamed (the
// file's bytes in, UTF-8 out in pieces). Without unrtf on the
// PATH its benchmarks are skipped (tools/bench installs it).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "coldrun.h"
#include "htrtf/htrtf.h"
#include "htutils/startup.h"

namespace {

using namespace ht;

const char* const kWords[] = {"the",   "engine", "reads",  "rich",  "text",     "and",    "writes",
                              "plain", "markup", "with",   "fonts", "colours",  "tables", "lists",
                              "every", "line",   "counts", "here",  "nothing",  "more"};

// The generated document of about Size bytes; deterministic.
std::string RtfDoc(size_t Size, bool Structured) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 "
      "Times New Roman;}{\\f2\\fcharset204 Arial Cyr;}}\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128"
      "\\blue0;\\red0\\green0\\blue255;}\n\\margl1440\\margr1440\\pard\\plain\\f0\\fs22\n";
  if (Structured)
    s += "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}}"
         "{\\listlevel\\levelnfc4{\\leveltext \\'02\\'01.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc0"
         "{\\leveltext \\'02\\'02.;}{\\levelnumbers\\'01;}}\\listid1}}\n{\\*\\listoverridetable{\\listoverride\\listid1"
         "\\listoverridecount0\\ls1}}\n";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7FFF;
  };
  while (s.size() + 2 < Size) {
    const int kind = Structured ? next() % 8 : 7;
    if (kind == 0) {
      // A table row of three cells, one of them merged with the row above.
      s += "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx3000";
      s += next() % 2 ? "\\clvmrg" : "";
      s += "\\cellx6000\\clftsWidth2\\clwWidth1500\\cellx9000\\pard\\intbl ";
      for (int c = 0; c < 3; ++c) s += std::string(kWords[next() % 20]) + " " + kWords[next() % 20] + "\\cell ";
      s += "\\row\n";
      continue;
    }
    if (kind == 1) {
      // A picture of 200 bytes in hexadecimal text.
      s += "\\pard{\\*\\shppict{\\pict\\pngblip\\picw32\\pich32\\picwgoal480\\pichgoal480\n";
      for (int b = 0; b < 200; ++b) {
        static const char kHex[] = "0123456789abcdef";
        s += kHex[next() % 16];
        s += kHex[next() % 16];
        if (b % 64 == 63) s += "\n";
      }
      s += "}}\\par\n";
      continue;
    }
    s += "\\pard\\sa120\\sl276\\slmult1";
    if (kind == 2) s += "\\ls1\\ilvl" + std::to_string(next() % 3) + "\\li720\\fi-360";
    if (next() % 4 == 0) s += "\\qj";
    s += " ";
    const int words = 30 + next() % 40;
    for (int w = 0; w < words; ++w) {
      switch (next() % 16) {
        case 0:
          s += "{\\b ";
          s += kWords[next() % 20];
          s += "}";
          break;
        case 1:
          s += "{\\i\\cf" + std::to_string(1 + next() % 3) + " " + kWords[next() % 20] + "}";
          break;
        case 2:
          s += "caf\\'e9 na\\'efve";
          break;
        case 3:
          s += "\\u8364?\\u8212?";
          break;
        case 4:
          s += "{\\f2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}";
          break;
        default:
          s += kWords[next() % 20];
      }
      s += " ";
    }
    s += "\\par\n";
  }
  return s + "}";
}

const std::string& Doc(size_t Size, bool Structured) {
  static std::map<std::pair<size_t, bool>, std::string> docs;
  auto it = docs.find({Size, Structured});
  if (it == docs.end()) it = docs.emplace(std::make_pair(Size, Structured), RtfDoc(Size, Structured)).first;
  return it->second;
}

// 1 and 10 MB, plain and structured (second argument 1).
void Sizes(benchmark::internal::Benchmark* B) {
  for (const int structured : {0, 1})
    for (const int size : {1 << 20, 10 << 20}) B->Args({size, structured});
}

void BM_RtfToHtml(benchmark::State& State) {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  const std::string& doc = Doc(static_cast<size_t>(State.range(0)), State.range(1) != 0);
  for (auto _ : State) {
    // Files reach the converter one character per byte.
    const String html = RTFtoHTML(Latin1ToString(doc));
    benchmark::DoNotOptimize(html.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * doc.size()));
}
// Wall time, as for the peer.
BENCHMARK(BM_RtfToHtml)
    ->Apply(Sizes)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The streamed conversion of the same documents' bytes: UTF-8 handed on in
// pieces, neither a UTF-16 copy of the input nor the whole output held.
void BM_RtfToUTF8(benchmark::State& State) {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  const std::string& doc = Doc(static_cast<size_t>(State.range(0)), State.range(1) != 0);
  for (auto _ : State) {
    size_t n = 0;
    RTFBytesToUTF8(doc, [&](std::string_view S) { n += S.size(); });
    benchmark::DoNotOptimize(n);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * doc.size()));
}
BENCHMARK(BM_RtfToUTF8)
    ->Apply(Sizes)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same documents converted once in a fresh process each, through the
// String interface and streamed.
void RunCold(benchmark::State& State, const char* Kind) {
  const std::string& doc = Doc(static_cast<size_t>(State.range(0)), State.range(1) != 0);
  const std::string file =
      htbench::WriteColdInput(std::to_string(doc.size()) + "_" + std::to_string(State.range(1)) + ".rtf", doc);
  htbench::RunColdConversions(State, Kind, file);
  std::remove(file.c_str());
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * doc.size()));
}
void BM_RtfToHtmlCold(benchmark::State& State) { RunCold(State, "rtf"); }
void BM_RtfToUTF8Cold(benchmark::State& State) { RunCold(State, "rtf-utf8"); }
BENCHMARK(BM_RtfToHtmlCold)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToUTF8Cold)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

bool HaveUnrtf() { return std::system("command -v unrtf >/dev/null 2>&1") == 0; }

std::string UnrtfFolder() { return "/tmp/ht_bench_" + std::to_string(getpid()) + "_unrtf"; }

// Wall time of one "unrtf --html" run over File, in seconds, or a negative
// value when unrtf fails. It runs in a folder of its own, made for the run
// when missing: it writes the pictures it meets as files there.
double RunUnrtf(const std::string& File) {
  const std::string dir = UnrtfFolder();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(("cd '" + dir + "' && unrtf --html '" + File + "' >/dev/null 2>&1").c_str());
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : -1;
}

std::string WriteTemp(const std::string& Name, const std::string& Text) {
  const std::string path = "/tmp/ht_bench_" + std::to_string(getpid()) + "_" + Name + ".rtf";
  std::ofstream(path, std::ios::binary) << Text;
  return path;
}

void BM_Unrtf(benchmark::State& State) {
  if (!HaveUnrtf()) {
    State.SkipWithError("unrtf is not installed");
    return;
  }
  const std::string& doc = Doc(static_cast<size_t>(State.range(0)), State.range(1) != 0);
  const std::string file = WriteTemp(std::to_string(doc.size()) + "_" + std::to_string(State.range(1)), doc);
  const std::string empty = WriteTemp("empty", "{\\rtf1}");
  double startup = 1e9;
  bool failed = false;
  for (int i = 0; i < 5 && !failed; ++i) {
    const double t = RunUnrtf(empty);
    failed = t < 0;
    startup = std::min(startup, t);
  }
  for (auto _ : State) {
    const double t = failed ? -1 : RunUnrtf(file);
    if (t < 0) {
      // A failing peer times nothing: the benchmark fails instead.
      failed = true;
      break;
    }
    State.SetIterationTime(std::max(0.0, t - startup));
  }
  std::remove(file.c_str());
  std::remove(empty.c_str());
  std::error_code ec;
  std::filesystem::remove_all(UnrtfFolder(), ec);
  if (failed) {
    State.SkipWithError("unrtf failed");
    return;
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * doc.size()));
  State.counters["startup_ms"] = startup * 1000;
}
BENCHMARK(BM_Unrtf)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
