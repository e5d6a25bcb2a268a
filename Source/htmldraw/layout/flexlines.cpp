// TFlow: the lines of a flex container. Its items are not broken into text
// lines; they are collected into flex lines, sized from their flex-basis and
// flexed by grow and shrink, placed along the main axis by justify-content
// and aligned across the line by align-items and align-self. The four steps
// stay apart below (collect, flex, place, align), in the order they run.
//
// Style values are numbers from a page: every one is made finite and kept
// within ±1e9 before it takes part, so positions never become NaN, and the
// flexing loop ends on the first pass that makes no progress.
#include <algorithm>
#include <cmath>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

using namespace boxrules;

// Flex factors: negative or non-finite ones count as 0.
float Factor(float V) { return std::isfinite(V) && V > 0 ? std::min(V, 1e9f) : 0.0f; }

bool RowDirection(TCSSFlexDirection D) { return D == fdRow || D == fdRowReverse; }
bool ReverseDirection(TCSSFlexDirection D) { return D == fdRowReverse || D == fdColumnReverse; }

THtLineBlock* ItemRun(TElement* E) { return E->LineBlocks->Count() > 0 ? E->LineBlocks->GetBlock(0) : nullptr; }

// One item of the flex line being laid out: the element, its flex base
// size and its main size (both margin boxes), the smallest main size it may
// take, and whether flexing has stopped changing it.
struct TFlexItem {
  TElement* E = nullptr;
  float Base = 0;
  float Size = 0;     // the hypothetical size until flexing, then the final one
  float Minimum = 0;
  float Inner = 0;    // the base less margins, borders and padding: the weight of shrinking
  bool Frozen = false;
  float LaidOut = 0;  // its main size when it was measured
};

// Whether two sizes are the same for layout: an item whose size did not
// change keeps the content layout it has.
bool SameSize(float A, float B) { return std::fabs(A - B) < 0.01f; }

// What flexing needs of the line.
struct TFlexLine {
  std::vector<TFlexItem> Items;
  TElement* Owner = nullptr;
  bool Row = true;
  bool Reverse = false;
};

// The smallest main size an item flexes to (margin box): a declared
// min-width or min-height, else the item's content, no wider than a width
// it declares; nothing for a box that scrolls or clips its overflow.
float MinimumSize(TElement* E, bool Row) {
  if (!Row)
    return std::max(static_cast<float>(E->MinHeight()), E->ContentHeight) + E->OuterDeltaY() + E->InnerDeltaY();
  const float deltas = E->OuterDeltaX() + E->InnerDeltaX();
  TBaseElementStyle* s = E->FStyle;
  if (!s->MinWidth().Auto() || s->OverflowX() != eoVisible) return static_cast<float>(E->MinWidth()) + deltas;
  // A declared width is no minimum: the content's own is.
  const bool declared = !s->Width().Auto() && !s->Width().Relative() && !E->IsReplacedElement();
  const float own = declared ? (E->SelfFlow ? E->SelfFlow->MinWidth : 0.0f) : E->MinContentWidth();
  const float content = std::max(0.0f, own) + deltas;
  // Measured at its declared width, the item's box is that width.
  return s->Width().Auto() ? content : std::min(content, E->CalcWidth());
}

