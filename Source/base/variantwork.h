// Counting the work of the variant's string and array storage, and growing a
// string value in place.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

class Variant;

// Work the string and array storage did on this thread: tests compare it
// with the size of the values to show that building one costs in proportion
// to its length.
struct TVariantWork {
  uint64_t StringBytesCopied = 0;  // text copied by value copies, "+" and regrowth
  uint64_t ArrayItemsCopied = 0;   // elements copied (not moved) with an array value
};
TVariantWork& VariantWork();

// Appends S to V, a UTF-16 string value, in place; the buffer grows
// geometrically, so n appends cost in proportion to the final length.
void VarAppendUString(Variant& V, StringView S);

}  // namespace ht
