// Controls that stand for native widgets: a button and a one-line edit. A
// back end with widgets (GTK) shows them as native widgets laid over the
// form at their control's bounds and visibility; headless they keep their
// state, take keys and clicks through the core's routing, and paint a plain
// face.
#pragma once

#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/ustring.h"
#include "framework/bitmap.h"
#include "framework/components.h"
#include "framework/controls.h"

namespace ht {

class TAction;
class TActionLink;

class TButton : public TControl {
  HT_SIMPLE_CLASS(TButton)
 public:
  explicit TButton(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkButton; }

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  // Fires OnClick (a release of the left button over the button, or the
  // native widget's click).
  void Click();

  TNotifyEvent OnClick;
  // Not mrNone: a click then closes the button's modal form with it.
  TModalResult ModalResult = mrNone;
  TFont Font;

  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;

  // The linked action: a click without OnClick executes it with the button
  // as its ActionComponent; Text, Enabled, Visible and IsPressed (its
  // Checked) follow it.
  TAction* Action() const;
  void SetAction(TAction* Value);
  bool IsPressed = false;
  // Enter in the button's form clicks its visible, enabled Default button
  // and Escape its Cancel button, unless the focused control took the key.
  bool Default = false;
  bool Cancel = false;

 private:
  String FText;
  std::shared_ptr<TActionLink> FActionLink;
};

// Which of a control's font settings come from its style rather than from
// the control itself; an empty set lets the control's own font and colour
// apply.
HT_ENUM(TStyledSetting, uint8_t, stFamily, stSize, stStyle, stFontColor, stOther)
using TStyledSettings = TSet<TStyledSetting>;
inline const TStyledSettings kAllStyledSettings{stFamily, stSize, stStyle, stFontColor, stOther};

// Horizontal placement of an edit's text.
HT_ENUM(TEditTextAlign, uint8_t, etaLeading, etaCenter, etaTrailing)

class TEdit : public TControl {
  HT_SIMPLE_CLASS(TEdit)
 public:
  explicit TEdit(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkEdit; }

  const String& Text() const { return FText; }
  // OnChange and OnChangeTracking fire when the text changes. Text beyond
  // MaxLength (when set) is cut off.
  void SetText(const String& Value);

  bool Password() const { return FPassword; }
  void SetPassword(bool Value);
  const String& TextPrompt() const { return FTextPrompt; }
  void SetTextPrompt(const String& Value);
  // 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  // Typing changes nothing; the text can still be set.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TEditTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TEditTextAlign Value);
  // "transparentedit": no frame and no background of the edit's own.
  const String& StyleLookup() const { return FStyleLookup; }
  void SetStyleLookup(const String& Value);

  TNotifyEvent OnChange;
  // Every change of the text, typed or set.
  TNotifyEvent OnChangeTracking;
  TFont Font;
  TAlphaColor FontColor = 0xFF000000;
  TStyledSettings StyledSettings = kAllStyledSettings;

  void Paint() override;
  // Headless editing at the end of the text: a character key appends its
  // character, Backspace removes the last character; nothing when read-only
  // or disabled.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;

 protected:
  // The text changed (SetText); the base fires the events.
  virtual void Changed();

 private:
  String FText;
  String FTextPrompt;
  String FStyleLookup;
  int FMaxLength = 0;
  bool FPassword = false;
  bool FReadOnly = false;
  TEditTextAlign FTextAlign = etaLeading;
};

HT_ENUM(TNumValueType, uint8_t, vtInteger, vtFloat)

// An edit of a number between Min and Max.
class TNumberBox : public TEdit {
  HT_SIMPLE_CLASS(TNumberBox)
 public:
  explicit TNumberBox(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkNumberBox; }

  TNumValueType ValueType = vtInteger;
  int DecimalDigits = 2;
  double Min = 0;
  double Max = 100;
};

// An edit of a date: the text is the date in the process's short date
// format. Date reads the text (the last good date when it does not read).
class TDateEdit : public TEdit {
  HT_SIMPLE_CLASS(TDateEdit)
 public:
  explicit TDateEdit(TComponent* AOwner = nullptr);
  double Date() const;
  void SetDate(double Value);

 protected:
  void Changed() override;

 private:
  double FDate = 0;
};

// An edit of a time of day, shown in the long time format.
class TTimeEdit : public TEdit {
  HT_SIMPLE_CLASS(TTimeEdit)
 public:
  explicit TTimeEdit(TComponent* AOwner = nullptr);
  double Time() const;
  void SetTime(double Value);

 protected:
  void Changed() override;

