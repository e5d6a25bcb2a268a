// Writing documents back as HTML, side by side with libxml2's HTML writer:
// generated documents of paragraphs with inline spans, about 1 MB and
// 10 MB of markup, parsed once by each outside the timed part. Ours times
// THtDocument.GetOuterHTML and SaveToFileUTF8 (to a temporary file),
// libxml2 htmlDocDumpMemory of the same markup and htmlSaveFile of it (to
// a file of its own). A ratio is our time over libxml2's (below 1: ours is
// faster): the text in memory against the dump, the file against the
// file. Each figure is the median of several runs. The HTML of a selection
// over one paragraph in the middle is timed on its own (after a layout).
// The *_faults counters are the page faults of a call after the first,
// which shows whether a side maps fresh memory on every call (the first
// call of each maps its buffers once).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "enginebench.h"
#include "textdocs.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

using bench::Median;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Median seconds of Runs calls of Timed; Faults receives the page faults
// per call after the first, counted between the calls (untimed).
double MedianAndFaults(int Runs, const std::function<void()>& Timed, double& Faults) {
  long total = 0, last = 0;
  int calls = 0;
  const double t = Median(Runs, [&] {
    const long now = MinorFaults();
    if (calls++ > 1) total += now - last;
    last = now;
  }, Timed);
  total += MinorFaults() - last;
  Faults = Runs > 1 ? static_cast<double>(total) / (Runs - 1) : 0;
  return t;
}

// Paragraphs for about Megabytes of markup (a paragraph is about 620 bytes).
std::string MakeDocument(int Megabytes) { return bench::MakeHtml(bench::TShape::Spans, Megabytes * 1600); }

void BM_SaveHtml(benchmark::State& State) {
  bench::StartEngine();
  const int mb = static_cast<int>(State.range(0));
  const std::string html = MakeDocument(mb);
  const int runs = mb >= 10 ? 5 : 9;
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  doc->Parse(UTF8ToString(html), heUTF16, 0);
  htmlDocPtr peer = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                   HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  const std::string base = (std::filesystem::temp_directory_path() / ("ht_bench_save_" + std::to_string(::getpid()))).string();
  const String file = UTF8ToString(base + ".html");
  const std::string peerFile = base + "_libxml2.html";
  bool laidOut = false;
  for (auto _ : State) {
    size_t length = 0;
    double outerFaults = 0, saveFaults = 0, theirsFaults = 0, theirsSaveFaults = 0;
    const double outer = MedianAndFaults(runs, [&] { length = doc->GetOuterHTML().size(); }, outerFaults);
    const double save = MedianAndFaults(runs, [&] { doc->SaveToFileUTF8(file); }, saveFaults);
    const double theirs = MedianAndFaults(
        runs,
        [&] {
          xmlChar* mem = nullptr;
          int size = 0;
          htmlDocDumpMemory(peer, &mem, &size);
          benchmark::DoNotOptimize(size);
          xmlFree(mem);
        },
        theirsFaults);
    const double theirsSave = MedianAndFaults(
        runs, [&] { benchmark::DoNotOptimize(htmlSaveFile(peerFile.c_str(), peer)); }, theirsSaveFaults);
    // The selection's HTML of one paragraph in the middle.
    double selected = 0;
    if (doc->Body()) {
      TElement* p = doc->Body()->GetChild(doc->Body()->Count() / 2);
      if (p && p->Count() > 0) {
        if (!laidOut) doc->CalcSize(800, 600);
        laidOut = true;
        TElement* first = p->GetChild(0);
        TElement* last = p->GetChild(p->Count() - 1);
        doc->Selection->StartPos = 1;
        doc->Selection->SetStartElement(first);
        doc->Selection->EndPos = last->LastChar() + 1;
        doc->Selection->SetEndElement(last);
        selected = Median(runs, [] {}, [&] { benchmark::DoNotOptimize(doc->GetSelectedHTML()); });
      }
    }
    State.counters["ours_selectedhtml_ms"] = selected * 1e3;
    State.SetIterationTime(outer);
    State.counters["input_MB"] = static_cast<double>(html.size()) / 1e6;
    State.counters["output_chars"] = static_cast<double>(length);
    State.counters["ours_outer_ms"] = outer * 1e3;
    State.counters["ours_saveutf8_ms"] = save * 1e3;
    State.counters["libxml2_ms"] = theirs * 1e3;
    State.counters["libxml2_save_ms"] = theirsSave * 1e3;
    State.counters["outer/libxml2"] = outer / theirs;
    State.counters["saveutf8/libxml2"] = save / theirsSave;
    State.counters["ours_outer_faults"] = outerFaults;
    State.counters["ours_saveutf8_faults"] = saveFaults;
    State.counters["libxml2_faults"] = theirsFaults;
    State.counters["libxml2_save_faults"] = theirsSaveFaults;
  }
  std::filesystem::remove(StringToUTF8(file));
  std::filesystem::remove(peerFile);
  xmlFreeDoc(peer);
}
BENCHMARK(BM_SaveHtml)->Arg(1)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
