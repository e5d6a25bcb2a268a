// Fuzz target of the component text reader: the bytes are read as UTF-8
// component definitions, once owned by a component (a read either gives a
// control, which is freed with its nested components, or raises EReadError
// and leaves nothing owned behind) and once into an existing form (an
// error leaves the form without components and no longer loading). The
// definitions may use sets, lists of lines, hexadecimal numbers, event
// bindings to the form's notification method and references to components
// named before or after.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/reflection.h"
#include "framework/framework.h"

using namespace ht;

namespace {

class TFuzzForm : public TCustomForm {
  HT_SIMPLE_CLASS(TFuzzForm)
 public:
  using TCustomForm::TCustomForm;
  void Clicked(TObject*) { ++Clicks; }
  int Clicks = 0;
};
HT_IMPLEMENT_SIMPLE_CLASS(TFuzzForm, TCustomForm)

void ReadIntoForm(const String& Text) {
  static const bool registered = [] {
    RegisterRtti<TFuzzForm>().Method(u"Clicked", &TFuzzForm::Clicked, {u"Sender"}, mvPublished);
    return true;
  }();
  (void)registered;
  TOwned<TFuzzForm> form(NewObject<TFuzzForm>(nullptr));
  try {
    ReadComponentRoot(Text, form.get());
    if (form->Loading()) __builtin_trap();
  } catch (const EReadError&) {
    if (form->ComponentCount() != 0 || form->Loading()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  try {
    TControl* c = ReadComponentText(text, owner.get());
    if (!c || c->Owner() != owner.get()) __builtin_trap();
  } catch (const EReadError&) {
    if (owner->ComponentCount() != 0) __builtin_trap();
  }
  ReadIntoForm(text);
  return 0;
}
