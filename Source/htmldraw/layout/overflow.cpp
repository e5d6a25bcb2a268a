// Overflow: the scroll bars of elements whose overflow is scroll or auto,
// their sizing after each content layout and their place on the host
// control, the scroll offsets, and the reports every placed element makes
// about the area it covers (to the document's content size and to its
// container's content rectangle).
#include "htmldraw/layout/overflow.h"

#include <algorithm>
#include <cmath>

#include "framework/scrollbox.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/paint/positionupdates.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TOverflowData, TObject)

namespace {

using namespace boxrules;

bool Scrolls(TElementOverflow O) { return O == eoScroll || O == eoAuto; }

// Round of the layout: halves to the even neighbour, saturating far outside
// any layout.
int RoundBar(double V) { return RoundEven(std::clamp(V, -1e9, 1e9)); }

// Takes the bars of E's subtree off the host: a subtree that stopped being
// displayed is not walked by UpdatePositions, and its bars would stay.
void HideScrollBars(TElement* E) {
  if (TOverflowData* o = E->OverflowData; o && o->HBar && o->VBar) {
    o->HBar->SetVisible(false);
    o->VBar->SetVisible(false);
  }
  for (int i = 0, n = E->Count(); i < n; ++i)
    if (auto* c = ObjectAs<TElement>(E->GetNode(i)); c && c->Flags.Contains(efHasOverflow)) HideScrollBars(c);
}

}  // namespace

TOverflowData::TOverflowData(TElement* E) : Element(E) {
  TControl* host = E && E->Document ? E->Document->Control : nullptr;
  if (!host) return;
  auto makeBar = [&](TOrientation O) {
    TScrollBar* b = NewObject<TScrollBar>(host);
    b->SetVisible(false);
    b->SetOrientation(O);
    b->OnChange = [this](TObject* Sender) { Change(Sender); };
    b->SetParent(host);
    b->SetTabStop(false);
    return b;
  };
  HBar = makeBar(orHorizontal);
  VBar = makeBar(orVertical);
  FBarSize = RoundBar(VBar->Width());
  HBar->SetSize(HBar->Height(), static_cast<float>(FBarSize));
}

void TOverflowData::BeforeDestruction() {
  FreeAndNil(HBar);
  FreeAndNil(VBar);
  TObject::BeforeDestruction();
}

void TOverflowData::SetOffset(TScrollBar* Bar, int& Offset, int A) {
  A = std::max(A, 0);
  // The content may have shrunk below the viewport since the bar was sized:
  // the upper clamp alone would then give a negative offset.
  const double range = Bar ? Bar->Max() - Bar->ViewportSize() : 0;
  if (A > range) A = std::max(0, RoundBar(range));
  if (A == Offset) return;
  if (Bar) Bar->SetValueSilently(A);
  Offset = A;
  if (Element && Element->Document) Element->Document->Repaint();
}

void TOverflowData::SetHOffset(int A) { SetOffset(HBar, FHOffset, A); }
void TOverflowData::SetVOffset(int A) { SetOffset(VBar, FVOffset, A); }

void TOverflowData::Change(TObject*) {
  if (VBar) FVOffset = RoundBar(VBar->Value());
  if (HBar) FHOffset = RoundBar(HBar->Value());
  if (!Element) return;
  if (Element->Document) {
    Element->Document->RepaintLater();
    PositionsChangedEverywhere(Element->Document);
  }
  Element->RunImmediateEvent(u"scroll");
}

