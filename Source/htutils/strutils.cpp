/*
 * Searches, replaces, splits and converts text with plain functions that keep no state between
 * calls. The character search counts positions from 1 and returns 0 for not found. ParseFloat
 * answers unreadable input with 0 instead of raising, and FloatToText writes through
 * FloatToTextBuf, which picks between an integral form and digits cut from a scaled integer. The
 * rounding functions at the end limit their results to the integer range.
 */
#include "htutils/strutils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

// --- String tests and search ---------------------------------------------

bool IsInStrArray(StringView S, const String* Strings, int High) {
  // High is the last index, not a count, so -1 stands for an empty array.
  if (!Strings) return false;
  for (int i = 0; i <= High; ++i)
    if (Strings[i] == S) return true;
  return false;
}

// An empty Prefix gives False here, whereas StrEndsWith accepts an empty Suffix.
bool StrStartsWith(StringView S, StringView Prefix) {
  return !Prefix.empty() && Prefix.size() <= S.size() && S.substr(0, Prefix.size()) == Prefix;
}

bool StrEndsWith(StringView S, StringView Suffix) {
  return Suffix.size() <= S.size() && S.substr(S.size() - Suffix.size()) == Suffix;
}

bool RawStartsWith(std::string_view S, std::string_view Prefix) {
  return !Prefix.empty() && Prefix.size() <= S.size() && S.substr(0, Prefix.size()) == Prefix;
}

int CharPosFrom(Char Ch, StringView S, int Start) {
  if (Start < 1) Start = 1;
  const size_t n = S.size();
  if (n == 0 || static_cast<size_t>(Start) > n) return 0;
  const Char* p = S.data();
  size_t i = static_cast<size_t>(Start - 1);
#if defined(__SSE2__)
  // Eight units per step; only whole blocks inside the text are loaded.
  const __m128i needle = _mm_set1_epi16(static_cast<short>(Ch));
  for (; i + 8 <= n; i += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The byte mask has two bits per character: a match at unit 3 sets bits 6 and 7, ctz gives 6,
    // and 6 / 2 + 1 adds 4 to i.
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, needle));
    if (mask) return static_cast<int>(i) + __builtin_ctz(static_cast<unsigned>(mask)) / 2 + 1;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == Ch) return static_cast<int>(i) + 1;
  return 0;
}

bool IsBlank(StringView S) {
  for (Char c : S)
    if (c > u' ') return false;
  return true;
}

// Narrower than IsBlank: other control characters fail, while the no-break space U+00A0 passes.
// Null counts as white space.
bool IsWhiteSpace(const Char* P) {
  if (!P) return true;
  for (; *P; ++P) {
    Char c = *P;
    if (c != 9 && c != 10 && c != 13 && c != 32 && c != 0xA0) return false;
  }
  return true;
}

// An empty Add still brings its separator once S holds text.
void AddWithSeparator(String& S, StringView Add, StringView Sep) {
  if (S.empty()) {
    S.assign(Add);
  } else {
    S.append(Sep);
    S.append(Add);
  }
}

// --- Replacement and tokens ----------------------------------------------

void FastReplaceChar(String& S, Char OldChar, Char NewChar) {
  for (Char& c : S)
    if (c == OldChar) c = NewChar;
}

String FastReplace(const String& S, StringView Old, StringView New) {
  const int oldLen = Length(Old);
  if (oldLen == 0 || oldLen > Length(S)) return S;
  int p = oldLen == 1 ? CharPosFrom(Old[0], S, 1) : Pos(Old, S, 1);
  if (p == 0) return S;
  if (oldLen == 1 && New.size() == 1) {
    String r = S;
    FastReplaceChar(r, Old[0], New[0]);
    return r;
  }
  String r;
  r.reserve(S.size() + (New.size() > Old.size() ? New.size() - Old.size() : 0));
  int from = 1;  // first character not yet copied
  while (p != 0) {
    r.append(S, static_cast<size_t>(from - 1), static_cast<size_t>(p - from));
    r.append(New);
    // Searching resumes in S behind the match, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "b" gives "ba".
    from = p + oldLen;
    if (from > Length(S)) break;
    p = oldLen == 1 ? CharPosFrom(Old[0], S, from) : Pos(Old, S, from);
  }
  if (from <= Length(S)) r.append(S, static_cast<size_t>(from - 1), String::npos);
  return r;
}

