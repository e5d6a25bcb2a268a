/*
 * Implements the basic controls: button, edits, combo box, memo, image, label and list box. The
 * setters of text and selection store the value and ask for a repaint; those of the button, the
 * edits, the combo box and the memo also tell the platform when the control has a root form.
 * Change handlers run after that, from a copy, so that a handler may replace itself or free its
 * control. Typed keys go through the same SetText as assignments from code, so both raise the same
 * events. The painting here covers faces and bitmaps, not text.
 */
#include "framework/stdctrls.h"

#include "framework/actions.h"
#include "framework/canvas.h"
#include "framework/forms.h"

#include "base/datetime.h"
#include "base/exceptions.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TButton, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TEdit, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TNumberBox, TEdit)
HT_IMPLEMENT_SIMPLE_CLASS(TDateEdit, TEdit)
HT_IMPLEMENT_SIMPLE_CLASS(TTimeEdit, TEdit)
HT_IMPLEMENT_SIMPLE_CLASS(TComboBox, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TMemo, TControl)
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

TAction* TButton::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TButton::SetAction(TAction* Value) {
  // The link is made with the first action and kept afterwards. Its callback copies text, state
  // and checked mark from the action to the button; with the action set back to null it finds none
  // and leaves the button as it was.
  if (!FActionLink) {
    if (!Value) return;
    FActionLink = std::make_shared<TActionLink>([this] {
      if (TAction* a = FActionLink->Action()) {
        SetText(a->Text());
        SetEnabled(a->Enabled());
        SetVisible(a->Visible());
        if (IsPressed != a->Checked()) {
          IsPressed = a->Checked();
          Repaint();
        }
      }
    });
  }
  FActionLink->SetAction(Value);
}

void TButton::Click() {
  // An OnClick handler takes the place of the action instead of running beside it. The modal
  // result is passed to the form after either.
  if (OnClick) OnClick(this);
  else if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
  if (ModalResult != mrNone)
    if (TCustomForm* f = Root()) f->SetModalResult(ModalResult);
}

void TButton::Paint() { PaintFace(*this, 0xFFE8E8E8); }

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  // A release outside the button does not click, so a press can be called off by moving away.
  if (Button == mbLeft && AX >= 0 && AY >= 0 && AX < Width() && AY < Height()) Click();
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetCursor(crIBeam);
  SetSize(100, 24);
}

namespace {

// The length of Text cut to at most Max UTF-16 units without splitting a
// surrogate pair.
size_t CutLength(const String& Text, int Max) {
  // A limit of zero or less means no limit. With a limit of 3, two letters and a surrogate pair
  // are cut to the two letters, since unit 3 would be the first half of the pair.
  if (Max <= 0 || Text.size() <= static_cast<size_t>(Max)) return Text.size();
  size_t n = static_cast<size_t>(Max);
  if (Text[n - 1] >= 0xD800 && Text[n - 1] <= 0xDBFF) --n;
  return n;
}

// Removes the last character (a surrogate pair as one).
void DropLastChar(String& Text) {
  if (Text.empty()) return;
  size_t n = 1;
  if (Text.size() >= 2 && Text.back() >= 0xDC00 && Text.back() <= 0xDFFF && Text[Text.size() - 2] >= 0xD800 &&
      Text[Text.size() - 2] <= 0xDBFF)
    n = 2;
  Text.resize(Text.size() - n);
}

}  // namespace

void TEdit::SetText(const String& Value) {
  // Cut before the comparison, so a longer text that is cut to the current one changes nothing and
  // raises no event.
  const String v = Value.substr(0, CutLength(Value, FMaxLength));
  if (FText == v) return;
  FText = v;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
  // Comes last, as a handler may free the edit. The call reaches the overrides in the date and
  // time edits, which update their value before the handlers run.
  Changed();
}

void TEdit::Changed() {
  // Either handler may free the edit's owner: keep copies.
  TNotifyEvent tracking = OnChangeTracking, change = OnChange;
  if (tracking) tracking(this);
  if (change) change(this);
}

void TEdit::SetPassword(bool Value) {
  if (FPassword == Value) return;
  FPassword = Value;
  Repaint();
}

void TEdit::SetTextPrompt(const String& Value) {
  FTextPrompt = Value;
  Repaint();
}

