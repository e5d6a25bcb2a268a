// Code pages at the byte edges (files, the HTML parser's charset switch,
// ANSI saves): a small facade over the C library's converters for the code
// pages the engine names (1250-1258, 28592, 28595, 28603, 28605, 20866, 437,
// 850, 874, 10000, 10007, 10029, 932, 936, 949, 950, 1361, 20936, 65001).
// The other Macintosh pages (10001-10006, 10008, 10021, 10081) have no
// converter in the C library and are not supported.
//
// The system ANSI code page is Windows-1252. In it, and in the other
// single-byte code pages, a byte the code page leaves undefined decodes to
// the character of the same number and encodes back to that byte, so byte
// text round-trips without loss.
#pragma once

#include <string_view>

#include "base/ustring.h"

namespace ht {

inline constexpr int CP_ACP = 0;  // the system ANSI code page
inline constexpr int CP_UTF8 = 65001;

int SystemAnsiCodePage();
bool IsCodePageSupported(int CodePage);

// Bytes in CodePage (0: the system ANSI code page) to text. Byte sequences
// a multi-byte code page cannot read become U+FFFD; an unsupported code page
// reads as the system ANSI code page.
String CodePageToString(std::string_view Bytes, int CodePage);
// Text to bytes in CodePage; characters the code page lacks become "?".
RawByteString StringToCodePage(StringView S, int CodePage);

inline String AnsiToString(std::string_view Bytes) { return CodePageToString(Bytes, CP_ACP); }
inline RawByteString StringToAnsi(StringView S) { return StringToCodePage(S, CP_ACP); }

}  // namespace ht
