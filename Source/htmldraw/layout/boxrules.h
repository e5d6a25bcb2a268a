// Display groups and box tests shared by box building, the layout pass and
// line breaking.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/wholepixels.h"

namespace ht::boxrules {

inline TDisplayStyle DisplayOf(const TStyledHTMLNode* E) { return E && E->FStyle ? E->FStyle->fDisplay : dsInline; }
inline TElementPosition PositionOf(const TStyledHTMLNode* E) {
  return E && E->FStyle ? E->FStyle->fPosition : epStatic;
}
inline bool InlineLevelBox(TDisplayStyle D) { return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable; }
// An inline-flex box shrinks to its content as an inline-block does: box
// building gives it its max-content width, and sizing it again in the
// layout pass must not stretch it to the whole line.
inline bool ShrinkToFitDisplay(TDisplayStyle D) {
  return D == dsInlineBlock || D == dsInlineFlex || D == dsTableCell || D == dsInlineTable;
}
inline bool OwnFormattingContext(TDisplayStyle D) {
  return D == dsInlineBlock || D == dsTable || D == dsTableRow || D == dsTableCell || D == dsFlex ||
         D == dsInlineFlex || D == dsInlineTable;
}
inline bool CollapsingBlock(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}
inline bool PositionedOut(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }
// Positioned out of its flow or floated (left, right or as a footnote).
inline bool OutOfFlowStyle(const TBaseElementStyle* S) {
  return S && (PositionedOut(S->fPosition) || StyleFloat(S) != fNone);
}
// To whole pixels, saturating far outside any layout.
inline int RoundInt(float V) { return static_cast<int>(std::lround(std::clamp(V, -1e9f, 1e9f))); }
// A style number made finite (NaN gives 0) and kept within ±1e9, so that
// sums of page values never overflow.
inline float Bounded(float V) { return std::isfinite(V) ? std::clamp(V, -1e9f, 1e9f) : 0.0f; }
// A line's whole-pixel width: every path that sets a line's width rounds
// with it.
inline int32_t WholeWidth(float W) { return CeilPixels(W); }
inline bool Floated(const TStyledHTMLNode* E) {
  const TFloat f = E && E->FStyle ? StyleFloat(E->FStyle) : fNone;
  return f == fLeft || f == fRight;
}

// Whether E's content box has no height, so that margins meeting across
// it collapse through it. The height is read back from the box's edges
// (CalcRects), which far down a page leave the last bits of their sum
// where the box holds nothing: a whole layout then took an empty block
// for a filled one at some places and not at others, and a box moved by a
// local relayout kept what its old place had given. A hundredth of a
// pixel, or a few of the edge's last digits where those are coarser, is
// nothing.
inline bool NoContentHeight(const TElement* E) {
  const float edge = std::fabs(E->OuterRect.Bottom);
  const float lastDigits = std::nextafter(edge, 2 * edge + 1) - edge;
  return E->InnerHeight <= std::max(0.01f, 4 * lastDigits);
}

// What E's box-sizing counts into its declared heights (height, min-height,
// max-height) beyond the content: the padding, and for border-box the
// border as well.
inline float BoxSizingDeltaY(TElement* E) {
  TBaseElementStyle* s = E->FStyle;
  if (!s) return 0;
  const TBoxSizing bs = s->BoxSizing();
  float d = 0;
  if (bs == bsBorderbox || bs == bsPaddingbox) {
    if (bs == bsPaddingbox || s->GeneralProps.Contains(cgPadding)) d += E->PaddingTop + E->PaddingBottom;
    if (bs == bsBorderbox && s->GeneralProps.Contains(cgBorder)) d += E->BorderTop + E->BorderBottom;
  }
  return d;
}

// A content height Height held within E's min-height and max-height, never
// below zero.
inline float ClampContentHeight(TElement* E, float Height) {
  const float d = BoxSizingDeltaY(E);
  const float h = std::max(std::min(Height, static_cast<float>(E->MaxHeight()) - d), static_cast<float>(E->MinHeight()) - d);
  return std::max(0.0f, h);
}

// Not text, and a block formatting context of its own: beside floats it
// narrows instead of letting only its lines be shortened.
inline bool AvoidsFloats(TElement* E) {
  if (E->IsText()) return false;
  if (!E->Parent()) return true;
  if (OwnFormattingContext(DisplayOf(E)) || PositionedOut(PositionOf(E)) || Floated(E)) return true;
  if (E->FStyle && (E->FStyle->OverflowX() != eoVisible || E->FStyle->OverflowY() != eoVisible)) return true;
  return E->FTag == u"body";
}

// Whether the bottom margin of P's last child passes out through P's
// bottom as the layout collapses it: P's own margins collapse with its
// neighbours', and no height, border, padding or formatting context of
// P's holds it in.
bool PassesLastMarginOut(TElement* P);

// Before a block is laid out in place: each ancestor whose top margin the
// block's own top margin (or its first child's) collapses into has back the
// margin of its style. A layout in place raises them again only as far as
// what now passes up; left raised, a margin that passed up from content
// since gone (a heading turned back into a line) would stay on them.
void LowerTopMarginsAbove(TElement* Root);

// The line-height E's style declares, nearest first, as a length; False
// for normal, initial or none.
inline bool DeclaredLineHeight(const TStyledHTMLNode* E, TMeasure& M) {
  if (!E || !E->FStyle) return false;
  M = E->FStyle->LineHeight();
  if (M.Auto() || M.Flags.Contains(mfInitial)) return false;
  // The nearest line-height declaration, unless a font shorthand comes
  // first.
  const TBaseElementStyle* lh = E->FStyle->StyleWithDeclaration(cspLineHeight);
  if (!lh) return true;
  const TBaseElementStyle* font = E->FStyle->StyleWithDeclaration(cspFont);
  if (font && font != lh && font->StyleWithDeclaration(cspLineHeight) == lh) return true;
  PCSSValue v = lh->PropByID(cspLineHeight);
  return v->Tokens.empty() ||
         !(SameText(v->Tokens[0].Name, u"normal") || SameText(v->Tokens[0].Name, u"initial"));
}

// S->ParentStyle(), found without the look-up of the parent's class where
// the parent of S's element is its container (most inline elements and the
// texts in them).
TBaseElementStyle* ParentStyleOf(const TBaseElementStyle* S);
// The vertical-align of style S in this pass (TElementStyle::VerticalAlignIn).
// One that declares none, of an element whose parent is no inline element,
// is baseline: sub and super reach only through inline parents. The parent
// is known as the element's container (when it is that), which spares the
// look-up of the parent's class and the pass memo; most inline elements of
// a paragraph and their texts are answered so (boxes.cpp).
TVAlign VerticalAlignOf(TBaseElementStyle* S, const THtDocument* D);
// The text-transform and word-break of style S in this pass, as
// TElementStyle::TextTransformIn and WordBreakIn give them. One that S does
// not declare, of an element whose parent is its container, is that
// container's: its pass memo answers for all its inline children.
TCSSTextTransform InheritedTextTransform(TBaseElementStyle* S, const THtDocument* D);
TCSSWordBreak InheritedWordBreak(TBaseElementStyle* S, const THtDocument* D);

// How far down E's content reaches in its margin box's frame, from the
// bottom of what its lines reach (LinesBottom, in its flow's frame), E's
// margin box being Box high: the lines stand below its top margin, border
// and padding. What stays within the box is the box's own, and so is what
// stays within its border box where a negative bottom margin ends the
// margin box above it (the border box is counted apart wherever a reach
// is taken).
inline float ContentReachBottom(TElement* E, float LinesBottom, float Box) {
  const float reach = E->TopDelta() + LinesBottom;
  return reach > Box - std::min(0.0f, E->MarginBottom) + 0.01f ? reach : Box;
}

}  // namespace ht::boxrules
