// Text types of the engine: UTF-16 strings with 1-based position helpers,
// byte strings for file, network and clipboard edges, and the conversions
// between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

using String = std::u16string;
using StringView = std::u16string_view;
using RawByteString = std::string;
using UTF8String = std::string;
using Char = char16_t;
using TBytes = std::vector<uint8_t>;
// Days since 30 December 1899; the time of day as the fraction.
using TDateTime = double;

// 1-based position of Sub in S starting the search at Offset (1-based);
// 0 when absent or when Offset is out of range. An empty Sub is never found.
int Pos(StringView Sub, StringView S, int Offset = 1);
int Pos(Char C, StringView S, int Offset = 1);

// Count characters of S from 1-based Index; out-of-range parts are clipped,
// so Copy never throws and never reads outside S.
String Copy(StringView S, int Index, int Count = 0x7FFFFFFF);
// Removes Count characters from 1-based Index; out-of-range parts are clipped.
void Delete(String& S, int Index, int Count);
// Inserts Sub before 1-based Index (clipped to 1..Length+1).
void Insert(StringView Sub, String& S, int Index);

inline int Length(StringView S) { return static_cast<int>(S.size()); }

// ASCII-only case folding, as tag, attribute and keyword names are compared.
Char AsciiLower(Char C);
Char AsciiUpper(Char C);
inline bool IsDigit(Char C) { return C >= u'0' && C <= u'9'; }
String LowerCase(StringView S);
String UpperCase(StringView S);
bool SameText(StringView A, StringView B);
int CompareText(StringView A, StringView B);
int CompareStr(StringView A, StringView B);

String Trim(StringView S);
String TrimLeft(StringView S);
String TrimRight(StringView S);

String IntToStr(int64_t Value);
String UIntToStr(uint64_t Value);
String IntToHex(uint64_t Value, int Digits);

// Conversions at the edges. Invalid input never fails: an unpaired surrogate
// becomes U+FFFD in UTF-8, and a malformed UTF-8 sequence becomes one U+FFFD
// per offending byte.
UTF8String StringToUTF8(StringView S);
String UTF8ToString(std::string_view S);
// ASCII/Latin-1 literal to String (each byte one character).
String Latin1ToString(std::string_view S);

}  // namespace ht
