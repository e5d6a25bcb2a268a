// The details element and the input base; see controlelements.h.
#include "htmldraw/paint/positionupdates.h"
#include "htmldraw/replaced/controlelements.h"

#include <cmath>
#include <utility>

#include "base/numconv.h"
#include "framework/components.h"
#include "framework/controls.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmlpars/attributes.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TControlElement, THtNodeClassOf<TControlElement>, TElement)
HT_IMPLEMENT_CLASS(TBaseInputElement, THtNodeClassOf<TBaseInputElement>, TElement)
HT_IMPLEMENT_CLASS(TDetailsElement, THtNodeClassOf<TDetailsElement>, TElement)

using boxrules::DisplayOf;

namespace {

float SurfaceScaleOf(const TElement* E) {
  return E->Document && E->Document->Surface && E->Document->Surface->ScaleFactor() > 0
             ? E->Document->Surface->ScaleFactor()
             : 1.0f;
}

}  // namespace

TControl* FindChildControl(TControl* Parent, StringView Name) {
  if (!Parent || Name.empty()) return nullptr;
  // Depth first without recursion: deep control trees cannot exhaust the
  // stack.
  std::vector<std::pair<TControl*, int>> stack{{Parent, 0}};
  while (!stack.empty()) {
    auto& [c, i] = stack.back();
    if (i >= c->ChildrenCount()) {
      stack.pop_back();
      continue;
    }
    TControl* child = c->Children(i++);
    if (SameText(child->Name(), Name)) return child;
    stack.push_back({child, 0});
  }
  return nullptr;
}

// --- control ---------------------------------------------------------------------------------------

void TControlElement::AfterConstruction() {
  TElement::AfterConstruction();
  // The subclasses' own field, which nothing reads for a control element.
  EditElementExtras().SubclassData = -1;
}

void TControlElement::BeforeDestruction() {
  Flags.Include(efDestroying);
  if (OwnsControl) FreeAndNil(Control);
  Control = nullptr;
  TElement::BeforeDestruction();
}

void TControlElement::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  if (SameText(Param, u"name")) Name = String(Value);
}

void TControlElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  if (!Control && Document && !Document->Paged) {
    CreateControl();
    UpdateControlFont();
  }
  // The element's text (a control definition, perhaps) is not laid out.
  THtNodeList* children = std::exchange(FNodes, nullptr);
  struct TRestore {
    TControlElement* E;
    THtNodeList* Nodes;
    ~TRestore() { E->FNodes = Nodes; }
  } restore{this, children};
  TElement::CalcBoxes(Flow);
}

void TControlElement::CreateControl() {
  THtDocument* doc = Document;
  TControl* host = doc->Control;
  if (doc->Paged || (host && host->ComponentState().Contains(csDesigning))) return;
  const String name = GetAttribute(u"name");
  if (host && !name.empty()) Control = FindChildControl(host, name);
  if (!Control && doc->OnCreateControl) {
    TControl* c = nullptr;
    doc->OnCreateControl(doc, this, c);
    if (c) {
      Control = c;
      OwnsControl = true;
    }
  }
  if (!Control) {
    // A control made here belongs to the element alone: were the host's
    // form its owner too, a form freed before the document would free it
    // under the element's hands.
    TComponent* owner = nullptr;
    if (TControl* c = CreateRegisteredControl(GetAttribute(u"type"), owner)) {
      Control = c;
      OwnsControl = true;
    }
    const String text = Trim(GetInnerText());
    if (text.rfind(u"object ", 0) == 0) {
      // A definition that does not read leaves the element without a
      // control; the document lays out on.
      TControl* c = nullptr;
      try {
        c = ReadComponentText(text, owner);
      } catch (const Exception&) {
      }
      if (c) {
        if (OwnsControl) FreeAndNil(Control);
        Control = c;
        OwnsControl = true;
        if (host && SameText(GetAttribute(u"type"), u"internal")) host->InsertComponent(c);
      }
    }
  }
  if (!Control) return;
  if (!Control->Parent()) {
    // (A control the host owns is freed by the host.)
    OwnsControl = !Control->Owner();
    Control->SetVisible(false);
  }
  if (FStyle) {
    const TMeasure w = FStyle->Width(), h = FStyle->Height();
    if (!w.Auto() && w.ToPixels() > 0) Control->SetWidth(w.ToPixels());
    if (!h.Auto() && h.ToPixels() > 0) Control->SetHeight(h.ToPixels());
  }
  if (host && Control != host) Control->SetParent(host);
  // Every attribute naming a published property; a value that does not
  // convert leaves the property as it was.
  if (THtAttributes* a = Attributes())
    for (int i = 0; i < a->Count; ++i) SetPropertyText(Control, a->GetName(i), a->GetValue(i));
  UpdateControlFont();
  if (doc->AfterControlCreated) doc->AfterControlCreated(this, Control);
}

