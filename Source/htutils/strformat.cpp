// Pattern formatting of numbers with "." as decimal separator and a space as
// thousands separator, independent of the locale.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "htutils/strutils.h"

namespace ht {

namespace {

// Decimal digits of |V| rounded half away from zero: the value is first taken
// to 15 significant digits, so 1.005 counts as written, not as its binary
// neighbour 1.00499999...
struct TDecimal {
  std::string Digits;  // significant digits, no leading zeros ("" for zero)
  int Exponent = 0;    // value = 0.Digits * 10^Exponent
};

// The %.14e form puts one digit before the point, so the digits are the text without its point,
// and the exponent grows by one as the point moves in front: 1234.5 prints as 1.23450000000000e+03
// and gives 123450000000000 with Exponent 4.
TDecimal ToDecimal(double V) {
  TDecimal d;
  V = std::fabs(V);
  if (V == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%.14e", V);
  // "d.ddddddddddddddde[+-]xx"
  std::string s(buf);
  size_t e = s.find('e');
  d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.Exponent = std::atoi(s.c_str() + e + 1) + 1;
  return d;
}

// Keeps Keep leading digits, rounding half away from zero.
void RoundDigits(TDecimal& D, int Keep) {
  if (D.Digits.empty()) return;
  // The value is below a tenth of the last kept place and becomes zero: 0.004 with one decimal has
  // Exponent -2, so Keep is -1.
  if (Keep < 0) {
    D.Digits.clear();
    return;
  }
  if (Keep >= static_cast<int>(D.Digits.size())) return;
  bool up = D.Digits[static_cast<size_t>(Keep)] >= '5';
  D.Digits.resize(static_cast<size_t>(Keep));
  if (up) {
    int i = Keep - 1;
    for (; i >= 0; --i) {
      if (D.Digits[static_cast<size_t>(i)] == '9') {
        D.Digits[static_cast<size_t>(i)] = '0';
      } else {
        ++D.Digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran past the front: 9.96 kept to two digits becomes 00, then 100 with Exponent 2,
    // and stripping zeros leaves 1, which reads as 10. With Keep 0, 0.6 becomes 1 the same way.
    if (i < 0) {
      D.Digits.insert(D.Digits.begin(), '1');
      ++D.Exponent;
    }
  }
  while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
  if (D.Digits.empty()) D.Exponent = 0;
}

struct TSectionInfo {
  int IntPlaces = 0;   // "0" and "#" before the point
  int MinInt = 0;      // placeholders from the first "0" to the point
  int MaxFrac = 0;     // placeholders after the point
  int MinFrac = 0;     // up to the last "0" after the point
  bool Thousands = false;
  bool Scientific = false;
};

// Quoted text is skipped so that a 0 or # inside it is no placeholder, and an unclosed quote ends
// the scan. The pattern #,##0.0# gives IntPlaces 4, MinInt 1, MaxFrac 2, MinFrac 1 and Thousands.
TSectionInfo Analyse(StringView F) {
  TSectionInfo info;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < F.size(); ++i) {
    Char c = F[i];
    if (c == u'"' || c == u'\'') {
      size_t j = F.find(c, i + 1);
      i = j == StringView::npos ? F.size() : j;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++info.MaxFrac;
        if (c == u'0') info.MinFrac = info.MaxFrac;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = info.IntPlaces;
        ++info.IntPlaces;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      info.Thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < F.size() && (F[i + 1] == u'+' || F[i + 1] == u'-')) {
      info.Scientific = true;
      // Stopping here keeps the zeros of the exponent out of the placeholder counts; FormatSection
      // reads them as its minimum width.
      break;
    }
  }
  info.MinInt = firstZero < 0 ? 0 : info.IntPlaces - firstZero;
  return info;
}

// Cuts at semicolons outside quotes and returns at least one section, so sections[0] exists. Empty
// sections are kept: 0;;x gives 0, an empty view and x. The views point into F's text and must not
// outlive it.
std::vector<StringView> SplitSections(StringView F) {
  std::vector<StringView> r;
  size_t start = 0;
  for (size_t i = 0; i < F.size(); ++i) {
    Char c = F[i];
    if (c == u'"' || c == u'\'') {
      size_t j = F.find(c, i + 1);
      i = j == StringView::npos ? F.size() - 1 : j;
    } else if (c == u';') {
      r.push_back(F.substr(start, i - start));
      start = i + 1;
    }
  }
  r.push_back(F.substr(start));
  return r;
}

// The runtime's general format: 15 significant digits, exponent form for
// very large or small magnitudes.
String GeneralFormat(double Value) {
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%.15g", Value);
  String r;
  for (const char* p = buf; *p; ++p) {
    // Drops the plus sign and the exponent's leading zeros: 1e+20 becomes 1E20 and 1e-07 becomes
    // 1E-7.
    if (*p == 'e') {
      r += u'E';
      ++p;
      if (*p == '-') r += u'-';
      ++p;
      while (*p == '0' && p[1]) ++p;
      for (; *p; ++p) r += static_cast<Char>(*p);
      break;
    }
    r += static_cast<Char>(*p);
  }
  return r;
}

// Works in two steps: D is turned into integer, fraction and exponent digits, then F is walked and
// its placeholders are replaced by them. D must already be rounded for Info, since no rounding
// happens here.
String FormatSection(StringView F, const TSectionInfo& Info, const TDecimal& D, bool Minus, Char Decimal,
                     Char Thousand) {
  std::string intDigits, fracDigits, expText;
  if (Info.Scientific) {
    int places = Info.IntPlaces > 0 ? Info.IntPlaces : 1;
    // Moving places digits in front of the point lowers the exponent by as many: 12345 under
    // 0.00E+00 arrives as 123 with Exponent 5 and prints as 1.23E+04.
    int exponent = D.Digits.empty() ? 0 : D.Exponent - places;
    std::string all = D.Digits;
    all.resize(static_cast<size_t>(places + Info.MaxFrac), '0');
    intDigits = all.substr(0, static_cast<size_t>(places));
    fracDigits = all.substr(static_cast<size_t>(places));
    size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
    expText = std::to_string(exponent < 0 ? -exponent : exponent);
    if (exponent < 0) expText.insert(expText.begin(), '-');
  } else {
    if (D.Exponent > 0) {
      intDigits = D.Digits.substr(0, std::min(D.Digits.size(), static_cast<size_t>(D.Exponent)));
      intDigits.resize(static_cast<size_t>(D.Exponent), '0');
      if (static_cast<int>(D.Digits.size()) > D.Exponent) fracDigits = D.Digits.substr(static_cast<size_t>(D.Exponent));
    } else if (!D.Digits.empty()) {
      // The zeros between the point and the first digit: 0.05 has Exponent -1 and gives 05.
      fracDigits = std::string(static_cast<size_t>(-D.Exponent), '0') + D.Digits;
    }
    fracDigits.resize(static_cast<size_t>(Info.MaxFrac), '0');
  }
  while (static_cast<int>(fracDigits.size()) > Info.MinFrac && !fracDigits.empty() && fracDigits.back() == '0')
    fracDigits.pop_back();
  if (static_cast<int>(intDigits.size()) < Info.MinInt)
    intDigits.insert(0, static_cast<size_t>(Info.MinInt) - intDigits.size(), '0');

  String out;
  if (Minus) out += u'-';
  // Surplus of integer digits over placeholders. The first placeholder prints the whole surplus:
  // 12345 under 000 has excess 2, so it prints 123 and the others 4 and 5. With 5 under ##0 excess
  // is -2, and the first two placeholders print nothing.
  const int excess = static_cast<int>(intDigits.size()) - Info.IntPlaces;
  int placeholder = 0, fracIndex = 0;
  bool afterPoint = false;
  auto emitInt = [&](int from, int to) {  // digit indexes [from, to]
    for (int k = from; k <= to; ++k) {
      if (k < 0) continue;
      out += static_cast<Char>(intDigits[static_cast<size_t>(k)]);
      // A separator follows a digit with a multiple of three digits to its right: 1234567 is split
      // after 1 and 4.
      int right = static_cast<int>(intDigits.size()) - 1 - k;
      if (Info.Thousands && right > 0 && right % 3 == 0) out += Thousand;
    }
  };
  for (size_t i = 0; i < F.size(); ++i) {
    Char c = F[i];
    if (c == u'"' || c == u'\'') {
      size_t j = F.find(c, i + 1);
      size_t end = j == StringView::npos ? F.size() : j;
      out.append(F.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        if (fracIndex < static_cast<int>(fracDigits.size()))
          out += static_cast<Char>(fracDigits[static_cast<size_t>(fracIndex)]);
        ++fracIndex;
      } else {
        int to = placeholder + excess;
        emitInt(placeholder == 0 ? 0 : to, to);
        ++placeholder;
      }
    } else if (c == u'.') {
      if (afterPoint) continue;
      afterPoint = true;
      // Without integer placeholders the integer part goes out whole before the point: 12.5 under
      // .00 prints as 12.50.
      if (Info.IntPlaces == 0) emitInt(0, static_cast<int>(intDigits.size()) - 1);
      // The point is left out when no fraction digits remain: 5 under 0.## prints as 5.
      if (!fracDigits.empty()) out += Decimal;
    } else if (c == u',') {
      // marks grouping only
    } else if (Info.Scientific && (c == u'E' || c == u'e') && i + 1 < F.size() &&
               (F[i + 1] == u'+' || F[i + 1] == u'-')) {
      out += c;
      bool neg = !expText.empty() && expText[0] == '-';
      std::string digits = neg ? expText.substr(1) : expText;
      if (neg) out += u'-';
      else if (F[i + 1] == u'+') out += u'+';
      size_t j = i + 2;
      int minDigits = 0;
      while (j < F.size() && F[j] == u'0') {
        ++minDigits;
        ++j;
      }
      if (minDigits > 4) minDigits = 4;
      while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
      for (char ch : digits) out += static_cast<Char>(ch);
      i = j - 1;
    } else {
      out += c;
    }
  }
  // Neither a placeholder nor a point has printed the integer digits, so they follow the literal
  // text: 7 under a quoted x prints as x7.
  if (Info.IntPlaces == 0 && !afterPoint) emitInt(0, static_cast<int>(intDigits.size()) - 1);
  return out;
}

}  // namespace

String FormatFloatDot(StringView Format, double Value) { return FormatFloat(Format, Value, u'.', u' '); }

String FormatFloat(StringView Format, double Value, Char DecimalSeparator, Char ThousandSeparator) {
  if (!std::isfinite(Value)) return u"0";
  if (Format.empty()) return GeneralFormat(Value);
  std::vector<StringView> sections = SplitSections(Format);
  StringView section = sections[0];
  bool minus = Value < 0;
  if (minus && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    minus = false;
  }
  if (section.empty()) return GeneralFormat(Value);
  TSectionInfo info = Analyse(section);
  TDecimal d = ToDecimal(Value);
  // Scientific patterns keep a fixed number of digits, others those before the point plus the
  // decimals: 1234.567 under 0.00 keeps 4 + 2 digits, 123457.
  auto round = [&](TDecimal& x, const TSectionInfo& in) {
    if (in.Scientific)
      RoundDigits(x, (in.IntPlaces > 0 ? in.IntPlaces : 1) + in.MaxFrac);
    else
      RoundDigits(x, x.Exponent + in.MaxFrac);
  };
  round(d, info);
  // Tested after rounding, so -0.001 under 0.00 prints as 0.00 without a minus. The third section
  // is analysed anew because its placeholders can differ.
  if (d.Digits.empty()) {
    minus = false;
    if (sections.size() >= 3 && !sections[2].empty()) {
      section = sections[2];
      info = Analyse(section);
    }
  }
  return FormatSection(section, info, d, minus, DecimalSeparator, ThousandSeparator);
}

}  // namespace ht