String GetToken(String& S, StringView Separators, bool SkipSeparators) {
  // Without separators S is left untouched, so a loop that runs until S is empty must pass some.
  if (S.empty() || Separators.empty()) return String();
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && Separators.find(S[i]) != StringView::npos) ++i;
  if (i == n) {
    String r = SkipSeparators ? String() : S;
    S.clear();
    return r;
  }
  // From ",,a,b" split at ",", skipping gives "a" and leaves "b"; otherwise the result is ",,a"
  // and ",b" remains.
  size_t j = i + 1;
  while (j < n && Separators.find(S[j]) == StringView::npos) ++j;
  String r;
  if (SkipSeparators) {
    r = S.substr(i, j - i);
    S.erase(0, j < n ? j + 1 : n);
  } else {
    r = S.substr(0, j);
    S.erase(0, j);
  }
  return r;
}

bool StrToEnumValue(StringView Prefix, StringView S, const TEnumNames& Names, int& Value) {
  // Value names are short identifiers; the name is built on the stack.
  Char buf[255];
  size_t len = 0;
  Value = -1;
  for (Char c : Prefix) {
    if (len >= sizeof(buf) / sizeof(buf[0])) return false;
    buf[len++] = c;
  }
  for (Char c : S) {
    // Hyphens are dropped from S but kept in Prefix, so "top-left" behind the prefix "al" is
    // looked up as "altopleft".
    if (c == u'-') continue;
    if (len >= sizeof(buf) / sizeof(buf[0])) return false;
    buf[len++] = c;
  }
  Value = Names.IndexOf(StringView(buf, len));
  return Value >= 0;
}

// --- Numbers ---------------------------------------------------------------

namespace {

const double kPow10[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Beyond this magnitude a value no longer fits the 64-bit integer the digits
// are produced from.
constexpr double kInt64Limit = 9.2e18;

int WriteUInt(uint64_t V, Char* Buf) {
  Char tmp[24];
  int n = 0;
  // Runs at least once, so 0 gives "0"; the digits come out lowest first and are reversed below.
  do {
    tmp[n++] = static_cast<Char>(u'0' + V % 10);
    V /= 10;
  } while (V);
  for (int i = 0; i < n; ++i) Buf[i] = tmp[n - 1 - i];
  return n;
}

// Writes an integral double; integers beyond int64 are written exactly from
// their binary value instead of overflowing.
int WriteIntegral(double V, Char* Buf) {
  if (std::fabs(V) < kInt64Limit) {
    int64_t i = static_cast<int64_t>(V);
    int n = 0;
    if (i < 0) {
      Buf[n++] = u'-';
      return n + WriteUInt(0 - static_cast<uint64_t>(i), Buf + n);
    }
    return WriteUInt(static_cast<uint64_t>(i), Buf);
  }
  char tmp[kFloatTextMax];
  int n = std::snprintf(tmp, sizeof(tmp), "%.0f", V);
  if (n < 0 || n >= kFloatTextMax) n = 0;
  for (int i = 0; i < n; ++i) Buf[i] = static_cast<Char>(tmp[i]);
  if (n == 0) Buf[n++] = u'0';
  return n;
}

}  // namespace

double ParseFloat(StringView S) {
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && S[i] == u' ') ++i;
  if (i >= n) return 0;
  Char c = S[i];
  if (!(c == u'+' || c == u'-' || c == u'.' || c == u',' || IsDigit(c))) return 0;
  bool negative = false;
  if (c == u'+' || c == u'-') {
    negative = c == u'-';
    ++i;
  }
  double v = 0;
  while (i < n && IsDigit(S[i])) v = v * 10 + (S[i++] - u'0');
  if (i < n && (S[i] == u'.' || S[i] == u',')) {
    ++i;
    int64_t num = 0, divisor = 1;
    int count = 0;
    for (; i < n && IsDigit(S[i]); ++i) {
      // Seven fraction digits count and the rest are only passed over, as in
      // TStringParser::ReadUnsignedNumber.
      if (count < 7) {
        num = num * 10 + (S[i] - u'0');
        divisor *= 10;
        ++count;
      }
    }
    v += static_cast<double>(num) / static_cast<double>(divisor);
  }
  if (i < n && (S[i] == u'E' || S[i] == u'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && S[i] == u'-') {
      expNegative = true;
      ++i;
    }
    int e = 0, count = 0;
    for (; i < n && IsDigit(S[i]); ++i) {
      // The cap keeps e within an int however many digits follow.
      if (count < 7) {
        e = e * 10 + (S[i] - u'0');
        ++count;
      }
    }
    if (e > 16) {
      v = 0;
    } else {
      // The power of ten is a single, widened: readers of stored CSS depend
      // on the exact values this gives.
      float p = static_cast<float>(expNegative ? 1.0 / kPow10[e] : kPow10[e]);
      v *= static_cast<double>(p);
    }
  }
  // The whole string must be used up: "12px" gives 0, and so does a number with a trailing blank.
  if (i != n) return 0;
  // Turns "-0" into plain 0, without the sign bit.
  if (v == 0) return 0;
  return negative ? -v : v;
}

