// String, number and keyword helpers shared by every reader and writer of the
// engine: exact string tests, fast character search and replacement, token
// cutting, keyword-to-enumeration mapping, and number reading and writing in
// the fixed "." notation of HTML, CSS, SVG and PDF. All are pure functions.
// Positions are 1-based; a blank is a character whose code is at most U+0020.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/ustring.h"

namespace ht {

// --- String tests and search ---------------------------------------------

// S equals (case-sensitive) one of Strings[0..High]; false when High < 0.
bool IsInStrArray(StringView S, const String* Strings, int High);
// Non-empty Prefix equal to the beginning of S (an empty Prefix gives false).
bool StrStartsWith(StringView S, StringView Prefix);
// Suffix equal to the end of S (an empty Suffix gives true).
bool StrEndsWith(StringView S, StringView Suffix);
bool RawStartsWith(std::string_view S, std::string_view Prefix);
// 1-based position of the first Ch at or after Start (clamped to at least 1);
// 0 when absent or when Start is beyond the end.
int CharPosFrom(Char Ch, StringView S, int Start);
// Empty, or blanks only.
bool IsBlank(StringView S);
// Every character before the terminator is TAB, LF, CR, space or U+00A0;
// true for nullptr.
bool IsWhiteSpace(const Char* P);
// S := S + Sep + Add when S is non-empty, else S := Add.
void AddWithSeparator(String& S, StringView Add, StringView Sep);

// --- Replacement and tokens ----------------------------------------------

void FastReplaceChar(String& S, Char OldChar, Char NewChar);
// Every occurrence of Old replaced by New: case-sensitive, left to right,
// non-overlapping.
String FastReplace(const String& S, StringView Old, StringView New);
// Cuts the first token off S. With SkipSeparators the token excludes the
// separators around it and the one separator after it is consumed; without,
// leading separators stay in the token and the separator after it stays in S.
String GetToken(String& S, StringView Separators, bool SkipSeparators);

// Prefix + S (with S's "-" removed) looked up among the value names,
// ASCII case-insensitively; a name of 256 characters or more never matches.
// Value := the ordinal, or -1 with false.
bool StrToEnumValue(StringView Prefix, StringView S, const TEnumNames& Names, int& Value);
template <class E>
bool StrToEnumValue(StringView Prefix, StringView S, int& Value) {
  return StrToEnumValue(Prefix, S, EnumNames<E>(), Value);
}
template <class E>
bool StrToEnumValue(StringView Prefix, StringView S, E& Value) {
  int v;
  bool found = StrToEnumValue(Prefix, S, EnumNames<E>(), v);
  if (found) Value = static_cast<E>(v);
  return found;
}

// --- Numbers ---------------------------------------------------------------

// The number that fills the whole of S (leading spaces allowed), else 0.
// "," reads as a decimal point, seven fraction and exponent digits count, an
// exponent above 16 gives 0, "+" is not accepted in the exponent.
double ParseFloat(StringView S);
// 32-bit value of hex text with optional "0x" prefix or "h" suffix.
int32_t HexToInt(StringView S);
// Number with at most Digits (0 to 18) decimals, "." as separator, no zero
// before the point, trailing zeros dropped, halves to even. More than 18
// digits raises EIntOverflow.
String FloatToText(double Value, int Digits);
// Room FloatToTextBuf needs for any double and any Digits.
inline constexpr int kFloatTextMax = 400;
// FloatToText into Buf (kFloatTextMax characters); returns the length.
// Digits is clamped to 0..18 here.
int FloatToTextBuf(double Value, int Digits, Char* Buf);
// Pattern formatting ("0.00", "#,##0.###", "0.0E+00", sections split by
// ";" for positive;negative;zero, quoted literals) with "." as decimal
// separator and a space as thousands separator.
String FormatFloatDot(StringView Format, double Value);
// The same with the given separators.
String FormatFloat(StringView Format, double Value, Char DecimalSeparator, Char ThousandSeparator);
// Nearest 64-bit integer, halves away from zero; clamped to the int64 range
// (NaN gives 0).
int64_t RoundHalfAway(double X);
// Nearest 32-bit integer, halves to even (the default rounding); clamped to
// the int32 range (NaN gives 0).
int32_t RoundEven(double X);
inline bool InRange(int A, int B, int C) { return B <= A && A <= C; }
inline bool InRangeF(float A, float B, float C) { return B <= A && A <= C; }
void FillDWords(uint32_t Value, void* Dest, int Count);

}  // namespace ht