 private:
  double FTime = 0;
};

// One entry of a combo box with its look.
struct TComboItem {
  String Text;
  TStyledSettings StyledSettings = kAllStyledSettings;
  TAlphaColor FontColor = 0xFF000000;
};

// A drop-down list: one of Items is chosen (ItemIndex, -1 for none).
class TComboBox : public TControl {
  HT_SIMPLE_CLASS(TComboBox)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkComboBox; }

  const std::vector<TComboItem>& Items() const { return FItems; }
  // Item changes are shown once ItemsChanged is called (a back end with
  // widgets rebuilds its list then).
  void ClearItems();
  void AddItem(const String& Text);
  void ItemsChanged();
  TComboItem& Item(int Index) { return FItems[static_cast<size_t>(Index)]; }
  int Count() const { return static_cast<int>(FItems.size()); }
  int ItemIndex() const { return FItemIndex; }
  // Sets the choice (out of range: none) without firing OnChange.
  void SetItemIndex(int Value);
  // The user's choice: sets it and fires OnChange when it changed.
  void Choose(int Index);

  TNotifyEvent OnChange;
  TFont Font;
  // Items shown at once when the list drops down.
  int DropDownCount = 8;

  void Paint() override;

 private:
  std::vector<TComboItem> FItems;
  int FItemIndex = -1;
};

// A multi-line text edit. The text's lines are separated by line breaks.
class TMemo : public TControl {
  HT_SIMPLE_CLASS(TMemo)
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkMemo; }

  const String& Text() const { return FText; }
  // OnChange fires when the text changes.
  void SetText(const String& Value);
  std::vector<String> Lines() const;
  bool ShowScrollBars() const { return FShowScrollBars; }
  void SetShowScrollBars(bool Value);

  TNotifyEvent OnChange;
  TFont Font;

  void Paint() override;
  // Headless typing at the end: characters, Return for a line break,
  // Backspace.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;

 private:
  String FText;
  bool FShowScrollBars = true;
};

// A picture control: paints its bitmap stretched over its bounds. Drawn by
// the core on every back end (no native widget).
class TImageControl : public TControl {
  HT_SIMPLE_CLASS(TImageControl)
 public:
  explicit TImageControl(TComponent* AOwner = nullptr);
  TBitmap& Bitmap() { return *FBitmap; }
  const TBitmap& Bitmap() const { return *FBitmap; }

  void Paint() override;

 private:
  std::unique_ptr<TBitmap> FBitmap = std::make_unique<TBitmap>();
};

// A text label. The core keeps its text, font and sizing flags for the
// controls that show the text themselves (the HTML label); it paints
// nothing of its own.
class TLabel : public TControl {
  HT_SIMPLE_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* AOwner = nullptr);

  const String& Text() const { return FText; }
  // Stores the text and repaints; derived labels rebuild from it.
  virtual void SetText(const String& Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // The label takes the size of its text (derived labels size themselves
  // in Resize).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

  TFont Font;

 private:
  String FText;
  bool FWordWrap = true;
  bool FAutoSize = false;
};

class TListBox;

// One item of a list box: stacked from the top at the list box's width
// (aligned Top), with its text, item font and text colour.
class TListBoxItem : public TControl {
  HT_SIMPLE_CLASS(TListBoxItem)
 public:
  explicit TListBoxItem(TComponent* AOwner = nullptr);

  const String& Text() const { return FText; }
  virtual void SetText(const String& Value);
  // The list box the item is in; nil outside one.
  TListBox* ListBox() const;

  TFont Font;
  TAlphaColor FontColor = 0xFF000000;
  TStyledSettings StyledSettings = kAllStyledSettings;
  bool IsSelected = false;

  // A click selects the item through its list box.
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;

 private:
  String FText;
};

// A list box: its items are its children, laid out top to bottom.
class TListBox : public TControl {
  HT_SIMPLE_CLASS(TListBox)
 public:
  explicit TListBox(TComponent* AOwner = nullptr);
  // Puts the item at the end of the list (the item's owner is unchanged).
  void AddItem(TListBoxItem* Item);
  int Count() const { return ChildrenCount(); }
  TListBoxItem* ItemByIndex(int Index) const;
  // Frees every item.
  void Clear();

  // Several items may be selected at once; a click toggles one.
  bool MultiSelect = false;
  // The first selected item; -1 when none.
  int ItemIndex() const;
  // Selects only that item (none when out of range), firing nothing.
  void SetItemIndex(int Value);
  // A click on the item: toggles it under MultiSelect, else selects it
  // alone; then OnClick.
  void ClickItem(int Index);

  TNotifyEvent OnClick;
};

}  // namespace ht
