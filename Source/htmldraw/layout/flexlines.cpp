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

// Whether the item keeps the size it has against shrinking: a fixed width,
// or a declared definite width inside a container of fixed width. Only a
// fixed width keeps an item from growing: a declared width is where a
// growing item starts (a search field of "width: 40px; flex: 1 1 auto"
// fills its bar).
bool Inflexible(TElement* E, TElement* Owner) {
  if (E->SizeFlags.Contains(sfFixedWidth)) return true;
  return E->SizeFlags.Contains(sfDefiniteWidth) && Owner->SizeFlags.Contains(sfFixedWidth) && E->FStyle &&
         !E->FStyle->Width().Auto();
}

// The smallest main size an item flexes to (margin box): a declared
// min-width or min-height, else the item's content, no wider than a width
// it declares; nothing for a box that scrolls or clips its overflow.
float MinimumSize(TElement* E, bool Row) {
  if (!Row)
    return std::max(static_cast<float>(E->MinHeight()), E->ContentHeight) + E->OuterDeltaY() + E->InnerDeltaY();
  const float deltas = E->OuterDeltaX() + E->InnerDeltaX();
  TBaseElementStyle* s = E->FStyle;
  if (!s->MinWidth().Auto() || s->OverflowX() != eoVisible) return static_cast<float>(E->MinWidth()) + deltas;
  const float content = std::max(0.0f, E->MinContentWidth()) + deltas;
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
                (!growing && Inflexible(e, L.Owner)) || (growing ? it.Base > it.Size : it.Base < it.Size);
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
  const TCSSJustifyContent justify = os ? os->JustifyContent() : jcFlexStart;
  const bool row = RowDirection(direction), reverse = ReverseDirection(direction);
  const bool wraps = wrap == fwWrap || wrap == fwReverse;

  // The main size.
  float B;
  if (row)
    B = owner->IsFlexItem() ? std::max(owner->InnerWidth, owner->MinContentWidth()) : owner->InnerWidth;
  else
    B = owner->SizeFlags.Contains(sfDefiniteHeight) ? owner->InnerHeight : static_cast<float>(owner->MaxHeight());
  B = std::max(0.0f, Bounded(B));

  TFlexLine L;
  L.Owner = owner;
  L.Row = row;
  L.Reverse = reverse;
  float crossOffset = 0, lastPos = 0;
  int counted = 0;
  const int childCount = owner->Count();
  int next = 0;
  while (next < childCount) {
    PHtLineInfo line = CurrentLine();
    line->Align = thLeft;
    L.Items.clear();
    float total = 0;

    // --- 1. collect the items of the line ---
    for (; next < childCount; ++next) {
      auto* c = ObjectAs<TElement>(owner->FNodes->GetNode(next));
      if (!c || c->IsText() || !c->FStyle || DisplayOf(c) == dsNone) continue;
      const TElementPosition pos = PositionOf(c);
      if (pos == epAbsolute || pos == epFixed) {
        if (THtLineBlock* r = ItemRun(c)) {
          float x = 0, y = CurrentY;
          c->AddAncestorOffsets(x, y);
          r->Left = x;
          r->Top = y;
          r->Line = Line;
          r->Flags.Include(trfProcessed);
        }
        c->CalcLayout();
        continue;
      }
      if (!c->IsFlexItem()) continue;
      c->InnerWidth = 0;
      c->SizeFlags.Exclude(sfFixedWidth);
      if (row && MeasuredWithoutLayout(c))
        MeasureMainSize(c);
      else
        c->CalcLayout();
      c->SizeFlags.Exclude(sfFixedWidth);
      if (!wraps) StretchPictureAcross(c, owner, row);
      TFlexItem it;
      it.E = c;
      const float deltas = row ? c->OuterDeltaX() + c->InnerDeltaX() : c->OuterDeltaY() + c->InnerDeltaY();
      const TMeasure basis = c->FStyle->FlexBasis();
      // A percentage of a column's indefinite height is no basis; a basis
      // of 0 is one ("flex: 1" shares the line out in equal parts).
      if (!basis.Auto() && (row || basis.FMUnit != muPercent || owner->SizeFlags.Contains(sfDefiniteHeight))) {
        float bp = Bounded(basis.ToPixels());
        if (c->FStyle->BoxSizing() == bsBorderbox)
          bp = std::max(0.0f, bp - (row ? c->InnerDeltaX() + c->BorderLeft + c->BorderRight
                                        : c->InnerDeltaY() + c->BorderTop + c->BorderBottom));
        it.Base = std::max(0.0f, bp) + deltas;
      } else {
        it.Base = row ? c->CalcWidth() : c->CalcHeight();
      }
      // A negative margin can take the margin box below zero (a sidebar
      // pulled back over the column before it); the box keeps its width.
      it.Base = Bounded(it.Base);
      it.Inner = std::max(0.0f, it.Base - deltas);
      it.Minimum = Bounded(MinimumSize(c, row));
      it.Size = std::max(it.Base, it.Minimum);
      // A measured item is laid out when it is placed.
      it.LaidOut = row && MeasuredWithoutLayout(c) ? -1 : row ? c->CalcWidth() : c->CalcHeight();
      if (total + it.Size > B + 0.1f && wraps && !L.Items.empty()) break;
      total = Bounded(total + it.Size);
      L.Items.push_back(it);
    }
    // Nothing left to place on this line (only text or positioned boxes
    // followed): the pass is over.
    if (L.Items.empty()) break;
    const float n = static_cast<float>(L.Items.size());
    if (!row && !owner->SizeFlags.Contains(sfDefiniteHeight)) B = std::max(owner->InnerHeight, total);

    // --- 2. grow and shrink, then the free space left ---
    float grows = 0, shrinks = 0;
    for (const TFlexItem& it : L.Items)
      if (!it.E->SizeFlags.Contains(sfFixedWidth)) {
        grows += Factor(it.E->FStyle->FlexGrow());
        shrinks += Factor(it.E->FStyle->FlexShrink());
      }
    const bool flexed = (grows > 0 && total < B) || (shrinks > 0 && total > B);
    if (flexed) {
      ResolveFlexibleSizes(L, B);
      total = 0;
      for (const TFlexItem& it : L.Items) total += it.Size;
    }
    const float freeSpace = B - total;
    float start = 0, gap = 0;
    if (!flexed) switch (justify) {
        case jcFlexEnd: start = freeSpace; break;
        case jcCenter: start = std::max(0.0f, freeSpace / 2); break;
        case jcSpaceBetween: gap = std::max(0.0f, n >= 2 ? freeSpace / (n - 1) : freeSpace); break;
        case jcSpaceAround: start = gap = std::max(0.0f, freeSpace / (n + 1)); break;
        default: break;
      }

    // --- 3. main placement ---
    float pos = start;
    if (justify == jcFlexStart && reverse) pos = B - total;
    float widest = 0;
    line->FirstBox = nullptr;
    const size_t count = L.Items.size();
    for (size_t k = 0; k < count; ++k) {
      const TFlexItem& it = L.Items[reverse ? count - 1 - k : k];
      TElement* e = it.E;
      THtLineBlock* run = ItemRun(e);
      if (run) {
        run->Line = Line;
        if (!line->FirstBox) line->FirstBox = run;
      }
      TRectF& o = e->OuterRect;
      if (row) {
        o = TRectF{pos, CurrentY, pos + it.Size, CurrentY + o.Height()};
        if (run) run->Top = o.Top;
        e->CalcRects();
        if (run) run->SetX(pos);
        if (!SameSize(it.Size, it.LaidOut)) {
          const TCSSSizeFlags saved = e->SizeFlags;
          e->SizeFlags += TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
          e->CalcSizes();
          // Sizing gives a declared width back, or a picture's width from
          // its declared height; flexing moved on from it.
          if (e->FStyle && (!e->FStyle->Width().Auto() || e->IsReplacedElement()) && !SameSize(o.Width(), it.Size)) {
            e->InnerWidth = std::max(0.0f, e->InnerWidth + it.Size - o.Width());
            o.Right = o.Left + it.Size;
            e->CalcRects();
          }
          FollowRatio(e, true);
          e->CalcContentLayout(false, true);
          e->SizeFlags = saved;
        } else if (run) {
          run->LogicalWidth = o.Width();
        }
      } else {
        const float w = o.Width();
        o = TRectF{crossOffset, pos, crossOffset + w, pos + it.Size};
        if (run) {
          run->Left = o.Left;
          run->LogicalHeight = o.Height();
        }
        e->CalcRects();
        if (!SameSize(it.Size, it.LaidOut)) FollowRatio(e, false);
        if (run) run->Top = pos;
        if (!SameSize(it.Size, it.LaidOut)) e->CalcContentLayout(false, false);
        widest = std::max(widest, o.Width());
      }
      pos = Bounded(pos + it.Size + gap);
      line->Height = std::max(line->Height, e->OuterRect.Height());
    }
    lastPos = pos - gap;
    line->Width = static_cast<int32_t>(std::ceil(std::clamp(lastPos, 0.0f, 1e9f)));
    // The one line of a container of definite height is as high as the
    // container: taller items overflow it around the alignment line
    // instead of pushing the items beside them down.
    if (row && !wraps && owner->SizeFlags.Contains(sfDefiniteHeight))
      line->Height = std::max(0.0f, Bounded(owner->InnerHeight));

    // --- 4. cross alignment, in document order ---
    // A single-line column container aligns its items across its own
    // width; a wrapping one across the line's widest item.
    const float C = row ? CurrentY : crossOffset;
    const float S = row ? line->Height : (wraps ? widest : std::max(widest, owner->InnerWidth));
    for (const TFlexItem& it : L.Items) AlignItem(it.E, owner, row, C, S, row ? 0 : S, line);

    if (row || line->Align == thCenter) ++counted;
    NextLine();
    if (!row) crossOffset += widest;
  }

  // The record opened after the last line holds nothing; a flow keeps at
  // least one line, so an empty container ends with one empty record.
  if (Line > 0 && !CurrentLine()->FirstBox) {
    --Line;
    Lines.resize(static_cast<size_t>(Line) + 1);
  }

  // Lines share the room a container of definite height leaves.
  if (row && owner->SizeFlags.Contains(sfDefiniteHeight) && owner->InnerHeight > ContentHeight && counted > 0 &&
      Lines[0].FirstBox) {
    const float extra = (owner->InnerHeight - ContentHeight) / static_cast<float>(counted);
    CurrentY = 0;
    for (THtLineInfo& l : Lines) {
      l.Y = CurrentY;
      l.Height += extra;
      CurrentY += l.Height;
    }
    for (int i = 0, n = owner->Count(); i < n; ++i) {
      auto* c = ObjectAs<TElement>(owner->FNodes->GetNode(i));
      if (!c || c->IsText() || !c->IsFlexItem()) continue;
      THtLineBlock* run = ItemRun(c);
      if (!run || run->Line < 0 || run->Line >= LineCount()) continue;
      THtLineInfo& l = Lines[static_cast<size_t>(run->Line)];
      const TCSSAlignItems a = AlignmentOf(c, owner);
      const float before = c->OuterRect.Height();
      if ((a == aiNormal || a == aiStretch) && c->FStyle->Height().Auto()) {
        c->OffsetRects(0, l.Y - c->OuterRect.Top);
        run->Top = l.Y;
        c->OuterRect.Bottom = c->OuterRect.Top + l.Height;
      }
      AlignItem(c, owner, true, l.Y, l.Height, 0, &l);
      c->CalcRects();
      run->Top = c->OuterRect.Top;
      run->LogicalHeight = c->OuterRect.Height();
      if (!SameSize(before, c->OuterRect.Height())) c->CalcContentLayout(false, false);
    }
  }

  if (row) {
    ContentWidth = RoundInt(B);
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
