/*
 * Holds the state of simple dialog controls and reports its changes. A setter ignores an equal
 * value; otherwise it stores the new one, repaints, notifies the platform if the control is on a
 * form, and then, for checked state and colour, fires OnChange. Mouse releases on check boxes and
 * radio buttons go through the same setters, so clicks and code behave alike.
 */
#include "framework/choicectrls.h"

#include "framework/canvas.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCheckBox, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TRadioButton, TCheckBox)
HT_IMPLEMENT_SIMPLE_CLASS(TTabItem, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TColorPanel, TControl)

namespace {
bool Inside(const TControl& C, float AX, float AY) {
  // The right and bottom edges are outside: at width 120, 119.5 hits and 120 misses.
  return AX >= 0 && AY >= 0 && AX < C.Width() && AY < C.Height();
}

void Changed(TControl& C) {
  C.Repaint();
  if (C.Root()) Platform().ControlChanged(&C);
}
}  // namespace

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetSize(120, 19);
}

void TCheckBox::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(*this);
}

void TCheckBox::SetIsChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Changed(*this);
  if (OnChange) OnChange(this);
}

void TCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  // Releasing the button outside the control leaves the state alone.
  if (Button == mbLeft && Enabled() && Inside(*this, AX, AY)) SetIsChecked(!FChecked);
}

void TRadioButton::SetIsChecked(bool Value) {
  if (FChecked == Value) return;
  if (Value)
    if (TControl* p = Parent())
      for (int i = 0; i < p->ChildrenCount(); ++i) {
        auto* other = ObjectAs<TRadioButton>(p->Children(i));
        // The others are unchecked before this one is checked, so their OnChange handlers run
        // while no button of the group may be checked. Passing false skips this loop in the nested
        // call, which ends the recursion.
        if (other && other != this && other->GroupName == GroupName) other->SetIsChecked(false);
      }
  TCheckBox::SetIsChecked(Value);
}

void TRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  // Calls TControl's handler directly, because TCheckBox's would toggle and so uncheck a button
  // that is already checked.
  TControl::MouseUp(Button, Shift, AX, AY);
  if (Button == mbLeft && Enabled() && Inside(*this, AX, AY)) SetIsChecked(true);
}

TTabItem::TTabItem(TComponent* AOwner) : TControl(AOwner) { SetSize(80, 24); }

void TTabItem::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(*this);
}

void TTabItem::Paint() {
  Canvas()->FillRect(LocalRect(), 0, 0, AllCorners, 1, TBrush(bkSolid, 0xFFF0F0F0));
}

TColorPanel::TColorPanel(TComponent* AOwner) : TControl(AOwner) { SetSize(200, 150); }

void TColorPanel::SetColor(TAlphaColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed(*this);
  if (OnChange) OnChange(this);
}

void TColorPanel::Paint() { Canvas()->FillRect(LocalRect(), 0, 0, AllCorners, 1, TBrush(bkSolid, FColor)); }

}  // namespace ht
