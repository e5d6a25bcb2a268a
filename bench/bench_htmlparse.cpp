// HTML parsing and tree building side by side: our tree builder, libxml2's
// HTML parser and Gumbo read the same UTF-8 bytes and each walks its tree
// once, counting nodes. Documents are generated (deep nesting, wide tables,
// attribute-heavy, entity-dense, misnested markup; 1 KB to 10 MB) or taken
// from HTML pages found on the machine.
//
// Our timing includes turning the bytes into UTF-16 text, since the peers
// decode their UTF-8 input themselves.
#include <benchmark/benchmark.h>

#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "htmlpars/htmlpars.h"
#include "htmldocs.h"
#include "htutils/startup.h"

namespace {

using namespace ht;
using namespace htbench;

// Pages of the machine's documentation, largest first.
std::vector<std::string> RealPages(size_t& Total) {
  std::vector<std::pair<uintmax_t, std::filesystem::path>> found;
  const char* roots[] = {"/usr/share/doc", "/root/.rustup/toolchains", "/usr/lib/python3"};
  std::error_code ec;
  for (const char* r : roots) {
    for (auto it = std::filesystem::recursive_directory_iterator(
             r, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const auto& p = it->path();
      auto ext = p.extension().string();
      if ((ext == ".html" || ext == ".htm") && it->is_regular_file(ec) && it->file_size(ec) > 4096)
        found.push_back({it->file_size(ec), p});
    }
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<std::string> pages;
  Total = 0;
  // A spread of sizes: every fifth of the largest 200 files.
  for (size_t i = 0; i < found.size() && i < 200; i += 5) {
    std::ifstream f(found[i].second, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    pages.push_back(ss.str());
    Total += pages.back().size();
  }
  return pages;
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

void Run(benchmark::State& State, const std::vector<std::string>& Docs, TParser Parser) {
  int64_t bytes = 0, nodes = 0;
  for (const std::string& d : Docs) bytes += static_cast<int64_t>(d.size());
  for (auto _ : State) {
    int64_t n = 0;
    for (const std::string& d : Docs) n += Parser(d);
    benchmark::DoNotOptimize(n);
    nodes = n;
  }
  State.SetBytesProcessed(State.iterations() * bytes);
  State.counters["nodes"] = static_cast<double>(nodes);
  State.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes * State.iterations()), benchmark::Counter::kIsRate);
}

struct TRegistrar {
  TRegistrar() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    xmlInitParser();
    struct TGen {
      const char* Name;
      std::string (*Make)(size_t);
    } gens[] = {{"deep", DeepDoc},         {"table", TableDoc},      {"attrs", AttrDoc},
                {"entities", EntityDoc},   {"misnested", MisnestedDoc}};
    struct TPeer {
      const char* Name;
      TParser Parser;
    } peers[] = {{"ours", ParseOurs}, {"libxml2", ParseLibxml2}, {"gumbo", ParseGumbo}};
    const size_t sizes[] = {1 << 10, 100 << 10, 10 << 20};
    for (const TGen& g : gens)
      for (size_t size : sizes) {
        auto docs = std::make_shared<std::vector<std::string>>(1, g.Make(size));
        for (const TPeer& p : peers) {
          std::string name = std::string("HtmlParse/") + g.Name + "/" + std::to_string(size >> 10) +
                             "KB/" + p.Name;
          TParser parser = p.Parser;
          auto* b = benchmark::RegisterBenchmark(
              name.c_str(), [docs, parser](benchmark::State& S) { Run(S, *docs, parser); });
          b->Unit(benchmark::kMillisecond);
          if (size >= (1u << 20)) b->Iterations(3);
        }
      }
    size_t total = 0;
    auto pages = std::make_shared<std::vector<std::string>>(RealPages(total));
    if (!pages->empty())
      for (const TPeer& p : peers) {
        std::string name = "HtmlParse/real-" + std::to_string(pages->size()) + "-pages-" +
                           std::to_string(total >> 10) + "KB/" + p.Name;
        TParser parser = p.Parser;
        benchmark::RegisterBenchmark(name.c_str(), [pages, parser](benchmark::State& S) {
          Run(S, *pages, parser);
        })->Unit(benchmark::kMillisecond);
      }
  }
};

const TRegistrar gRegistrar;

}  // namespace
