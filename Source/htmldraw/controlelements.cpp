// The details element and the input base; see controlelements.h.
#include "htmldraw/controlelements.h"

#include "htmlcss/elementstyle.h"
#include "htmldraw/boxrules.h"
#include "htmldraw/document.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TBaseInputElement, THtNodeClassOf<TBaseInputElement>, TElement)
HT_IMPLEMENT_CLASS(TDetailsElement, THtNodeClassOf<TDetailsElement>, TElement)

using boxrules::DisplayOf;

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
  Document->NeedRepaint = true;
}

}  // namespace ht
