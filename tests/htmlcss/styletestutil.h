// Helpers of the styled node and computed style tests: a fixture with the
// CSS unit started, a builder of styled node trees, and the cascade of a
// node or a tree the way the document engine runs it (user-agent sheet,
// document sheets, the node's inline sheet).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htutils/startup.h"

namespace ht::test {

class StyledFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
  void SetUp() override { HtmlCssStartup(); }
  void TearDown() override { HtmlCssShutdown(); }
};

// A styled node under Parent (nil: a new root the caller owns); attributes
// go through SetAttribute, as an editor would set them.
inline TStyledHTMLNode* NewNode(THtNode* Parent, StringView Tag,
                                std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
  TStyledHTMLNode* n = Parent ? static_cast<TStyledHTMLNode*>(Parent->CreateChild(TStyledHTMLNode::StaticClass()))
                              : NewObject<TStyledHTMLNode>();
  n->SetTag(Tag);
  n->TagType = htIdent;
  for (auto& [name, value] : Attrs) n->SetAttribute(name, value);
  return n;
}

// Turns the presentational attributes of a parsed tree into virtual style,
// as the engine does before the first cascade.
inline void ParsePresentational(TStyledHTMLNode* Root) {
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Is<TStyledHTMLNode>() && n->FAttributes) {
      auto* e = static_cast<TStyledHTMLNode*>(n);
      std::vector<std::pair<String, String>> attrs;
      for (int i = 0; i < n->FAttributes->Count; ++i)
        attrs.emplace_back(n->FAttributes->GetName(i), n->FAttributes->GetValue(i));
      for (auto& [name, value] : attrs) e->ParseAttribute(name, value);
    }
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
  }
}

// One node's cascade: snapshot (first time), reset, inherit, weight list
// from the sheets and the inline sheet, apply.
inline void CascadeNode(TStyledHTMLNode* E, const std::vector<TCSSStyleSheet*>& Sheets, TCSSWeightList& WL) {
  if (!E->Flags.Contains(efSelfStyleProcessed)) {
    E->FreeSelfStyle();
    if (!E->GetAttribute(u"style").empty() || !E->VirtualSelfStyle().empty()) E->AddCSS(String(), false);
  }
  TBaseElementStyle* s = E->FStyle;
  if (s->FLastProps.empty()) s->SaveLastProps();
  s->Reset();
  if (TBaseElementStyle* p = s->ParentStyle()) s->Inherit(p);
  WL.Clear();
  // The pseudo set names pseudo-elements; the node's own pseudo-classes are
  // read from its style by the matching.
  for (TCSSStyleSheet* sheet : Sheets) sheet->GetElementSelectors(E, &WL, sheet->Main, TCSSPseudo());
  if (E->SelfStyleSheet) E->SelfStyleSheet->GetAllSelectors(&WL);
  s->ApplyWeightList(&WL);
  E->Flags.Include(efStyleCalculated);
}

// The cascade of every styled node below and including Root, parents
// first; the user-agent sheet comes before Sheets.
inline void StyleTree(TStyledHTMLNode* Root, std::vector<TCSSStyleSheet*> Sheets) {
  Sheets.insert(Sheets.begin(), DefaultStyleSheet());
  TCSSWeightList wl;
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Is<TStyledHTMLNode>()) CascadeNode(static_cast<TStyledHTMLNode*>(n), Sheets, wl);
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
  }
}

}  // namespace ht::test
