// Calendar arithmetic, date formatting and parsing, and number text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/numconv.h"

using namespace ht;

namespace {

// The whole part of the value is the day and the fraction the time of day. A plain sum is right
// only for dates from 30 December 1899 on: below zero the fraction's size counts forward from
// midnight, so -2 + 0.25 would read as 18:00 on day -1.
TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Z = 0) {
  return EncodeDate(Y, M, D) + EncodeTime(H, N, S, Z);
}

// An empty result means F raised nothing, so a missing error shows up as a failed text comparison.
// Exceptions of another type pass through and fail the test.
String ConvertError(const std::function<void()>& F) {
  try {
    F();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return String();
}

}  // namespace

TEST(DateTime, EncodeDecodeRoundTrip) {
  struct {
    int Y, M, D;
    double Serial;
  } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
               {1600, 3, 1, -109511}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Serial) << c.Y;
    int y, m, d;
    // The time is added away from zero so that it stays within the same day: -109511 becomes
    // -109511.75, still day -109511, while adding 0.75 would give -109510.25, the following day.
    DecodeDate(c.Serial + (c.Serial < 0 ? -0.75 : 0.75), y, m, d);
    // Packing the parts into one number compares them at once and keeps a failure readable: 29
    // February 2024 is 20240229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.Y * 10000 + c.M * 100 + c.D);
  }
  EXPECT_EQ(ConvertError([] { EncodeDate(2023, 2, 29); }), u"Invalid argument to date encode");
  EXPECT_EQ(ConvertError([] { EncodeTime(24, 0, 0, 0); }), u"Invalid argument to time encode");
  // A negative value's time of day counts forward from its midnight.
  int h, n, s, z;
  DecodeTime(-1.25, h, n, s, z);
  // A quarter of a day is 6 hours; counting back from the next midnight would give 18.
  EXPECT_EQ(h, 6);
  // Rounded to the millisecond first.
  DecodeTime(At(2024, 1, 1, 23, 59, 59, 999) + 0.4 / 86400000, h, n, s, z);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 235959999);
}

TEST(DateTime, CalendarParts) {
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  // Thirteen months back from March 2024 is February 2023, where day 31 is cut to 28; the time of
  // day is kept.
  EXPECT_EQ(IncMonth(At(2024, 3, 31, 12), -13), At(2023, 2, 28, 12));
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1);  // a Sunday
  // Day numbers run from 1 for Sunday to 7 for Saturday, and serial 0 was a Saturday.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  // ISO weeks: 3 January 2021 belongs to week 53 of 2020.
  struct {
    int Y, M, D, Week;
  } weeks[] = {{2021, 1, 3, 53}, {2021, 1, 4, 1}, {2024, 12, 30, 1}, {2026, 12, 31, 53}, {2024, 6, 15, 24}};
  // An ISO week belongs to the year that holds its Thursday, so Monday 30 December 2024 is already
  // in week 1 of 2025.
  for (const auto& w : weeks) EXPECT_EQ(WeekOf(EncodeDate(w.Y, w.M, w.D)), w.Week) << w.Y << "-" << w.M << "-" << w.D;
  const TDateTime t = At(2024, 5, 15, 13, 14, 15, 16);  // a Wednesday
  EXPECT_EQ(StartOfTheWeek(t), EncodeDate(2024, 5, 13));
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", EndOfTheWeek(t)), u"2024-05-19 23:59:59.999");
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", EndOfTheMonth(t)), u"2024-05-31 23:59:59.999");
  EXPECT_EQ(StartOfTheYear(t), EncodeDate(2024, 1, 1));
  // Whole months are counted by average length, not by the calendar: these dates are 60 days
  // apart, just short of two months of 30.4375 days (60.875).
  EXPECT_EQ(MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)), 1);
  // One day more, 61 days, reaches two months, and the order of the arguments does not affect the
  // sign.
  EXPECT_EQ(MonthsBetween(EncodeDate(2024, 3, 2), EncodeDate(2024, 1, 1)), 2);
  EXPECT_EQ(HourOf(t) * 1000000 + MinuteOf(t) * 10000 + SecondOf(t) * 100 + MillisecondOf(t), 13141516);
}

