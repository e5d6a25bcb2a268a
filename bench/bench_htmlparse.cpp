// HTML parsing and tree building side by side: our tree builder, libxml2's
// HTML parser and Gumbo read the same UTF-8 bytes, each walks its tree once,
// counting nodes, and frees it. Documents are generated (deep nesting, wide
// tables, attribute-heavy, entity-dense, misnested markup; 1 KB to 10 MB) or
// the pages of the Python documentation. Each case prints every parser's
// median rate and the ratios to the peers; the peak memory of one parse of a
// 10 MB page is measured in a fresh process per parser.
//
// Our timing includes turning the bytes into UTF-16 text, since the peers
// decode their UTF-8 input themselves.
#include <benchmark/benchmark.h>

#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "htmlpars/attributes.h"
#include "htmlpars/htmlpars.h"
#include "htmldocs.h"
#include "htutils/startup.h"

namespace {

using namespace ht;
using namespace htbench;

// The HTML pages of Debian's python3.11-doc (installed by tools/bench), in
// path order: a fixed real-page set. Every page declares its charset.
const char* const kDocRoot = "/usr/share/doc/python3.11/html";

std::string ReadFile(const std::filesystem::path& P) {
  std::ifstream f(P, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::filesystem::path> DocFiles(const char* Ext) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kDocRoot, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == Ext && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> RealPages() {
  std::vector<std::string> pages;
  for (const auto& f : DocFiles(".html")) pages.push_back(ReadFile(f));
  return pages;
}

// One 10 MB page: the real pages one after another.
std::string TenMBPage(const std::vector<std::string>& Pages) {
  std::string s;
  for (size_t i = 0; s.size() < (10u << 20) && !Pages.empty(); ++i) s += Pages[i % Pages.size()];
  return s;
}

// ---- the three parsers, each walking its tree once -----------------------------

int64_t WalkOurs(THtNode* N) {
  int64_t count = 0;
  for (THtNode* n = N; n; n = n->NextNode()) ++count;
  return count;
}

int64_t ParseOurs(const std::string& Bytes) {
  THtmlNode root;
  root.Parse(UTF8ToString(Bytes));
  return WalkOurs(&root);
}

int64_t ParseLibxml2(const std::string& Bytes) {
  htmlDocPtr doc = htmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                      HTML_PARSE_NONET);
  int64_t count = 0;
  if (doc) {
    std::vector<xmlNodePtr> stack{reinterpret_cast<xmlNodePtr>(doc)};
    while (!stack.empty()) {
      xmlNodePtr n = stack.back();
      stack.pop_back();
      ++count;
      for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
    }
    xmlFreeDoc(doc);
  }
  return count;
}

int64_t ParseGumbo(const std::string& Bytes) {
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, Bytes.data(), Bytes.size());
  int64_t count = 0;
  std::vector<GumboNode*> stack{out->document};
  while (!stack.empty()) {
    GumboNode* n = stack.back();
    stack.pop_back();
    ++count;
    const GumboVector* kids = n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                  ? &n->v.element.children
                                  : n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children : nullptr;
    if (kids)
      for (unsigned i = 0; i < kids->length; ++i) stack.push_back(static_cast<GumboNode*>(kids->data[i]));
  }
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return count;
}

using TParser = int64_t (*)(const std::string&);

struct TPeer {
  const char* Name;
  TParser Parser;
};
const TPeer kPeers[] = {{"ours", ParseOurs}, {"libxml2", ParseLibxml2}, {"gumbo", ParseGumbo}};

// Median seconds of Runs runs of Parser over Docs.
double MedianSeconds(const std::vector<std::string>& Docs, TParser Parser, int Runs, int64_t& Nodes) {
  std::vector<double> t;
  for (int r = 0; r < Runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (const std::string& d : Docs) n += Parser(d);
    benchmark::DoNotOptimize(n);
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    Nodes = n;
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// One case: each parser runs Runs times over the documents, alternating so
// that all see the same machine load; the median of each is reported as
// MB/s, and "ours/libxml2", "ours/gumbo" are throughput ratios (above 1:
// ours is faster). The case's own time is our median.
void RunCase(benchmark::State& State, const std::vector<std::string>& Docs, int Runs) {
  int64_t bytes = 0;
  for (const std::string& d : Docs) bytes += static_cast<int64_t>(d.size());
  for (auto _ : State) {
    double secs[std::size(kPeers)];
    int64_t nodes[std::size(kPeers)];
    for (size_t i = 0; i < std::size(kPeers); ++i) secs[i] = MedianSeconds(Docs, kPeers[i].Parser, Runs, nodes[i]);
    State.SetIterationTime(secs[0]);
    for (size_t i = 0; i < std::size(kPeers); ++i)
      State.counters[std::string(kPeers[i].Name) + "_MB/s"] = static_cast<double>(bytes) / 1e6 / secs[i];
    State.counters["ours/libxml2"] = secs[1] / secs[0];
    State.counters["ours/gumbo"] = secs[2] / secs[0];
    State.counters["nodes"] = static_cast<double>(nodes[0]);
  }
  State.SetBytesProcessed(bytes);
}

// ---- peak memory, one process per parser -------------------------------------------

int64_t PeakRSSBytes() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

// The child: reads the page, parses it once and prints the growth of its
// peak resident size over the size before parsing.
void PeakChild(const char* Spec) {
  std::string spec = Spec;
  size_t colon = spec.find(':');
  std::string page = ReadFile(spec.substr(colon + 1));
  const int64_t before = PeakRSSBytes();
  for (const TPeer& p : kPeers)
    if (spec.compare(0, colon, p.Name) == 0) benchmark::DoNotOptimize(p.Parser(page));
  std::printf("%lld\n", static_cast<long long>(PeakRSSBytes() - before));
  std::fflush(stdout);
  std::_Exit(0);
}

double PeakBytesPerInputByte(const char* Peer, const std::string& File, size_t Size) {
  std::string cmd = std::string("HT_BENCH_PEAK=") + Peer + ":" + File + " /proc/" + std::to_string(getpid()) + "/exe";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return 0;
  long long grown = 0;
  if (std::fscanf(f, "%lld", &grown) != 1) grown = 0;
  pclose(f);
  return static_cast<double>(grown) / static_cast<double>(Size);
}

void RunPeakMemory(benchmark::State& State, const std::string& Page) {
  const std::string file = (std::filesystem::temp_directory_path() / ("ht_bench_page_" + std::to_string(getpid()) + ".html")).string();
  {
    std::ofstream out(file, std::ios::binary);
    out << Page;
  }
  for (auto _ : State) {
    double perByte[std::size(kPeers)];
    for (size_t i = 0; i < std::size(kPeers); ++i) perByte[i] = PeakBytesPerInputByte(kPeers[i].Name, file, Page.size());
    State.SetIterationTime(1);
    for (size_t i = 0; i < std::size(kPeers); ++i)
      State.counters[std::string(kPeers[i].Name) + "_B/B"] = perByte[i];
    State.counters["ours/libxml2"] = perByte[0] / perByte[1];
    State.counters["ours/gumbo"] = perByte[0] / perByte[2];
  }
  std::filesystem::remove(file);
}

// HT_BENCH_ONCE=<parser>: one parse of every real page by that parser, then
// exit; HT_BENCH_ONCE=<parser>:10MB one parse of the 10 MB page instead.
// Run under callgrind, its instruction count compares the parsers
// independently of the machine's load.
void OnceChild(const char* Spec) {
  std::string peer = Spec;
  std::vector<std::string> pages = RealPages();
  const size_t colon = peer.find(':');
  if (colon != std::string::npos) {
    if (peer.compare(colon + 1, std::string::npos, "10MB") == 0) pages = {TenMBPage(pages)};
    peer.resize(colon);
  }
  int64_t nodes = 0;
  for (const TPeer& p : kPeers)
    if (peer == p.Name)
      for (const std::string& page : pages) nodes += p.Parser(page);
  std::printf("%s: %zu pages, %lld nodes\n", Spec, pages.size(), static_cast<long long>(nodes));
  std::fflush(stdout);
  std::_Exit(0);
}

// HT_BENCH_DUMP=1: our tree of every real page (each node's depth, tag,
// type, attributes and content) and its serialised form, on standard
// output; a digest of it before and after a change shows that the parse
// still builds the same trees.
void DumpChild() {
  for (const std::string& page : RealPages()) {
    THtmlNode root;
    root.Parse(UTF8ToString(page));
    std::string out;
    for (THtNode* n = &root; n; n = n->NextNode()) {
      int depth = 0;
      for (THtNode* p = n->Parent(); p; p = p->Parent()) ++depth;
      out += std::to_string(depth);
      out += ' ';
      out += StringToUTF8(n->Tag());
      out += ' ';
      out += std::to_string(n->TagType);
      if (const THtAttributes* a = n->Attributes())
        for (int i = 0; i < a->Count; ++i) {
          out += ' ';
          out += StringToUTF8(a->GetName(i));
          out += "=\"";
          out += StringToUTF8(a->GetValue(i));
          out += '"';
        }
      out += " [";
      out += StringToUTF8(n->Content());
      out += "]\n";
    }
    out += StringToUTF8(root.GetInnerHTML());
    out += "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  std::fflush(stdout);
  std::_Exit(0);
}

struct TRegistrar {
  TRegistrar() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    xmlInitParser();
    if (const char* spec = std::getenv("HT_BENCH_PEAK")) PeakChild(spec);
    if (const char* peer = std::getenv("HT_BENCH_ONCE")) OnceChild(peer);
    if (std::getenv("HT_BENCH_DUMP")) DumpChild();
    struct TGen {
      const char* Name;
      std::string (*Make)(size_t);
    } gens[] = {{"deep", DeepDoc},         {"table", TableDoc},      {"attrs", AttrDoc},
                {"entities", EntityDoc},   {"misnested", MisnestedDoc}};
    const size_t sizes[] = {1 << 10, 100 << 10, 10 << 20};
    auto reg = [](const std::string& Name, std::shared_ptr<std::vector<std::string>> Docs, int Runs) {
      benchmark::RegisterBenchmark(Name.c_str(), [Docs, Runs](benchmark::State& S) { RunCase(S, *Docs, Runs); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(1);
    };
    for (const TGen& g : gens)
      for (size_t size : sizes) {
        // Small documents are repeated so that one run takes measurable time.
        size_t copies = size < (1u << 20) ? (4u << 20) / size : 1;
        auto docs = std::make_shared<std::vector<std::string>>(copies, g.Make(size));
        reg(std::string("HtmlParse/") + g.Name + "/" + std::to_string(size >> 10) + "KB" +
                (copies > 1 ? "x" + std::to_string(copies) : ""),
            docs, 5);
      }
    auto pages = std::make_shared<std::vector<std::string>>(RealPages());
    if (pages->empty()) {
      std::fprintf(stderr, "bench: %s not found (tools/bench installs python3.11-doc); real pages skipped\n", kDocRoot);
      return;
    }
    size_t total = 0;
    for (const std::string& p : *pages) total += p.size();
    reg("HtmlParse/python-doc-" + std::to_string(pages->size()) + "-pages-" + std::to_string(total >> 20) + "MB", pages, 5);
    auto big = std::make_shared<std::vector<std::string>>(1, TenMBPage(*pages));
    reg("HtmlParse/python-doc-10MB-page", big, 5);
    benchmark::RegisterBenchmark("HtmlParse/peak-memory-10MB-page", [big](benchmark::State& S) {
      RunPeakMemory(S, big->front());
    })->UseManualTime()->Iterations(1);
  }
};

const TRegistrar gRegistrar;

}  // namespace
