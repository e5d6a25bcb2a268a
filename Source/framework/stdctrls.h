// Controls that stand for native widgets: a button and a one-line edit. A
// back end with widgets (GTK) shows them as native widgets laid over the
// form at their control's bounds and visibility; headless they keep their
// state, take keys and clicks through the core's routing, and paint a plain
// face.
#pragma once

#include <memory>

#include "base/ustring.h"
#include "framework/bitmap.h"
#include "framework/components.h"
#include "framework/controls.h"

namespace ht {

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
  TFont Font;

  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;

 private:
  String FText;
};

class TEdit : public TControl {
  HT_SIMPLE_CLASS(TEdit)
 public:
  explicit TEdit(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkEdit; }

  const String& Text() const { return FText; }
  // OnChange fires when the text changes.
  void SetText(const String& Value);

  TNotifyEvent OnChange;
  TFont Font;

  void Paint() override;
  // Headless editing at the end of the text: a character key appends its
  // character, Backspace removes the last character.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;

 private:
  String FText;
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
};

}  // namespace ht