// Shares the line's free space (B less the items' sizes) among its items:
// growing by flex-grow, or shrinking by flex-shrink weighted by each item's
// inner base size. An item carried below its minimum is frozen there and
// the others share again, so "flex: 1" items get equal widths unless one's
// content is wider than its share. Each round freezes at least one item, so
// the item count bounds the rounds.
void ResolveFlexibleSizes(TFlexLine& L, float B) {
  float hypothetical = 0;
  for (const TFlexItem& it : L.Items) hypothetical += it.Size;
  const bool growing = hypothetical < B;
  auto factorOf = [growing](TElement* E) {
    return Factor(growing ? E->FStyle->FlexGrow() : E->FStyle->FlexShrink());
  };
  std::vector<float> target(L.Items.size());
  for (size_t i = 0; i < L.Items.size(); ++i) {
    TFlexItem& it = L.Items[i];
    TElement* e = it.E;
    it.Frozen = !e->FStyle || e->SizeFlags.Contains(sfFixedWidth) || factorOf(e) == 0 ||
                (growing ? it.Base > it.Size : it.Base < it.Size);
    target[i] = it.Frozen ? it.Size : it.Base;
  }
  auto freeSpace = [&] {
    float used = 0;
    for (size_t i = 0; i < L.Items.size(); ++i) used += L.Items[i].Frozen ? target[i] : L.Items[i].Base;
    return B - used;
  };
  const float initialFree = freeSpace();
  for (size_t round = 0; round <= L.Items.size(); ++round) {
    float factors = 0, weights = 0;
    for (const TFlexItem& it : L.Items)
      if (!it.Frozen) {
        factors += factorOf(it.E);
        weights += factorOf(it.E) * it.Inner;
      }
    if (factors == 0) break;
    float free = freeSpace();
    // Factors summing below 1 take only that part of the free space.
    if (factors < 1 && std::fabs(initialFree * factors) < std::fabs(free)) free = initialFree * factors;
    float violation = 0;
    for (size_t i = 0; i < L.Items.size(); ++i) {
      TFlexItem& it = L.Items[i];
      if (it.Frozen) continue;
      const float f = factorOf(it.E);
      float t = it.Base;
      if (growing) t += free * f / factors;
      else if (weights > 0) t += free * f * it.Inner / weights;
      t = Bounded(t);
      const float clamped = std::max(t, it.Minimum);
      violation += clamped - t;
      target[i] = clamped;
    }
    // Freeze the items held at their minimum, or all when none was.
    bool any = false;
    for (size_t i = 0; i < L.Items.size(); ++i) {
      TFlexItem& it = L.Items[i];
      if (it.Frozen) continue;
      if (violation <= 0 || target[i] <= it.Minimum) {
        it.Frozen = true;
        any = true;
      }
    }
    if (!any) break;
  }
  for (size_t i = 0; i < L.Items.size(); ++i) L.Items[i].Size = std::max(0.0f, Bounded(target[i]));
}

// A row item whose width its box sizing gives without laying its content
// out: a plain block or inline box. Its content is laid out once, at the
// width it is placed with; laying it out also to measure it would double
// the work at every level of nested flex containers.
bool MeasuredWithoutLayout(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return (d == dsBlock || d == dsFlex || d == dsListItem || d == dsInlineBlock || d == dsInlineFlex) &&
         !E->IsReplacedElement() && E->ClassType() == TElement::StaticClass();
}

// The sizing half of CalcLayout: the margin box from the box rules.
void MeasureMainSize(TElement* E) {
  E->CalcSizeFlags(false);
  E->VDelta = 0;
  const float dX = E->InnerDeltaX() + E->OuterDeltaX(), dY = E->InnerDeltaY() + E->OuterDeltaY();
  E->CalcBoxSize(dX, dY, static_cast<float>(E->MinWidth()), static_cast<float>(E->MaxWidth()));
  // An intrinsic minimum wider than the box widens it, as laying out would.
  if (E->SelfFlow && E->FStyle && E->FStyle->Width().Auto() && E->SelfFlow->MinWidth > E->InnerWidth) {
    E->InnerWidth = E->SelfFlow->MinWidth;
    E->OuterRect.Right = E->OuterRect.Left + E->InnerWidth + dX;
  }
}