void TEdit::SetMaxLength(int Value) {
  FMaxLength = Value < 0 ? 0 : Value;
  // SetText cuts its argument into a copy of its own, so passing the field itself works. The
  // shortened text is reported like any other change.
  if (FMaxLength > 0 && FText.size() > static_cast<size_t>(FMaxLength)) SetText(FText);
}

// Blocks typing in KeyDown; SetText from code still changes the text.
void TEdit::SetReadOnly(bool Value) { FReadOnly = Value; }

void TEdit::SetTextAlign(TEditTextAlign Value) {
  if (FTextAlign == Value) return;
  FTextAlign = Value;
  Repaint();
}

void TEdit::SetStyleLookup(const String& Value) {
  if (FStyleLookup == Value) return;
  FStyleLookup = Value;
  Repaint();
}

void TEdit::Paint() {
  if (FStyleLookup == u"transparentedit") return;
  PaintFace(*this, 0xFFFFFFFF);
}

void TEdit::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  // The base class runs first and gets key and character by reference, so what it changes in them
  // counts below.
  TControl::KeyDown(Key, KeyChar, Shift);
  if (FReadOnly || !Enabled()) return;
  // Editing takes place at the end of the text: Backspace removes the last character and typing
  // appends. Control characters and combinations with Ctrl or Alt add nothing.
  if (Key == vkBack && !FText.empty()) {
    String t = FText;
    DropLastChar(t);
    SetText(t);
  } else if (KeyChar >= 0x20 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    if (FMaxLength > 0 && FText.size() >= static_cast<size_t>(FMaxLength)) return;
    SetText(FText + KeyChar);
  }
}

TNumberBox::TNumberBox(TComponent* AOwner) : TEdit(AOwner) {}

TDateEdit::TDateEdit(TComponent* AOwner) : TEdit(AOwner) { SetDate(ht::Date()); }

double TDateEdit::Date() const { return FDate; }

void TDateEdit::SetDate(double Value) {
  FDate = Value;
  // A changed text runs Changed, which reads the date back from it, so FDate then holds what the
  // text expresses. If the text stays the same, the value assigned above remains.
  SetText(DateToStr(Value));
}

void TDateEdit::Changed() {
  // The date follows the text while it reads as one.
  try {
    // StrToDate throws on a half-typed text before the assignment takes place, so FDate keeps the
    // last date that could be read.
    FDate = StrToDate(Text());
  } catch (const Exception&) {
  }
  TEdit::Changed();
}

TTimeEdit::TTimeEdit(TComponent* AOwner) : TEdit(AOwner) { SetTime(0); }

double TTimeEdit::Time() const { return FTime; }

void TTimeEdit::SetTime(double Value) {
  FTime = Value;
  // As with the date, a changed text leads through Changed, which parses the time back from it.
  SetText(TimeToStr(Value));
}

void TTimeEdit::Changed() {
  try {
    // A text that is not a time leaves FTime at its last value, and the handlers are still called.
    FTime = StrToTime(Text());
  } catch (const Exception&) {
  }
  TEdit::Changed();
}

TComboBox::TComboBox(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetSize(100, 22);
}

// Neither this nor AddItem repaints or tells the platform, so a list can be rebuilt in several
// steps; ItemsChanged then does both once. The selection is dropped without an OnChange.
void TComboBox::ClearItems() {
  FItems.clear();
  FItemIndex = -1;
}

void TComboBox::AddItem(const String& Text) { FItems.push_back(TComboItem{Text}); }

void TComboBox::ItemsChanged() {
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

void TComboBox::SetItemIndex(int Value) {
  // An index outside the items means no selection, so 5 in a list of three is stored as -1.
  if (Value < 0 || Value >= Count()) Value = -1;
  if (FItemIndex == Value) return;
  FItemIndex = Value;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

// Unlike SetItemIndex, this raises OnChange. It compares the stored index before and after, so an
// invalid index with nothing selected raises no event.
void TComboBox::Choose(int Index) {
  const int old = FItemIndex;
  SetItemIndex(Index);
  if (FItemIndex != old && OnChange) {
    TNotifyEvent change = OnChange;
    change(this);
  }
}

void TComboBox::Paint() { PaintFace(*this, 0xFFFFFFFF); }

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetCursor(crIBeam);
  SetSize(200, 100);
}

void TMemo::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
  if (OnChange) {
    TNotifyEvent change = OnChange;
    change(this);
  }
}

