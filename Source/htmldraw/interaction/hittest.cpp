// Hit testing of the laid-out tree, points carried through element
// transforms, and linear positions: the one integer that numbers every place
// of a document in reading order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/paint/linepaint.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Left and top edges belong to the box, right and bottom do not: for 0 to 10, 0 is in and 10 is
// out. Boxes that touch thus never both claim their common edge.
bool InBoxRect(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

TDisplayStyle DisplayOf(TElement* E) { return E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

// Drawn, visible and not being drag-moved.
bool Hittable(TElement* E) {
  return E->Flags.Contains(efDrawn) && E->Flags.Contains(efVisible) && !E->Flags.Contains(efDragMoved);
}

bool Resizing(TElement* E) { return E->Flags.Contains(efHSizeTracking) || E->Flags.Contains(efVSizeTracking); }

// Maps a point from outside the transform into the space inside it. A matrix that cannot be
// inverted leaves the point as it was. The inverse is taken on a copy, so the element's matrix
// stays intact.
TPointF ThroughInverse(const THtMatrixData& M, TPointF P) {
  if (M.Flags == mfIdentity) return P;
  THtMatrixData n = M;
  if (!n.Inverse()) return P;
  return n.TransformPoint(P);
}

}  // namespace

// --- points through transforms -------------------------------------------------------------------

void TElement::TransformPoint(TPointF& P) { P = ThroughInverse(M, P); }

// Despite the name this applies the inverse matrix, exactly as TransformPoint does.
void TElement::ApplyMatrixToPoint(TPointF& P) { P = ThroughInverse(M, P); }

// Only the nearest ancestor with an MJoint counts; the element's own is not looked at, and without
// one P comes back unchanged.
TPointF TElement::ParentJointTransformPoint(const TPointF& P) {
  for (TElement* e = Parent(); e; e = e->Parent())
    if (e->MJoint) return e->MJoint->TransformPoint(P);
  return P;
}

// Each ancestor's inverse expects a point already in its parent's space, so the chain is run from
// the root down. The element's own transform is left out: the result is in the space where its box
// stands.
TPointF TElement::AncestorsTransformPoint(const TPointF& P) {
  std::vector<TElement*> chain;
  for (TElement* e = Parent(); e; e = e->Parent()) chain.push_back(e);
  TPointF p = P;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->TransformPoint(p);
  return p;
}

// --- hits ----------------------------------------------------------------------------------------

bool TElement::HitTest(float X, float Y, bool SelfOnly, bool Outside) {
  // These tests come before the resize rule in HitTestRuns, so an undrawn, invisible or drag-moved
  // element is refused here even while being resized.
  if (DisplayOf(this) == dsNone || !Hittable(this)) return false;
  return HitTestRuns(X, Y, RealLeft(), RealTop(), SelfOnly, Outside);
}

// OX and OY are the origin the element's rectangles are measured from. Outside says that an
// ancestor clips the point away: own boxes are then not tested, and as the flag is handed on to
// the children, only an element being resized can still answer true.
bool TElement::HitTestRuns(float X, float Y, float OX, float OY, bool SelfOnly, bool Outside) {
  // The element being resized keeps the pointer wherever it goes.
  if (Resizing(this)) return true;
  if (!Hittable(this)) return false;
  const float dx = X - OX, dy = Y - OY;
  bool hit = false;
  if (!Outside) {
    if (DisplayOf(this) == dsInline && Container) {
      const TRectF r0 = Rects(0);
      // A point above the first line's rectangle ends the test at once, without asking the
      // children.
      if (dy < r0.Top) return false;
      // On a single line the own box decides alone; the children are not asked even when SelfOnly
      // is false.
      if (StartLine() == EndLine()) return InBoxRect(r0, dx, dy);
      // Over several lines each line's part of the box is tested.
      for (const TRectF& r : LineRects(EndLine() - StartLine() + 1))
        if ((hit = InBoxRect(r, dx, dy))) break;
    } else {
      TRectF r = Rects(0);
      if (FStyle && FStyle->BorderCollapse() == bcCollapse) {
        // With collapsed borders the box ends before its right and bottom borders, so a point on
        // those is not a hit on this box.
        r.Right -= BorderRight;
        r.Bottom -= BorderBottom;
      }
      hit = InBoxRect(r, dx, dy);
    }
  }
  if (hit || SelfOnly) return hit;
  // Content may be hit beyond the box only on an axis whose overflow is visible. With hidden
  // overflow, a width of 100 and dx 120, inX is false and the children are asked with Outside set.
  const bool inX = (dx >= 0 && dx <= CalcWidth()) || !FStyle || FStyle->OverflowX() == eoVisible;
  const bool inY = (dy >= 0 && dy <= CalcHeight()) || !FStyle || FStyle->OverflowY() == eoVisible;
  TPointF p{X, Y};
  TransformPoint(p);
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    // Text is hit through its parent's box.
    if (c->ClassType() == TTextElement::StaticClass()) continue;
    if (c->HitTest(p.X, p.Y, false, Outside || !(inX && inY))) return true;
  }
  return false;
}

