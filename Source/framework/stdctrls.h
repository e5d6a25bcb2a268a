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

}  // namespace ht
