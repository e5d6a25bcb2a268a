// TElement: the final place of a box once line breaking gave it a run:
// floats through the container's float map, relative offsets, absolutely,
// fixed and running positioned boxes against their containing rectangle,
// the areas repainted on scrolling, and the coordinate origins painting and
// hit testing read.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmlcss/shadows.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

using namespace boxrules;

// A length in pixels; a percentage of Base.
float Resolve(const TMeasure& M, float Base) {
  const float v = M.FMUnit == muPercent ? M.FValue * Base / 100 : M.ToPixels();
  return std::isfinite(v) ? std::clamp(v, -1e9f, 1e9f) : 0.0f;
}

// Whether E's own style declares the property (a style shared with the
// parent declares nothing of E's).
bool Declares(TStyledHTMLNode* E, TCSSProperty P) {
  return E && E->FStyle && E->OwnsStyle() && E->FStyle->PropByID(P);
}

bool BothAuto(TBaseElementStyle* S, TMeasure (TBaseElementStyle::*A)(), TMeasure (TBaseElementStyle::*B)()) {
  return !S || ((S->*A)().Auto() && (S->*B)().Auto());
}

bool Dragged(TElement* E) { return E->Flags.Contains(efDrag) && E->Flags.Contains(efDragMoved); }

// Page margins: the rectangle's sides hold the four margins.
float MarginL(const THtDocument* D) { return D ? D->PageMargins.Left : 0; }
float MarginT(const THtDocument* D) { return D ? D->PageMargins.Top : 0; }
float MarginB(const THtDocument* D) { return D ? D->PageMargins.Bottom : 0; }

// The scroll offsets of a box's scroll bars; the document's own scrolling
// moves the view, not document coordinates.
float ScrollX(TElement* E) { return E == E->Document ? 0 : static_cast<float>(E->GetScrollLeft()); }
float ScrollY(TElement* E) { return E == E->Document ? 0 : static_cast<float>(E->GetScrollTop()); }

// Whether an absolutely positioned box has no positioned, floated or
// transformed ancestor: it is then placed against the page's top-left
// corner and the viewport, not against the padding box of its block.
bool OnInitialBlock(TElement* E) {
  if (PositionOf(E) != epAbsolute || !E->Document) return false;
  for (THtNode* p = E->Parent(); p; p = p->Parent()) {
    if (!p->Is<TStyledHTMLNode>()) continue;
    auto* s = static_cast<TStyledHTMLNode*>(p)->FStyle;
    if (s && (s->fPosition != epStatic || StyleFloat(s) != fNone || s->HasTransform())) return false;
  }
  return true;
}

// A fixed box drawn from the viewport's corner keeps, on an axis whose
// offsets are both auto, the place the flow gave it: its container's
// content origin in the document is added to its run's flow position.
void FixedFlowOrigin(TElement* E, float& X, float& Y) {
  X = Y = 0;
  auto* c = ObjectAs<TElement>(E->Container);
  if (PositionOf(E) != epFixed || !c || c == E || !E->Document || E->Document->Paged) return;
  TBaseElementStyle* s = E->FStyle;
  if (BothAuto(s, &TBaseElementStyle::Left, &TBaseElementStyle::Right))
    X = c->RealLeft() + c->OuterRect.Left + c->LeftDelta() - ScrollX(c);
  if (BothAuto(s, &TBaseElementStyle::Top, &TBaseElementStyle::Bottom))
    Y = c->RealTop() + c->OuterRect.Top + c->TopDelta() + c->VDelta - ScrollY(c);
}

bool IsHeading(TElement* E) { return E->FStyle && E->FStyle->RunningBlock() == u"heading"; }

// The ancestor whose padding box an absolutely positioned box with auto
// offsets on one axis keeps its flow place in.
TElement* FlowBlockAncestor(TElement* E) {
  for (TElement* p = E->Parent(); p; p = p->Parent()) {
    if (p->IsText()) continue;
    switch (DisplayOf(p)) {
      case dsBlock: case dsInlineBlock: case dsTable: case dsTableRow: case dsTableRowGroup:
      case dsTableCell: case dsListItem: case dsFlex: case dsInlineTable:
        return p;
      default:
        break;
    }
  }
  return nullptr;
}

}  // namespace

