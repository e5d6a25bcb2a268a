#include "framework/stdctrls.h"

#include "framework/canvas.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TButton, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TEdit, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TImageControl, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TLabel, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TListBoxItem, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TListBox, TControl)

namespace {

void PaintFace(TControl& C, TAlphaColor Fill) {
  TCanvas* c = C.Canvas();
  if (!c) return;
  c->FillRect(C.LocalRect(), 2, 2, AllCorners, C.AbsoluteOpacity(), TBrush(bkSolid, Fill));
  c->DrawRect(C.LocalRect(), 2, 2, AllCorners, C.AbsoluteOpacity(), TStrokeBrush(bkSolid, 0xFF808080));
}

}  // namespace

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetSize(80, 24);
}

void TButton::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::Paint() { PaintFace(*this, 0xFFE8E8E8); }

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  if (Button == mbLeft && AX >= 0 && AY >= 0 && AX < Width() && AY < Height()) Click();
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetCursor(crIBeam);
  SetSize(100, 24);
}

void TEdit::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
  if (OnChange) OnChange(this);
}

void TEdit::Paint() { PaintFace(*this, 0xFFFFFFFF); }

void TEdit::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  TControl::KeyDown(Key, KeyChar, Shift);
  if (Key == vkBack && !FText.empty()) {
    // A surrogate pair goes as one character.
    size_t n = 1;
    if (FText.size() >= 2 && FText.back() >= 0xDC00 && FText.back() <= 0xDFFF &&
        FText[FText.size() - 2] >= 0xD800 && FText[FText.size() - 2] <= 0xDBFF)
      n = 2;
    SetText(FText.substr(0, FText.size() - n));
  } else if (KeyChar >= 0x20 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    SetText(FText + KeyChar);
  }
}

TImageControl::TImageControl(TComponent* AOwner) : TControl(AOwner) { SetSize(100, 100); }

void TImageControl::Paint() {
  TCanvas* c = Canvas();
  if (!c || FBitmap->IsEmpty()) return;
  c->DrawBitmap(*FBitmap, TRectD{0, 0, double(FBitmap->Width()), double(FBitmap->Height())}, LocalRect(),
                AbsoluteOpacity(), false);
}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  SetHitTest(true);
  SetSize(120, 17);
}

void TLabel::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
}

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  Resize();
  Repaint();
}

void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  Resize();
}

TListBoxItem::TListBoxItem(TComponent* AOwner) : TControl(AOwner) {
  SetSize(100, 19);
  SetAlign(alTop);
}

void TListBoxItem::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
}

TListBox* TListBoxItem::ListBox() const { return ObjectAs<TListBox>(Parent()); }

TListBox::TListBox(TComponent* AOwner) : TControl(AOwner) { SetSize(200, 200); }

void TListBox::AddItem(TListBoxItem* Item) {
  if (Item) Item->SetParent(this);
}

TListBoxItem* TListBox::ItemByIndex(int Index) const {
  return Index >= 0 && Index < ChildrenCount() ? ObjectAs<TListBoxItem>(Children(Index)) : nullptr;
}

}  // namespace ht
