// The hint object of a form: one text shown as the tooltip of the form's
// window while enabled. GTK shows it as the drawing area's tooltip;
// headless it only keeps the text and the enabled state.
#pragma once

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TCustomForm;

class THint : public TObject {
  HT_SIMPLE_CLASS(THint)
 public:
  // Bound to AForm's window for its whole life; disabled.
  explicit THint(TCustomForm* AForm) : FForm(AForm) {}
  // A hint still showing is taken off its window.
  void BeforeDestruction() override;

  TCustomForm* Form() const { return FForm; }
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

 private:
  void Changed();

  TCustomForm* FForm;
  String FText;
  bool FEnabled = false;
};

}  // namespace ht