void TOverflowData::Updatepos() {
  if (!HBar || !VBar || !Element) return;
  THtDocument* doc = Element->Document;
  if (!doc || !Element->Visible() || doc->Paged || !Element->FStyle) {
    HBar->SetVisible(false);
    VBar->SetVisible(false);
    return;
  }
  // The bars sit inside the borders, over the part of the padding box the
  // bar widths were taken from.
  const TRectF p = Element->PaddingRect();
  const TPoint tl = Element->ClientToDestCanvas(TPoint{RoundInt(p.Left), RoundInt(p.Top)});
  const TPoint br = Element->ClientToDestCanvas(TPoint{RoundInt(p.Right), RoundInt(p.Bottom)});
  TBaseElementStyle* s = Element->FStyle;
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  HBar->SetVisible(ox == eoScroll || (ox == eoAuto && HBar->Max() > HBar->ViewportSize()));
  VBar->SetVisible(oy == eoScroll || (oy == eoAuto && VBar->Max() > VBar->ViewportSize()));
  if (HBar->Visible()) {
    float w = static_cast<float>(br.X - tl.X);
    if (VBar->Visible()) w -= static_cast<float>(RoundBar(VBar->Width()));
    const float h = HBar->Height();
    HBar->SetBounds(static_cast<float>(tl.X), static_cast<float>(br.Y) - h, std::max(0.0f, w), h);
  }
  if (VBar->Visible()) {
    const float x = static_cast<float>(RoundBar(br.X - VBar->Width()));
    const float y = static_cast<float>(tl.Y);
    const float h = static_cast<float>(
        doc->Surface ? doc->Surface->Scale(Element->InnerHeight + Element->PaddingTop + Element->PaddingBottom)
                     : RoundBar(Element->InnerHeight + Element->PaddingTop + Element->PaddingBottom));
    if (VBar->X() != x || VBar->Y() != y || VBar->Height() != h) {
      VBar->SetBounds(x, y, VBar->Width(), std::max(0.0f, h));
      doc->RepaintLater();
    }
  }
}

// --- TElement -----------------------------------------------------------------------------------

int TElement::GetScrollLeft() { return OverflowData ? OverflowData->HOffset() : 0; }
int TElement::GetScrollTop() { return OverflowData ? OverflowData->VOffset() : 0; }
void TElement::SetScrollLeft(int Value) {
  if (OverflowData) OverflowData->SetHOffset(Value);
}
void TElement::SetScrollTop(int Value) {
  if (OverflowData) OverflowData->SetVOffset(Value);
}

// A paged layout takes no room for bars, also while an element still has
// them from the screen layout (the page's lines must not be broken twice).
float TElement::VScrollBarWidth() {
  const TOverflowData* o = OverflowData;
  if (!o || !o->VVisible || !o->VBar || (Document && Document->Paged)) return 0;
  return static_cast<float>(RoundBar(o->VBar->Width()));
}

float TElement::HScrollBarHeight() {
  const TOverflowData* o = OverflowData;
  if (!o || !o->HVisible || !o->HBar || (Document && Document->Paged)) return 0;
  return static_cast<float>(RoundBar(o->HBar->Height()));
}

void TElement::UpdatePositions() {
  ++ElementPositionUpdates;
  if (OverflowData) {
    NotePlaced(this);
    OverflowData->Updatepos();
  }
  if (PlacingOwnBoxOnly()) return;
  for (int i = 0, n = Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(FNodes->GetNode(i));
    if (!c) continue;
    if (DisplayOf(c) != dsNone)
      c->UpdatePositions();
    else if (c->Flags.Contains(efHasOverflow))
      HideScrollBars(c);
  }
}

