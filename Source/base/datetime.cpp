/*
 * Converts between calendar dates, clock times and text, with a TDateTime counting days from 30
 * December 1899 and its fraction holding the time of day. Decoding goes through SplitDateTime,
 * which rounds to a whole millisecond before the day and the time are parted, so the two agree.
 * Encoding checks ranges first; the Try forms return false where the others throw EConvertError.
 * Formatting decodes the value once and then walks the format, expanding the settings' own formats
 * by recursion. Parsing runs one scanner over the text, a date part and then a time part, and
 * reads the shared FormatSettings.
 */
#include "base/datetime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/exceptions.h"
#include "base/format.h"

namespace ht {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 1 January 0001 to 30 December 1899.
constexpr int kDateDelta = 693594;
// The last millisecond of a day, as a fraction.
constexpr double kLastMSec = (kMSecsPerDay - 1) / static_cast<double>(kMSecsPerDay);

// Whole days and milliseconds of the day, the value rounded to the
// millisecond first; the days truncate toward zero and the time of day of a
// negative value counts forward from midnight.
void SplitDateTime(TDateTime V, int64_t& Days, int64_t& MSecs) {
  // A value that is not finite or too large reads as day 0 at midnight, which keeps the product
  // below in the range of int64_t.
  if (!std::isfinite(V) || std::fabs(V) > 1e9) {
    Days = 0;
    MSecs = 0;
    return;
  }
  // For -1.25 this gives -108000000 ms: day -1 and, from the magnitude, 21600000 ms, or 06:00.
  const int64_t ms = std::llround(V * kMSecsPerDay);
  Days = ms / kMSecsPerDay;
  MSecs = (ms < 0 ? -ms : ms) % kMSecsPerDay;
}

String Padded(int V, int Digits) {
  String s = IntToStr(V);
  while (Length(s) < Digits) s.insert(s.begin(), u'0');
  return s;
}

// At must not exceed S.size(), or the unsigned subtraction wraps around.
bool StartsText(StringView S, size_t At, StringView Prefix) {
  return S.size() - At >= Prefix.size() && SameText(S.substr(At, Prefix.size()), Prefix);
}

// The Monday of the ISO week holding V.
int64_t WeekMonday(TDateTime V) {
  int64_t d, ms;
  SplitDateTime(V, d, ms);
  const int dow = DayOfWeek(static_cast<TDateTime>(d));  // 1 = Sunday
  // Turns Sunday from 1 to 7 and the other days down by one. Day 0, a Saturday, has iso 6, so its
  // Monday is day -5.
  const int iso = dow == 1 ? 7 : dow - 1;
  return d - (iso - 1);
}

class TDateFormatter {
 public:
  TDateFormatter(TDateTime V, const TFormatSettings& S) : FSettings(S) {
    DecodeDate(V, FYear, FMonth, FDay);
    DecodeTime(V, FHour, FMin, FSec, FMSec);
    FDayOfWeek = DayOfWeek(V);
  }

