/*
 * Expands "%" templates into UTF-16 text from an array of tagged arguments. One pass copies
 * literal text and, for each specifier, reads the optional index, alignment, width and precision,
 * then takes the argument, converts it by its type letter and pads it. Decimal and floating-point
 * numbers are built as narrow ASCII by the digit helpers and widened once before padding. A
 * malformed specifier, a wrong argument kind or a missing argument raises EConvertError, so no
 * partial text is returned.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "base/exceptions.h"

namespace ht {

namespace {

std::string FixedDigits(double v, int decimals) {
  // The largest double has 309 integer digits, which leaves room for 89 decimals beside sign and
  // point; a result that does not fit gives "0".
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// Scientific form with Precision significant digits and an exponent of at
// least MinExp digits, always signed: "1.2345E+003".
std::string ExpDigits(double v, int precision, int minExp, bool plusSign) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                         precision > 0 ? precision - 1 : 0);
  std::string s(buf, r.ptr);
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  // The exponent is rebuilt because to_chars writes at least two digits: e+03 becomes E+003 with
  // minExp 3 and a plus sign, or E3 with minExp 0 and none.
  int exp = std::atoi(s.c_str() + e + 1);
  std::string digits = std::to_string(exp < 0 ? -exp : exp);
  while (static_cast<int>(digits.size()) < minExp) digits.insert(digits.begin(), '0');
  std::string sign = exp < 0 ? "-" : (plusSign ? "+" : "");
  return mant + "E" + sign + digits;
}

std::string GeneralDigits(double v, int precision) {
  if (precision <= 0 || precision > 18) precision = 15;
  if (v == 0) return "0";
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Round to Precision significant digits first, then choose the form.
  std::string sci = ExpDigits(v, precision, 0, false);
  size_t e = sci.find('E');
  // Read after rounding, so a carry counts: 999.9 at precision 3 is 1.00E3, whose exponent reaches
  // the precision and selects the scientific form, giving 1E3.
  int exp = std::atoi(sci.c_str() + e + 1);
  double av = std::fabs(v);
  if (exp >= precision || av < 0.00001) {
    std::string mant = sci.substr(0, e);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    return mant + sci.substr(e);
  }
  // Keeps precision significant digits in all: 1234.5 at 15 has exponent 3, so 11 decimals, and
  // the trailing zeros are then stripped.
  int decimals = precision - 1 - exp;
  if (decimals < 0) decimals = 0;
  std::string f = FixedDigits(v, decimals);
  if (f.find('.') != std::string::npos) {
    while (f.back() == '0') f.pop_back();
    if (f.back() == '.') f.pop_back();
  }
  if (f == "-0") f = "0";
  return f;
}

std::string GroupThousands(const std::string& fixed) {
  size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
  std::string intPart = fixed.substr(start, intEnd - start);
  std::string grouped;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    grouped += intPart[static_cast<size_t>(i)];
    // A comma follows a digit when a nonzero multiple of three digits remains: -1234567.50 becomes
    // -1,234,567.50. The comma is fixed, not read from FormatSettings.
    int rest = n - 1 - i;
    if (rest > 0 && rest % 3 == 0) grouped += ',';
  }
  return fixed.substr(0, start) + grouped + fixed.substr(intEnd);
}

[[noreturn]] void BadFormat(StringView fmt) {
  // Calls back into Format; the recursion ends there, as that template has one "%s" and gets one
  // argument.
  throw EConvertError(Format(SInvalidFormat, {fmt}));
}

}  // namespace

String FloatToFixed(double Value, int Decimals) {
  return Latin1ToString(FixedDigits(Value, Decimals));
}

String Format(StringView Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args.begin(), Args.size());
}

String Format(StringView Fmt, const TVarRec* args, size_t Count) {
  const int argc = static_cast<int>(Count);
  String out;
  out.reserve(Fmt.size() + 16 * Count);
  int argIndex = 0;
  size_t i = 0, n = Fmt.size();

  auto nextArg = [&]() -> const TVarRec& {
    if (argIndex >= argc) throw EConvertError(Format(SArgumentMissing, {Fmt}));
    return args[argIndex++];
  };
  auto readNumber = [&](int& value) -> bool {
    if (i < n && Fmt[i] == u'*') {
      const TVarRec& a = nextArg();
      if (a.Kind() != TVarRec::vkInt32 && a.Kind() != TVarRec::vkInt64) BadFormat(Fmt);
      value = static_cast<int>(a.AsInt());
      ++i;
      return true;
    }
    bool any = false;
    value = 0;
    while (i < n && Fmt[i] >= u'0' && Fmt[i] <= u'9') {
      // Stops growing at nine digits, which keeps the int from overflowing; further digits are
      // still consumed.
      if (value < 100000000) value = value * 10 + (Fmt[i] - u'0');
      ++i;
      any = true;
    }
    return any;
  };

  while (i < n) {
    Char c = Fmt[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= n) BadFormat(Fmt);
    if (Fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    bool leftAlign = false;
    int width = -1, precision = -1;
    // Optional index "n:", then "-", width, ".precision".
    {
      // A leading number may be an index or a width, which only the next character tells. "%5d"
      // has no colon, so the position goes back and 5 is read again as the width.
      size_t save = i;
      int idx;
      bool hasNum = readNumber(idx);
      if (hasNum && i < n && Fmt[i] == u':') {
        if (idx < 0 || idx >= argc) throw EConvertError(Format(SArgumentMissing, {Fmt}));
        // Later specifiers go on from here: "%1:s %s" takes arguments 1 and 2.
        argIndex = idx;
        ++i;
      } else {
        i = save;
        // A "*" read above consumed an argument; rewind it.
        if (hasNum && Fmt[save] == u'*') --argIndex;
      }
    }
    if (i < n && Fmt[i] == u'-') {
      leftAlign = true;
      ++i;
    }
    if (!readNumber(width)) width = -1;
    if (i < n && Fmt[i] == u'.') {
      ++i;
      // A bare point means precision 0, while -1 stands for none given; a negative "*" precision
      // also acts as none.
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= n) BadFormat(Fmt);
    Char type = AsciiLower(Fmt[i]);
    ++i;
    const TVarRec& a = nextArg();
    std::string text8;
    String text;
    bool isInt = a.Kind() == TVarRec::vkInt32 || a.Kind() == TVarRec::vkInt64;
    switch (type) {
      case u'd': {
        if (!isInt) BadFormat(Fmt);
        int64_t v = a.AsInt();
        // Negated as unsigned, since the lowest int64_t has no positive counterpart.
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        std::string digits = std::to_string(mag);
        while (precision > 0 && static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
        // The sign goes on after the zero padding, so "%.3d" of -7 gives -007.
        text8 = (v < 0 ? "-" : "") + digits;
        break;
      }
      case u'u': {
        if (!isInt) BadFormat(Fmt);
        // A 32-bit argument is cut to 32 bits first, so -1 prints 4294967295 rather than
        // 18446744073709551615.
        uint64_t v = a.Kind() == TVarRec::vkInt32 ? static_cast<uint32_t>(a.AsInt())
                                                  : static_cast<uint64_t>(a.AsInt());
        text8 = std::to_string(v);
        while (precision > 0 && static_cast<int>(text8.size()) < precision) text8.insert(text8.begin(), '0');
        break;
      }
      case u'x': {
        if (!isInt) BadFormat(Fmt);
        uint64_t v = a.Kind() == TVarRec::vkInt32 ? static_cast<uint32_t>(a.AsInt())
                                                  : static_cast<uint64_t>(a.AsInt());
        text = IntToHex(v, precision > 0 ? precision : 1);
        break;
      }
      case u'p': {
        if (a.Kind() != TVarRec::vkPointer) BadFormat(Fmt);
        text = IntToHex(static_cast<uint64_t>(a.AsInt()), 16);
        break;
      }
      case u's': {
        if (a.Kind() == TVarRec::vkString) {
          text = String(a.AsString());
        } else if (a.Kind() == TVarRec::vkChar) {
          text = String(1, static_cast<Char>(a.AsInt()));
        } else {
          BadFormat(Fmt);
        }
        // Precision is a maximum length here: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0 && Length(text) > precision) text.resize(static_cast<size_t>(precision));
        break;
      }
      case u'e': case u'f': case u'g': case u'n': case u'm': {
        double v;
        if (a.Kind() == TVarRec::vkFloat) v = a.AsFloat();
        else BadFormat(Fmt);
        if (std::isnan(v)) { text8 = "NAN"; break; }
        if (std::isinf(v)) { text8 = v < 0 ? "-INF" : "INF"; break; }
        if (type == u'e') {
          text8 = ExpDigits(v, precision < 0 ? 15 : (precision == 0 ? 1 : precision), 3, true);
        } else if (type == u'f') {
          text8 = FixedDigits(v, precision < 0 ? 2 : precision);
        } else if (type == u'g') {
          text8 = GeneralDigits(v, precision < 0 ? 15 : precision);
        } else if (type == u'n') {
          text8 = GroupThousands(FixedDigits(v, precision < 0 ? 2 : precision));
        } else {
          // Grouped without its sign, so that the minus comes before the currency sign:
          // -$1,234.50.
          std::string g = GroupThousands(FixedDigits(std::fabs(v), precision < 0 ? 2 : precision));
          text8 = (v < 0 ? "-$" : "$") + g;
        }
        break;
      }
      default:
        BadFormat(Fmt);
    }
    if (!text8.empty()) text = Latin1ToString(text8);
    // A text longer than the width is kept whole, and a negative width, given by "*" or by
    // default, never pads.
    if (width > Length(text)) {
      String pad(static_cast<size_t>(width - Length(text)), u' ');
      text = leftAlign ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace ht