void TElement::UpdateScrollArea() {
  TBaseElementStyle* s = FStyle;
  if (!s || !Document) return;
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  // Printed pages reserve no room for bars, and a document without a host
  // control has nowhere to show them.
  if (Document->Paged) {
    if (OverflowData) OverflowData->VVisible = OverflowData->HVisible = false;
    return;
  }
  if (!OverflowData && (Scrolls(ox) || Scrolls(oy)) && Document->Control) {
    OverflowData = NewObject<TOverflowData>(this);
    for (TElement* e = this; e; e = e->Parent()) e->Flags.Include(efHasOverflow);
  }
  TOverflowData* o = OverflowData;
  if (!o || !o->VBar || !o->HBar) return;
  o->VVisible = o->HVisible = false;
  TScrollBar* v = o->VBar;
  TScrollBar* h = o->HBar;
  if (Scrolls(oy)) {
    if (ContentHeight > InnerHeight) {
      const int size = std::max(0, RoundBar(InnerHeight));
      v->SetRange(0, std::max(0, RoundBar(std::max(ContentHeight, static_cast<float>(size)))), size);
      o->VVisible = true;
    } else {
      // Nothing to scroll: the whole extent is in view, so an auto bar
      // neither shows nor takes room.
      const int size = std::max(0, RoundBar(CalcHeight()));
      v->SetRange(0, size, size);
      o->VVisible = oy == eoScroll;
    }
  }
  float w = CalcWidth() - OuterDeltaX();
  if (o->VVisible) w -= static_cast<float>(RoundBar(v->Width()));
  if (ox == eoScroll || (ox == eoAuto && ContentWidth - 1 > w)) {
    h->SetRange(0, std::max(0, RoundBar(ContentWidth)), RoundBar(w));
    o->HVisible = true;
    if (o->VVisible) v->SetViewportSize(std::max(0, RoundBar(InnerHeight - h->Height())));
  } else {
    h->SetMax(h->ViewportSize());
  }
}

void TElement::UpdateContentArea() {
  const TElementPosition pos = PositionOf(this);
  const TDisplayStyle d = DisplayOf(this);
  if (!Document || pos == epFixed || pos == epRunning || d == dsInline || d == dsInlineBlock || d == dsTableCell)
    return;
  bool horizontal = true, vertical = true;
  bool insideAbsolute = false;
  for (TStyledHTMLNode* c = Container; c && c != Document; c = c->Container == c ? nullptr : c->Container) {
    if (PositionOf(c) == epFixed) return;
    if (PositionOf(c) == epAbsolute) insideAbsolute = true;
    if (c->FStyle && c->FStyle->OverflowY() != eoVisible) vertical = false;
    if (c->FStyle && c->FStyle->OverflowX() != eoVisible) horizontal = false;
    if (!horizontal && !vertical) return;
  }
  TRectF r = BorderRect();
  if (SelfFlow && d != dsTable) {
    const TRectF& cr = SelfFlow->ContentRect;
    if (cr.Left <= cr.Right) {
      const bool visibleX = !FStyle || FStyle->OverflowX() == eoVisible;
      const bool visibleY = !FStyle || FStyle->OverflowY() == eoVisible;
      r.Left = std::min(r.Left, OuterRect.Left + cr.Left);
      r.Top = std::min(r.Top, OuterRect.Top + cr.Top);
      if (visibleX) r.Right = std::max(r.Right, OuterRect.Left + cr.Right);
      if (visibleY) r.Bottom = std::max(r.Bottom, OuterRect.Top + cr.Bottom);
    }
  }
  const float x = RealLeft(), y = RealTop();
  r = TRectF{r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
  if (FStyle && FStyle->HasTransform()) {
    CalcTransformMatrix(x, y);
    if (M.Flags != mfIdentity) r = M.TransformRect(r);
  }
  // The content of an absolutely positioned box is laid out before the box
  // is placed: it reaches the document through the box's own report, made
  // once the box is in place.
  const bool report = !insideAbsolute || pos == epAbsolute;
  // The root's right and bottom padding, border and margin, added after the
  // layout, follow its flow; a positioned box's content ends where it ends.
  const bool absolute = pos == epAbsolute;
  const float after = absolute ? Document->InnerDeltaX() + Document->OuterDeltaX() : Document->LeftDelta();
  const float below = absolute ? Document->InnerDeltaY() + Document->OuterDeltaY() : Document->TopDelta();
  if (report && horizontal) Document->ContentWidth = std::max(Document->ContentWidth, r.Right - after);
  if (report && vertical) Document->ContentHeight = std::max(Document->ContentHeight, r.Bottom - below);
  if (auto* c = static_cast<TElement*>(Container); c && c != this && c->SelfFlow)
    c->SelfFlow->UpdateContentRect(TRectF{r.Left - x, r.Top - y, r.Right - x, r.Bottom - y});
}

}  // namespace ht