// A picture keeps its shape: the cross size of a replaced item that
// declares none follows the main size flexing gave it (a grown logo grows
// in both directions instead of being squeezed or stretched).
void FollowRatio(TElement* E, bool Row) {
  if (!E->FStyle || !E->IsReplacedElement() || !(Row ? E->FStyle->Height() : E->FStyle->Width()).Auto()) return;
  int w = 0, h = 0;
  bool ratio = false;
  if (!E->HasIntrinsicSize(w, h, ratio) || !ratio || w <= 0 || h <= 0) return;
  TRectF& o = E->OuterRect;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  if (Row)
    o.Bottom = o.Top + Bounded(E->InnerWidth * H / W) + E->InnerDeltaY() + E->OuterDeltaY();
  else
    o.Right = o.Left + Bounded(E->InnerHeight * W / H) + E->InnerDeltaX() + E->OuterDeltaX();
  E->CalcRects();
  E->ContentWidth = E->InnerWidth;
  E->ContentHeight = E->InnerHeight;
}

// The alignment of an item across its line.
TCSSAlignItems AlignmentOf(TElement* E, TElement* Owner) {
  TCSSAlignItems a = E->FStyle ? E->FStyle->AlignSelf() : aiInherit;
  if (a == aiInherit) a = Owner->FStyle ? Owner->FStyle->AlignItems() : aiNormal;
  return a;
}

// A picture in a single-line container is stretched across it before its
// main size is measured, so that size follows its ratio: a logo in a
// sidebar column takes the column's width, and one in a row of definite
// height takes the row's height and the width that goes with it, as in
// browsers. (A row of content height is only known after its items.)
void StretchPictureAcross(TElement* E, TElement* Owner, bool Row) {
  const TCSSAlignItems a = AlignmentOf(E, Owner);
  if ((a != aiNormal && a != aiStretch) || !E->IsReplacedElement() || !E->FStyle || !E->FStyle->Width().Auto() ||
      !E->FStyle->Height().Auto())
    return;
  TRectF& o = E->OuterRect;
  if (Row) {
    if (!Owner->SizeFlags.Contains(sfDefiniteHeight)) return;
    const float dY = E->InnerDeltaY() + E->OuterDeltaY();
    const float h = std::min(Owner->InnerHeight - dY, static_cast<float>(E->MaxHeight()));
    if (!(h > 0) || SameSize(h, E->InnerHeight)) return;
    o.Bottom = o.Top + Bounded(h) + dY;
  } else {
    const float dX = E->InnerDeltaX() + E->OuterDeltaX();
    const float w = std::min(Owner->InnerWidth - dX, static_cast<float>(E->MaxWidth()));
    if (!(w > 0) || SameSize(w, E->InnerWidth)) return;
    o.Right = o.Left + Bounded(w) + dX;
  }
  E->CalcRects();
  FollowRatio(E, !Row);
}

// Cross alignment of one item against the line (C, S) in the flow's
// logical coordinates. Widest is the column line's widest item.
void AlignItem(TElement* E, TElement* Owner, bool Row, float C, float S, float Widest, PHtLineInfo Line) {
  const TCSSAlignItems a = AlignmentOf(E, Owner);
  TRectF& o = E->OuterRect;
  THtLineBlock* run = ItemRun(E);
  if (Row) {
    switch (a) {
      case aiFlexStart: E->OffsetRects(0, C - o.Top); break;
      case aiFlexEnd: E->OffsetRects(0, C + S - o.Bottom); break;
      case aiCenter: E->OffsetRects(0, C + (S - o.Height()) / 2 - o.Top); break;
      case aiNormal:
      case aiStretch: {
        // An item of declared height keeps it, as it would in a browser.
        if (E->FStyle && !E->FStyle->Height().Auto()) break;
        const bool grows = !SameSize(o.Height(), S);
        o.Bottom = o.Top + S;
        Line->Align = thCenter;
        E->CalcRects();
        // (Laying out again an item whose height stays would make nested
        // flex containers cost exponential time.)
        if (grows) E->CalcContentLayout(false, false);
        break;
      }
      default: break;
    }
    E->CalcRects();
    if (run) {
      run->Top = o.Top;
      run->LogicalHeight = o.Height();
    }
    return;
  }
  const float w = o.Width();
  switch (a) {
    case aiFlexStart: o.Left = C; break;
    case aiFlexEnd: o.Left = C + S - w; break;
    case aiCenter: o.Left = C + (S - w) / 2; break;
    case aiNormal:
    case aiStretch:
      if (!E->SizeFlags.Contains(sfFixedWidth) && !E->SizeFlags.Contains(sfDefiniteWidth)) {
        o.Right = o.Left + Widest;
        E->CalcRects();
      }
      Line->Align = thCenter;
      break;
    default: break;
  }
  if (a == aiFlexStart || a == aiFlexEnd || a == aiCenter) o.Right = o.Left + w;
  if (run) {
    run->Left = o.Left;
    run->LogicalWidth = o.Width();
  }
}

