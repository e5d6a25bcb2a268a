// The library's everyday routines as scripts call them: system, string,
// conversion, date and maths functions and their errors.
#include <gtest/gtest.h>

#include "base/datetime.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// The value of one expression, evaluated by a script.
Variant Eval(const String& Expr) {
  // Every call builds a new program, so no case can see variables left by another. The argument
  // must be a single expression, as it becomes the right side of an assignment.
  TProgram p(u"r := " + Expr);
  p.Run();
  return p.Get(u"r");
}

// Comparing text lets one table hold numbers, strings and booleans; a boolean reads as True or
// False.
String Text(const String& Expr) { return Eval(Expr).AsString(); }

// The message an expression raises, without the line and call stack.
String Raised(const String& Expr) {
  const String m = RunError(u"r := " + Expr);
  const size_t at = m.find(u" at line");
  return at == String::npos ? m : m.substr(0, at);
}

}  // namespace

// Copy treats a start below 1 as 1 and keeps the count, so ('abc', -5, 2) gives "ab". Swap
// exchanges the two lowest bytes and leaves the upper half alone: $ABCD1234 becomes $ABCD3412.
TEST(RuntimeLibrary, SystemRoutines) {
  // Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while SimpleRoundTo
  // moves them away from zero, with two decimals unless told otherwise. The second argument of
  // RoundTo is a power of ten: -2 keeps hundredths, 2 rounds 1234 to 1200.
  struct {
    const char16_t* Expr;
    // The two Pos calls on sLineBreak add up to 3, which needs one character at position 1 and the
    // other at 2, so both are present.
    const char16_t* Want;
  } cases[] = {
      {u"Copy('abcdef', 3)", u"cdef"},
      {u"Copy('abcdef', 2, 2)", u"bc"},
      {u"Copy('abc', -5, 2)", u"ab"},
      {u"PosEx('a', 'banana', 3)", u"4"},
      {u"Pos('a', 'banana')", u"2"},
      {u"Pos('x', 'banana')", u"0"},
      {u"PosEx('a', 'banana', 99)", u"0"},
      {u"string(Null) + '|'", u"|"},
      {u"Integer(Null)", u"0"},
      {u"double(Null)", u"0"},
      {u"Integer('12')", u"12"},
      {u"Swap($1234) = $3412", u"True"},
      {u"Swap($ABCD1234) = $ABCD3412", u"True"},
      {u"Round(2.5)", u"2"},
      {u"Round(3.5)", u"4"},
      {u"Round(-2.5)", u"-2"},
      {u"Trunc(-2.7)", u"-2"},
      {u"Ord('A')", u"65"},
      {u"char(66)", u"B"},
      {u"Odd(3)", u"True"},
      {u"Succ(1) + Pred(1)", u"2"},
      {u"Sqr(3)", u"9"},
      {u"Frac(2.25)", u"0.25"},
      {u"MaxInt", u"2147483647"},
      {u"MaxWord", u"65535"},
      {u"Pi", u"3.14159265358979"},
      {u"Pos(#10, sLineBreak) + Pos(#13, sLineBreak)", u"3"},
      {u"UTF8Decode(UTF8Encode('\u00e9\u20ac'))", u"\u00e9\u20ac"},
      {u"Ceil(1.2) + Floor(-1.2)", u"0"},
      {u"Power(2, 10)", u"1024"},
      {u"Sign(-3.5)", u"-1"},
      {u"RoundTo(1.2345, -2)", u"1.23"},
      {u"RoundTo(1234, 2)", u"1200"},
      {u"SimpleRoundTo(2.345)", u"2.35"},
      {u"SimpleRoundTo(-0.125, -2)", u"-0.13"},
  };
  // EXPECT lets the loop go on after a mismatch, and the expression is printed to tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(Text(c.Expr), c.Want) << StringToUTF8(c.Expr);
  const Variant utf8 = Eval(u"UTF8Encode('\u00e9')");
  EXPECT_EQ(utf8.VarType(), varString);
  // U+00E9 takes two bytes in UTF-8, C3 and A9. The raw bytes are compared because reading the
  // value as text could convert them.
  EXPECT_EQ(utf8.RawString(), "\xC3\xA9");
  // The number itself cannot be predicted, only its range: from 0 up to but not including the
  // argument. An argument of 0 gives 0 and no error.
  const int r = Eval(u"Random(3)").AsInteger();
  EXPECT_TRUE(r >= 0 && r < 3);
  EXPECT_EQ(Eval(u"Random(0)").AsInteger(), 0);
  // 10 to the power of 300 fits a double but no 64-bit integer, so the conversion has to fail
  // instead of giving a meaningless number.
  EXPECT_EQ(Raised(u"Round(Power(10, 300))"), u"Invalid floating point operation");
}