// Splits at CR LF, a lone CR or a lone LF. Two breaks in a row give an empty line, but a break at
// the end adds none: "a", CR LF gives one line, and an empty text gives no lines.
std::vector<String> TMemo::Lines() const {
  std::vector<String> lines;
  size_t start = 0;
  while (start < FText.size()) {
    size_t end = FText.find_first_of(u"\r\n", start);
    if (end == String::npos) end = FText.size();
    lines.push_back(FText.substr(start, end - start));
    // Steps over the CR of a pair, so that its LF does not count as a second break.
    if (end < FText.size() && FText[end] == u'\r' && end + 1 < FText.size() && FText[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

void TMemo::SetShowScrollBars(bool Value) {
  if (FShowScrollBars == Value) return;
  FShowScrollBars = Value;
  Repaint();
}

void TMemo::Paint() { PaintFace(*this, 0xFFFFFFFF); }

void TMemo::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  TControl::KeyDown(Key, KeyChar, Shift);
  if (!Enabled()) return;
  if (Key == vkBack) {
    String t = FText;
    DropLastChar(t);
    SetText(t);
  } else if (Key == vkReturn) {
    // Appends the break as CR LF, which Lines reads as one.
    SetText(FText + u"\r\n");
  } else if (KeyChar >= 0x20 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    SetText(FText + KeyChar);
  }
}

TImageControl::TImageControl(TComponent* AOwner) : TControl(AOwner) { SetSize(100, 100); }

void TImageControl::Paint() {
  TCanvas* c = Canvas();
  if (!c || FBitmap->IsEmpty()) return;
  // Stretches the whole bitmap over the control, without keeping its proportions.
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
  // Runs the size logic again, because wrapping can change the space the text needs.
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

// Null when the parent is not a list box; MouseUp then does nothing more.
TListBox* TListBoxItem::ListBox() const { return ObjectAs<TListBox>(Parent()); }

// The item does not store its index, so it looks itself up among the list's items and hands the
// position to ClickItem.
void TListBoxItem::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  if (Button != mbLeft || AX < 0 || AY < 0 || AX >= Width() || AY >= Height()) return;
  if (TListBox* l = ListBox())
    for (int i = 0; i < l->Count(); ++i)
      if (l->ItemByIndex(i) == this) {
        l->ClickItem(i);
        // Leaves at once, since the click handler may have changed the list or freed this item.
        return;
      }
}

TListBox::TListBox(TComponent* AOwner) : TControl(AOwner) { SetSize(200, 200); }

void TListBox::AddItem(TListBoxItem* Item) {
  if (Item) Item->SetParent(this);
}

TListBoxItem* TListBox::ItemByIndex(int Index) const {
  // Items are the list's children, so the index is the child's position; out of range or for a
  // child of another class the result is null.
  return Index >= 0 && Index < ChildrenCount() ? ObjectAs<TListBoxItem>(Children(Index)) : nullptr;
}

void TListBox::Clear() {
  BeginUpdate();
  // Frees from the end. The loop relies on FreeObject taking the child out of the list, which
  // lowers the count.
  while (ChildrenCount() > 0) {
    TControl* c = Children(ChildrenCount() - 1);
    FreeObject(c);
  }
  EndUpdate();
}

// With several items selected, the one with the lowest index is returned.
int TListBox::ItemIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (TListBoxItem* it = ItemByIndex(i); it && it->IsSelected) return i;
  return -1;
}

// Selects one item and clears the others, also in a list with MultiSelect. An index that matches
// no item, such as -1, clears the selection. OnClick is not raised.
void TListBox::SetItemIndex(int Value) {
  for (int i = 0; i < Count(); ++i)
    if (TListBoxItem* it = ItemByIndex(i)) it->IsSelected = i == Value;
  Repaint();
}

void TListBox::ClickItem(int Index) {
  TListBoxItem* item = ItemByIndex(Index);
  if (!item || !Enabled()) return;
  // With MultiSelect a click toggles its item and leaves the others alone. OnClick follows each
  // accepted click, even on an item already selected.
  if (MultiSelect)
    item->IsSelected = !item->IsSelected;
  else
    SetItemIndex(Index);
  Repaint();
  if (OnClick) {
    TNotifyEvent click = OnClick;
    click(this);
  }
}

}  // namespace ht
