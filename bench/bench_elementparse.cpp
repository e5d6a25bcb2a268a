// Parsing into document elements beside parsing into plain markup nodes:
// the parse benchmark's large (10 MB) generated documents are read once into
// a THtDocument on a measuring surface (every node an element of its
// registered class, with its style object and run list) and once into a
// plain THtmlNode tree. Reported: elements (nodes) per second, and the heap
// bytes the built tree holds per element (node). The cascade is not run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "../tests/support/measure_canvas.h"
#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldocs.h"
#include "htmldraw/htmldraw.h"
#include "htmlpars/htmlpars.h"
#include "htutils/startup.h"

namespace {

using namespace ht;
using namespace htbench;

int64_t CountNodes(THtNode* N) {
  int64_t count = 0;
  for (THtNode* n = N; n; n = n->NextNode()) ++count;
  return count;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Builds the tree, counts it and measures what it holds before freeing it.
template <class Build>
void Run(benchmark::State& State, const String& Text, Build B) {
  int64_t nodes = 0;
  double perNode = 0;
  for (auto _ : State) {
    const size_t before = HeapInUse();
    std::unique_ptr<THtNode, TObjectDeleter> root(B(Text));
    const size_t after = HeapInUse();
    State.PauseTiming();
    nodes = CountNodes(root.get());
    perNode = nodes ? static_cast<double>(after - before) / static_cast<double>(nodes) : 0;
    root.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size() * sizeof(Char)));
  State.counters["nodes"] = static_cast<double>(nodes);
  State.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes * State.iterations()), benchmark::Counter::kIsRate);
  State.counters["bytes/node"] = perNode;
}

THtNode* BuildElements(const String& Text) {
  THtDocument* doc = NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false);
  doc->Parse(Text, heUTF16, 0);
  return doc;
}

THtNode* BuildNodes(const String& Text) {
  THtmlNode* root = NewObject<THtmlNode>();
  root->Parse(Text);
  return root;
}

struct TRegistrar {
  TRegistrar() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
    struct TGen {
      const char* Name;
      std::string (*Make)(size_t);
    } gens[] = {{"deep", DeepDoc}, {"table", TableDoc}, {"attrs", AttrDoc}, {"misnested", MisnestedDoc}};
    for (const TGen& g : gens) {
      auto text = std::make_shared<String>(UTF8ToString(g.Make(10 << 20)));
      const std::string base = std::string("ElementParse/") + g.Name + "/10240KB/";
      benchmark::RegisterBenchmark((base + "elements").c_str(), [text](benchmark::State& S) {
        Run(S, *text, BuildElements);
      })->Unit(benchmark::kMillisecond)->Iterations(3);
      benchmark::RegisterBenchmark((base + "nodes").c_str(), [text](benchmark::State& S) {
        Run(S, *text, BuildNodes);
      })->Unit(benchmark::kMillisecond)->Iterations(3);
    }
  }
};

const TRegistrar gRegistrar;

}  // namespace
