// Dragging elements with the pointer: the dead zone before a drag starts,
// the drag offset painting adds, "dragenter"/"dragleave" for the elements
// under the pointer, and the drop, which either reorders the items of a
// "sortable" container (with transitions from their old places) or writes
// the new place into the element's style.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/transforms.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

using namespace boxrules;

// The pointer must leave this square around the press before a drag starts.
constexpr float kDragDeadZone = 10;

String Px(float V) { return IntToStr(RoundInt(V)); }

// The items of a sortable container: its children with the dragged
// element's tag.
std::vector<TElement*> SortableItems(TElement* Container, const String& Tag) {
  std::vector<TElement*> items;
  if (!Container) return items;
  for (int i = 0, n = Container->Count(); i < n; ++i)
    if (TElement* c = Container->GetChild(i); c && !c->IsText() && c->FTag == Tag) items.push_back(c);
  return items;
}

// The document places of the items before the drop.
struct TItemPlace {
  TElement* E;
  TPointF P;
};
using TItemPlaces = std::vector<TItemPlace>;

// Items without a left are placed at 0 first (so that a transition of left
// and top can move them); then their document places are taken, the
// dragged one's with the drag offset.
void SnapshotItems(TElement* Container, TElement* Dragged, TItemPlaces& Places) {
  THtDocument* doc = Dragged->Document;
  const std::vector<TElement*> items = SortableItems(Container, Dragged->FTag);
  bool restyle = false;
  for (TElement* e : items)
    if (e->FStyle && !e->FStyle->PropByID(cspLeft)) {
      e->AddCSS(u"left:0px;top:0px", false);
      e->StyleChanged(false);
      restyle = true;
    }
  if (restyle) doc->RecalcStyles();
  for (TElement* e : items) {
    const TPoint p = e->ClienttoDocument(TPoint{0, 0});
    TPointF q{static_cast<float>(p.X), static_cast<float>(p.Y)};
    if (e == Dragged) {
      q.X += doc->DragX;
      q.Y += doc->DragY;
    }
    Places.push_back(TItemPlace{e, q});
  }
}

// After the new layout: each item's "last" left and top become its old
// place less its new one, and its inline left and top 0, so that the
// restyle that follows moves it from where it was to its new place.
void StartItemTransitions(const TItemPlaces& Places) {
  for (const TItemPlace& it : Places) {
    TElement* e = it.E;
    if (!e->FStyle) continue;
    const TPoint p = e->ClienttoDocument(TPoint{0, 0});
    e->FStyle->SaveLastProps();
    e->FStyle->SetLastPropValue(u"left", it.P.X - static_cast<float>(p.X));
    e->FStyle->SetLastPropValue(u"top", it.P.Y - static_cast<float>(p.Y));
    e->AddCSS(u"left: 0;top: 0", false);
    e->StyleChanged(false);
  }
}

// E and its ancestors up to the document, innermost first.
std::vector<TElement*> Chain(TElement* E, THtDocument* D) {
  std::vector<TElement*> c;
  for (TElement* e = E; e && e != D; e = e->Parent()) c.push_back(e);
  return c;
}

void FireUp(TElement* E, THtDocument* D, const String& Event, TShiftState Shift = {}) {
  for (TElement* e : Chain(E, D)) e->RunEvent(Event, Shift);
}

}  // namespace

void TElement::BeginDrag(float X, float Y) {
  THtDocument* doc = Document;
  if (!doc) return;
  Flags.Include(efDrag);
  Flags.Exclude(efDragMoved);
  doc->DragPoint = TPoint{RoundInt(X), RoundInt(Y)};
  doc->DragElement = this;
  doc->DragX = doc->DragY = 0;
  doc->DragPosition = PositionOf(this);
  // A static box moves with the drag as a relative one.
  if (FStyle && FStyle->fPosition == epStatic) FStyle->fPosition = epRelative;
  doc->RecalcStyles();
}

void TElement::DragMove(float X, float Y, TShiftState) {
  THtDocument* doc = Document;
  if (!doc || !Flags.Contains(efDrag) || !(X > 0) || !std::isfinite(Y)) return;
  const float dx = X - static_cast<float>(doc->DragPoint.X), dy = Y - static_cast<float>(doc->DragPoint.Y);
  if (!Flags.Contains(efDragMoved)) {
    if (std::fabs(dx) <= kDragDeadZone && std::fabs(dy) <= kDragDeadZone) return;
    RunEvent(u"dragstart");
    Flags.Include(efDragMoved);
  }
  doc->DragX = Bounded(dx);
  doc->DragY = Bounded(dy);
  doc->RepaintLater();
}

void THtDocument::TrackDragOver(float X, float Y, TShiftState Shift) {
  TElement* dragged = DragElement;
  if (!dragged) return;
  dragged->DragMove(X, Y, Shift);
  if (!dragged->Flags.Contains(efDragMoved) || !DragElement || !GetScriptAdapter()) return;
  const TPointF v = DocumenttoViewport(TPointF{X, Y});
  TElement* over = nullptr;
  TRef<THtNodeList> list = ElementsFromPoint(v.X, v.Y);
  for (int i = 0, n = list ? list->Count() : 0; i < n && !over; ++i) {
    auto* e = ObjectAs<TElement>(list->GetNode(i));
    if (e && e != dragged && !e->HasAsParent(dragged)) over = e;
  }
  const std::vector<TElement*> chain = Chain(over, this);
  // Entered: the elements of the new chain that were not in the list.
  bool targetSet = false;
  for (auto it = chain.begin(); it != chain.end(); ++it) {
    auto in = std::find(DragOverList.begin(), DragOverList.end(), *it);
    if (in != DragOverList.end()) {
      DragOverList.erase(in);
      continue;
    }
    if (!targetSet && Event) {
      Event->Target = *it;
      targetSet = true;
    }
    (*it)->RunEvent(u"dragenter", Shift);
  }
  // Left: what remains of the former list.
  if (!DragOverList.empty()) {
    if (Event) Event->Target = DragOverList.front();
    for (TElement* e : DragOverList) e->RunEvent(u"dragleave", Shift);
  }
  DragOverList = chain;
}

