// Controls of dialogs: check boxes and radio buttons (native widgets on a
// real back end), the tabs of a tab control, and a colour chooser.
#pragma once

#include "base/ustring.h"
#include "framework/controls.h"
#include "framework/graphtypes.h"

namespace ht {

class TCheckBox : public TControl {
  HT_SIMPLE_CLASS(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkCheckBox; }
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  bool IsChecked() const { return FChecked; }
  // Fires OnChange when the state changes.
  virtual void SetIsChecked(bool Value);
  // A click toggles it.
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  TNotifyEvent OnChange;

 protected:
  bool FChecked = false;

 private:
  String FText;
};

// Checking one unchecks the others of its group among its parent's
// children.
class TRadioButton : public TCheckBox {
  HT_SIMPLE_CLASS(TRadioButton)
 public:
  using TCheckBox::TCheckBox;
  TNativeKind NativeKind() const override { return nkRadioButton; }
  void SetIsChecked(bool Value) override;
  // A click checks it (never unchecks).
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  String GroupName;
};

// One tab of a tab control: its caption.
class TTabItem : public TControl {
  HT_SIMPLE_CLASS(TTabItem)
 public:
  explicit TTabItem(TComponent* AOwner = nullptr);
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  void Paint() override;

 private:
  String FText;
};

// A colour chooser; Color is ARGB.
class TColorPanel : public TControl {
  HT_SIMPLE_CLASS(TColorPanel)
 public:
  explicit TColorPanel(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkColorPanel; }
  TAlphaColor Color() const { return FColor; }
  // Fires OnChange when the colour changes.
  void SetColor(TAlphaColor Value);
  void Paint() override;
  TNotifyEvent OnChange;

 private:
  TAlphaColor FColor = 0xFFFFFFFF;
};

}  // namespace ht