TEST(RuntimeLibrary, ConstantsRegisterOnce) {
  THtScriptGlobal* g = Library();
  // Registering a name again is allowed as long as the value is the same; this literal is the
  // double closest to pi.
  EXPECT_NO_THROW(g->RegisterConst(u"Pi", Variant(3.141592653589793)));
  try {
    // A different value under a known name is refused, so one script name cannot change its
    // meaning unnoticed.
    g->RegisterConst(u"Pi", Variant(3.14));
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Constant Pi already registered");
  }
}

// Plain UpperCase and SameText handle ASCII letters only, while the Ansi forms also fold accented
// ones. A dot in a folder name does not start an extension, so '/x.d/y' has none and '/a.b/c' gets
// the new one appended.
TEST(RuntimeLibrary, StringAndConversionRoutines) {
  // The digit count of IntToHex is a minimum: 255 is padded to 00FF, and -1 shows all eight digits
  // of its 32-bit pattern. StrToInt accepts a leading blank and the $ prefix for hexadecimal.
  struct {
    const char16_t* Expr;
    // The sum 0.1 + 0.2 is not exactly 0.3 in binary; FloatToStr prints few enough digits for the
    // difference to vanish.
    const char16_t* Want;
  } cases[] = {
      {u"AnsiUpperCase('\u00e9a')", u"\u00c9A"},
      {u"UpperCase('\u00e9a')", u"\u00e9A"},  // ASCII only
      {u"AnsiSameText('\u00c9', '\u00e9')", u"True"},
      {u"SameText('\u00c9', '\u00e9')", u"False"},
      {u"QuotedStr('it''s')", u"'it''s'"},
      {u"AnsiQuotedStr('a\"b')", u"\"a\"\"b\""},
      {u"ChangeFileExt('/a.b/c.txt', '.htm')", u"/a.b/c.htm"},
      {u"ChangeFileExt('/a.b/c', '.htm')", u"/a.b/c.htm"},
      {u"ExtractFilePath('/x/y/z.txt')", u"/x/y/"},
      {u"ExtractFileName('/x/y/z.txt')", u"z.txt"},
      {u"ExtractFileExt('/x.d/y')", u""},
      {u"IntToHex(255, 4)", u"00FF"},
      {u"IntToHex(-1, 2)", u"FFFFFFFF"},
      {u"IntToStr64(12345678901)", u"12345678901"},
      {u"StrToIntDef('x', 7)", u"7"},
      {u"StrToInt(' -12')", u"-12"},
      {u"StrToInt('$1F')", u"31"},
      {u"StrToFloat('1.5e1')", u"15"},
      {u"StrToFloatDef('', 2.5)", u"2.5"},
      {u"StrToBool('TRUE')", u"True"},
      {u"ReplaceStr('aXbX', 'X', '--')", u"a--b--"},
      {u"StringReplace('aaa', 'a', 'A')", u"AAA"},
      {u"FloatToStr(0.1 + 0.2)", u"0.3"},
      {u"FloatToStrF(1234.5, 2, 15, 2)", u"1234.50"},
      {u"FormatFloat('#,##0.00', 1234.5)", u"1,234.50"},
      {u"Trim('  a  ') + '|'", u"a|"},
      {u"CompareText('abc', 'ABD') < 0", u"True"},
      {u"SplitString('a;b', ';')[1]", u"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Expr), c.Want) << StringToUTF8(c.Expr);
  // Each character of the second argument is a separator by itself, so the text splits into a, b,
  // an empty part and c.
  const Variant parts = Eval(u"SplitString('a;b,,c', ';,')");
  ASSERT_TRUE(parts.IsArray());
  // Both bounds are inclusive, so four parts give a difference of 3.
  EXPECT_EQ(parts.ArrayHighBound() - parts.ArrayLowBound(), 3);
  EXPECT_EQ(parts.ArrayItem(parts.ArrayLowBound() + 2).AsString(), u"");
}

// IncMonth falls back to the last day when the target month is shorter: 31 January 2024 plus one
// month is 29 February. In DayOfWeek Sunday is 1, but StartOfTheWeek goes back to Monday, from
// Wednesday 15 May to 13 May.
TEST(RuntimeLibrary, DateRoutines) {
  // 3 January 2021 is a Sunday that still belongs to week 53 of the year before, as ISO weeks run
  // from Monday. In format strings nn means minutes, because mm is the month.
  struct {
    const char16_t* Expr;
    const char16_t* Want;
  } cases[] = {
      {u"FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))", u"2024-02-29"},
      {u"DayOfWeek(EncodeDate(2024, 1, 7))", u"1"},
      {u"WeekOf(EncodeDate(2021, 1, 3))", u"53"},
      {u"DaysInAMonth(2024, 2)", u"29"},
      {u"FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 0))",
       u"2024-01-02 03:04:05"},
      {u"DateToStr(EncodeDate(2024, 1, 2))", u"1/2/2024"},
      {u"TimetoStr(EncodeTime(13, 4, 5, 0))", u"13:04:05"},
      {u"YearOf(StrToDate('12/31/1999')) * 100 + MonthOf(StrToDate('12/31/1999'))", u"199912"},
      {u"HourOf(StrToDateTime('1/2/2024 3:04 PM'))", u"15"},
      {u"DaysInYear(EncodeDate(2023, 5, 5)) + DaysInAYear(2024)", u"731"},
      {u"FormatDateTime('mm-dd', StartOfTheWeek(EncodeDate(2024, 5, 15)))", u"05-13"},
      {u"MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 7, 2))", u"6"},
      {u"DaysInMonth(EncodeDate(2023, 2, 1))", u"28"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Expr), c.Want) << StringToUTF8(c.Expr);
  // Dates keep their kind through the call.
  EXPECT_EQ(Eval(u"EncodeDate(2024, 1, 2)").VarType(), varDate);
  // Date values count days, so the difference is the part of today that has passed, a fraction
  // below 1.
  EXPECT_EQ(Eval(u"Now() - Date() < 1").AsBoolean(), true);
}

TEST(RuntimeLibrary, ErrorsAreTheRuntimesAndScriptsCatchThem) {
  // A number too large for 32 bits, such as 99999999999, gets the same message as text that is no
  // number at all. 29 February is refused for 2023, which is not a leap year.
  struct {
    const char16_t* Expr;
    const char16_t* Message;
  } cases[] = {
      {u"StrToInt('x')", u"'x' is not a valid integer value"},
      {u"StrToInt('')", u"'' is not a valid integer value"},
      {u"StrToInt('99999999999')", u"'99999999999' is not a valid integer value"},
      {u"StrToFloat('x')", u"'x' is not a valid floating point value"},
      {u"StrToBool('maybe')", u"'maybe' is not a valid boolean value"},
      {u"StrToDate('13/45/2024')", u"'13/45/2024' is not a valid date"},
      {u"EncodeDate(2023, 2, 29)", u"Invalid argument to date encode"},
      {u"EncodeTime(25, 0, 0, 0)", u"Invalid argument to time encode"},
      {u"Abort()", u"Operation aborted"},
  };
  for (const auto& c : cases) EXPECT_EQ(Raised(c.Expr), c.Message) << StringToUTF8(c.Expr);
  // Covers a library error caught by type, one caught by a bare except, and one the script raises
  // itself. Every error is handled inside the script, so Run returns normally and the variables
  // can be read.
  TProgram p(
      u"a := ''; b := ''; c := '';\n"
      u"try StrToInt('x') except on E: Exception do a := E.Message end;\n"
      u"try StrToFloat('y') except b := 'caught' end;\n"
      u"try raise Exception.Create('mine') except on E: Exception do c := E.Message end;");
  p.Run();
  EXPECT_EQ(p.Text(u"a"), u"'x' is not a valid integer value");
  EXPECT_EQ(p.Text(u"b"), u"caught");
  EXPECT_EQ(p.Text(u"c"), u"mine");
}

// Unlike Pos and Copy, these helpers count from 0. In 'banana' the first 'an' is at 1 and the last
// at 3, so 1 * 10 + 3 gives 13.
TEST(RuntimeLibrary, HelpersOnValues) {
  // 0.75 is 1.5 times 2 to the power of -1; its mantissa is the implied top bit, bit 52, plus bit
  // 51, which is $18000000000000. A comma inside quotes is skipped, so '"a,b",c' gives index 5 and
  // not 2.
  struct {
    const char16_t* Program;
    const char16_t* Want;
  } cases[] = {
      {u"s := 'abc'; r := s.ToUpper", u"ABC"},
      {u"s := 'abc'; r := s.Contains('b')", u"True"},
      {u"s := 'abc'; r := s.Contains('x')", u"False"},
      {u"s := 'abcdef'; r := s.Substring(1, 2)", u"bc"},  // from 0
      {u"s := 'abcdef'; r := s.Substring(4)", u"ef"},
      {u"i := 42; r := i.ToString", u"42"},
      {u"i := 255; r := i.ToHexString", u"000000FF"},
      {u"x := 1.5; r := x.IsNan", u"False"},
      {u"x := Power(-1, 0.5); r := x.IsNan", u"True"},
      {u"x := 2.5; r := x.ToString", u"2.5"},
      {u"x := 1.0; r := x.Exponent", u"0"},
      {u"x := 0.75; r := x.Mantissa = $18000000000000", u"True"},
      {u"s := 'banana'; r := s.IndexOf('an') * 10 + s.LastIndexOf('an')", u"13"},
      {u"s := 'banana'; r := s.IndexOf('x')", u"-1"},
      {u"s := '  pad '; r := '[' + s.Trim + ']'", u"[pad]"},
      {u"s := 'x'; r := s.PadLeft(3, '0') + s.PadRight(3, '.')", u"00xx.."},
      {u"s := 'a.b.c'; r := s.Replace('.', '/')", u"a/b/c"},
      {u"s := 'aXbx'; r := s.Replace('x', '-', 3)", u"a-b-"},
      {u"s := 'hello'; r := s.StartsWith('he') and s.EndsWith('LO', True)", u"True"},
      {u"s := '''q'''; r := s.DeQuotedString", u"q"},
      {u"s := 'x'; r := s.Join(',', ['a', 'b'])", u"a,b"},
      {u"s := 'a'; r := s.Format('%d-%s', [3, 'z'])", u"3-z"},
      {u"s := 'abc'; r := s.Remove(1, 1)", u"ac"},
      {u"s := 'a,b'; r := s.IndexOfAnyUnquoted([','], '\"', '\"')", u"1"},
      {u"s := '\"a,b\",c'; r := s.IndexOfAnyUnquoted([','], '\"', '\"')", u"5"},
      {u"s := '12'; r := s.ToInteger + 1", u"13"},
      {u"s := ''; r := s.IsEmpty", u"True"},
  };
  for (const auto& c : cases) {
    TProgram p(c.Program);
    p.Run();
    EXPECT_EQ(p.Text(u"r"), c.Want) << StringToUTF8(c.Program);
  }
  // The helpers are called on literals here, without a variable in between.
  TProgram split(u"r := 'a;b'.Split([';']); e := 'a;;b;'.Split([';']); n := ''.Split([';'])");
  split.Run();
  const Variant r = split.Get(u"r");
  ASSERT_TRUE(r.IsArray());
  // The count comes from the bounds, and the items below are reached through them too, so the test
  // does not assume where the index starts.
  EXPECT_EQ(r.ArrayHighBound() - r.ArrayLowBound() + 1, 2);
  EXPECT_EQ(r.ArrayItem(r.ArrayLowBound()).AsString(), u"a");
  EXPECT_EQ(r.ArrayItem(r.ArrayHighBound()).AsString(), u"b");
  // Empty inner parts stay; a trailing separator adds none; nothing splits
  // into nothing.
  const Variant e = split.Get(u"e");
  // 'a;;b;' gives a, an empty part and b.
  EXPECT_EQ(e.ArrayHighBound() - e.ArrayLowBound() + 1, 3);
  const Variant n = split.Get(u"n");
  // An empty array is one whose high bound lies one below its low bound, which makes this sum 0.
  EXPECT_EQ(n.ArrayHighBound() - n.ArrayLowBound() + 1, 0);
  EXPECT_EQ(Raised(u"'x'.ToInteger"), u"'x' is not a valid integer value");
  // Two billion UTF-16 characters would need about 4 GB; the request must end as an error with a
  // message.
  EXPECT_EQ(Raised(u"'x'.PadLeft(2000000000)"), u"Out of memory");
}