// What the steps of one flex pass share: the flow, the line being laid out
// with the container's direction, wrapping and justification, and the
// main size.
struct TFlexPass {
  TFlow* Flow = nullptr;
  TFlexLine L;
  bool Wraps = false;
  TCSSJustifyContent Justify = jcFlexStart;
  float B = 0;            // the main size
  float CrossOffset = 0;  // the left edge of the column line being laid out
  int ChildCount = 0;     // the container's, as the pass began
};

// A positioned child takes no part in flexing: its run stands where the
// line starts and it is laid out on its own.
void PlacePositionedChild(TFlow& F, TElement* C) {
  if (THtLineBlock* r = ItemRun(C)) {
    float x = 0, y = F.CurrentY;
    C->AddAncestorOffsets(x, y);
    r->Left = x;
    r->Top = y;
    r->Line = F.Line;
    r->Flags.Include(trfProcessed);
  }
  C->CalcLayout();
}

// Sizes item C for its line: laid out, or only measured where that gives
// its width, then its flex base size (from flex-basis, else its own main
// size) and the smallest main size flexing may give it.
TFlexItem MeasureItem(const TFlexPass& P, TElement* C) {
  const bool row = P.L.Row;
  TElement* owner = P.L.Owner;
  C->InnerWidth = 0;
  C->SizeFlags.Exclude(sfFixedWidth);
  if (row && MeasuredWithoutLayout(C))
    MeasureMainSize(C);
  else
    C->CalcLayout();
  C->SizeFlags.Exclude(sfFixedWidth);
  if (!P.Wraps) StretchPictureAcross(C, owner, row);
  TFlexItem it;
  it.E = C;
  const float deltas = row ? C->OuterDeltaX() + C->InnerDeltaX() : C->OuterDeltaY() + C->InnerDeltaY();
  const TMeasure basis = C->FStyle->FlexBasis();
  // A percentage of a column's indefinite height is no basis; a basis of 0
  // is one ("flex: 1" shares the line out in equal parts).
  if (!basis.Auto() && (row || basis.FMUnit != muPercent || owner->SizeFlags.Contains(sfDefiniteHeight))) {
    float bp = Bounded(basis.ToPixels());
    if (C->FStyle->BoxSizing() == bsBorderbox)
      bp = std::max(0.0f, bp - (row ? C->InnerDeltaX() + C->BorderLeft + C->BorderRight
                                    : C->InnerDeltaY() + C->BorderTop + C->BorderBottom));
    it.Base = std::max(0.0f, bp) + deltas;
  } else {
    it.Base = row ? C->CalcWidth() : C->CalcHeight();
  }
  // A negative margin can take the margin box below zero (a sidebar pulled
  // back over the column before it); the box keeps its width.
  it.Base = Bounded(it.Base);
  it.Inner = std::max(0.0f, it.Base - deltas);
  it.Minimum = Bounded(MinimumSize(C, row));
  it.Size = std::max(it.Base, it.Minimum);
  // A measured item is laid out when it is placed.
  it.LaidOut = row && MeasuredWithoutLayout(C) ? -1 : row ? C->CalcWidth() : C->CalcHeight();
  return it;
}

