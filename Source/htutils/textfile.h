// File and text-format edges: text files with byte-order marks, byte files,
// base64, and the mask-driven date/time reader of date attributes, node-set
// and table sorting and template functions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "base/ustring.h"

namespace ht {

inline constexpr char16_t SDateMaskError[] = u"Date/time string '%s' does not match mask '%s'";

// Files. Missing or unreadable files raise EFOpenError, unwritable ones
// EFCreateError.
RawByteString LoadFileBytes(const String& FileName);
// The file's text, its encoding chosen by its first bytes: FF FE UTF-16LE,
// FE FF UTF-16BE, a zero second byte UTF-16LE without a mark, EF BB UTF-8,
// otherwise the system ANSI code page.
String LoadTextFile(const String& FileName);
// The same choice for bytes already read.
String DecodeText(std::string_view Bytes);
// FF FE and the text as UTF-16LE.
void SaveTextFile(StringView Text, const String& FileName);
void SaveRawFile(std::string_view Bytes, const String& FileName);
// The UTF-8 bytes as they are, no byte-order mark.
void SaveUTF8File(std::string_view Bytes, const String& FileName);

// Base64 (A-Z a-z 0-9 + /, "=" padding). BytesToBase64 and StrToBase64 break
// the output into lines of 76 characters separated by CR LF.
String BytesToBase64(std::string_view Bytes);
inline String BytesToBase64(const TBytes& Bytes) {
  return BytesToBase64(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}
// The UTF-8 bytes of S.
String StrToBase64(StringView S);
// Characters outside the alphabet (line breaks, blanks) are skipped; the
// first "=" ends the data.
TBytes Base64ToBytes(StringView S);
// The same encoding in one line.
String FastBase64Encode(std::string_view Bytes);
inline String FastBase64Encode(const TBytes& Bytes) {
  return FastBase64Encode(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

// The date and time in S read by Mask ("dd.mm.yyyy", "MMM d yyyy",
// "hh:nn pp", "cisco", or "" to choose a mask by the text's shape); 0 for an
// empty S. Raises EConvertError with SDateMaskError when the text does not
// match, SDateEncodeError for an impossible date.
TDateTime ParseDateTimeMask(StringView S, StringView Mask);


}  // namespace ht
