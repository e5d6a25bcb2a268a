#include "htmlcss/stylednode.h"

#include <utility>

#include "htmlcss/elementstyle.h"

namespace ht {

HT_IMPLEMENT_CLASS(TStyledHTMLNode, THtNodeClassOf<TStyledHTMLNode>, THtmlNode)

TStyledHTMLNode::~TStyledHTMLNode() { delete std::exchange(FStyle, nullptr); }

const TRectF* TStyledHTMLNode::ViewportRect() { return &OuterRect; }

TStyledHTMLNode* TStyledHTMLNode::DocumentElement() {
  THtNode* n = this;
  for (THtNode* p = FParent; p; p = p->FParent) {
    if (SameText(p->FTag, u"html")) {
      n = p;
      break;
    }
    n = p;
  }
  return n->Is<TStyledHTMLNode>() ? static_cast<TStyledHTMLNode*>(n) : nullptr;
}

}  // namespace ht