void TElement::CalcPosition(TFlow* Flow) {
  if (IsText() || LineBlocks->Count() == 0) return;
  const TDisplayStyle d = DisplayOf(this);
  if (!IsReplacedElement() && d != dsBlock && d != dsInlineBlock && d != dsTable && d != dsListItem &&
      d != dsFlex && d != dsInlineFlex && d != dsInlineTable)
    return;
  THtLineBlock* r = LineBlocks->GetBlock(0);
  // A table's width is its columns' (with collapsed borders, less half its
  // right border): its layout decided it.
  const bool table = d == dsTable || d == dsInlineTable;
  const float tableWidth = OuterRect.Width();
  if (Flow) {
    const float top = r->Top - (InlineLevelBox(d) ? MarginTop : 0);
    OuterRect = TRectF{r->Left, top, r->Left + OuterRect.Width(), top + OuterRect.Height()};
  }
  if (Floated(this)) CalcFloatPosition(Flow);
  const TElementPosition pos = PositionOf(this);
  if (pos == epRelative && FStyle && Container) {
    // Left wins over right and top over bottom; right and bottom move the
    // box the other way.
    auto offset = [](const TMeasure& Near, const TMeasure& Far, float Base) {
      if (!Near.Auto()) return Resolve(Near, Base);
      return Far.Auto() ? 0.0f : -Resolve(Far, Base);
    };
    OffsetRects(offset(FStyle->Left(), FStyle->Right(), Container->InnerWidth),
                offset(FStyle->Top(), FStyle->Bottom(), Container->InnerHeight));
  } else if (PositionedOut(pos)) {
    CalcAbsolutePosition();
    // Placed for good once its block is in place.
    if (!Flow) KeepOnPage();
  }
  OuterRect.Right = table ? OuterRect.Left + tableWidth : OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  if (Flags.Contains(efVisible) && Document) {
    // A positioned box placed by the flow is placed again, where it stays,
    // once its containing box is in place: only that place is reported.
    if (!(Flow && PositionedOut(pos))) UpdateContentArea();
    if (pos == epFixed)
      AddRepaintArea(true, OuterRect, FStyle && (!FStyle->Top().Auto() || !FStyle->Bottom().Auto()));
    if (FStyle && FStyle->PropertySet.Contains(cspBoxShadow)) Document->NoteInkReach(FStyle->BoxShadow().Reach());
    if (Declares(this, cspFilter)) {
      TRectF a = OuterRect;
      const float x = RealLeft(), y = RealTop();
      a = TRectF{a.Left + x, a.Top + y, a.Right + x, a.Bottom + y};
      AddRepaintArea(false, a);
    }
  }
  // The run keeps the flow's place; a fixed box's origin is not its.
  float ox = 0, oy = 0;
  FixedFlowOrigin(this, ox, oy);
  r->Left = OuterRect.Left - ox;
  r->Top = OuterRect.Top - oy;
}

void TElement::AddRepaintArea(bool InViewport, const TRectF& R, bool Anchored) {
  // Positioning runs again between two layouts (page layout, editing):
  // an area already listed is not listed twice.
  std::vector<THtRepaintArea>& areas = Document->RepaintAreas;
  for (const THtRepaintArea& a : areas)
    if (a.InViewport == InViewport && a.Rect == R && a.Anchored == Anchored) return;
  areas.push_back(THtRepaintArea{InViewport, R, Anchored});
}

TRectF TElement::AbsoluteContainingRect() {
  THtDocument* doc = Document;
  const TElementPosition pos = PositionOf(this);
  if (pos == epRunning) {
    const float l = MarginL(doc), w = doc ? doc->PageWidthPixels : 0;
    if (IsHeading(this)) return TRectF{-l, 0, w - l, MarginT(doc)};
    return TRectF{-l, doc ? doc->FooterOffset : 0, w - l, MarginB(doc)};
  }
  if (pos == epFixed) {
    TRectF R = doc ? *doc->ViewportRect() : TRectF{};
    if (doc && doc->Paged) R = TRectF{R.Left + MarginL(doc), R.Top + MarginT(doc), R.Right + MarginL(doc), R.Bottom + MarginT(doc)};
    if (doc) R = TRectF{R.Left + doc->FDocOffsetX, R.Top + doc->FDocOffsetY, R.Right + doc->FDocOffsetX, R.Bottom + doc->FDocOffsetY};
    return R;
  }
  if (doc && OnInitialBlock(this)) return *doc->ViewportRect();
  TStyledHTMLNode* c = Container ? Container : this;
  const bool plainRoot = !c->Parent() && !PositionedOut(PositionOf(c)) && PositionOf(c) != epRelative &&
                         !Floated(c) && !(c->FStyle && c->FStyle->HasTransform());
  if (plainRoot && doc) {
    TRectF R = *doc->ViewportRect();
    R.Bottom -= c->MarginTop;
    R.Right -= c->MarginLeft;
    return R;
  }
  return c->PaddingRect();
}

