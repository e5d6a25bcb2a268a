// The library's string, file, date and conversion routines, the class
// Exception, and the date part and period routines.
#include <algorithm>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/numconv.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptvalues.h"
#include "htutils/strutils.h"

namespace ht::scriptlib {

namespace {

// Binds the script library's string, file, date and conversion routines and the Exception class to
// the C++ functions that do the work. File operations go through ScriptSystem(), and the path
// helpers rest on LastDelimiter, whose 1-based result feeds straight into Copy. Dates travel as
// double. Where an integer argument is checked or clamped, this happens before it is narrowed to
// int, because a large value could otherwise wrap into a valid one. The date part routines are
// registered separately and mostly pass their argument straight on.
inline constexpr char16_t SOperationAborted[] = u"Operation aborted";

// The last "/" of a path, 0 when none (1-based as the runtime counts).
int LastDelimiter(StringView FileName, StringView Delimiters) {
  // Delimiters is a set of characters, not a substring. With "./" the later of the last dot and
  // the last slash wins, which the extension routines depend on: "/a/b.txt" gives 5, the dot.
  for (int i = Length(FileName); i >= 1; --i)
    if (Delimiters.find(FileName[static_cast<size_t>(i - 1)]) != StringView::npos) return i;
  return 0;
}

}  // namespace

// The closing slash stays in the result: "/a/b.txt" gives "/a/". Without a slash the count is 0
// and the path is empty.
String ExtractFilePath(StringView FileName) { return Copy(FileName, 1, LastDelimiter(FileName, u"/")); }
// Without a slash the copy starts at 1 and takes the whole name; a path that ends in a slash gives
// an empty one. The count may exceed what is left, so this counts on Copy stopping at the end.
String ExtractFileName(StringView FileName) {
  return Copy(FileName, LastDelimiter(FileName, u"/") + 1, Length(FileName));
}
// The slash is searched for as well so that a dot in a folder name does not count: "dir.d/file"
// has no extension. The dot belongs to the result, "a.tar.gz" gives ".gz", and a name such as
// ".profile" is all extension.
String ExtractFileExt(StringView FileName) {
  const int i = LastDelimiter(FileName, u"./");
  return i > 0 && FileName[static_cast<size_t>(i - 1)] == u'.' ? Copy(FileName, i, Length(FileName)) : String();
}
// Extension must bring its own dot, and an empty one strips the old extension. For "a/b.txt" and
// ".bak", i is 4, so "a/b" is kept and the result is "a/b.bak".
String ChangeFileExt(StringView FileName, StringView Extension) {
  int i = LastDelimiter(FileName, u"./");
  // The test for 0 must come first, as i - 1 would otherwise index outside the name. Setting i one
  // past the end makes the copy below keep the whole name, so the extension is simply appended.
  if (i == 0 || FileName[static_cast<size_t>(i - 1)] != u'.') i = Length(FileName) + 1;
  return Copy(FileName, 1, i - 1) + String(Extension);
}

// A folder of that name does not count as a file.
bool FileExists(const String& FileName) {
  const TScriptFileInfo i = ScriptSystem().Stat(FileName, false);
  return i.Exists && !i.IsDirectory;
}

// Relies on Stat leaving IsDirectory false when there is nothing at the path.
bool DirectoryExists(const String& Dir) { return ScriptSystem().Stat(Dir, false).IsDirectory; }

// Creates missing folders from the outermost inwards by calling itself on the parent first. For
// "/a/b" with only "/" present, it goes down to "/a", creates that, then creates "/a/b". Trailing
// slashes are removed first, since otherwise the parent of "/a/b/" would come out as "/a/b/"
// again.
void ForceDirectories(const String& Dir) {
  String d = Dir;
  while (d.size() > 1 && d.back() == u'/') d.pop_back();
  // Ends the recursion at the first folder that exists.
  if (d.empty() || DirectoryExists(d)) return;
  const String parent = ExtractFilePath(d);
  // A relative name without a slash has an empty parent, so it is created directly in the current
  // folder.
  if (!parent.empty() && parent != d + u"/") ForceDirectories(parent);
  // Asked again because creating the parent can bring d into being: for "new/." the folder exists
  // as soon as "new" does.
  if (!DirectoryExists(d)) ScriptSystem().CreateDir(d);
}

void RegisterSysUtils(THtScriptGlobal& G) {
  Bind(G, u"Abort()", [] { throw EAbort(SOperationAborted); });
  Bind(G, u"AnsiLowerCase(s: string): string", [](const String& S) { return AnsiLowerCase(S); });
  Bind(G, u"AnsiSameStr(s1, s2: string): boolean", [](const String& A, const String& B) { return A == B; });
  // Both sides are folded by AnsiLowerCase, so "É" matches "é" where the UTF-8 locale is present.
  Bind(G, u"AnsiSameText(s1, s2: string): boolean",
       [](const String& A, const String& B) { return AnsiCompareText(A, B) == 0; });
  Bind(G, u"AnsiUpperCase(s: string): string", [](const String& S) { return AnsiUpperCase(S); });
  // Double quotes: single ones are QuotedStr's.
  Bind(G, u"AnsiQuotedStr(s: string): string",
       [](const String& S) { return u"\"" + FastReplace(S, u"\"", u"\"\"") + u"\""; });
  Bind(G, u"ChangeFileExt(FileName, Extension: string): string",
       [](const String& F, const String& E) { return ChangeFileExt(F, E); });
  Bind(G, u"CompareText(s1, s2: string): integer",
       [](const String& A, const String& B) { return static_cast<int64_t>(CompareText(A, B)); });
  Bind(G, u"CurrentYear: integer", [] { return static_cast<int64_t>(YearOf(Now())); });
  Bind(G, u"DirectoryExists(Path: string): boolean", [](const String& P) { return DirectoryExists(P); });
  Bind(G, u"Date(): TDateTime", [] { return Date(); });
  Bind(G, u"DateToStr(DateTime: TDateTime): string", [](double V) { return DateToStr(V); });
  Bind(G, u"DayOfWeek(Date: TDateTime): integer", [](double V) { return static_cast<int64_t>(DayOfWeek(V)); });
  Bind(G, u"DeleteFile(FileName: string): boolean", [](const String& F) { return ScriptSystem().DeleteFile(F); });
  // Drive 0 is the current folder's file system; there are no other drives.
  Bind(G, u"DiskFree(Drive: Byte): Int64",
       [](int64_t Drive) { return Drive == 0 ? ScriptSystem().DiskFree(ScriptSystem().GetCurrentDir()) : int64_t(-1); });
  Bind(G, u"EncodeDate(Year, Month, Day: integer): TDateTime", [](int64_t Y, int64_t M, int64_t D) {
    // These coarse bounds make the casts to int harmless in range. The length of the month is not
    // looked at here: 30 February passes and goes on to EncodeDate.
    if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > 31) throw EConvertError(SDateEncodeError);
    return EncodeDate(static_cast<int>(Y), static_cast<int>(M), static_cast<int>(D));
  });
  Bind(G, u"EncodeTime(Hour, Min, Sec, s100: integer): TDateTime", [](int64_t H, int64_t M, int64_t S, int64_t Z) {
    // The last argument runs to 999, so it counts thousandths of a second in spite of the name
    // s100.
    if (H < 0 || H > 23 || M < 0 || M > 59 || S < 0 || S > 59 || Z < 0 || Z > 999) throw EConvertError(STimeEncodeError);
    return EncodeTime(static_cast<int>(H), static_cast<int>(M), static_cast<int>(S), static_cast<int>(Z));
  });
  Bind(G, u"ExtractFilePath(FileName: string): string", [](const String& F) { return ExtractFilePath(F); });
  Bind(G, u"ExtractFileName(FileName: string): string", [](const String& F) { return ExtractFileName(F); });
  Bind(G, u"ExtractFileExt(FileName: string): string", [](const String& F) { return ExtractFileExt(F); });
  Bind(G, u"FileExists(FileName: string): boolean", [](const String& F) { return FileExists(F); });
  Bind(G, u"FileOpen(FileName: string; Mode: integer): integer", [](const String& F, int64_t Mode) {
    // Only the two lowest bits of Mode are passed on; 0x42 arrives as 2.
    return static_cast<int64_t>(ScriptSystem().OpenHandle(F, static_cast<int>(Mode & 3)));
  });
  Bind(G, u"FileClose(Handle: integer)", [](int64_t H) {
    // Handles outside 0 to INT32_MAX are ignored without an error, so closing a handle of -1 does
    // nothing.
    if (H >= 0 && H <= INT32_MAX) ScriptSystem().CloseHandle(static_cast<int>(H));
  });
  Bind(G, u"ForceDirectories(Dir: string)", [](const String& D) { ForceDirectories(D); });
  Bind(G, u"FormatDateTime(Format: string; Value: TDateTime): string",
       [](const String& F, double V) { return FormatDateTime(F, V); });
  Bind(G, u"FormatFloat(Format: string; Value: extended): string",
       [](const String& F, double V) {
         // The separators are fetched on each call, so a change to the settings shows in the next
         // result.
         return FormatFloat(F, V, FormatSettings().DecimalSeparator, FormatSettings().ThousandSeparator);
       });
  Bind(G, u"FloatToStr(Value: extended): string", [](double V) { return FloatToStr(V); });
  Bind(G, u"FloatToStrF(Value: Extended; Format: integer; Precision, Digits: Integer): string",
       [](double V, int64_t F, int64_t P, int64_t D) {
         // An unknown format number falls back to ffGeneral. The range test needs the enum to run
         // without gaps from 0 to ffCurrency. Precision and digits are clamped, so 150 becomes 99.
         return FloatToStrF(V, F >= 0 && F <= ffCurrency ? static_cast<TFloatFormat>(F) : ffGeneral,
                            static_cast<int>(std::clamp<int64_t>(P, 0, 99)), static_cast<int>(std::clamp<int64_t>(D, 0, 99)));
       });
  Bind(G, u"IncMonth(Date: TDateTime; NumberOfMonths: Integer): TDateTime", [](double V, int64_t N) {
    // 120000 months are 10000 years, more than the span from year 1 to 9999, so the limit turns
    // away no useful shift while keeping the cast to int in range.
    if (N < -120000 || N > 120000) throw EConvertError(SDateEncodeError);
    return IncMonth(V, static_cast<int>(N));
  });
  Bind(G, u"IntToStr(n: int64): string", [](int64_t N) { return IntToStr(N); });
  Bind(G, u"IntToStr64(n: int64): string", [](int64_t N) { return IntToStr(N); });
  // A negative 32-bit value shows its two's complement in eight digits.
  Bind(G, u"IntToHex(Value: Integer; Digits: Integer): string;", [](int64_t V, int64_t D) {
    // The cast through uint32_t drops the sign extension, so -1 shows as FFFFFFFF and not as
    // sixteen digits. Values below INT32_MIN keep all 64 bits: -2147483649 shows as
    // FFFFFFFF7FFFFFFF.
    const uint64_t bits = V >= INT32_MIN && V < 0 ? static_cast<uint32_t>(V) : static_cast<uint64_t>(V);
    return IntToHex(bits, static_cast<int>(std::clamp<int64_t>(D, 0, 32)));
  });
  Bind(G, u"LowerCase(s: string): string", [](const String& S) { return LowerCase(S); });
  Bind(G, u"Now(): TDateTime", [] { return Now(); });
  // Quotes inside the text are doubled, so it's becomes 'it''s'.
  Bind(G, u"QuotedStr(s: string): string", [](const String& S) { return u"'" + FastReplace(S, u"'", u"''") + u"'"; });
  Bind(G, u"RenameFile(OldName, NewName: string): Boolean",
       [](const String& A, const String& B) { return ScriptSystem().RenameFile(A, B); });
  Bind(G, u"ReplaceStr(S, OldPattern, NewPattern: string): string",
       [](const String& S, const String& O, const String& N) { return FastReplace(S, O, N); });
  Bind(G, u"StringReplace(S, OldPattern, NewPattern: string): string",
       [](const String& S, const String& O, const String& N) { return FastReplace(S, O, N); });
  Bind(G, u"StrToInt(s: string): integer", [](const String& S) { return static_cast<int64_t>(StrToInt(S)); });
  // v has no value until TryStrToInt succeeds, and it is read only in that case. The default is
  // returned at its full 64-bit width.
  Bind(G, u"StrToIntDef(S: string; Default: Integer): Integer",
       [](const String& S, int64_t D) { int v; return TryStrToInt(S, v) ? int64_t(v) : D; });
  Bind(G, u"StrToFloat(S: string): Extended;", [](const String& S) { return StrToFloat(S); });
  Bind(G, u"StrToFloatDef(S: string; Default: Extended): Extended;",
       [](const String& S, double D) { return StrToFloatDef(S, D); });
  Bind(G, u"StrToBool(s: string): boolean", [](const String& S) { return StrToBool(S); });
  Bind(G, u"StrToTime(s: string): TDateTime", [](const String& S) { return StrToTime(S); });
  Bind(G, u"StrToDate(s: string): TDateTime", [](const String& S) { return StrToDate(S); });
  Bind(G, u"StrToDateTime(s: string): TDateTime", [](const String& S) { return StrToDateTime(S); });
  Bind(G, u"Trim(s: string): string", [](const String& S) { return Trim(S); });
  Bind(G, u"TrimLeft(s: string): string", [](const String& S) { return TrimLeft(S); });
  Bind(G, u"TrimRight(s: string): string", [](const String& S) { return TrimRight(S); });
  Bind(G, u"TimetoStr(t: TDateTime): string", [](double V) { return TimeToStr(V); });
  Bind(G, u"SetCurrentDir(Dir: string): Boolean", [](const String& D) { return ScriptSystem().SetCurrentDir(D); });
  Bind(G, u"SameStr(s1, s2: string): boolean", [](const String& A, const String& B) { return A == B; });
  Bind(G, u"SameText(s1, s2: string): boolean", [](const String& A, const String& B) { return SameText(A, B); });
  Bind(G, u"UpperCase(s: string): string", [](const String& S) { return UpperCase(S); });