void TElement::EndDrag(float X, float Y) {
  THtDocument* doc = Document;
  const bool moved = Flags.Contains(efDragMoved);
  Flags.Exclude(efDrag);
  Flags.Exclude(efDragMoved);
  if (!doc) return;
  if (moved) {
    auto* parent = Parent();
    TBaseElementStyle* s = FStyle;
    if (parent && parent->HasClass(u"sortable") && PositionOf(this) != epAbsolute) {
      SortableDrop(X, Y);
    } else if (s && doc->DragPosition != epStatic && s->fPosition != epStatic) {
      const float left = Bounded(s->Left().ToPixels()), top = Bounded(s->Top().ToPixels());
      AddCSS(u"left: " + Px(std::round(left) + doc->DragX) + u"px;", true);
      AddCSS(u"top: " + Px(std::round(top) + doc->DragY) + u"px;", true);
      StyleChanged(false);
    } else if (s && s->HasTransform()) {
      TTransform t;
      s->GetTransform(t, false);
      const TMeasure* tx = t.TranslateX(false);
      const TMeasure* ty = t.TranslateY(false);
      const float x = tx ? std::round(Bounded(tx->ToPixels())) : 0, y = ty ? std::round(Bounded(ty->ToPixels())) : 0;
      // The inline style only: the attribute keeps what was written.
      AddCSS(u"transform: translate(" + Px(x + doc->DragX) + u"px, " + Px(y + doc->DragY) + u"px);", false);
      StyleChanged(false);
    }
    doc->RepaintLater();
    THtLineBlock* r = nullptr;
    doc->GetLineBlockAt(X, Y, u"*", String(), r);
    if (r && r->E) {
      if (doc->Event) doc->Event->Target = r->E;
      FireUp(r->E, doc, u"drop");
    }
    RunEvent(u"dragend");
  }
  if (FStyle) FStyle->fPosition = doc->DragPosition;
  if (moved && doc->OnElementDragEnd) doc->OnElementDragEnd(this, TPoint{RoundInt(X), RoundInt(Y)});
  doc->DragX = doc->DragY = 0;
  // A group tag dropped on a header cell ungroups its table by its field
  // and goes away: the last step, nothing reads the element after it.
  if (GetAttribute(u"class") != u"group-tag" || !Parent()) return;
  THtLineBlock* r = nullptr;
  doc->GetLineBlockAt(X, Y, u"th", String(), r);
  auto* cell = r ? ObjectAs<TTableCell>(r->E) : nullptr;
  TTableElement* table = cell ? cell->Table() : nullptr;
  if (!table) return;
  table->Ungroup(GetAttribute(u"field"), cell->Col);
  StyleChanged(false);
  doc->NeedRecalc = true;
  Parent()->DeleteChild(this);
}

void TElement::SortableDrop(float X, float Y) {
  THtDocument* doc = Document;
  TElement* source = Parent();
  if (!doc || !source) return;
  TItemPlaces places;
  SnapshotItems(source, this, places);
  Flags.Exclude(efDrag);
  const TPointF v = doc->DocumenttoViewport(TPointF{X, Y});
  TElement* target = doc->GetElementAt(RoundInt(v.X), RoundInt(v.Y), String(), u"sortable");
  // The dragged element lies under the pointer: neither it nor anything
  // inside it can take it (that would make it its own ancestor).
  if (target && (target == this || target->HasAsParent(this))) target = nullptr;
  if (!target) target = source;
  if (target != source) SnapshotItems(target, this, places);

  TBaseElementStyle* s = FStyle;
  const float left = s ? Bounded(s->Left().ToPixels()) : 0, top = s ? Bounded(s->Top().ToPixels()) : 0;
  float f = RealLeft() + OuterRect.Left + left + doc->DragX - target->RealLeft() - target->OuterRect.Left;
  float o = RealTop() + OuterRect.Top + top + doc->DragY - target->RealTop() - target->OuterRect.Top;
  f += static_cast<float>(target->ScrollLeft());
  o += static_cast<float>(target->ScrollTop());

  TElement* B = nullptr;
  if (TFlow* flow = target->SelfFlow) {
    int best = -1;
    float distance = 0;
    for (int i = 0; i < flow->LineCount(); ++i) {
      const THtLineInfo& l = flow->Lines[static_cast<size_t>(i)];
      if (l.Height == 0) continue;
      const float d = std::fabs(l.Y - o);
      if (best < 0 || d < distance) {
        best = i;
        distance = d;
      }
    }
    if (best >= 0) B = flow->GetLineElement(best, f);
  }
  if (B && B != this) {
    if (target == source) {
      f += CalcWidth() / 2;
      if (f < B->OuterRect.Right)
        source->InsertBefore(B, this);
      else
        source->InsertAfter(B, this);
    } else {
      target->InsertBefore(B, this);
    }
  } else if (!B && !HasAsParent(target)) {
    target->Add(this);
  }
  doc->Recalc();
  StartItemTransitions(places);
  doc->RecalcStyles();
  doc->Recalc();
}

}  // namespace ht
