// Styling a large generated document: every node's cascade (user-agent
// sheet, the document's style sheet, inline style) applied to its computed
// style. The document is parsed once outside the timing; reported as nodes
// styled per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htutils/startup.h"

namespace ht {
namespace {

const char16_t* const SheetText =
    u"body { margin: 8px; font: 14px/1.4 Arial, sans-serif; color: #222 }"
    u" .article p { margin: 0 0 1em; text-align: justify }"
    u" .article p.lead { font-weight: bold; font-size: 1.2em }"
    u" #nav li a:hover { color: red; text-decoration: underline }"
    u" ul.menu > li + li { border-left: 1px solid #ccc; padding-left: 6px }"
    u" table td, table th { padding: 2px 4px; border: 1px solid #ddd }"
    u" .note { background-color: #ffe; transition: background-color 0.3s ease-in }"
    u" span.tag { display: inline-block; border-radius: 3px }"
    u" h2 + p { margin-top: 0 }";

String MakeDocument(int Sections) {
  std::mt19937 rng(7);
  String s = u"<html><body><ul class=menu id=nav><li><a href=#>one</a><li><a href=#>two</a></ul>";
  for (int i = 0; i < Sections; ++i) {
    s += u"<div class=article><h2>Section " + IntToStr(i) + u"</h2>";
    s += u"<p class=lead>Lead text with <b>bold</b> and <span class=tag>tag</span>.</p>";
    int n = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      s += (rng() % 3 == 0) ? u"<p class=note style='color: #345; width: 80%'>" : u"<p>";
      s += u"Paragraph <i>text</i> <a href='x'>link</a> more text.</p>";
    }
    if (i % 5 == 0) s += u"<table><tr><th>h</th><td bgcolor=#eee>c</td></tr><tr><td>d</td><td>e</td></tr></table>";
    s += u"</div>";
  }
  return s + u"</body></html>";
}

void CollectStyled(THtNode* Root, std::vector<TStyledHTMLNode*>& Nodes) {
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Is<TStyledHTMLNode>()) Nodes.push_back(static_cast<TStyledHTMLNode*>(n));
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
  }
}

void BM_StyleDocument(benchmark::State& State) {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    return true;
  }();
  (void)started;
  TOwned<TStyledHTMLNode> root(NewObject<TStyledHTMLNode>());
  root->Parse(MakeDocument(static_cast<int>(State.range(0))));
  TCSSStyleSheet sheet;
  sheet.Parse(SheetText);
  std::vector<TCSSStyleSheet*> sheets{DefaultStyleSheet(), &sheet};
  std::vector<TStyledHTMLNode*> nodes;
  CollectStyled(root.get(), nodes);
  for (TStyledHTMLNode* e : nodes) {
    if (e->FAttributes)
      for (int i = 0; i < e->FAttributes->Count; ++i)
        e->ParseAttribute(String(e->FAttributes->GetName(i)), String(e->FAttributes->GetValue(i)));
  }
  TCSSWeightList wl;
  for (auto _ : State) {
    // Parents come before their children in the collected order.
    for (TStyledHTMLNode* e : nodes) {
      TBaseElementStyle* s = e->FStyle;
      if (!e->Flags.Contains(efSelfStyleProcessed) &&
          (!e->GetAttribute(u"style").empty() || !e->FVirtualSelfStyle.empty()))
        e->AddCSS(String(), false);
      s->Reset();
      if (TBaseElementStyle* p = s->ParentStyle()) s->Inherit(p);
      wl.Clear();
      for (TCSSStyleSheet* sh : sheets) sh->GetElementSelectors(e, &wl, sh->Main, s->CurrentPC);
      if (e->SelfStyleSheet) e->SelfStyleSheet->GetAllSelectors(&wl);
      s->ApplyWeightList(&wl);
    }
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(nodes.size()));
  State.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_StyleDocument)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