  // The Message property is attached to the C++ type, not to G, so the static initializer does it
  // once per process however many script globals are set up. The class itself is registered below
  // on each call.
  static const bool exceptionCreate = [] {
    RegisterRtti<Exception>().Property(u"Message", TypeInfo<String>(), [](const Exception& E) { return E.Message(); },
                                       [](Exception& E, const String& M) { E.SetMessage(M); });
    return true;
  }();
  (void)exceptionCreate;
  G.RegisterClass(u"Create(Message: string)",
                  [](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
                    // The N arguments end at stack position Top, so the first is at Top - N + 1;
                    // with Top 7 and N 1 that is 7. Create without an argument gives an empty
                    // message.
                    const String msg = N > 0 ? S[static_cast<size_t>(Top - N + 1)]->GetValue().AsString() : String();
                    Res = ObjectToVar(new Exception(msg));
                  },
                  Exception::StaticClass());

  // Each delimiter character splits; empty parts are kept.
  Bind(G, u"SplitString(const S, Delimiters: string): array of string", [](const String& S, const String& D) {
    std::vector<String> parts;
    // An empty text gives an array with no parts, where the loop below would give one empty part.
    if (S.empty()) return parts;
    size_t start = 0;
    // Runs one step past the last character so that the final part is stored as well. The end test
    // comes first, which keeps the lookup in D to real characters.
    for (size_t i = 0; i <= S.size(); ++i)
      if (i == S.size() || D.find(S[i]) != String::npos) {
        // With delimiters ",;" the text "a,;b" gives "a", an empty part and "b". A delimiter at
        // the very end leaves a last empty part.
        parts.push_back(S.substr(start, i - start));
        start = i + 1;
      }
    return parts;
  });
}