// Tells inside from the rim between the inner and outer rectangles, which splits into before and
// after. An inline element has no rim here: it answers only inside or outside.
THitTestArea TElement::HitTestEx(int X, int Y) {
  if (DisplayOf(this) == dsNone || !Flags.Contains(efDrawn)) return htOutside;
  if (Resizing(this)) return htInside;
  const float dx = X - RealLeft(), dy = Y - RealTop();
  if (DisplayOf(this) == dsInline) {
    for (const TRectF& r : LineRects(EndLine() - StartLine() + 1))
      if (InBoxRect(r, dx, dy)) return htInside;
    return htOutside;
  }
  const TRectF inner = InnerRect();
  if (InBoxRect(inner, dx, dy)) return htInside;
  if (!InBoxRect(OuterRect, dx, dy)) return htOutside;
  // Height decides first: a point above the inner box is before, even at its far right. The last
  // line is reached only beside the inner box, so left or right settles it.
  if (dy < inner.Top) return htBefore;
  if (dy >= inner.Bottom) return htAfter;
  return dx < inner.Left ? htBefore : htAfter;
}

// Chooses a line by y, then the run nearest to x on it, and goes down into a run's own flow where
// it has one. When no better run is found the element's first run is returned, which may be null.
THtLineBlock* TElement::GetNearestLineBlockAt(float X, float Y) {
  THtLineBlock* result = FirstRun();
  TFlow* flow = SelfFlow;
  if (!flow || flow->LineCount() == 0 || !flow->FirstBlock) return result;
  // Brings the point into the flow's coordinates, in which line positions and run positions are
  // kept.
  const float x = X - RealLeft() - OuterRect.Left - LeftDelta();
  const float y = Y - RealTop() - OuterRect.Top - TopDelta();
  // With columns, y no longer grows from line to line, so halving would go wrong and the lines are
  // scanned.
  const bool columns = FStyle && FStyle->ColumnCount() >= 2;
  // Lines in order down the flow (a long page's body): the last line
  // starting above y is found by halving, and its first run from the line.
  const bool ordered = !columns && LinesInOrder(flow);
  int line = 0;
  if (ordered) {
    const auto& lines = flow->Lines;
    const auto past = std::partition_point(lines.begin(), lines.end(), [&](const THtLineInfo& L) {
      ++HitSearchSteps;
      return L.Y <= y;
    });
    // With lines starting at 0, 20 and 40 and y 25, two lines start at or above y, which gives
    // index 1. A point above all lines is held at 0.
    line = std::max(0, static_cast<int>(past - lines.begin()) - 1);
  } else {
    for (int l = flow->LineCount() - 1; l >= 0; --l) {
      ++HitSearchSteps;
      const THtLineInfo& li = flow->Lines[static_cast<size_t>(l)];
      if (columns ? (li.Y <= y && y <= li.Y + li.Height && x >= li.LeftOffset) : y >= li.Y) {
        line = l;
        break;
      }
    }
  }
  const THtLineInfo& li = flow->Lines[static_cast<size_t>(line)];
  THtLineBlock* found = nullptr;
  if (y > li.Y + li.Height) {
    // Below the chosen line: the last visible run, moved left along its
    // line to the run under x.
    THtLineBlock* b = flow->LastBlock ? flow->LastBlock->Last() : nullptr;
    while (b && b->Flags.Contains(trfHidden)) b = b->PreviousBlock();
    while (b && x < b->X()) {
      THtLineBlock* p = b->PreviousVisible();
      // Stops at the start of the line, so a point left of all its runs gets the leftmost visible
      // one.
      if (!p || !p->SameLine(b)) break;
      b = p;
    }
    return b ? b : result;
  }
  THtLineBlock* b = flow->FirstBlock;
  if (ordered) {
    // Starting from the line's own box spares the walk over all earlier runs; the steps back then
    // reach the line's first run.
    b = flow->Lines[static_cast<size_t>(line)].FirstBox;
    while (b && b->PreviousBlock() && b->PreviousBlock()->Line == b->Line) b = b->PreviousBlock();
  } else {
    while (b && b->Line < line) {
      ++HitSearchSteps;
      b = b->NextBlock();
    }
  }
  if (!b) return result;
  float best = -1;
  // Compares with b's line, not the chosen one: the walk above may have stopped on a later line
  // when the chosen one has no runs.
  for (THtLineBlock* r = b; r && r->Line == b->Line; r = r->NextBlock()) {
    const float left = r->X(), right = left + r->LogicalWidth;
    // Horizontal distance, 0 within the run: for a run from 10 to 30, x 4 gives 6 and x 35 gives
    // 5. At equal distances the earlier run is kept.
    const float d = x < left ? left - x : (x > right ? x - right : 0);
    if (best < 0 || d < best) {
      best = d;
      found = r;
    }
    if (d == 0) break;
  }
  if (!found) return result;
  if (found->IsLineElement()) return found;
  // The point is passed on unconverted because the nested call subtracts its own origin. The test
  // against this prevents endless recursion.
  if (found->E && found->E != this && found->E->SelfFlow) return found->E->GetNearestLineBlockAt(X, Y);
  return found;
}

