// Elements that stand for something other than text and boxes: "control",
// which embeds a framework control in the document, the "details" element,
// which shows only its summary until a click opens it, and the abstract
// base of the form inputs with their value and disabled interface.
#pragma once

#include "htmldraw/dom/element.h"

namespace ht {

class TControl;

// The control named Name (ignoring case) among Parent's children and
// theirs, depth first; nil when none.
TControl* FindChildControl(TControl* Parent, StringView Name);

// "control": finds the host form's control named by the "name" attribute,
// or has the document's OnCreateControl supply one, or creates the
// registered control class named by "type" (or reads the definition in the
// element's text); copies the attributes into the control's published
// properties, keeps its bounds, scale and font in step with the layout, and
// writes its properties back into the attributes when serialised.
class TControlElement : public TElement {
  HT_CLASS(TControlElement, THtNodeClass)
 public:
  using TElement::TElement;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void CalcBoxes(TFlow* Flow) override;
  void UpdatePositions() override;
  void HideControls() override;
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  bool IsReplacedElement() override { return true; }
  void ParseAttribute(StringView Param, StringView Value) override;
  void FastInnerHTML(TFastString& FS) override;

  TControl* Control = nullptr;
  String Name;
  bool OwnsControl = false;

 private:
  void CreateControl();
  void UpdateControlFont();
};

// The base of the form inputs (input, select, textarea): the value and
// disabled interface they override.
class TBaseInputElement : public TElement {
  HT_CLASS(TBaseInputElement, THtNodeClass)
 public:
  using TElement::TElement;
  bool IsReplacedElement() override { return true; }

  // --- virtual operations added, in slot order ---
  virtual String GetValue() { return String(); }
  virtual void SetValue(const String& Value) { (void)Value; }
  virtual bool GetDisabled() { return false; }
  virtual void SetDisabled(bool Value) { (void)Value; }
  virtual String GetDisplayValue() { return GetValue(); }

  String Value() { return GetValue(); }
  String DisplayValue() { return GetDisplayValue(); }
  bool Disabled() { return GetDisabled(); }
};

// "details": closed, only its summary is laid out; each button-up on it
// toggles it. The open state is :checked on its style, which the
// user-agent sheet's summary markers follow.
class TDetailsElement : public TElement {
  HT_CLASS(TDetailsElement, THtNodeClass)
 public:
  using TElement::TElement;
  void CalcChildBoxes(TFlow* Flow) override;
  void DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) override;
  bool Open() const;
};

}  // namespace ht