  // Level counts the nesting of formats taken from the settings. Such a format may itself hold c,
  // t or ddddd, so expansion stops at level 2 and cannot recurse without end.
  void Append(StringView Fmt, int Level) {
    Char last = 0;
    size_t i = 0;
    while (i < Fmt.size()) {
      const Char c = Fmt[i];
      Char token = AsciiUpper(c);
      if (token >= u'A' && token <= u'Z') {
        // An m whose preceding letter token was an hour means minutes, as in hh:mm; separators
        // leave last alone, and the minutes then store N, so a further m is a month again.
        if (token == u'M' && last == u'H') token = u'N';
        last = token;
      }
      const size_t count = Run(Fmt, i, c);
      switch (token) {
        case u'Y':
          i += count;
          FOut += count <= 2 ? Padded(FYear % 100, 2) : Padded(FYear, 4);
          break;
        case u'M':
          i += count;
          // A date out of range has month 0: it prints as a number but is kept from indexing the
          // name tables.
          if (count <= 2)
            FOut += Padded(FMonth, static_cast<int>(count));
          else if (FMonth >= 1)
            FOut += count == 3 ? FSettings.ShortMonthNames[FMonth - 1] : FSettings.LongMonthNames[FMonth - 1];
          break;
        case u'D':
          i += count;
          if (count <= 2)
            FOut += Padded(FDay, static_cast<int>(count));
          else if (count == 3)
            FOut += FSettings.ShortDayNames[FDayOfWeek - 1];
          else if (count == 4)
            FOut += FSettings.LongDayNames[FDayOfWeek - 1];
          else if (Level < 2)
            Append(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, Level + 1);
          break;
        case u'H': {
          i += count;
          int h = FHour;
          if (TwelveHour(Fmt, i)) h = h % 12 == 0 ? 12 : h % 12;
          FOut += Padded(h, count >= 2 ? 2 : 1);
          break;
        }
        case u'N':
          i += count;
          FOut += Padded(FMin, count >= 2 ? 2 : 1);
          break;
        case u'S':
          i += count;
          FOut += Padded(FSec, count >= 2 ? 2 : 1);
          break;
        case u'Z':
          i += count;
          FOut += Padded(FMSec, count >= 3 ? 3 : 1);
          break;
        case u'T':
          i += count;
          if (Level < 2) Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level + 1);
          break;
        case u'C':
          i += count;
          if (Level < 2) {
            Append(FSettings.ShortDateFormat, Level + 1);
            if (FHour || FMin || FSec || FMSec) {
              FOut += u' ';
              Append(FSettings.LongTimeFormat, Level + 1);
            }
          }
          break;
        case u'A':
          if (StartsText(Fmt, i, u"AM/PM")) {
            // The marker is copied from the format in its own letter case: at 15:00 am/pm gives
            // pm, from three characters on.
            FOut += Fmt.substr(FHour >= 12 ? i + 3 : i, 2);
            i += 5;
          } else if (StartsText(Fmt, i, u"A/P")) {
            FOut += Fmt[FHour >= 12 ? i + 2 : i];
            i += 3;
          } else if (StartsText(Fmt, i, u"AMPM")) {
            FOut += FHour >= 12 ? FSettings.TimePMString : FSettings.TimeAMString;
            i += 4;
          } else {
            FOut += c;
            ++i;
          }
          break;
        case u'/':
          FOut += FSettings.DateSeparator;
          ++i;
          break;
        case u':':
          FOut += FSettings.TimeSeparator;
          ++i;
          break;
        case u'\'':
        case u'"': {
          const size_t end = Fmt.find(c, i + 1);
          const size_t stop = end == StringView::npos ? Fmt.size() : end;
          FOut += Fmt.substr(i + 1, stop - i - 1);
          i = end == StringView::npos ? Fmt.size() : end + 1;
          break;
        }
        default:
          FOut += c;
          ++i;
      }
    }
  }

  String FOut;

 private:
  // Letters repeat case-insensitively; other characters count once.
  static size_t Run(StringView Fmt, size_t At, Char C) {
    const Char u = AsciiUpper(C);
    if (u < u'A' || u > u'Z') return 1;
    size_t n = 1;
    while (At + n < Fmt.size() && AsciiUpper(Fmt[At + n]) == u) ++n;
    return n;
  }

  // An hour is on the 12-hour clock when an am/pm marker follows before the
  // next hour.
  static bool TwelveHour(StringView Fmt, size_t From) {
    bool quoted = false;
    for (size_t i = From; i < Fmt.size(); ++i) {
      const Char c = Fmt[i];
      if (c == u'\'' || c == u'"') {
        quoted = !quoted;
      } else if (!quoted && (c == u'a' || c == u'A')) {
        // The first unquoted a decides: if it starts no marker, the hour stays on the 24-hour
        // clock.
        return StartsText(Fmt, i, u"AM/PM") || StartsText(Fmt, i, u"A/P") || StartsText(Fmt, i, u"AMPM");
      } else if (!quoted && (c == u'h' || c == u'H')) {
        return false;
      }
    }
    return false;
  }

