// The editor as the editor benchmarks use it: headless, 800 x 600, on the
// screen canvas, inside a form the caller owns.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/htmledit/htmledit.h"
#include "htmldraw/interaction/docselection.h"
#include "enginebench.h"
#include "framework/framework.h"

namespace ht::bench {

inline THtmlEditor* NewScreenEditor(TCustomForm* Form) {
  StartScreenCanvas();
  Form->SetSize(800, 600);
  auto* ed = NewObject<THtmlEditor>(Form);
  ed->SetCanvasClass(THtCanvasFMX::StaticClass());
  ed->SetBounds(0, 0, 800, 600);
  ed->SetParent(Form);
  return ed;
}

// An editor on the page Html; null, with the benchmark skipped, when the
// page was not found (empty).
inline THtmlEditor* NewPageEditor(benchmark::State& State, TCustomForm* Form, const std::string& Html) {
  if (Html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return nullptr;
  }
  THtmlEditor* ed = NewScreenEditor(Form);
  ed->HTML()->SetText(UTF8ToString(Html));
  return ed;
}

// Counts the whole-document layouts (each ends in placing the positioned
// elements of the document).
class TLayoutCounter : public THtDocument {
 public:
  using THtDocument::THtDocument;
  void PlacePositioned() override {
    ++Layouts;
    THtDocument::PlacePositioned();
  }
  int Layouts = 0;
};

// The first N "p" elements of Debian's python3.11-doc library pages, in
// file name order, as one document; "" when the pages are not installed.
inline std::string PythonDocParagraphs(int N) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/doc/python3.11-doc/html/library", ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const std::regex para("<p>[\\s\\S]*?</p>");
  std::string body;
  int n = 0;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    const std::string text = page.str();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), para); it != std::sregex_iterator() && n < N;
         ++it, ++n)
      body += it->str() + "\n";
    if (n >= N) break;
  }
  return n < N ? std::string() : "<html><body>" + body + "</body></html>";
}

// The first or last text with a run, from From on.
inline TTextElement* FirstLaidText(TElement* From, bool Forward) {
  for (TElement* e = From; e; e = Forward ? e->NextElement() : e->PreviousElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->FirstRun()) return t;
  return nullptr;
}

// The caret at the document's first text, the selection over all text.
inline void SelectEverything(THtmlEditor* Ed) {
  TElement* last = Ed->Doc()->Body();
  while (last->Count() > 0) last = last->GetChild(last->Count() - 1);
  TTextElement* a = FirstLaidText(Ed->Doc()->Body(), true);
  TTextElement* b = FirstLaidText(last, false);
  Ed->CarettoElement(a, a->FirstChar(), true, false);
  TDocSelection* sel = Ed->Selection();
  sel->StartPos = a->FirstChar();
  sel->SetStartElement(a);
  sel->EndPos = b->LastChar() + 1;
  sel->SetEndElement(b);
}

// A screen editor over the first N python3.11-doc paragraphs (Html is ""
// when the pages are missing), reloaded and wholly selected before each
// timed command.
struct TSelectedParagraphs {
  std::string Html;
  TOwned<TCustomForm> Form;
  THtmlEditor* Ed = nullptr;

  explicit TSelectedParagraphs(int N) : Html(PythonDocParagraphs(N)) {
    if (Html.empty()) return;
    Form = MakeOwned<TCustomForm>();
    Ed = NewScreenEditor(Form.get());
    text_ = UTF8ToString(Html);
  }
  // Median seconds of Runs calls of Command, each on a fresh selection.
  double Time(int Runs, const std::function<void()>& Command) {
    return Median(Runs, [this] {
      Ed->HTML()->SetText(text_);
      SelectEverything(Ed);
    }, Command);
  }

 private:
  String text_;
};

// One command's median beside the peer's: "<name>_ms", and when the peer
// ran, "<peer>_<name>_ms" and the ratio "<name>/<peer>".
struct TTimedRow {
  const char* Name;
  double Ours;
  double Peer;
};

inline void ReportRows(benchmark::State& State, const char* Peer, std::initializer_list<TTimedRow> Rows) {
  for (const TTimedRow& r : Rows) {
    const std::string name = r.Name;
    State.counters[name + "_ms"] = r.Ours * 1e3;
    if (r.Peer <= 0) continue;
    State.counters[std::string(Peer) + "_" + name + "_ms"] = r.Peer * 1e3;
    State.counters[name + "/" + Peer] = r.Ours / r.Peer;
  }
}

}  // namespace ht::bench
