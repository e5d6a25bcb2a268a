// Paged layout side by side with WeasyPrint: GeneratePagesForPrint of a
// document about 100 A4 pages long on the recording surface that measures
// with real fonts (the pinned fonts of the test set-up), against
// WeasyPrint's render() of the same file with the same fonts.
//
// Two documents: a generated one (headings, paragraphs, lists, right
// floats, a running header and a footnote in every paragraph) and a real
// one, the "Built-in Types" page of Debian's python3.11-doc
// (library/stdtypes.html; tools/bench installs it), its style sheet links
// and scripts removed so that both engines page the same HTML, with an
// A4 page rule of 15 px margins and the usual 8 px body margin added.
//
// Ours: the document is parsed untimed; the timed part is the paging alone
// (print-media restyle, the first layout, then every page laid out and
// recorded). WeasyPrint parses once and times render() (cascade, layout,
// pagination; no PDF is written). "ours/weasyprint" is the time ratio
// (below 1: ours is faster); pages and weasyprint_pages show that both
// made about the same number of pages. Each figure is the median of
// several runs; without WeasyPrint (or the page) the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "enginebench.h"
#include "stdtypesdoc.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htcanvasfmx/printfmx.h"
#include "htmldraw/htmldraw.h"
#include "weasyprint_peer.h"

namespace ht {
namespace {

constexpr int kRuns = 3;

void StartRealFonts() {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    bench::StartEngine();
    HtCanvasFMXStartup();
    return true;
  }();
  (void)started;
}

// Words of Count from a fixed text, starting at a place picked by Seed.
std::string Words(int Seed, int Count) {
  static const char* const words[] = {"paged", "layout", "cuts", "the", "document", "into", "printed", "pages",
                                      "each", "page", "lays", "out", "what", "is", "left", "of", "content", "and",
                                      "paints", "it", "with", "its", "footnotes", "headers", "footers"};
  constexpr int n = sizeof words / sizeof *words;
  std::string s;
  for (int k = 0; k < Count; ++k) {
    if (k) s += ' ';
    s += words[(Seed * 7 + k) % n];
  }
  return s;
}

// Sections of a heading, a floated box, three paragraphs each with a
// footnote, and a list; 150 sections make about 100 pages in either engine.
std::string GeneratedDocument(int Sections) {
  std::string s =
      "<!DOCTYPE html><html><head><style>"
      "@page { size: A4; margin: 40px; @top-center { content: element(heading) } }"
      "body { margin: 0; font-family: 'DejaVu Sans'; font-size: 14px; line-height: 1.4 }"
      ".head { position: running(heading); font-size: 12px; border-bottom: 1px solid #888 }"
      ".note { float: footnote; font-size: 11px }"
      ".box { float: right; width: 180px; margin: 0 0 8px 12px; padding: 6px; border: 1px solid #aaa;"
      " background: #eee }"
      "h2 { font-size: 20px; margin: 18px 0 8px }"
      "</style></head><body><div class='head'>Benchmark document: running header</div>";
  for (int i = 0; i < Sections; ++i) {
    s += "<h2>Section " + std::to_string(i + 1) + "</h2><div class='box'>" + Words(i, 25) + "</div>";
    for (int p = 0; p < 3; ++p)
      s += "<p>" + Words(i + p, 60) + "<span class='note'>Note " + std::to_string(i + 1) + "." +
           std::to_string(p + 1) + ": " + Words(i, 10) + "</span> " + Words(i + p + 1, 40) + "</p>";
    s += "<ul>";
    for (int k = 0; k < 5; ++k) s += "<li>" + Words(i + k, 12) + "</li>";
    s += "</ul>";
  }
  return s + "</body></html>";
}

void BM_Paging(benchmark::State& State, bool Real) {
  StartRealFonts();
  if (!bench::WeasyPrintInstalled()) {
    State.SkipWithError("weasyprint is not installed");
    return;
  }
  const std::string html = Real ? bench::StdtypesDocument() : GeneratedDocument(150);
  if (html.empty()) {
    State.SkipWithError("python3.11-doc not found (tools/bench installs it)");
    return;
  }
  const std::string file = std::string("/tmp/ht_bench_paging_") + (Real ? "real" : "generated") + ".html";
  std::ofstream(file, std::ios::binary) << html;
  const String text = UTF8ToString(html);
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = bench::Median(
        kRuns,
        [&] {
          doc.reset(NewObject<THtDocument>(THtMetaCanvasFMX::StaticClass(), false));
          doc->Parse(text, heUTF16, 0);
        },
        [&] { doc->GeneratePagesForPrint(0, 0, false, 0); });
    const int pages = doc->Surface->PageCount();
    doc.reset();
    int theirPages = 0;
    const double theirs = bench::WeasyPrintMedian(file, kRuns, &theirPages, HT_FONT_CONFIG);
    if (theirs <= 0) {
      State.SkipWithError("weasyprint did not run");
      break;
    }
    State.SetIterationTime(ours);
    State.counters["pages"] = pages;
    State.counters["weasyprint_pages"] = theirPages;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["weasyprint_ms"] = theirs * 1e3;
    State.counters["ours/weasyprint"] = ours / theirs;
  }
  std::remove(file.c_str());
}

BENCHMARK_CAPTURE(BM_Paging, generated, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paging, stdtypes, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