void TControlElement::UpdateControlFont() {
  if (!Control) return;
  const float scale = SurfaceScaleOf(this);
  Control->ScaleX = Control->ScaleY = scale;
  if (!FStyle) return;
  String current;
  if (!GetPropertyText(Control, u"Font.Size", current)) return;
  const float px = FStyle->IntFontSize;
  const float size = std::nearbyint(px * 72 / 96);
  if (std::isfinite(size) && std::nearbyint(static_cast<float>(ParseFloat(current))) != size)
    SetPropertyText(Control, u"Font.Size", FloatToStr(size));
}

void TControlElement::UpdatePositions() {
  if (!Control) return;
  NotePlaced(this);
  UpdateControlFont();
  THtDocument* doc = Document;
  const float s = SurfaceScaleOf(this);
  const TRectF ir = InnerRect();
  const float x = std::nearbyint((RealLeft() + ir.Left + (doc ? doc->FDocOffsetX : 0)) * s);
  const float y = std::nearbyint((RealTop() + ir.Top + (doc ? doc->FDocOffsetY : 0)) * s);
  const float w = std::nearbyint(InnerWidth * s), h = std::nearbyint(InnerHeight * s);
  auto near = [](float A, float B) { return std::fabs(A - B) <= 1; };
  if (!(near(x, Control->X()) && near(y, Control->Y()) && near(w, Control->Width()) && near(h, Control->Height())))
    Control->SetBounds(x, y, w, h);
  Control->SetVisible(true);
  NoteControlPlaced(this, Control);
}

void TControlElement::HideControls() {
  if (Control && Control->Visible()) Control->SetVisible(false);
}

bool TControlElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  if (!Control) return false;
  Width = static_cast<int>(std::lround(Control->Width()));
  Height = static_cast<int>(std::lround(Control->Height()));
  HasRatio = false;
  return true;
}

void TControlElement::FastInnerHTML(TFastString& FS) {
  // The saved attributes follow what the user changed in the control.
  if (Control)
    if (THtAttributes* a = Attributes())
      for (int i = 0; i < a->Count; ++i) {
        String v;
        if (GetPropertyText(Control, a->GetName(i), v)) a->SetAttribute(a->GetName(i), v);
      }
  TElement::FastInnerHTML(FS);
}

// --- details ---------------------------------------------------------------------------------------

bool TDetailsElement::Open() const { return FStyle && FStyle->CurrentPC.Contains(pcChecked); }

void TDetailsElement::CalcChildBoxes(TFlow* Flow) {
  if (Open()) {
    TElement::CalcChildBoxes(Flow);
    return;
  }
  for (int i = 0, n = Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(FNodes->GetNode(i));
    if (!c) continue;
    if (SameText(c->Tag(), u"summary") && DisplayOf(c) != dsNone) {
      c->CalcBoxes(Flow);
      continue;
    }
    c->HideControls();
    // A child sharing this element's style would hide the details element
    // with it; such a child is only left out of the boxes.
    if (!c->IsText() && c->FStyle && c->OwnsStyle()) c->FStyle->fDisplay = dsNone;
  }
}

void TDetailsElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  if (Down || !FStyle || !Document) return;
  // The button-up reaches every ancestor of the target: a click inside a
  // nested details toggles only that one, not the details around it.
  if (THtMouseEvent* ev = Document->Event)
    for (TElement* e = ev->Target; e && e != this; e = e->Parent())
      if (e->Is<TDetailsElement>()) return;
  // The pseudo-class change restyles the element, so its children take
  // their displays and the summary its marker back from the cascade.
  FStyle->ApplyPseudoClass(pcChecked, !Open());
  Document->NeedRecalc = true;
  Document->RepaintLater();
}

}  // namespace ht