// 1. Collects the items of a line from child Next on: all of them, or in a
// wrapping container those that fit the main size (at least one). Returns
// the child after the line; Total is the sum of the items' sizes.
int CollectItems(TFlexPass& P, int Next, float& Total) {
  TElement* owner = P.L.Owner;
  for (; Next < P.ChildCount; ++Next) {
    auto* c = ObjectAs<TElement>(owner->FNodes->GetNode(Next));
    if (!c || c->IsText() || !c->FStyle || DisplayOf(c) == dsNone) continue;
    const TElementPosition pos = PositionOf(c);
    if (pos == epAbsolute || pos == epFixed) {
      PlacePositionedChild(*P.Flow, c);
      continue;
    }
    if (!c->IsFlexItem()) continue;
    const TFlexItem it = MeasureItem(P, c);
    if (Total + it.Size > P.B + 0.1f && P.Wraps && !P.L.Items.empty()) break;
    Total = Bounded(Total + it.Size);
    P.L.Items.push_back(it);
  }
  return Next;
}

// 2. Grows or shrinks the items when the line has room to grow into or too
// little for them (Total becomes the flexed sizes); a line left as it is
// spreads its free space by justify-content: where the first item starts
// and the gap between two items.
void FlexItems(TFlexPass& P, float& Total, float& Start, float& Gap) {
  const float n = static_cast<float>(P.L.Items.size());
  float grows = 0, shrinks = 0;
  for (const TFlexItem& it : P.L.Items)
    if (!it.E->SizeFlags.Contains(sfFixedWidth)) {
      grows += Factor(it.E->FStyle->FlexGrow());
      shrinks += Factor(it.E->FStyle->FlexShrink());
    }
  const bool flexed = (grows > 0 && Total < P.B) || (shrinks > 0 && Total > P.B);
  if (flexed) {
    ResolveFlexibleSizes(P.L, P.B);
    Total = 0;
    for (const TFlexItem& it : P.L.Items) Total += it.Size;
  }
  const float freeSpace = P.B - Total;
  if (!flexed) switch (P.Justify) {
      case jcFlexEnd: Start = freeSpace; break;
      case jcCenter: Start = std::max(0.0f, freeSpace / 2); break;
      case jcSpaceBetween: Gap = std::max(0.0f, n >= 2 ? freeSpace / (n - 1) : freeSpace); break;
      case jcSpaceAround: Start = Gap = std::max(0.0f, freeSpace / (n + 1)); break;
      default: break;
    }
}

// A row item at Pos on the line at Y, its width the size flexing gave it;
// one whose width changed is laid out again at that width.
void PlaceRowItem(const TFlexItem& It, float Pos, float Y) {
  TElement* e = It.E;
  THtLineBlock* run = ItemRun(e);
  TRectF& o = e->OuterRect;
  o = TRectF{Pos, Y, Pos + It.Size, Y + o.Height()};
  if (run) run->Top = o.Top;
  e->CalcRects();
  if (run) run->SetX(Pos);
  if (!SameSize(It.Size, It.LaidOut)) {
    const TCSSSizeFlags saved = e->SizeFlags;
    e->SizeFlags += TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
    e->CalcSizes();
    // Sizing gives a declared width back, or a picture's width from its
    // declared height; flexing moved on from it.
    if (e->FStyle && (!e->FStyle->Width().Auto() || e->IsReplacedElement()) && !SameSize(o.Width(), It.Size)) {
      e->InnerWidth = std::max(0.0f, e->InnerWidth + It.Size - o.Width());
      o.Right = o.Left + It.Size;
      e->CalcRects();
    }
    FollowRatio(e, true);
    e->CalcContentLayout(false, true);
    e->SizeFlags = saved;
  } else if (run) {
    run->LogicalWidth = o.Width();
  }
}

