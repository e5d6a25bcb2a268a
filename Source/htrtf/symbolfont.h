// The character set of symbol-charset fonts (charset 2): what their byte
// codes mean in Unicode.
#pragma once

#include "base/ustring.h"

namespace ht {

// The Unicode character of a symbol-font byte (0 to 255); codes the font
// shares with ASCII, and codes it leaves undefined, come back unchanged, as
// does every code above 255.
Char SymbolCharToUnicode(Char Ch);

// The Unicode character of a Wingdings byte for the signs documents use as
// bullets, boxes, check marks and arrows; 0 for the others.
Char WingdingsCharToUnicode(Char Ch);

}  // namespace ht
