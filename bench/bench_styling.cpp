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
#include "styledocs.h"

namespace ht {
namespace {

// Walks the tree with an explicit stack, so deep nesting cannot exhaust the call stack. Children
// are pushed last to first and so popped in document order: a root with children A (holding A1)
// and B gives root, A, A1, B. A node of another type is left out, but its children are still
// visited. Nodes receives plain pointers, valid only while the tree lives.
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
  root->Parse(bench::MakeDocument(static_cast<int>(State.range(0))));
  TCSSStyleSheet sheet;
  sheet.Parse(bench::SheetText);
  std::vector<TCSSStyleSheet*> sheets{DefaultStyleSheet(), &sheet};
  std::vector<TStyledHTMLNode*> nodes;
  CollectStyled(root.get(), nodes);
  // Attributes are applied once here, before the timed loop, so their parsing is not measured.
  for (TStyledHTMLNode* e : nodes) {
    if (e->FAttributes)
      for (int i = 0; i < e->FAttributes->Count; ++i)
        e->ParseAttribute(String(e->FAttributes->GetName(i)), String(e->FAttributes->GetValue(i)));
  }
  // One list serves every node; it must be cleared before each, or the previous node's selectors
  // would be applied too.
  TCSSWeightList wl;
  for (auto _ : State) {
    // Parents come before their children in the collected order.
    for (TStyledHTMLNode* e : nodes) {
      TBaseElementStyle* s = e->FStyle;
      if (!e->Flags.Contains(efSelfStyleProcessed) &&
          (!e->GetAttribute(u"style").empty() || !e->VirtualSelfStyle().empty()))
        e->AddCSS(String(), false);
      // Inherited values go in after the reset and before the cascade, so that matching
      // declarations can override them.
      s->Reset();
      if (TBaseElementStyle* p = s->ParentStyle()) s->Inherit(p);
      wl.Clear();
      for (TCSSStyleSheet* sh : sheets) sh->GetElementSelectors(e, &wl, sh->Main, s->CurrentPC);
      if (e->SelfStyleSheet) e->SelfStyleSheet->GetAllSelectors(&wl);
      s->ApplyWeightList(&wl);
    }
    benchmark::ClobberMemory();
  }
  // Counts node visits: 10 iterations over 500 nodes report 5,000 items.
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(nodes.size()));
  State.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_StyleDocument)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