  const TFormatSettings& FSettings;
  int FYear, FMonth, FDay, FHour, FMin, FSec, FMSec, FDayOfWeek;
};

// A reader of date and time text.
struct TScanner {
  StringView S;
  size_t P = 0;

  void SkipBlanks() {
    while (P < S.size() && S[P] == u' ') ++P;
  }
  // Takes up to nine digits, which fit an int, and fails on a tenth. Digits gets the length as
  // written, leading zeros included, so 05 gives 5 and 2. After a failure P may have moved.
  bool Number(int& V, int& Digits) {
    SkipBlanks();
    size_t start = P;
    int64_t v = 0;
    while (P < S.size() && IsDigit(S[P]) && P - start < 9) v = v * 10 + (S[P++] - u'0');
    Digits = static_cast<int>(P - start);
    if (!Digits || (P < S.size() && IsDigit(S[P]))) return false;
    V = static_cast<int>(v);
    return true;
  }
  bool CharIs(Char C) {
    SkipBlanks();
    if (P < S.size() && S[P] == C) {
      ++P;
      return true;
    }
    return false;
  }
  bool Text(StringView T) {
    SkipBlanks();
    // An empty settings string must not match, or ScanTime would find an AM marker in every text.
    if (T.empty() || !StartsText(S, P, T)) return false;
    P += T.size();
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return P >= S.size();
  }
};

bool ScanDate(TScanner& Sc, TDateTime& Date) {
  const TFormatSettings& fs = FormatSettings();
  // The order of day, month and year in the short date format.
  Char order = u'M';
  // Only the first of d, m or y in the format counts: d means day-month-year, y year-month-day,
  // and m or none month-day-year.
  for (Char c : fs.ShortDateFormat) {
    const Char u = AsciiUpper(c);
    if (u == u'D' || u == u'M' || u == u'Y') {
      order = u;
      break;
    }
  }
  int n1, n2, n3 = 0, d1, d2, d3 = 0;
  if (!Sc.Number(n1, d1) || !Sc.CharIs(fs.DateSeparator) || !Sc.Number(n2, d2)) return false;
  bool three = false;
  if (Sc.CharIs(fs.DateSeparator)) {
    if (!Sc.Number(n3, d3)) return false;
    three = true;
  }
  int y, m, d, yearDigits;
  int year, mm, dd;
  DecodeDate(Now(), year, mm, dd);
  // Without a year the current one is used, and four digits are claimed so that the century step
  // skips it.
  if (!three) {
    y = year;
    yearDigits = 4;
    if (order == u'D') {
      d = n1;
      m = n2;
    } else if (order == u'Y') {
      m = n1;
      d = n2;
    } else {
      m = n1;
      d = n2;
    }
  } else if (order == u'D') {
    d = n1, m = n2, y = n3, yearDigits = d3;
  } else if (order == u'Y') {
    y = n1, m = n2, d = n3, yearDigits = d1;
  } else {
    m = n1, d = n2, y = n3, yearDigits = d3;
  }
  if (yearDigits <= 2 && y <= 99) {
    // A short year lands in the hundred years that start 50 before the current one. In 2024 base
    // is 1974: 74 becomes 1974, while 73 first becomes 1973 and then 2073.
    const int base = year - 50;
    y += base / 100 * 100;
    if (y < base) y += 100;
  }
  return TryEncodeDate(y, m, d, Date);
}

