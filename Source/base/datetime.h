// Calendar arithmetic on TDateTime (days since 30 December 1899, the time of
// day as the fraction), the process-wide format settings and the runtime's
// date and time formatting and parsing.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

inline constexpr char16_t SDateEncodeError[] = u"Invalid argument to date encode";
inline constexpr char16_t STimeEncodeError[] = u"Invalid argument to time encode";
inline constexpr char16_t SInvalidDate[] = u"'%s' is not a valid date";
inline constexpr char16_t SInvalidTime[] = u"'%s' is not a valid time";
inline constexpr char16_t SInvalidDateTime[] = u"'%s' is not a valid date and time";

// The forms dates, times and numbers are written and read in. The defaults
// are the C locale's; hosts may change the process-wide record.
struct TFormatSettings {
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  Char DecimalSeparator = u'.';
  Char ThousandSeparator = u',';
  String ShortDateFormat = u"m/d/yyyy";
  String LongDateFormat = u"dddd, mmmm d, yyyy";
  String ShortTimeFormat = u"hh:nn";
  String LongTimeFormat = u"hh:nn:ss";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  String ShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  String LongMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                               u"July",    u"August",   u"September", u"October", u"November", u"December"};
  String ShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  String LongDayNames[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
};

TFormatSettings& FormatSettings();

bool IsLeapYear(int Year);
// 0 for a month outside 1..12.
int DaysInAMonth(int Year, int Month);
inline int DaysInAYear(int Year) { return IsLeapYear(Year) ? 366 : 365; }

// Raises EConvertError SDateEncodeError outside years 1-9999 or for a day the
// month lacks.
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
// Raises EConvertError STimeEncodeError for hours past 23, minutes or
// seconds past 59, milliseconds past 999.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
// Values outside years 1-9999 decode as 0/0/0.
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
// The time of day rounded to the millisecond.
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
// 1 for Sunday .. 7 for Saturday.
int DayOfWeek(TDateTime Date);
// Months added, the day clipped to the target month's last day, the time kept.
TDateTime IncMonth(TDateTime Date, int NumberOfMonths);

// Date and time parts (ISO weeks: Monday first, week 1 holds 4 January).
int YearOf(TDateTime V);
int MonthOf(TDateTime V);
int WeekOf(TDateTime V);
int DayOf(TDateTime V);
int HourOf(TDateTime V);
int MinuteOf(TDateTime V);
int SecondOf(TDateTime V);
int MillisecondOf(TDateTime V);
TDateTime StartOfTheYear(TDateTime V);
TDateTime EndOfTheYear(TDateTime V);
TDateTime StartOfTheMonth(TDateTime V);
TDateTime EndOfTheMonth(TDateTime V);
// Monday 00:00 and Sunday 23:59:59.999 of V's ISO week.
TDateTime StartOfTheWeek(TDateTime V);
TDateTime EndOfTheWeek(TDateTime V);
// Whole months between the two, counted as average months of 30.4375 days.
int MonthsBetween(TDateTime ANow, TDateTime AThen);

// The local date and time of the clock; Date() without the time.
TDateTime Now();
TDateTime Date();

// Formats by the runtime's tokens: c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// (minutes after an hour) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm,
// "/" and ":" as the settings' separators, quoted text kept; an empty
// format is "c".
String FormatDateTime(StringView Fmt, TDateTime Value, const TFormatSettings& Settings);
inline String FormatDateTime(StringView Fmt, TDateTime Value) {
  return FormatDateTime(Fmt, Value, FormatSettings());
}
String DateToStr(TDateTime Value);
String TimeToStr(TDateTime Value);
String DateTimeToStr(TDateTime Value);

// Read in the short date order with the settings' separator (a two-digit
// year joins the current century, a missing year is this year) and as
// h:n[:s[.z]] with an optional AM/PM; bad text raises EConvertError.
TDateTime StrToDate(StringView S);
TDateTime StrToTime(StringView S);
TDateTime StrToDateTime(StringView S);

}  // namespace ht
