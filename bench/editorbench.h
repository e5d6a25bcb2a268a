// The editor as the editor benchmarks use it: headless, 800 x 600, on the
// screen canvas, inside a form the caller owns.
#pragma once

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

}  // namespace ht::bench