int32_t HexToInt(StringView S) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  size_t b = 0, e = S.size();
  if (e >= 2 && S[0] == u'0' && S[1] == u'x') b = 2;
  if (e > b && (S[e - 1] == u'h' || S[e - 1] == u'H')) --e;
  uint32_t r = 0, mul = 1;
  // Works from the lowest digit up; after eight digits mul wraps to 0 and ends the loop, so higher
  // digits are ignored. "1Fh" gives 15 + 16 = 31, and "FFFFFFFF" gives -1.
  for (size_t i = e; i > b && mul != 0; --i) {
    Char c = AsciiLower(S[i - 1]);
    // A zero character is excluded because strchr would find the terminator and return a position
    // for it.
    const char* p = c < 0x80 && c != 0 ? std::strchr(kAlphabet, static_cast<char>(c)) : nullptr;
    uint32_t value = p ? static_cast<uint32_t>(p - kAlphabet) : 0xFFFFFFFFu;
    r += value * mul;
    mul *= 16;
  }
  return static_cast<int32_t>(r);
}

int FloatToTextBuf(double Value, int Digits, Char* Buf) {
  if (Digits < 0) Digits = 0;
  if (Digits > 18) Digits = 18;
  // Infinity and NaN have no fixed notation; writers get a harmless 0.
  if (!std::isfinite(Value)) {
    Buf[0] = u'0';
    return 1;
  }
  // Fewer decimals for values whose scaled form leaves the 64-bit range,
  // down to what a double holds exactly (2^53): the digits dropped there are
  // below a double's precision anyway.
  if (std::fabs(Value) * kPow10[Digits] >= kInt64Limit)
    while (Digits > 0 && std::fabs(Value) * kPow10[Digits] >= 9007199254740992.0) --Digits;
  const double b = std::nearbyint(Value);
  // A value within half a unit of the last decimal is written as an integer: 2.999 with 2 digits
  // gives 0.001 * 100 = 0.1, so "3". A tiny negative value becomes "0" because the integer
  // conversion drops the sign.
  if (std::fabs(Value - b) * kPow10[Digits] < 0.5) return WriteIntegral(b, Buf);

  const double d = std::nearbyint(Value * kPow10[Digits]);
  Char digits[24];
  int nd = WriteUInt(static_cast<uint64_t>(std::fabs(d)), digits);
  // Integer part: digits before the last Digits ones (none for values below 1).
  int intLen = nd > Digits ? nd - Digits : 0;
  int fracLen = Digits;
  // Fraction digits: zeros padding a short number, then its own digits.
  Char frac[24];
  for (int k = 0; k < fracLen; ++k) {
    // src is negative for places the number is too short for: 0.05 with 2 digits has the single
    // digit 5, giving the fraction "05" and the text ".05", with no zero before the point.
    int src = nd - fracLen + k;
    frac[k] = src >= 0 ? digits[src] : u'0';
  }
  while (fracLen > 0 && frac[fracLen - 1] == u'0') --fracLen;
  int n = 0;
  if (intLen == 0 && fracLen == 0) {
    Buf[n++] = u'0';
    return n;
  }
  if (d < 0) Buf[n++] = u'-';
  for (int k = 0; k < intLen; ++k) Buf[n++] = digits[k];
  if (fracLen > 0) {
    Buf[n++] = u'.';
    for (int k = 0; k < fracLen; ++k) Buf[n++] = frac[k];
  }
  return n;
}

String FloatToText(double Value, int Digits) {
  // Raises above 18, where FloatToTextBuf would clamp.
  if (Digits > 18) throw EIntOverflow(SIntOverflow);
  Char buf[kFloatTextMax];
  int n = FloatToTextBuf(Value, Digits, buf);
  return String(buf, static_cast<size_t>(n));
}

int32_t RoundEven(double X) {
  if (!(X == X)) return 0;
  // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
  // limits are tested before the cast, which is undefined outside the int32 range.
  const double r = std::nearbyint(X);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

int64_t RoundHalfAway(double X) {
  // std::round rounds halves away from zero without the error of adding 0.5
  // first (0.49999999999999994 + 0.5 is 1.0 in double arithmetic).
  if (!(X == X)) return 0;
  double r = std::round(X);
  // The literal rounds to 2^63 as a double, so >= catches the first value that does not fit int64.
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(r);
}

void FillDWords(uint32_t Value, void* Dest, int Count) {
  auto* p = static_cast<uint8_t*>(Dest);
  // memcpy lets Dest have any alignment; a Count of 0 or less writes nothing.
  for (int i = 0; i < Count; ++i) std::memcpy(p + 4 * static_cast<size_t>(i), &Value, 4);
}

}  // namespace ht
