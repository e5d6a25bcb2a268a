// Fuzz target of the component text reader: the bytes are read as UTF-8
// component definitions owned by a component; a read either gives a
// control, which is freed with its nested controls, or raises EReadError
// and leaves nothing owned behind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/framework.h"

using namespace ht;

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
  return 0;
}