void RegisterDateUtils(THtScriptGlobal& G) {
  // The declared Word is the script's result type; the argument is the plain double that holds the
  // date.
  Bind(G, u"YearOf(AValue: TDateTime): Word", [](double V) { return YearOf(V); });
  Bind(G, u"MonthOf(AValue: TDateTime): Word", [](double V) { return MonthOf(V); });
  Bind(G, u"WeekOf(AValue: TDateTime): Word", [](double V) { return WeekOf(V); });
  Bind(G, u"DayOf(AValue: TDateTime): Word", [](double V) { return DayOf(V); });
  Bind(G, u"HourOf(AValue: TDateTime): Word", [](double V) { return HourOf(V); });
  Bind(G, u"MinuteOf(AValue: TDateTime): Word", [](double V) { return MinuteOf(V); });
  Bind(G, u"SecondOf(AValue: TDateTime): Word", [](double V) { return SecondOf(V); });
  Bind(G, u"MillisecondOf(AValue: TDateTime): Word;", [](double V) { return MillisecondOf(V); });
  Bind(G, u"StartOfTheYear(const AValue: TDateTime): TDateTime", [](double V) { return StartOfTheYear(V); });
  Bind(G, u"EndOfTheYear(const AValue: TDateTime): TDateTime", [](double V) { return EndOfTheYear(V); });
  Bind(G, u"StartOfTheMonth(const AValue: TDateTime): TDateTime", [](double V) { return StartOfTheMonth(V); });
  Bind(G, u"EndOfTheMonth(const AValue: TDateTime): TDateTime", [](double V) { return EndOfTheMonth(V); });
  Bind(G, u"StartOfTheWeek(const AValue: TDateTime): TDateTime", [](double V) { return StartOfTheWeek(V); });
  Bind(G, u"EndOfTheWeek(const AValue: TDateTime): TDateTime", [](double V) { return EndOfTheWeek(V); });
  // Takes a date and looks up its year, whereas DaysInAYear below takes the year number itself.
  Bind(G, u"DaysInYear(AValue: TDateTime): Word", [](double V) { return DaysInAYear(YearOf(V)); });
  Bind(G, u"DaysInAYear(AYear: Word): Word", [](int64_t Y) { return DaysInAYear(static_cast<int>(Y)); });
  // Year and month are both needed because of leap years: a date in February 2024 gives 29, one in
  // February 2023 gives 28.
  Bind(G, u"DaysInMonth(AValue: TDateTime): Word",
       [](double V) { return DaysInAMonth(YearOf(V), MonthOf(V)); });
  Bind(G, u"DaysInAMonth(AYear, AMonth: Word): Word",
       [](int64_t Y, int64_t M) { return DaysInAMonth(static_cast<int>(Y), static_cast<int>(M)); });
  Bind(G, u"MonthsBetween(const ANow, AThen: TDateTime): Integer",
       [](double A, double B) { return MonthsBetween(A, B); });
}

}  // namespace ht::scriptlib