TEST(DateTime, FormatDateTimeTokens) {
  const TDateTime t = At(2024, 1, 2, 3, 4, 5, 6);
  const TDateTime pm = At(2024, 7, 14, 15, 30, 0);
  // An empty format behaves like "c", which leaves out the time when it is exactly midnight.
  struct {
    const char16_t* Fmt;
    TDateTime V;
    const char16_t* Want;
  } cases[] = {
      {u"yyyy-mm-dd hh:nn:ss", t, u"2024-01-02 03:04:05"},
      {u"d/m/yy", t, u"2/1/24"},
      {u"ddd dddd mmm mmmm", t, u"Tue Tuesday Jan January"},
      {u"h:mm", t, u"3:04"},  // m after an hour is minutes
      {u"hh:mm am/pm", pm, u"03:30 pm"},
      {u"h AMPM", At(2024, 1, 1, 0, 0, 0), u"12 AM"},
      {u"h a/p", pm, u"3 p"},
      {u"'yyyy' \"mm\" yyyy", t, u"yyyy mm 2024"},
      {u"z zzz", t, u"6 006"},
      {u"c", t, u"1/2/2024 03:04:05"},
      {u"c", EncodeDate(2024, 1, 2), u"1/2/2024"},
      {u"", pm, u"7/14/2024 15:30:00"},
      {u"ddddd t tt", pm, u"7/14/2024 15:30 15:30:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Fmt, c.V), c.Want) << StringToUTF8(c.Fmt);
  // The settings are the process's, so a host's change shows.
  TFormatSettings& fs = FormatSettings();
  // This must be a copy, since fs refers to the shared settings; putting it back below keeps later
  // tests on the defaults.
  const TFormatSettings saved = fs;
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = u"dd/mm/yyyy";
  // The slash in a format stands for the date separator, so dd/mm/yyyy prints dots here.
  EXPECT_EQ(DateToStr(t), u"02.01.2024");
  // Reading follows the field order of the short format as well: 3.4 is now 3 April, not March 4.
  EXPECT_EQ(StrToDate(u"3.4.2025"), EncodeDate(2025, 4, 3));
  fs = saved;
}

TEST(DateTime, Parsing) {
  EXPECT_EQ(StrToDate(u" 12/31/1999 "), EncodeDate(1999, 12, 31));
  EXPECT_EQ(StrToTime(u"3:04:05 PM"), EncodeTime(15, 4, 5, 0));
  EXPECT_EQ(StrToTime(u"12:00 AM"), 0.0);
  EXPECT_EQ(StrToDateTime(u"1/2/2024 03:04:05"), At(2024, 1, 2, 3, 4, 5));
  // Text with only a time gives the bare fraction, on day 0.
  EXPECT_EQ(StrToDateTime(u"10:30"), EncodeTime(10, 30, 0, 0));
  // A two-digit year lies within fifty years of now.
  EXPECT_EQ(YearOf(StrToDate(u"1/1/05")) % 100, 5);
  EXPECT_EQ(ConvertError([] { StrToDate(u"2/30/2024"); }), u"'2/30/2024' is not a valid date");
  EXPECT_EQ(ConvertError([] { StrToTime(u"25:00"); }), u"'25:00' is not a valid time");
  EXPECT_EQ(ConvertError([] { StrToDateTime(u"x"); }), u"'x' is not a valid date and time");
  // A number too large for any integer type must end in the ordinary date error.
  EXPECT_EQ(ConvertError([] { StrToDate(u"99999999999999999999/1/1"); }), u"'99999999999999999999/1/1' is not a valid date");
}

TEST(NumberText, Integers) {
  // Hexadecimal text may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is
  // refused. Leading blanks are accepted, trailing ones are not.
  struct {
    const char16_t* S;
    bool Ok;
    int V;
  } cases[] = {{u"42", true, 42},        {u" -7", true, -7},           {u"+3", true, 3},
               {u"$FF", true, 255},      {u"0x10", true, 16},          {u"$FFFFFFFF", true, -1},
               {u"x1", true, 1},         {u"X1f", true, 31},           {u"-x10", true, -16},
               {u"2147483647", true, INT32_MAX}, {u"-2147483648", true, INT32_MIN}, {u"2147483648", false, 0},
               {u"x", false, 0},         {u"", false, 0},              {u"12 ", false, 0},
               {u"1.5", false, 0},       {u"$", false, 0},             {u"99999999999999999999999", false, 0}};
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.S, v), c.Ok) << StringToUTF8(c.S);
    // The value is checked only after success, so what a failed call leaves in v is not pinned.
    if (c.Ok) {
      EXPECT_EQ(v, c.V) << StringToUTF8(c.S);
    }
  }
  EXPECT_EQ(ConvertError([] { StrToInt(u"x"); }), u"'x' is not a valid integer value");
  EXPECT_EQ(StrToIntDef(u"x", 9), 9);
  // The text is valid hexadecimal, so the default of 7 must not be used.
  EXPECT_EQ(StrToIntDef(u"x1", 7), 1);
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
  int64_t v64 = 0;
  EXPECT_TRUE(TryStrToInt64(u"xFF", v64));
  EXPECT_EQ(v64, 255);
}