TPointF TElement::CharPoint(int CharIndex, bool) {
  TPointF p{static_cast<float>(PageX()), static_cast<float>(PageY())};
  const TDisplayStyle d = DisplayOf(this);
  if (d != dsInline && d != dsInlineBlock && d != dsInlineFlex && d != dsInlineTable) return p;
  const TRectF r0 = Rects(0);
  // An inline box has just two places: indexes below 2 give its left edge, larger ones the place
  // just past its right edge.
  p.X = RealLeft() + (CharIndex < 2 ? r0.Left : r0.Right + 1);
  auto* c = ObjectAs<TElement>(Container);
  if (!c) return p;
  const int line = StartLine();
  // The line index is checked against the container's flow before use; otherwise the inner
  // rectangle supplies the height.
  if (c->SelfFlow && line >= 0 && line < c->SelfFlow->LineCount())
    p.Y = static_cast<float>(c->PageY()) + c->SelfFlow->Lines[static_cast<size_t>(line)].Y;
  else
    p.Y = static_cast<float>(c->PageY()) + InnerRect().Top;
  return p;
}

// --- points on the surface and in the document -----------------------------------------------------

TPoint TElement::ClientToDestCanvas(const TPoint& p) {
  THtCanvas* c = Document ? Document->Surface : nullptr;
  const float ox = Document ? Document->FDocOffsetX : 0, oy = Document ? Document->FDocOffsetY : 0;
  const float x = p.X + RealLeft() + ox, y = p.Y + RealTop() + oy;
  // Without a surface there is no scale to apply, so the point is only rounded.
  if (!c) return TPoint{static_cast<int>(RoundHalfAway(x)), static_cast<int>(RoundHalfAway(y))};
  return TPoint{c->Scale(x), c->Scale(y)};
}

// Unlike ClientToDestCanvas, this starts from the outer rectangle's corner and leaves out both the
// document offset and the scale.
TPoint TElement::ClienttoDocument(const TPoint& p) {
  return TPoint{static_cast<int>(std::lround(p.X + RealLeft() + OuterRect.Left)),
                static_cast<int>(std::lround(p.Y + RealTop() + OuterRect.Top))};
}

TRectF TElement::GetBoundingClientRect() {
  TRectF b = BorderRect();
  // A row group's own box is folded to its table's content origin (its rows
  // are placed in the table's content box); it shows where its rows are.
  if (FStyle && FStyle->fDisplay == dsTableRowGroup && SelfFlow) {
    const TRectF& rows = SelfFlow->ContentRect;
    if (rows.Left <= rows.Right && rows.Top <= rows.Bottom) b = rows;
  }
  const float l = SurfaceLeft(), t = SurfaceTop();
  TRectF r{b.Left + l, b.Top + t, b.Right + l, b.Bottom + t};
  // The search begins at the element itself and stops at the first MJoint. The surface's root
  // matrix comes last, on the result.
  for (TElement* e = this; e; e = e->Parent())
    if (e->MJoint) {
      r = e->MJoint->Matrix.TransformRect(r);
      break;
    }
  if (Document && Document->Surface) r = Document->Surface->RootMatrix.TransformRect(r);
  return r;
}