void TElement::CalcAbsolutePosition() {
  const TRectF R = AbsoluteContainingRect();
  float W = R.Width(), H = R.Height();
  if (Document && Document->Body() == this) {
    W = static_cast<float>(Document->ScaledClientWidth);
    H = static_cast<float>(Document->ScaledClientHeight);
  }
  const TElementPosition pos = PositionOf(this);
  THtLineBlock* run = LineBlocks->GetBlock(0);
  if (pos == epRunning) run->Top = 0;
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  CalcBoxSize(dX, dY, static_cast<float>(MinWidth()), static_cast<float>(MaxWidth()));
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  // Offsets in percent refer to the containing rectangle: the padding box
  // of the block, the viewport for fixed boxes and the page's own.
  const bool initial = OnInitialBlock(this) || pos == epFixed;
  const float cw = W, ch = H;
  float ox = 0, oy = 0;
  FixedFlowOrigin(this, ox, oy);
  const float w = OuterRect.Width(), h = OuterRect.Height();
  auto moveTo = [&](float L, float T) { OuterRect = TRectF{L, T, L + w, T + h}; };
  // Between two set offsets, auto margins share the room left: both centre
  // the box (never past its start), one alone takes all of it.
  auto autoMargins = [](const TMeasure& Near, const TMeasure& Far, float Room) {
    if (Near.Auto() && Far.Auto()) return std::max(0.0f, Room / 2);
    return Near.Auto() ? Room : 0.0f;
  };
  if (!s->Left().Auto()) {
    float left = Resolve(s->Left(), cw);
    if (!s->Right().Auto())
      left += autoMargins(s->MarginLeft(), s->MarginRight(), W - left - Resolve(s->Right(), cw) - w);
    moveTo(left, OuterRect.Top);
  } else if (!s->Right().Auto()) {
    const float left = W - Resolve(s->Right(), cw) - CalcWidth();
    moveTo(left, OuterRect.Top);
    if (left < 0 && s->Width().Auto() && IsReplacedElement()) {
      OuterRect.Right = W - Resolve(s->Right(), cw);
      OuterRect.Left = std::min(0.0f, OuterRect.Right - static_cast<float>(MinWidth()));
      CalcRects();
    }
  } else {
    moveTo(run->Left + ox, OuterRect.Top);
  }
  if (!s->Top().Auto()) {
    // On paper the offset counts from the block's top on its first page.
    auto* c = ObjectAs<TElement>(Container);
    const float above = c && c != this && !initial && Document && Document->Paged ? c->PrintedAbove : 0;
    float top = Resolve(s->Top(), ch);
    if (!s->Bottom().Auto())
      top += autoMargins(s->MarginTop(), s->MarginBottom(), H - top - Resolve(s->Bottom(), ch) - h);
    moveTo(OuterRect.Left, top - above);
  } else if (!s->Bottom().Auto()) {
    const float bottom = std::round(Resolve(s->Bottom(), ch));
    moveTo(OuterRect.Left, pos == epFixed ? R.Bottom - bottom - CalcHeight() : H - bottom - CalcHeight());
  } else if (oy != 0) {
    moveTo(OuterRect.Left, run->Top + oy);
  }
}

