// TStyledHTMLNode: the HTML node that carries style. It extends THtmlNode
// with the computed style and the box metrics that layout fills; the layout
// element of the document engine derives from it. The members here are those
// that lengths need (viewport, zoom, document element); the inline style,
// classes, float map and box metrics complete the class.
#pragma once

#include "htmlcss/cssselector.h"
#include "htmlpars/node.h"
#include "htutils/geometry.h"

namespace ht {

class TBaseElementStyle;

// Element flags; bit n of Flags is the value with ordinal n.
HT_ENUM(TElementFlag, uint8_t, efDrag, efDragMoved, efHasFloatElements, efHasAnimatedImages,
        efHSizeTracking, efVSizeTracking, efPBBeforeProcessed, efPBAfterProcessed,
        efPBInsideProcessed, efDrawn, efCompletelyDrawn, efSelfStyleProcessed,
        efDesignerSelected, efChecked, efMultiClass, efLineBreak, efNeedRecalc,
        efHasBlockElements, efHasBackground, efHasBorder, efVisible, efStyleCalculated,
        efHasCounters, efHasOutOfFlowElements, efText, efSpellChecked, efDestroying,
        efStackingContext, efTableCell, efVertical, efVMProcessed, efHasOverflow)
using TElementFlags = TSet<TElementFlag, 32>;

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
  // The class names, lower-cased, with their hashes: one entry holding the
  // whole value unless efMultiClass is set.
  TClassesArray FClassHashes;
  TRectF OuterRect{};  // margin box
  TElementFlags Flags;
};

}  // namespace ht
