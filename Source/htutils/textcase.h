// Unicode simple case mapping: every character maps to one character, so
// the length in UTF-16 units never changes ("ß" stays "ß"; a surrogate pair
// maps as one character when its mapping is a pair again). Text-transform
// and the template functions share it.
#pragma once

#include "base/ustring.h"

namespace ht {

Char UnicodeUpperChar(Char C);
Char UnicodeLowerChar(Char C);
String UnicodeUpperCase(StringView S);
String UnicodeLowerCase(StringView S);

}  // namespace ht
