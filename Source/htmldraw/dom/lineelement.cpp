// The elements that lines hold directly, and the walks from one to the
// next where the caret can stand.
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/lineelement.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

bool StaticOrRelative(const TBaseElementStyle* S) {
  return S->fPosition == epStatic || S->fPosition == epRelative;
}

// Tests shared by both walks; InlineTable: whether an empty inline-table
// qualifies.
bool CaretStop(TElement* E, bool InlineTable) {
  if (!E->Visible()) return false;
  // Floated boxes and those positioned other than static or relative are no stops. An element
  // without a style passes this test.
  if (E->FStyle && (!StaticOrRelative(E->FStyle) || StyleFloat(E->FStyle) != fNone)) return false;
  if (!E->FirstRun() || E->Flags.Contains(efDestroying)) return false;
  // Text counts unless its Empty flag is set, so blanks alone do not rule it out.
  if (E->IsText()) return !static_cast<TTextElement*>(E)->Empty;
  // Without a style the display is taken as inline, which fails the box test below.
  const TDisplayStyle d = E->FStyle ? E->FStyle->fDisplay : dsInline;
  const bool inlineBox = d == dsInlineBlock || d == dsInlineFlex || (InlineTable && d == dsInlineTable);
  return inlineBox && E->Count() == 0;
}

}  // namespace

bool TElement::IsLineElement() {
  if (IsText()) return Visible();
  if (!Visible() || !FStyle) return false;
  const TDisplayStyle d = FStyle->fDisplay;
  // Apart from text, only replaced elements qualify, whatever their inline display.
  return StaticOrRelative(FStyle) && StyleFloat(FStyle) == fNone && IsReplacedElement() &&
         (d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
}

TElement* NextLineElementBefore(const TElement* E, const THtNode* Stop) {
  // Stop is excluded and matched by identity; if it does not come after E, the walk runs to the
  // end.
  for (TElement* e = E->NextElement(); e && e != Stop; e = e->NextElement()) {
    ++LineElementSteps;
    if (CaretStop(e, true)) return e;
  }
  return nullptr;
}

TElement* TElement::NextLineElement() const { return NextLineElementBefore(this, nullptr); }

TElement* TElement::PreviousLineElement() const {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
    if (CaretStop(e, false)) return e;
  return nullptr;
}

}  // namespace ht
