// Helpers of the box metrics and float map tests: a document parsed and
// styled through the real cascade, with containers found and box deltas
// computed top-down the way block layout starts its pass, and the boxes the
// tests place by hand.
#pragma once

#include <memory>
#include <vector>

#include "htmlcss/floatmap.h"
#include "styletestutil.h"

namespace ht::test {

class BoxFixture : public StyledFixture {
 protected:
  // Parses Html, reads every style element into the document sheet, styles
  // the tree, finds every container and computes the box deltas; the root
  // is given a content box of RootWidth x RootHeight.
  void Load(const String& Html, float RootWidth = 800, float RootHeight = 600) {
    root.reset(NewObject<TStyledHTMLNode>());
    root->Parse(Html);
    sheet = std::make_unique<TCSSStyleSheet>();
    for (TStyledHTMLNode* n : PreOrder())
      if (n->TagType == htStyle) sheet->Parse(n->FContent);
    root->OuterRect = TRectF{0, 0, RootWidth, RootHeight};
    Restyle();
  }
  // The cascade, containers and box deltas again (after nodes were added).
  void Restyle() {
    ParsePresentational(root.get());
    StyleTree(root.get(), {sheet.get()});
    for (TStyledHTMLNode* n : PreOrder()) {
      n->FindContainer();
      n->CalcBoxDeltas();
      n->CalcRects();
    }
  }
  // The styled nodes, parents first.
  std::vector<TStyledHTMLNode*> PreOrder() {
    std::vector<TStyledHTMLNode*> out;
    std::vector<THtNode*> stack{root.get()};
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      if (n->Is<TStyledHTMLNode>()) out.push_back(static_cast<TStyledHTMLNode*>(n));
      if (n->FNodes)
        for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
    }
    return out;
  }
  // Size flags of every node, parents first (containers come first).
  void SizeFlagsPass() {
    for (TStyledHTMLNode* n : PreOrder()) n->CalcSizeFlags(true);
  }
  TStyledHTMLNode* ById(StringView Id) {
    IHtNodeList l = root->JQuery(String(u"#") + String(Id), true);
    return l->Count() ? static_cast<TStyledHTMLNode*>(l->GetNode(0)) : nullptr;
  }
  // Places N's margin box and recomputes its content size.
  static void Place(TStyledHTMLNode* N, const TRectF& R) {
    N->OuterRect = R;
    N->CalcRects();
  }

  std::unique_ptr<TStyledHTMLNode> root;
  std::unique_ptr<TCSSStyleSheet> sheet;
};

}  // namespace ht::test