// A column item at Pos down the column line at X, its height the size
// flexing gave it; one whose height changed is laid out again.
void PlaceColumnItem(const TFlexItem& It, float Pos, float X) {
  TElement* e = It.E;
  THtLineBlock* run = ItemRun(e);
  TRectF& o = e->OuterRect;
  const float w = o.Width();
  o = TRectF{X, Pos, X + w, Pos + It.Size};
  if (run) {
    run->Left = o.Left;
    run->LogicalHeight = o.Height();
  }
  e->CalcRects();
  if (!SameSize(It.Size, It.LaidOut)) FollowRatio(e, false);
  if (run) run->Top = Pos;
  if (!SameSize(It.Size, It.LaidOut)) e->CalcContentLayout(false, false);
}

// 3. Places the line's items one after another along the main axis from
// Start, Gap apart (the last first in a reverse direction), and sizes the
// line record Info. Returns where the last item ends; Widest is a column
// line's widest item.
float PlaceItems(TFlexPass& P, PHtLineInfo Info, float Start, float Gap, float Total, float& Widest) {
  TFlow& F = *P.Flow;
  const bool row = P.L.Row;
  float pos = Start;
  if (P.Justify == jcFlexStart && P.L.Reverse) pos = P.B - Total;
  Info->FirstBox = nullptr;
  const size_t count = P.L.Items.size();
  for (size_t k = 0; k < count; ++k) {
    const TFlexItem& it = P.L.Items[P.L.Reverse ? count - 1 - k : k];
    TElement* e = it.E;
    if (THtLineBlock* run = ItemRun(e)) {
      run->Line = F.Line;
      if (!Info->FirstBox) Info->FirstBox = run;
    }
    if (row) {
      PlaceRowItem(it, pos, F.CurrentY);
    } else {
      PlaceColumnItem(it, pos, P.CrossOffset);
      Widest = std::max(Widest, e->OuterRect.Width());
    }
    pos = Bounded(pos + it.Size + Gap);
    Info->Height = std::max(Info->Height, e->OuterRect.Height());
  }
  const float lastPos = pos - Gap;
  Info->Width = static_cast<int32_t>(std::ceil(std::clamp(lastPos, 0.0f, 1e9f)));
  // The one line of a container of definite height is as high as the
  // container: taller items overflow it around the alignment line instead
  // of pushing the items beside them down.
  if (row && !P.Wraps && P.L.Owner->SizeFlags.Contains(sfDefiniteHeight))
    Info->Height = std::max(0.0f, Bounded(P.L.Owner->InnerHeight));
  return lastPos;
}

// Lines share the room a row container of definite height leaves: each of
// the Counted lines grows by an equal part, and its items are aligned in
// it again (laid out again where their height changed).
void ShareDefiniteHeight(TFlow& F, TElement* Owner, int Counted) {
  const float extra = (Owner->InnerHeight - F.ContentHeight) / static_cast<float>(Counted);
  F.CurrentY = 0;
  for (THtLineInfo& l : F.Lines) {
    l.Y = F.CurrentY;
    l.Height += extra;
    F.CurrentY += l.Height;
  }
  for (int i = 0, n = Owner->Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(Owner->FNodes->GetNode(i));
    if (!c || c->IsText() || !c->IsFlexItem()) continue;
    THtLineBlock* run = ItemRun(c);
    if (!run || run->Line < 0 || run->Line >= F.LineCount()) continue;
    THtLineInfo& l = F.Lines[static_cast<size_t>(run->Line)];
    const TCSSAlignItems a = AlignmentOf(c, Owner);
    const float before = c->OuterRect.Height();
    if ((a == aiNormal || a == aiStretch) && c->FStyle->Height().Auto()) {
      c->OffsetRects(0, l.Y - c->OuterRect.Top);
      run->Top = l.Y;
      c->OuterRect.Bottom = c->OuterRect.Top + l.Height;
    }
    AlignItem(c, Owner, true, l.Y, l.Height, 0, &l);
    c->CalcRects();
    run->Top = c->OuterRect.Top;
    run->LogicalHeight = c->OuterRect.Height();
    if (!SameSize(before, c->OuterRect.Height())) c->CalcContentLayout(false, false);
  }
}

}  // namespace

