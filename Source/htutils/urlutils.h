// URL joining, percent coding for query strings, and the string checksum.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

// Ref resolved against Base: a relative Ref replaces Base's last path
// segment (its file name), and "." and ".." segments are resolved; "/path"
// keeps Base's scheme and host; "//host/..." takes the scheme of an "https:"
// base, else "http:"; "?query" and "#fragment" replace Base's own. Callers
// test for absolute references themselves.
String CombineURL(StringView Base, StringView Ref);
// Letters, digits and ! ( ) * - . \ _ ~ kept; space to "+"; everything else
// as "%" and two lower-case hex digits per UTF-8 byte.
String URLEncode(StringView S);
// "+" to space, "%%" to "%", "%" and two hex digits to a byte; the bytes are
// read as UTF-8. A "%" without two hex digits after it stays as it is.
String URLDecode(StringView S);
// CRC-32 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, no final
// inversion) over the low byte of each unit up to the terminator; nullptr
// gives 0xFFFFFFFF.
uint32_t StrCRC32(const Char* P);

}  // namespace ht
