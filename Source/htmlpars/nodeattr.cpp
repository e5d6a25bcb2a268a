// Typed attribute accessors of THtNode: integers, numbers, booleans, dates.
#include <cmath>
#include <cstdint>

#include "base/format.h"
#include "htmlpars/node.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

// The runtime's string-to-integer conversion: leading blanks, a sign, "$"
// or "0x" for hexadecimal; anything else, or a value beyond 32 bits, raises.
int StrToIntRuntime(StringView S) {
  size_t i = 0, n = S.size();
  auto fail = [&]() -> int { throw EConvertError(Format(SInvalidInteger, {S})); };
  while (i < n && S[i] == u' ') ++i;
  bool neg = false;
  // The sign comes before the base prefix, so "-$10" reads as -16; a sign after the prefix is no
  // digit and raises.
  if (i < n && (S[i] == u'-' || S[i] == u'+')) neg = S[i++] == u'-';
  int base = 10;
  if (i < n && S[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Reached with no digits left: empty text, blanks alone, "-", "$" and "0x" all raise instead of
  // giving 0.
  if (i >= n) return fail();
  int64_t v = 0;
  for (; i < n; ++i) {
    Char c = S[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return fail();
    v = v * base + d;
    // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits, however long the text is.
    if (v > int64_t(0xFFFFFFFF)) return fail();
  }
  if (base == 10) {
    // The negative range is one wider: "-2147483648" passes, "2147483648" raises.
    if (neg ? v > int64_t(INT32_MAX) + 1 : v > INT32_MAX) return fail();
    return static_cast<int>(neg ? -v : v);
  }
  // Hexadecimal text covers the 32-bit pattern.
  int r = static_cast<int>(static_cast<uint32_t>(v));
  // Negated as unsigned because negating INT32_MIN as an int would overflow: "$FFFFFFFF" gives -1,
  // "-$FFFFFFFF" gives 1.
  return neg ? static_cast<int>(0u - static_cast<uint32_t>(r)) : r;
}

struct TCivil {
  int Year, Month, Day, Hour, Minute, Second;
};

// Date and time of a date-time value (days since 30 December 1899), the
// time rounded to the second as the runtime's formatting shows it.
TCivil Decode(TDateTime V) {
  // NaN and infinities become day 0, since converting them to an integer is undefined.
  if (!std::isfinite(V)) V = 0;
  // The day truncates toward zero and the time is the size of the fraction, also below zero: -1.25
  // is 29 December 1899, 06:00.
  int64_t day = static_cast<int64_t>(std::trunc(V));
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(V - std::trunc(V)) * 86400000.0));
  // A fraction that rounds up to a full day stays in its own day, as 23:59:59.
  if (ms >= 86400000) ms = 86400000 - 1;
  // Days to civil date (proleptic Gregorian), counted from 1 March of year 0.
  int64_t z = day - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  // Subtracting 146096 first makes the division round down for negative z, so doe stays within 0
  // to 146096.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March (0) to February (11), which puts the leap day last. Day 0 gives z
  // 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9: 30 December 1899.
  int64_t mp = (5 * doy + 2) / 153;
  TCivil c;
  c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year.
  c.Year = static_cast<int>(yoe + era * 400 + (c.Month <= 2 ? 1 : 0));
  int64_t secs = ms / 1000;
  c.Hour = static_cast<int>(secs / 3600);
  c.Minute = static_cast<int>(secs / 60 % 60);
  c.Second = static_cast<int>(secs % 60);
  return c;
}

String DateText(const TCivil& c) { return Format(u"%.4d-%.2d-%.2d", {c.Year, c.Month, c.Day}); }
String TimeText(const TCivil& c) { return Format(u"%.2d:%.2d:%.2d", {c.Hour, c.Minute, c.Second}); }

}  // namespace

// Empty text raises here, while the date getters below read it as 0.
int THtNode::GetAttrI(StringView Name) const { return StrToIntRuntime(GetAttribute(Name)); }

void THtNode::SetAttrI(StringView Name, int Value) { SetAttr(Name, IntToStr(Value)); }

double THtNode::GetAttrF(StringView Name) const { return ParseFloat(GetAttribute(Name)); }

void THtNode::SetAttrF(StringView Name, double Value) { SetAttr(Name, FormatFloatDot(u"0.##", Value)); }

void THtNode::SetFloat(StringView Name, double Value) {
  String s = FormatFloatDot(u"", Value);
  for (Char& c : s)
    if (c == u',') c = u'.';
  SetAttr(Name, s);
}

// The match is exact and case-sensitive: "TRUE" or "yes" reads as false.
bool THtNode::GetAttrB(StringView Name) const {
  String v = GetAttribute(Name);
  return v == u"1" || v == u"true" || v == u"on";
}

void THtNode::SetAttrB(StringView Name, bool Value) { SetAttr(Name, Value ? u"1" : u"0"); }

TDateTime THtNode::GetDate(StringView Name) const {
  String v = GetAttribute(Name);
  return v.empty() ? 0 : ParseDateTimeMask(v, u"yyyy-mm-dd");
}

void THtNode::SetDate(StringView Name, TDateTime Value) { SetAttr(Name, DateText(Decode(Value))); }

TDateTime THtNode::GetDateTime(StringView Name) const {
  String v = GetAttribute(Name);
  return v.empty() ? 0 : ParseDateTimeMask(v, u"yyyy-mm-dd hh:nn:ss");
}

// Writes 2.5 as "1900-01-01T12:00:00".
void THtNode::SetDateTime(StringView Name, TDateTime Value) {
  TCivil c = Decode(Value);
  SetAttr(Name, DateText(c) + u"T" + TimeText(c));
}

TDateTime THtNode::GetTime(StringView Name) const {
  String v = GetAttribute(Name);
  return v.empty() ? 0 : ParseDateTimeMask(v, u"hh:nn:ss");
}

void THtNode::SetTime(StringView Name, TDateTime Value) { SetAttr(Name, TimeText(Decode(Value))); }

}  // namespace ht