bool TFlow::CalcFlexLines(bool& Result) {
  Result = true;
  TElement* owner = Owner;
  TBaseElementStyle* os = owner->FStyle;
  Lines.assign(1, THtLineInfo{});
  Lines[0].Y = CurrentY;
  Line = 0;
  const TCSSFlexDirection direction = os ? os->FlexDirection() : fdRow;
  const TCSSFlexWrap wrap = os ? os->FlexWrap() : fwNowrap;
  TFlexPass P;
  P.Flow = this;
  P.Justify = os ? os->JustifyContent() : jcFlexStart;
  P.L.Owner = owner;
  P.L.Row = RowDirection(direction);
  P.L.Reverse = ReverseDirection(direction);
  P.Wraps = wrap == fwWrap || wrap == fwReverse;
  const bool row = P.L.Row;

  // The main size.
  if (row)
    P.B = owner->IsFlexItem() ? std::max(owner->InnerWidth, owner->MinContentWidth()) : owner->InnerWidth;
  else
    P.B = owner->SizeFlags.Contains(sfDefiniteHeight) ? owner->InnerHeight : static_cast<float>(owner->MaxHeight());
  P.B = std::max(0.0f, Bounded(P.B));

  float lastPos = 0;
  int counted = 0;
  P.ChildCount = owner->Count();
  for (int next = 0; next < P.ChildCount;) {
    PHtLineInfo line = CurrentLine();
    line->Align = thLeft;
    P.L.Items.clear();
    float total = 0;
    next = CollectItems(P, next, total);
    // Nothing left to place on this line (only text or positioned boxes
    // followed): the pass is over.
    if (P.L.Items.empty()) break;
    if (!row && !owner->SizeFlags.Contains(sfDefiniteHeight)) P.B = std::max(owner->InnerHeight, total);
    float start = 0, gap = 0, widest = 0;
    FlexItems(P, total, start, gap);
    lastPos = PlaceItems(P, line, start, gap, total, widest);

    // 4. Cross alignment, in document order. A single-line column container
    // aligns its items across its own width; a wrapping one across the
    // line's widest item.
    const float C = row ? CurrentY : P.CrossOffset;
    const float S = row ? line->Height : (P.Wraps ? widest : std::max(widest, owner->InnerWidth));
    for (const TFlexItem& it : P.L.Items) AlignItem(it.E, owner, row, C, S, row ? 0 : S, line);

    if (row || line->Align == thCenter) ++counted;
    NextLine();
    if (!row) P.CrossOffset += widest;
  }

  // The record opened after the last line holds nothing; a flow keeps at
  // least one line, so an empty container ends with one empty record.
  if (Line > 0 && !CurrentLine()->FirstBox) {
    --Line;
    Lines.resize(static_cast<size_t>(Line) + 1);
  }
  if (row && owner->SizeFlags.Contains(sfDefiniteHeight) && owner->InnerHeight > ContentHeight && counted > 0 &&
      Lines[0].FirstBox)
    ShareDefiniteHeight(*this, owner, counted);

  if (row) {
    ContentWidth = RoundInt(P.B);
    ContentHeight = CurrentY;
  } else {
    ContentHeight = std::max(0.0f, lastPos);
    const TMeasure w = os ? os->Width() : TMeasure{};
    ContentWidth = RoundInt(w.Auto() ? owner->InnerWidth : w.ToPixels());
  }
  return true;
}

void TElement::CalcSizes() {
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  CalcBoxSize(dX, dY, static_cast<float>(MinWidth()), static_cast<float>(MaxWidth()));
  const TDisplayStyle d = DisplayOf(this);
  if ((d == dsInlineBlock || d == dsInlineFlex) && !SizeFlags.Contains(sfDefiniteWidth)) InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
  if (d == dsInline) return;
  for (int i = 0, n = Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(FNodes->GetNode(i));
    if (!c || c->IsText()) continue;
    const TDisplayStyle cd = DisplayOf(c);
    if (CollapsingBlock(cd) || c->IsReplacedElement()) c->CalcSizes();
  }
}

}  // namespace ht