// The strict decimal integers of markup and style text: digits and a sign
// only; the 64-bit form saturates, the 32-bit one refuses past its range.
TEST(NumberText, StrictDecimals) {
  // V64 serves both widths; Ok32 is false where the text is valid but only the 64-bit form can
  // answer.
  struct {
    const char16_t* S;
    bool Ok;
    int64_t V64;
    bool Ok32;
  } cases[] = {{u"42", true, 42, true},
               {u"-7", true, -7, true},
               {u"+3", true, 3, true},
               {u"-0", true, 0, true},
               {u"2147483648", true, 2147483648LL, false},
               {u"-2147483648", true, INT32_MIN, true},
               {u"99999999999999999999999", true, INT64_MAX, false},
               {u"-99999999999999999999999", true, INT64_MIN, false},
               {u" 1", false, 0, false},
               {u"1 ", false, 0, false},
               {u"$1", false, 0, false},
               {u"x1", false, 0, false},
               {u"0x1", false, 0, false},
               {u"-", false, 0, false},
               {u"", false, 0, false},
               {u"1.5", false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.S));
    int64_t v64 = 0;
    int v32 = 0;
    EXPECT_EQ(TryDecimalToInt64(c.S, v64), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v64, c.V64);
    }
    EXPECT_EQ(TryDecimalToInt(c.S, v32), c.Ok32);
    if (c.Ok32) {
      EXPECT_EQ(v32, c.V64);
    }
  }
}

TEST(NumberText, Floats) {
  EXPECT_EQ(StrToFloat(u" 1.5e3 "), 1500.0);
  EXPECT_EQ(StrToFloat(u"-.5"), -0.5);
  EXPECT_EQ(ConvertError([] { StrToFloat(u"x"); }), u"'x' is not a valid floating point value");
  EXPECT_EQ(ConvertError([] { StrToFloat(u"1e999"); }), u"'1e999' is not a valid floating point value");
  // The comma is not the decimal separator here, so the whole text is refused and the default
  // returned, rather than 1.
  EXPECT_EQ(StrToFloatDef(u"1,5", 2), 2.0);
  EXPECT_TRUE(StrToBool(u"true"));
  EXPECT_TRUE(StrToBool(u"-1"));
  EXPECT_FALSE(StrToBool(u"0"));
  EXPECT_EQ(ConvertError([] { StrToBool(u"yes"); }), u"'yes' is not a valid boolean value");
  // P limits the significant digits; D is the number of decimals for fixed, number and currency,
  // but the least number of exponent digits for general and exponent. With P 4 and D 6, 1.23456789
  // is first rounded to 1.235, then padded to 1.235000. Fixed 1e20 needs more than 15 digits and
  // falls back to exponent form, and -0.001 rounds to zero without its minus sign.
  struct {
    double V;
    TFloatFormat F;
    int P, D;
    const char16_t* Want;
  } cases[] = {
      {1.5, ffGeneral, 15, 0, u"1.5"},          {0.1 + 0.2, ffGeneral, 15, 0, u"0.3"},
      {1e20, ffGeneral, 15, 0, u"1E20"},        {0.0001, ffGeneral, 15, 0, u"0.0001"},
      {0.00001, ffGeneral, 15, 0, u"1E-5"},     {-123456, ffGeneral, 3, 2, u"-1.23E05"},
      {1234.5678, ffFixed, 15, 2, u"1234.57"},  {1.23456789, ffFixed, 4, 6, u"1.235000"},
      {-0.001, ffFixed, 15, 2, u"0.00"},        {1234567.891, ffNumber, 15, 2, u"1,234,567.89"},
      {1234.5, ffExponent, 4, 2, u"1.235E+03"}, {-0.5, ffCurrency, 15, 2, u"($0.50)"},
      {1e20, ffFixed, 15, 2, u"1E20"},          {0, ffExponent, 3, 1, u"0.00E+0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrF(c.V, c.F, c.P, c.D), c.Want) << c.V;
  EXPECT_EQ(FloatToStr(std::nan("")), u"NAN");
}