TPoint TElement::AbsolutePosition() {
  const TRectF r0 = Rects(0);
  const float s = Document ? Document->Scene.Scale : 1;
  const float ox = Document ? Document->FDocOffsetX : 0, oy = Document ? Document->FDocOffsetY : 0;
  // The document offset is added before scaling: a left of 10, a box at 2.5, an offset of -5 and
  // scale 2 give 15.
  return TPoint{static_cast<int>(RoundHalfAway((SurfaceLeft() + r0.Left + ox) * s)),
                static_cast<int>(RoundHalfAway((SurfaceTop() + r0.Top + oy) * s))};
}

// Vertical only: E's box, in the element's scrolled content coordinates,
// is brought into the outer height, its top winning over its bottom.
void TElement::ScrollIntoView(TElement* E) {
  TOverflowData* o = OverflowData;
  if (!o || !o->VVisible || !E || !FStyle || (FStyle->OverflowY() != eoScroll && FStyle->OverflowY() != eoAuto))
    return;
  bool descendant = false;
  for (TElement* p = E->Parent(); p && !descendant; p = p->Parent()) descendant = p == this;
  // Only a descendant of this element moves with its scrolling, so for others nothing is done.
  if (!descendant) return;
  const float dx = E->RealLeft() - RealLeft(), dy = E->RealTop() - RealTop() - InnerRect().Top;
  const TRectF r{E->OuterRect.Left + dx, E->OuterRect.Top + dy, E->OuterRect.Right + dx, E->OuterRect.Bottom + dy};
  const float v = static_cast<float>(o->VOffset()), h = CalcHeight();
  // For a height of 100, an offset of 50 and a box from 120 to 140, min(170, 90) gives 90 and the
  // bottom just fits. A box from 20 to 180 gives min(70, 130) = 70, so its top is shown. A box
  // already in view causes no scrolling.
  if (r.Bottom > h)
    o->SetVOffset(RoundEven(std::min(r.Top + v, r.Bottom + v - h)));
  else if (r.Top < 0)
    o->SetVOffset(RoundEven(r.Top + v));
}

// --- linear positions ---------------------------------------------------------------------------

TElement* THtDocument::GetElementbyAbsolutePosition(int Value, bool SelectRight, TElement* From) {
  // Adds up each element's share of positions until the sum reaches Value, counted from From when
  // it is given. With texts of 5 and 3 positions, 4 ends in the first and 6 in the second; a value
  // past the end gives the last text.
  if (Value < 0) return nullptr;
  int sum = 0;
  TElement* result = nullptr;
  TElement* e = From ? From : this;
  for (; e; e = e->NextElement()) {
    ++DocumentOrderSteps;
    sum += e->AbsolutePositionDelta();
    if (e->IsText() && (!result || sum > Value)) result = e;
    if (sum > Value || (sum == Value && e->IsText())) {
      // An element on the line that is not text, such as a replaced one, takes the position only
      // when its own share passes Value.
      if (e->IsLineElement()) result = e;
      break;
    }
    if (e->IsText()) result = e;
  }
  if (!result) return nullptr;
  // A position on the border belongs to both neighbours: with 5 in the example above, the first
  // text is kept unless SelectRight asks for the next line element.
  if (SelectRight && sum == Value)
    if (TElement* n = result->NextLineElement()) result = n;
  return result;
}

// CharPos goes in as a document position and comes out as a character index in the text found.
// When the position is not in a text the result is null and CharPos keeps its value.
THtLineBlock* THtDocument::GetLineBlockbyAbsoluteCharPosition(int& CharPos) {
  TElement* e = GetElementbyAbsolutePosition(CharPos, true);
  if (!e || !e->IsText()) return nullptr;
  auto* t = static_cast<TTextElement*>(e);
  // A text starting at position 10 turns 12 into 2 visible characters, which are then mapped to an
  // index in its text.
  CharPos = t->CharIndexFromVisible(CharPos - e->AbsoluteLinePosition());
  return t->CharBlock(CharPos);
}

}  // namespace ht