void TElement::CalcFloatPosition(TFlow* Flow) {
  auto* c = ObjectAs<TElement>(Container);
  if (!c || c == this) return;
  TBlockFloats* FM = c->FloatMap();
  const bool right = StyleFloat(FStyle) == fRight;
  const uint8_t clear = FStyle ? FStyle->Clear : 0;
  const float w = CalcWidth(), h = CalcHeight();
  float X = 0, R = 0;
  float Y = FM->FindPlace(w, OuterRect.Top, h, this, X, R, clear & 1, clear & 2);
  TBlockSide* side = right ? FM->Right : FM->Left;
  float extent = 0, bottom = 0;
  side->WidestBand(extent, bottom);
  // A float placed while an earlier one on its side reaches past its
  // place drops below that one.
  if (extent > 0 && Y < bottom && (right ? R : X) < extent &&
      (!right || bottom < Y + h)) {
    Y = FM->FindPlace(w, bottom, h, this, X, R, clear & 1, clear & 2);
  }
  if (right) {
    if (Flow) {
      // The line being filled uses the width up to the pen.
      const THtLineInfo* l = Flow->CurrentLine();
      if (Flow->CurrentX > c->InnerWidth - R - w) Y = std::max(Y, l->Y + l->Height);
    }
    X = c->InnerWidth - R - w;
  }
  if (X != OuterRect.Left || Y != OuterRect.Top) OffsetRects(X - OuterRect.Left, Y - OuterRect.Top);
  FM->AddFloat(this, Document && Document->Paged);
  LineBlocks->GetBlock(0)->Top = Y;
}

void TElement::PlacePositioned() {
  if (PositionedOut(PositionOf(this)) && !IsText()) CalcPosition(nullptr);
  if (auto* b = ObjectAs<TElement>(Before)) b->PlacePositioned();
  if (Flags.Contains(efHasOutOfFlowElements))
    for (int i = 0, n = Count(); i < n; ++i) {
      auto* c = ObjectAs<TElement>(FNodes->GetNode(i));
      if (!c || c->IsText() || DisplayOf(c) == dsNone) continue;
      if (c->Flags.Contains(efHasOutOfFlowElements) || PositionedOut(PositionOf(c)) || Floated(c))
        c->PlacePositioned();
    }
  if (auto* a = ObjectAs<TElement>(After)) a->PlacePositioned();
}

float TElement::CalcContainingRect(THtDrawInfo& DI) {
  THtDocument* doc = Document;
  const TElementPosition pos = PositionOf(this);
  TBaseElementStyle* s = FStyle;
  if (pos == epAbsolute) {
    if (auto* c = ObjectAs<TElement>(Container); c && c != this && DisplayOf(c) == dsInline)
      c->CalcContainingRect(DI);
    // Without a positioned ancestor the origin handed down is the root's
    // padding box; the box goes from the root's margin box instead.
    const bool initial = doc && OnInitialBlock(this);
    const float ix = initial ? doc->MarginLeft + doc->BorderLeft : 0;
    const float iy = initial ? doc->MarginTop + doc->BorderTop : 0;
    if (!BothAuto(s, &TBaseElementStyle::Top, &TBaseElementStyle::Bottom)) DI.CY = DI.ACY - iy;
    if (!BothAuto(s, &TBaseElementStyle::Left, &TBaseElementStyle::Right)) DI.CX = DI.ACX - ix;
  } else if (pos == epFixed && doc) {
    DI.CX = -doc->FDocOffsetX;
    DI.CY = doc->Paged ? -MarginT(doc) : -doc->FDocOffsetY;
  } else if (pos == epRunning && doc) {
    RunningBlockOffset(DI);
    DI.CY -= doc->FDocOffsetY;
    DI.CX -= doc->FDocOffsetX;
  }
  if (Flags.Contains(efDragMoved) && doc) {
    DI.CX += doc->DragX;
    DI.CY += doc->DragY;
  }
  if (!IsText() && (pos != epStatic || Floated(this) || !Parent() || (s && s->HasTransform()))) {
    DI.ACX = DI.CX + OuterRect.Left + MarginLeft + BorderLeft;
    DI.ACY = DI.CY + OuterRect.Top + MarginTop + BorderTop;
    return DI.ACY;
  }
  return 0;
}

void TElement::RunningBlockOffset(THtDrawInfo& DI) {
  THtDocument* doc = Document;
  if (!doc) return;
  const String name = FStyle ? FStyle->RunningBlock() : String();
  const float pageBand = doc->PageHeightPixels - MarginB(doc) - MarginT(doc);
  if (name == u"heading") {
    DI.CX = -MarginL(doc);
    DI.CY = -MarginT(doc);
  } else if (name == u"footer") {
    DI.CX = -MarginL(doc);
    DI.CY = pageBand + doc->FooterOffset;
  } else if (doc->Paged) {
    DI.CY = pageBand;
  }
}

