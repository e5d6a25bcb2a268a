// Elements that stand for something other than text and boxes: the
// "details" element, which shows only its summary until a click opens it,
// and the abstract base of the form inputs with their value and disabled
// interface.
#pragma once

#include "htmldraw/element.h"

namespace ht {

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
