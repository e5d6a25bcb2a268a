/*
 * Turns text into integers, floats and booleans, and floats into text. The Try functions do the
 * parsing and answer false on bad text, leaving the result untouched; the raising and defaulting
 * forms wrap them. Float writing goes through one pair of values, a string of decimal digits and
 * the power of ten of its first digit: ExactDigits makes the pair, RoundDigits cuts it, and
 * Scientific or Fixed lays it out. Reading and writing floats both take the decimal separator from
 * FormatSettings.
 */
#include "base/numconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/format.h"

namespace ht {

namespace {

int HexDigit(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// The exact decimal digits of |V| (enough of them that rounding at any
// precision used here is right) with the first at 10^Exponent.
void ExactDigits(double V, std::string& Digits, int& Exponent) {
  char buf[96];
  // This gives 71 significant digits. Only digit characters are kept below, so the decimal point
  // of the C locale does not matter: 1234.5 becomes "12345000..." with exponent 3.
  std::snprintf(buf, sizeof buf, "%.70e", std::fabs(V));
  Digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') Digits.push_back(*p);
  Exponent = *p == 'e' ? std::atoi(p + 1) : 0;
}

// Keeps Count significant digits, halves rounded away from zero; a count
// below 1 leaves "0" or, when the value rounds up, "1" one place higher.
void RoundDigits(std::string& Digits, int& Exponent, int Count) {
  // Count is zero or less when the last place shown lies left of the first digit. For 0 decimals,
  // 0.6 has Count 0 and becomes "1" at exponent 0, while 0.04 has Count -1 and becomes "0".
  if (Count < 0 || (Count == 0 && Digits[0] < '5')) {
    Digits = "0";
    return;
  }
  if (Count == 0) {
    Digits = "1";
    ++Exponent;
    return;
  }
  if (static_cast<size_t>(Count) >= Digits.size()) {
    Digits.resize(static_cast<size_t>(Count), '0');
    return;
  }
  const bool up = Digits[static_cast<size_t>(Count)] >= '5';
  Digits.resize(static_cast<size_t>(Count));
  if (!up) return;
  int i = Count - 1;
  while (i >= 0 && Digits[static_cast<size_t>(i)] == '9') Digits[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++Digits[static_cast<size_t>(i)];
  } else {
    // The digits kept were all nines. "996" cut to 2 digits passes through "00" to "100", then
    // drops the last zero to keep its length: "10", one exponent higher.
    Digits.insert(Digits.begin(), '1');
    Digits.pop_back();
    ++Exponent;
  }
}

String ExponentText(int E, int MinDigits, bool PlusSign) {
  String s = IntToStr(E < 0 ? -E : E);
  while (Length(s) < MinDigits) s.insert(s.begin(), u'0');
  return (E < 0 ? u"-" : PlusSign ? u"+" : u"") + s;
}

// Scientific text with all of Digits; Trim drops trailing fraction zeros.
String Scientific(const std::string& Digits, int Exponent, int ExpDigits, bool Trim, bool PlusSign) {
  std::string frac = Digits.substr(1);
  if (Trim)
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  String s(1, static_cast<Char>(Digits[0]));
  if (!frac.empty()) s += FormatSettings().DecimalSeparator + Latin1ToString(frac);
  return s + u"E" + ExponentText(Exponent, ExpDigits, PlusSign);
}

// Fixed text of the digits with Decimals places; Thousands groups the whole
// part.
String Fixed(const std::string& Digits, int Exponent, int Decimals, bool Thousands) {
  // Gives the digit at 10^Power, and '0' for places before or after the digits held, so short
  // digit strings need no padding.
  auto digitAt = [&](int Power) -> char {
    const int i = Exponent - Power;
    return i >= 0 && i < static_cast<int>(Digits.size()) ? Digits[static_cast<size_t>(i)] : '0';
  };
  String whole;
  // Starting at power 0 for a negative exponent writes the single "0" before the separator. With
  // Thousands, 1234567 gets separators after powers 6 and 3.
  for (int p = Exponent < 0 ? 0 : Exponent; p >= 0; --p) {
    whole += static_cast<Char>(digitAt(p));
    if (Thousands && p > 0 && p % 3 == 0) whole += FormatSettings().ThousandSeparator;
  }
  if (Decimals <= 0) return whole;
  String s = whole + FormatSettings().DecimalSeparator;
  for (int k = 1; k <= Decimals; ++k) s += static_cast<Char>(digitAt(-k));
  return s;
}

bool AllZero(const std::string& Digits) { return Digits.find_first_not_of('0') == std::string::npos; }

}  // namespace

// Only leading spaces are skipped; a trailing one fails as a bad digit. The sign comes before the
// hexadecimal prefix, as in "-$10", which is -16.
bool TryStrToInt64(StringView S, int64_t& Value) {
  size_t i = 0;
  while (i < S.size() && S[i] == u' ') ++i;
  bool neg = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  bool hex = false;
  if (i < S.size() && S[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < S.size() && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    hex = true;
    i += 2;
  } else if (i < S.size() && (S[i] == u'x' || S[i] == u'X')) {
    hex = true;
    ++i;
  }
  // Refuses empty text, a lone sign and a prefix without digits.
  if (i >= S.size()) return false;
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    const int d = hex ? HexDigit(S[i]) : (S[i] >= u'0' && S[i] <= u'9' ? S[i] - u'0' : -1);
    if (d < 0) return false;
    const uint64_t base = hex ? 16 : 10;
    // Tested before multiplying, since v * base + d would wrap round unnoticed.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  if (hex) {
    // Hexadecimal text may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" is -1. Negation is done on the
    // unsigned value, where it cannot overflow.
    Value = static_cast<int64_t>(neg ? ~v + 1 : v);
    return true;
  }
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus.
  if (v > (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
  Value = neg ? static_cast<int64_t>(~v + 1) : static_cast<int64_t>(v);
  return true;
}

bool TryStrToInt(StringView S, int& Value) {
  int64_t v;
  if (!TryStrToInt64(S, v)) return false;
  // Hexadecimal text fills the 32 bits ("$FFFFFFFF" is -1).
  const bool hex = S.find(u'$') != StringView::npos || S.find(u'x') != StringView::npos ||
                   S.find(u'X') != StringView::npos;
  // "$80000000" becomes -2147483648 here, while "$100000000" is left as it is and fails the range
  // test below.
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int>(v);
  return true;
}

bool TryDecimalToInt64(StringView S, int64_t& Value) {
  size_t i = 0;
  bool neg = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  if (i >= S.size()) return false;
  const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    const auto d = static_cast<uint64_t>(S[i] - u'0');
    // Once at the limit v stays there, but the loop goes on so that a bad character later in the
    // text still fails.
    v = v > (limit - d) / 10 ? limit : v * 10 + d;
  }
  Value = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool TryDecimalToInt(StringView S, int& Value) {
  int64_t v;
  // A saturated 64-bit value also lies outside the 32-bit range, so it fails here.
  if (!TryDecimalToInt64(S, v) || v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int>(v);
  return true;
}

int StrToInt(StringView S) {
  int v;
  if (!TryStrToInt(S, v)) throw EConvertError(Format(SInvalidInteger, {S}));
  return v;
}

int64_t StrToInt64(StringView S) {
  int64_t v;
  if (!TryStrToInt64(S, v)) throw EConvertError(Format(SInvalidInteger, {S}));
  return v;
}

int StrToIntDef(StringView S, int Default) {
  int v;
  return TryStrToInt(S, v) ? v : Default;
}

// Checks the grammar itself and copies the number into plain ASCII with "." as separator, the form
// std::from_chars reads whatever the settings.
bool TryStrToFloat(StringView S, double& Value) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  std::string buf;
  size_t i = b;
  if (i < e && (S[i] == u'+' || S[i] == u'-')) {
    // A leading plus is dropped because from_chars does not accept one; in the exponent it may
    // stay.
    if (S[i] == u'-') buf.push_back('-');
    ++i;
  }
  size_t digits = 0;
  for (; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++digits) buf.push_back(static_cast<char>(S[i]));
  if (i < e && S[i] == FormatSettings().DecimalSeparator) {
    buf.push_back('.');
    for (++i; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++digits) buf.push_back(static_cast<char>(S[i]));
  }
  // Digits on both sides are counted together: ".5" and "5." pass, a lone separator does not.
  if (!digits) return false;
  if (i < e && (S[i] == u'e' || S[i] == u'E')) {
    buf.push_back('e');
    ++i;
    if (i < e && (S[i] == u'+' || S[i] == u'-')) buf.push_back(static_cast<char>(S[i++]));
    size_t ed = 0;
    for (; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++ed) buf.push_back(static_cast<char>(S[i]));
    if (!ed) return false;
  }
  if (i != e) return false;
  double v = 0;
  const auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
  // Text too large for a double, such as "1E999", fails rather than giving infinity.
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

double StrToFloat(StringView S) {
  double v;
  if (!TryStrToFloat(S, v)) throw EConvertError(Format(SInvalidFloat, {S}));
  return v;
}

double StrToFloatDef(StringView S, double Default) {
  double v;
  return TryStrToFloat(S, v) ? v : Default;
}

bool StrToBool(StringView S) {
  const String t = Trim(S);
  if (SameText(t, u"True")) return true;
  if (SameText(t, u"False")) return false;
  double v;
  // Numbers are tried after the two words, so "0.0" is false and "-2" is true.
  if (TryStrToFloat(t, v)) return v != 0;
  throw EConvertError(Format(SInvalidBoolean, {S}));
}

String FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  // NaN and infinity must leave here: they print without digits, and RoundDigits reads the first
  // one.
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value > 0 ? u"INF" : u"-INF";
  Precision = Precision < 1 ? 1 : Precision > 18 ? 18 : Precision;
  std::string exact, d;
  int exactExp, e;
  ExactDigits(Value, exact, exactExp);
  d = exact;
  e = exactExp;
  RoundDigits(d, e, Precision);
  const bool zero = AllZero(d);
  const String sign = Value < 0 && !zero ? u"-" : u"";
  switch (Format) {
    case ffExponent:
      // Here Digits is the least number of exponent digits: 150 with Precision 3 and Digits 2
      // gives "1.50E+02".
      return sign + Scientific(d, zero ? 0 : e, Digits < 0 ? 0 : Digits > 4 ? 4 : Digits, false, true);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      Digits = Digits < 0 ? 0 : Digits > 18 ? 18 : Digits;
      // More whole digits than Precision allows cannot be shown in fixed form: 123456 with
      // Precision 3 becomes "1.23E5".
      if (!zero && e >= Precision) return sign + Scientific(d, e, 0, true, false);
      // Rounded at the last decimal shown, within the precision.
      std::string f = exact;
      int fe = exactExp;
      // Counts the whole digits plus the decimals, and starts from the exact digits because
      // rounding d again could round twice: 2.446 with Precision 3 and one decimal gives 2.4,
      // where going through 2.45 would give 2.5.
      RoundDigits(f, fe, std::min(Precision, exactExp + 1 + Digits));
      const String text = Fixed(f, fe, Digits, Format != ffFixed);
      bool visibleZero = true;
      for (Char c : text)
        if (c >= u'1' && c <= u'9') visibleZero = false;
      // The sign follows the text shown, so -0.004 with two decimals reads "0.00" without a minus.
      const bool negative = Value < 0 && !visibleZero;
      if (Format == ffCurrency) return negative ? u"($" + text + u")" : u"$" + text;
      return (negative ? u"-" : u"") + text;
    }
    case ffGeneral:
    default: {
      if (zero) return u"0";
      // With 15 digits, 1E15 and 0.00001 turn scientific, while 0.0001 stays fixed.
      if (e >= Precision || e < -4) {
        return sign + Scientific(d, e, Digits < 0 ? 0 : Digits > 4 ? 4 : Digits, true, false);
      }
      while (d.size() > 1 && d.back() == '0') d.pop_back();
      // The digits left after the first, less those still in the whole part: "15" at exponent 0
      // needs one decimal, and "12" at exponent 3 gives -2, taken as none, for "1200".
      const int decimals = static_cast<int>(d.size()) - 1 - e;
      return sign + Fixed(d, e, decimals < 0 ? 0 : decimals, false);
    }
  }
}

}  // namespace ht