void TElement::AddOffsets(float& X, float& Y) {
  X += OuterRect.Left + LeftDelta() - ScrollX(this);
  Y += OuterRect.Top + TopDelta() + VDelta - ScrollY(this);
}

void TElement::AddAncestorOffsets(float& X, float& Y) {
  for (TElement* p = Parent(); p && p != Container; p = p->Parent()) {
    X += p->OuterRect.Left;
    Y += p->OuterRect.Top;
  }
}

float TElement::GetRealLeft() {
  auto* c = ObjectAs<TElement>(Container);
  if (!c || c == this || !Parent()) return 0;
  THtDocument* doc = Document;
  const float drag = doc && Dragged(this) ? doc->DragX : 0;
  switch (PositionOf(this)) {
    case epAbsolute: {
      float x;
      if (BothAuto(FStyle, &TBaseElementStyle::Left, &TBaseElementStyle::Right)) {
        // The flow placed it in its block's content box.
        TElement* b = FlowBlockAncestor(this);
        if (!b) b = c;
        x = b->RealLeft() + b->OuterRect.Left + b->LeftDelta();
      } else if (OnInitialBlock(this)) {
        x = doc->OuterRect.Left;
      } else {
        x = c->RealLeft() + c->PaddingRect().Left;
      }
      return x + drag;
    }
    case epFixed:
      return (doc ? -doc->FDocOffsetX : 0) + drag;
    case epRunning:
      return -MarginL(doc);
    default: {
      const float x = c->RealLeft() + c->OuterRect.Left + c->LeftDelta() - ScrollX(c);
      return PositionOf(this) == epRelative ? x + drag : x;
    }
  }
}

float TElement::GetRealTop() {
  auto* c = ObjectAs<TElement>(Container);
  if (!c || c == this || !Parent()) return 0;
  THtDocument* doc = Document;
  const float drag = doc && Dragged(this) ? doc->DragY : 0;
  switch (PositionOf(this)) {
    case epAbsolute: {
      float y;
      if (BothAuto(FStyle, &TBaseElementStyle::Top, &TBaseElementStyle::Bottom)) {
        TElement* b = FlowBlockAncestor(this);
        if (!b) b = c;
        y = b->RealTop() + b->OuterRect.Top + b->TopDelta() + b->VDelta;
      } else if (OnInitialBlock(this)) {
        y = doc->OuterRect.Top;
      } else {
        auto* pp = ObjectAs<TElement>(PositionedParent());
        y = c->RealTop() + c->PaddingRect().Top + (pp ? pp->VDelta : 0);
      }
      return y + drag;
    }
    case epFixed:
      return (doc ? -doc->FDocOffsetY : 0) + drag;
    case epRunning: {
      const float off = doc ? doc->FDocOffsetY : 0;
      if (IsHeading(this)) return -MarginT(doc) - off;
      if (doc && doc->Paged) return doc->PageHeightPixels - MarginB(doc) - MarginT(doc) - off;
      return c->RealTop() + c->OuterRect.Top + c->TopDelta() + c->VDelta - off;
    }
    default: {
      float y = c->RealTop() + c->OuterRect.Top + c->TopDelta() - ScrollY(c);
      if (!(Floated(this) && DisplayOf(c) != dsTableCell)) y += c->VDelta;
      return PositionOf(this) == epRelative ? y + drag : y;
    }
  }
}

float TElement::GetSurfaceLeft() {
  THtDocument* doc = Document;
  const float off = doc ? doc->FDocOffsetX : 0;
  switch (PositionOf(this)) {
    case epFixed: return -off;
    case epRunning: return -off - MarginL(doc);
    default: return RealLeft();
  }
}

float TElement::GetSurfaceTop() {
  THtDocument* doc = Document;
  const float off = doc ? doc->FDocOffsetY : 0;
  switch (PositionOf(this)) {
    case epFixed: return -off;
    case epRunning:
      if (IsHeading(this)) return -off - MarginT(doc);
      return (doc ? doc->PageHeightPixels : 0) - MarginB(doc) - off - MarginT(doc);
    default: return RealTop();
  }
}

}  // namespace ht
