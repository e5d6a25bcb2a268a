// Controls of tool bars and dialogs: the speed button (a flat button with
// an image-list glyph that can stay pressed), the tool bar that places its
// children in a row, the colour combo box, the captioned group frame and
// the spin box. The speed button and the spin box stand for native widgets
// on a back end that has them; the tool bar and the group frame are drawn
// by the core everywhere.
#pragma once

#include <memory>
#include <vector>

#include "base/ustring.h"
#include "framework/components.h"
#include "framework/controls.h"
#include "framework/graphtypes.h"
#include "framework/stdctrls.h"

namespace ht {

class TAction;
class TActionLink;
class TBitmap;
class TImageList;

class TSpeedButton : public TControl {
  HT_SIMPLE_CLASS(TSpeedButton)
 public:
  explicit TSpeedButton(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  TNativeKind NativeKind() const override { return nkSpeedButton; }

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  // A button that stays pressed toggles IsPressed on every click; one that
  // does not is never shown pressed.
  bool StaysPressed() const { return FStaysPressed; }
  void SetStaysPressed(bool Value);
  bool IsPressed() const { return FStaysPressed && FPressed; }
  void SetIsPressed(bool Value);

  // The glyph is the image list's picture ImageIndex; the list is not
  // owned and is forgotten when it is freed.
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  // The 1x picture of the glyph; nil without one.
  TBitmap* Glyph() const;

  // The linked action: Enabled, Visible and the pressed state (its
  // Checked, for a button that stays pressed) follow it, and a click
  // without OnClick executes it with the button as its ActionComponent.
  TAction* Action() const;
  void SetAction(TAction* Value);
  // The tooltip: the button's own hint, or else its action's.
  String Hint() const;
  void SetHint(const String& Value);

  // A click: without an action a button that stays pressed toggles
  // IsPressed; then OnClick, or else the action.
  virtual void Click();
  TNotifyEvent OnClick;

  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Changed();

 private:
  String FText;
  String FHint;
  bool FStaysPressed = false;
  bool FPressed = false;
  TImageList* FImages = nullptr;
  int FImageIndex = -1;
  std::shared_ptr<TActionLink> FActionLink;
  void ActionChanged();
};

// A bar that places its visible unaligned children left to right in
// stored order, each vertically centred; aligned children keep the
// framework's alignment (one aligned right sits at the right end at the
// bar's height).
class TToolBar : public TControl {
  HT_SIMPLE_CLASS(TToolBar)
 public:
  explicit TToolBar(TComponent* AOwner = nullptr);
  // Space left of the first child and between two children.
  float Spacing = 2;
  void Paint() override;
  void Resize() override;
  // Places the unaligned children as above.
  void Arrange();
  // A stored bar places its children again once their stored sizes have
  // arrived: each was placed when it joined, at its default size.
  void Loaded() override;

 protected:
  void ChildrenChanged() override;
};

// A drop-down list of the framework's named colours with swatches; Color
// is the chosen colour (ARGB).
class TColorComboBox : public TControl {
  HT_SIMPLE_CLASS(TColorComboBox)
 public:
  explicit TColorComboBox(TComponent* AOwner = nullptr);
  TNativeKind NativeKind() const override { return nkColorComboBox; }

  struct TNamedColor {
    const char16_t* Name;
    TAlphaColor Color;
  };
  // The named colours in list order.
  static const std::vector<TNamedColor>& NamedColors();

  TAlphaColor Color() const { return FColor; }
  // Sets the colour without firing OnChange; a colour that is not in the
  // list leaves no item chosen.
  void SetColor(TAlphaColor Value);
  // The chosen item; -1 when the colour is none of the named ones.
  int ItemIndex() const;
  // What the combo shows beside its swatch: the colour's name, or for a
  // colour without one "Transparent" (no opacity at all), "#RRGGBB"
  // (opaque) or "#AARRGGBB".
  String ColorText() const;
  // The user's choice of an item: sets the colour and fires OnChange when
  // it changed, then OnClick.
  void Choose(int Index);

  TNotifyEvent OnChange, OnClick;
  void Paint() override;

 private:
  TAlphaColor FColor = 0xFFFFFFFF;
};

// A frame with a caption at its top left; its children sit inside it.
class TGroupBox : public TControl {
  HT_SIMPLE_CLASS(TGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner = nullptr);
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  void Paint() override;

 private:
  String FText;
};

// A number edit with up and down steps (a spin button natively).
class TSpinBox : public TNumberBox {
  HT_SIMPLE_CLASS(TSpinBox)
 public:
  explicit TSpinBox(TComponent* AOwner = nullptr);
  // The text's number; Min when the text is no number.
  double Value() const;
  // Clamped to Min..Max (integers rounded for vtInteger) and shown as the
  // text.
  void SetValue(double AValue);
  // The step of the up and down keys and buttons.
  double Increment = 1;
  // Up and Down step the value.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
};

// The published properties of the controls above (the control registry
// runs it when it starts, with the controls as registered classes).
void RegisterToolControlsRtti();

}  // namespace ht
