// TStyledHTMLNode: the HTML node that carries style. It extends THtmlNode
// with the computed style and the box metrics that layout fills; the layout
// element of the document engine derives from it. The members here are those
// that lengths need (viewport, zoom, document element); the inline style,
// classes, float map and box metrics complete the class.
#pragma once

#include "htmlpars/node.h"
#include "htutils/geometry.h"

namespace ht {

class TBaseElementStyle;

class TStyledHTMLNode : public THtmlNode {
  HT_CLASS(TStyledHTMLNode, THtNodeClass)
 public:
  TStyledHTMLNode() = default;
  explicit TStyledHTMLNode(StringView ATag) : THtmlNode(ATag) {}
  ~TStyledHTMLNode() override;

  // --- virtual operations added, in slot order ---
  // The rectangle vw and vh refer to: here the node's own OuterRect.
  virtual const TRectF* ViewportRect();
  // Nearest ancestor tagged "html"; without one, the top of the tree (the
  // root, for rem units). Nil when that node carries no style.
  virtual TStyledHTMLNode* DocumentElement();
  // Scale of CSS pixels to device pixels.
  virtual float ZoomFactor() { return 1.0f; }

  TBaseElementStyle* BaseStyle() const { return FStyle; }

  // --- fields ---
  TBaseElementStyle* FStyle = nullptr;  // owned
  TRectF OuterRect{};                   // margin box
};

}  // namespace ht
