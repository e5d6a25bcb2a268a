/*
 * Passes a form's hint text and enabled state to the platform, which hears of text changes only
 * while the hint is enabled and of each switch on or off.
 */
#include "framework/hints.h"

#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THint, TObject)

void THint::BeforeDestruction() {
  SetEnabled(false);
  TObject::BeforeDestruction();
}

void THint::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  if (FEnabled) Changed();
}

void THint::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed();
}

void THint::Changed() {
  if (FForm) Platform().HintChanged(FForm, FText, FEnabled);
}

}  // namespace ht
