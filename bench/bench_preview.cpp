// The print preview side by side with poppler's command-line tools, on the
// "Built-in Types" page of Debian's python3.11-doc paged on the recording
// surface that measures with real fonts:
//
// - search: SetSearchText of a common word over every recorded page (hit
//   list, dimming), against pdftotext extracting the PDF of the same pages
//   plus counting the word in its output;
// - thumbnails: GeneratePreview and the first paint of a thumbnail panel
//   that shows the first 30 sheets at 12 % on the screen canvas, against
//   pdftoppm rendering the same 30 pages at the same pixel size.
//
// - window: ShowPreview's preparation of the page in a preview window (the
//   report parsed and paged, the preview and thumbnails generated at zoom
//   100) up to the first painted frame, against WeasyPrint rendering the
//   same HTML to pages (median of 3 runs each).
//
// Paging and the PDF are made untimed (but for the window). Each figure is the median of five
// runs; "ours/<peer>" is the time ratio (below 1: ours is faster). Without
// poppler-utils or the page the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "cairopdfexporter.h"
#include "editor/htpreview/htpreview.h"
#include "enginebench.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvasfmx/printfmx.h"
#include "stdtypesdoc.h"
#include "weasyprint_peer.h"

namespace ht {
namespace {

constexpr int kRuns = 5;
const char kWord[] = "the";

bool PopplerInstalled() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// Seconds of one shell command, its output into Output when given.
double TimeCommand(const std::string& Command, std::string* Output = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  if (Output) *Output = std::move(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Case-insensitive occurrences of an ASCII word in a text.
int Occurrences(const std::string& Text, const std::string& Word) {
  std::string lower(Text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int n = 0;
  for (size_t at = lower.find(Word); at != std::string::npos; at = lower.find(Word, at + 1)) ++n;
  return n;
}

// The preview window's parts on a headless form: a preview panel, a
// thumbnail panel sized for 30 sheets at 12 % (five across, six down) and
// the hit list, on the screen canvas.
struct TPreview {
  TPreview() {
    form = MakeOwned<TCustomForm>();
    form->SetSize(1200, 900);
    for (int k = 0; k < 3; ++k) {
      panels[k] = new THtPanel(form.get());
      panels[k]->SetCanvasClass(THtCanvasFMX::StaticClass());
      panels[k]->SetParent(form.get());
    }
    panels[0]->SetBounds(0, 0, 300, 300);
    panels[1]->SetBounds(300, 0, 5 * 103 + 30, 6 * 145 + 20);
    panels[2]->SetBounds(900, 0, 300, 900);
    panels[1]->Styles()->SetText(u".page {display: inline-block; vertical-align: top}");
    controller.reset(NewObject<THtPreviewController>(panels[0], panels[1], panels[2]));
  }
  ~TPreview() {
    controller.reset();
    form.reset();
  }
  TOwned<TCustomForm> form;
  THtPanel* panels[3] = {};
  TOwned<THtPreviewController> controller;
};

THtDocument* PagedStdtypes() {
  const std::string html = bench::StdtypesDocument();
  if (html.empty()) return nullptr;
  THtDocument* d = NewObject<THtDocument>(THtMetaCanvasFMX::StaticClass(), false);
  d->Parse(UTF8ToString(html), heUTF16, 0);
  d->GeneratePagesForPrint(0, 0, false, 0);
  return d;
}

// The page handed to the preview and saved as PDF for the peer; nil (the
// benchmark skipped) without the tools or the page.
THtDocument* Prepare(benchmark::State& State, TPreview& P, const char* Name, std::string& Pdf) {
  bench::StartScreenCanvas();
  if (!PopplerInstalled()) {
    State.SkipWithError("poppler-utils is not installed");
    return nullptr;
  }
  THtDocument* d = PagedStdtypes();
  if (!d) {
    State.SkipWithError("python3.11-doc not found (tools/bench installs it)");
    return nullptr;
  }
  P.controller->SetPrintDoc(d);
  Pdf = "/tmp/ht_bench_preview_" + std::to_string(getpid()) + "_" + Name + ".pdf";
  RegisterCairoPDFExporter();
  P.controller->SavetoFile(u"PDF", UTF8ToString(Pdf), String());
  return d;
}

void BM_PreviewSearch(benchmark::State& State) {
  TPreview p;
  std::string pdf;
  THtDocument* d = Prepare(State, p, "search", pdf);
  if (!d) return;
  p.controller->GeneratePreview();
  for (auto _ : State) {
    const double ours = bench::Median(
        kRuns, [&] { p.controller->SetSearchText(String()); }, [&] { p.controller->SetSearchText(UTF8ToString(kWord)); });
    int theirHits = 0;
    std::vector<double> t;
    for (int r = 0; r < kRuns; ++r) {
      std::string text;
      const auto start = std::chrono::steady_clock::now();
      TimeCommand("pdftotext '" + pdf + "' -", &text);
      theirHits = Occurrences(text, kWord);
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    const double theirs = t[t.size() / 2];
    const String list = p.panels[2]->HTML()->Text();
    int links = 0;
    for (size_t at = list.find(u"<a "); at != String::npos; at = list.find(u"<a ", at + 1)) ++links;
    State.SetIterationTime(ours);
    State.counters["pages"] = d->Surface->PageCount();
    State.counters["hit_runs"] = links;
    State.counters["pdftotext_words"] = theirHits;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["pdftotext_ms"] = theirs * 1e3;
    State.counters["ours/pdftotext"] = ours / theirs;
  }
  std::remove(pdf.c_str());
}

void BM_PreviewThumbnails(benchmark::State& State) {
  TPreview p;
  std::string pdf;
  THtDocument* d = Prepare(State, p, "thumbs", pdf);
  if (!d) return;
  THeadlessPlatform& hp = HeadlessPlatform();
  // Sheets of 12 %: the page's pixel size, rounded as the preview sizes them.
  const int w = static_cast<int>(std::lround(d->Surface->Page(0)->WidthPx * 0.12));
  const int h = static_cast<int>(std::lround(d->Surface->Page(0)->HeightPx * 0.12));
  const std::string out = "/tmp/ht_bench_preview_" + std::to_string(getpid()) + "_png";
  for (auto _ : State) {
    const double ours = bench::Median(
        kRuns, [&] { p.panels[1]->HTML()->SetText(String()); },
        [&] {
          p.controller->GeneratePreview();
          hp.PaintForm(p.form.get());
        });
    std::vector<double> t;
    for (int r = 0; r < kRuns; ++r)
      t.push_back(TimeCommand("pdftoppm -f 1 -l 30 -scale-to-x " + std::to_string(w) + " -scale-to-y " +
                              std::to_string(h) + " -png '" + pdf + "' '" + out + "'"));
    std::sort(t.begin(), t.end());
    const double theirs = t[t.size() / 2];
    State.SetIterationTime(ours);
    State.counters["sheet_w"] = w;
    State.counters["sheet_h"] = h;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["pdftoppm_ms"] = theirs * 1e3;
    State.counters["ours/pdftoppm"] = ours / theirs;
  }
  std::remove(pdf.c_str());
  std::system(("rm -f '" + out + "'-*.png").c_str());
}

void BM_PreviewWindow(benchmark::State& State) {
  bench::StartScreenCanvas();
  const std::string html = bench::StdtypesDocument();
  if (html.empty()) {
    State.SkipWithError("python3.11-doc not found (tools/bench installs it)");
    return;
  }
  if (!bench::WeasyPrintInstalled()) {
    State.SkipWithError("weasyprint is not installed");
    return;
  }
  const std::string file = "/tmp/ht_bench_preview_window_" + std::to_string(getpid()) + ".html";
  std::ofstream(file, std::ios::binary) << html;
  const String report = UTF8ToString(html);
  constexpr int kWindowRuns = 3;
  for (auto _ : State) {
    TOwned<THackForm> form;
    int pages = 0;
    const double ours = bench::Median(
        kWindowRuns, [&] { form.reset(THackForm::CreateNew(nullptr, 1200, 800, u"Print Preview")); },
        [&] {
          form->PF->Prepare(report, nullptr, String());
          HeadlessPlatform().PaintForm(form.get());
          pages = form->PF->Controller->PrintDoc()->Surface->PageCount();
        });
    form.reset();
    int theirPages = 0;
    const double theirs = bench::WeasyPrintMedian(file, kWindowRuns, &theirPages, HT_FONT_CONFIG);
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

BENCHMARK(BM_PreviewSearch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewThumbnails)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