bool ScanTime(TScanner& Sc, TDateTime& Time) {
  const TFormatSettings& fs = FormatSettings();
  int h, m = 0, s = 0, ms = 0, digits;
  if (!Sc.Number(h, digits)) return false;
  if (Sc.CharIs(fs.TimeSeparator)) {
    if (!Sc.Number(m, digits)) return false;
    if (Sc.CharIs(fs.TimeSeparator)) {
      if (!Sc.Number(s, digits)) return false;
      if (Sc.CharIs(fs.DecimalSeparator) && !Sc.Number(ms, digits)) return false;
    }
  }
  int pm = -1;
  if (Sc.Text(fs.TimeAMString) || Sc.Text(u"AM"))
    pm = 0;
  else if (Sc.Text(fs.TimePMString) || Sc.Text(u"PM"))
    pm = 1;
  if (pm >= 0) {
    // 12 AM is hour 0 and 12 PM is hour 12; with a marker, hours outside 1 to 12 are refused.
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
    if (pm) h += 12;
  }
  return TryEncodeTime(h, m, s, ms, Time);
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
    return false;
  int dayOfYear = Day;
  for (int m = 1; m < Month; ++m) dayOfYear += DaysInAMonth(Year, m);
  // Counts the days of all full years before this one, with their leap days. 1 January 1900 has y
  // 1899: 693135 + 474 - 18 + 4 + 1 - 693594 is 2.
  const int y = Year - 1;
  Date = static_cast<TDateTime>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - kDateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime r;
  if (!TryEncodeDate(Year, Month, Day, r)) throw EConvertError(SDateEncodeError);
  return r;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
    return false;
  Time = (((Hour * 60 + Min) * 60 + Sec) * 1000.0 + MSec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime r;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, r)) throw EConvertError(STimeEncodeError);
  return r;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  int64_t days, ms;
  SplitDateTime(Date, days, ms);
  // The bounds are 1 January 0001 and 31 December 9999; outside them all three results are 0,
  // which callers test as year 0.
  if (days < -kDateDelta + 1 || days > 2958465) {
    Year = Month = Day = 0;
    return;
  }
  // Civil date from days since 1 March 0000, in 400-year eras.
  const int64_t z = days + kDateDelta - 1 + 306;
  // For day 0, z is 693899, which gives era 4, doe 109511, yoe 299 and doy 304; mp is 9, so the
  // result is 30 December 1899.
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so the leap day ends the year and shifts no other month. January
  // and February (10 and 11) belong to the next calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  Year = static_cast<int>(yoe + era * 400 + (Month <= 2 ? 1 : 0));
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t days, ms;
  SplitDateTime(Time, days, ms);
  Hour = static_cast<int>(ms / 3600000);
  Min = static_cast<int>(ms / 60000 % 60);
  Sec = static_cast<int>(ms / 1000 % 60);
  MSec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime Date) {
  int64_t days, ms;
  SplitDateTime(Date, days, ms);
  // 30 December 1899 was a Saturday.
  int64_t r = (days - 1) % 7;
  // C++ remainders keep the sign: day 0 gives -1, which becomes 6 and so 7, Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime Date, int NumberOfMonths) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  if (!y) return Date;
  // Months are counted through from year 0, so year ends need no special case. 31 January 2024
  // plus one is 24289, or month 2 of 2024, and the day is cut to 29.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + NumberOfMonths;
  const int ny = static_cast<int>(total / 12);
  const int nm = static_cast<int>(total % 12) + 1;
  const int nd = std::min(d, DaysInAMonth(ny, nm));
  const double time = std::fabs(Date - std::trunc(Date));
  const TDateTime r = EncodeDate(ny, nm, nd);
  // The time is a magnitude, so before day 0 it is subtracted; the sign of the new date decides,
  // not that of the old.
  return r < 0 ? r - time : r + time;
}

int YearOf(TDateTime V) {
  int y, m, d;
  DecodeDate(V, y, m, d);
  return y;
}
int MonthOf(TDateTime V) {
  int y, m, d;
  DecodeDate(V, y, m, d);
  return m;
}
int DayOf(TDateTime V) {
  int y, m, d;
  DecodeDate(V, y, m, d);
  return d;
}
int HourOf(TDateTime V) {
  int h, n, s, z;
  DecodeTime(V, h, n, s, z);
  return h;
}
int MinuteOf(TDateTime V) {
  int h, n, s, z;
  DecodeTime(V, h, n, s, z);
  return n;
}
int SecondOf(TDateTime V) {
  int h, n, s, z;
  DecodeTime(V, h, n, s, z);
  return s;
}
int MillisecondOf(TDateTime V) {
  int h, n, s, z;
  DecodeTime(V, h, n, s, z);
  return z;
}

