// Character formatting of a large selection: the first 1,000 paragraphs of
// Debian's python3.11-doc library pages in one document, loaded into a
// headless 800 x 600 editor on the screen canvas, all of it selected, then
// bold, a colour and a font size through the text style at the caret, each
// timed alone on a freshly loaded document. Beside them Qt's QTextEdit
// (offscreen platform) with QTextCursor::mergeCharFormat of the same
// properties over the whole document. Counters give the medians in
// milliseconds and the ratios editor/Qt (below 1: faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editorbench.h"
#include "htmldraw/interaction/docselection.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr char kPages[] = "/usr/share/doc/python3.11-doc/html/library";
constexpr int kParagraphs = 1000;
constexpr int kRuns = 3;

std::string ReadFile(const std::filesystem::path& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first kParagraphs "p" elements of the pages, in file name order.
std::string Paragraphs() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kPages, ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const std::regex para("<p>[\\s\\S]*?</p>");
  std::string body;
  int n = 0;
  for (const auto& f : files) {
    const std::string page = ReadFile(f);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), para); it != std::sregex_iterator() && n < kParagraphs;
         ++it, ++n)
      body += it->str() + "\n";
    if (n >= kParagraphs) break;
  }
  return n < kParagraphs ? std::string() : "<html><body>" + body + "</body></html>";
}

TTextElement* FirstText(TElement* From, bool Forward) {
  for (TElement* e = From; e; e = Forward ? e->NextElement() : e->PreviousElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->FirstRun()) return t;
  return nullptr;
}

void SelectEverything(THtmlEditor* Ed) {
  TElement* last = Ed->Doc()->Body();
  while (last->Count() > 0) last = last->GetChild(last->Count() - 1);
  TTextElement* a = FirstText(Ed->Doc()->Body(), true);
  TTextElement* b = FirstText(last, false);
  Ed->CarettoElement(a, a->FirstChar(), true, false);
  TDocSelection* sel = Ed->Selection();
  sel->StartPos = a->FirstChar();
  sel->SetStartElement(a);
  sel->EndPos = b->LastChar() + 1;
  sel->SetEndElement(b);
}

void BM_EditorFormat(benchmark::State& State) {
  const std::string html = Paragraphs();
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  const String text = UTF8ToString(html);
  auto fresh = [&] {
    ed->HTML()->SetText(text);
    SelectEverything(ed);
  };
  for (auto _ : State) {
    const double bold = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetBold(true); });
    const double color = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetColor(0xFFFF0000); });
    const double size = bench::Median(kRuns, fresh, [&] { ed->TextStyle.SetFontSize(20); });
    State.SetIterationTime(bold + color + size);
    State.counters["bold_ms"] = bold * 1e3;
    State.counters["color_ms"] = color * 1e3;
    State.counters["size_ms"] = size * 1e3;
    const bench::TQtFormatTimes qt = bench::QtFormatTimes(html, kRuns);
    if (qt.Bold > 0) {
      State.counters["qt_bold_ms"] = qt.Bold * 1e3;
      State.counters["qt_color_ms"] = qt.Color * 1e3;
      State.counters["qt_size_ms"] = qt.FontSize * 1e3;
      State.counters["bold/qt"] = bold / qt.Bold;
      State.counters["color/qt"] = color / qt.Color;
      State.counters["size/qt"] = size / qt.FontSize;
    }
  }
}

BENCHMARK(BM_EditorFormat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