int WeekOf(TDateTime V) {
  // The week belongs to the year of its Thursday. 1 January 2021, a Friday, has its Thursday on 31
  // December 2020: 365 / 7 + 1 is week 53.
  const int64_t thursday = WeekMonday(V) + 3;
  int y, m, d;
  DecodeDate(static_cast<TDateTime>(thursday), y, m, d);
  if (!y) return 0;
  return static_cast<int>((thursday - static_cast<int64_t>(EncodeDate(y, 1, 1))) / 7 + 1);
}

TDateTime StartOfTheYear(TDateTime V) { return EncodeDate(YearOf(V), 1, 1); }
TDateTime EndOfTheYear(TDateTime V) { return EncodeDate(YearOf(V), 12, 31) + kLastMSec; }
TDateTime StartOfTheMonth(TDateTime V) {
  int y, m, d;
  DecodeDate(V, y, m, d);
  return EncodeDate(y, m, 1);
}
TDateTime EndOfTheMonth(TDateTime V) {
  int y, m, d;
  DecodeDate(V, y, m, d);
  return EncodeDate(y, m, DaysInAMonth(y, m)) + kLastMSec;
}
TDateTime StartOfTheWeek(TDateTime V) { return static_cast<TDateTime>(WeekMonday(V)); }
TDateTime EndOfTheWeek(TDateTime V) { return static_cast<TDateTime>(WeekMonday(V) + 6) + kLastMSec; }

int MonthsBetween(TDateTime ANow, TDateTime AThen) {
  // Counts average months (365.25 / 12 days) and drops the rest: 31 days make 1, 30 days make 0.
  // Comparing before the cast keeps it in the range of int.
  const double span = std::fabs(ANow - AThen) / 30.4375;
  return span < 2147483647.0 ? static_cast<int>(span) : 2147483647;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t t = ts.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  // A leap second, reported as 60, is held at 59, since EncodeTime would throw.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

String FormatDateTime(StringView Fmt, TDateTime Value, const TFormatSettings& Settings) {
  TDateFormatter f(Value, Settings);
  f.Append(Fmt.empty() ? StringView(u"c") : Fmt, 0);
  return f.FOut;
}

String DateToStr(TDateTime Value) { return FormatDateTime(u"ddddd", Value); }
String TimeToStr(TDateTime Value) { return FormatDateTime(u"tt", Value); }
String DateTimeToStr(TDateTime Value) { return FormatDateTime(u"c", Value); }

TDateTime StrToDate(StringView S) {
  TScanner sc{S};
  TDateTime r;
  if (!ScanDate(sc, r) || !sc.AtEnd()) throw EConvertError(Format(SInvalidDate, {S}));
  return r;
}

TDateTime StrToTime(StringView S) {
  TScanner sc{S};
  TDateTime r;
  if (!ScanTime(sc, r) || !sc.AtEnd()) throw EConvertError(Format(SInvalidTime, {S}));
  return r;
}

TDateTime StrToDateTime(StringView S) {
  TScanner sc{S};
  TDateTime d = 0, t = 0;
  if (ScanDate(sc, d)) {
    if (sc.AtEnd()) return d;
    if (ScanTime(sc, t) && sc.AtEnd()) return d < 0 ? d - t : d + t;
  } else {
    // The failed date scan has already consumed digits: for 10:30 it read the 10 before missing
    // the date separator.
    sc.P = 0;
    if (ScanTime(sc, t) && sc.AtEnd()) return t;
  }
  throw EConvertError(Format(SInvalidDateTime, {S}));
}

}  // namespace ht
