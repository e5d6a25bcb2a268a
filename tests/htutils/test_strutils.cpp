/*
 * Checks the free string and number helpers, mostly through tables of inputs and expected results.
 * The first half covers searching, replacing, cutting tokens and matching keywords to enum names;
 * the second covers number parsing, formatting and rounding. Many rows pin down behaviour at a
 * limit or on malformed input, such as which inputs give 0 instead of an error. The rounding rules
 * differ between functions: FloatToText sends halves to even, while FormatFloatDot and
 * RoundHalfAway send them away from zero.
 */
#include "htutils/strutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/ustring.h"

namespace ht {

// The spelling of these names is part of the test, since keywords are matched against them: "td"
// joined with "inline-block" has to find tdInlineBlock.
HT_ENUM(TTestDisplay, uint8_t, tdInline, tdBlock, tdInlineBlock, tdNone)

namespace {

TEST(StrTests, PrefixSuffixAndArrays) {
  // An empty prefix does not match, whereas an empty suffix does, even on an empty string.
  EXPECT_FALSE(StrStartsWith(u"abc", u""));
  EXPECT_TRUE(StrStartsWith(u"abc", u"ab"));
  EXPECT_FALSE(StrStartsWith(u"ab", u"abc"));
  EXPECT_FALSE(StrStartsWith(u"abc", u"AB"));
  EXPECT_TRUE(StrEndsWith(u"abc", u""));
  EXPECT_TRUE(StrEndsWith(u"", u""));
  EXPECT_TRUE(StrEndsWith(u"abc", u"bc"));
  EXPECT_FALSE(StrEndsWith(u"bc", u"abc"));
  EXPECT_FALSE(RawStartsWith("abc", ""));
  EXPECT_TRUE(RawStartsWith("abc", "a"));

  const String names[] = {u"div", u"span", u"p"};
  // The last argument is the highest index to look at, not a count: 2 covers all three names, 1
  // leaves out "p", and -1 searches nothing.
  EXPECT_TRUE(IsInStrArray(u"p", names, 2));
  EXPECT_FALSE(IsInStrArray(u"p", names, 1));
  EXPECT_FALSE(IsInStrArray(u"P", names, 2));
  EXPECT_FALSE(IsInStrArray(u"div", names, -1));
}

TEST(StrTests, CharPosFromAcrossVectorBlocks) {
  // 20 units: the vector path covers 0..15, the scalar tail the rest.
  String s = u"aaaaaaaaaaaaaaaaaxaa";
  // Positions are one-based and the start itself is searched, so "x" at 18 is found from 18 but
  // not from 19. Starts below 1 count as 1, and one past the end gives 0.
  struct Case {
    Char ch;
    int start, expected;
  } cases[] = {
      {u'x', 1, 18}, {u'x', 18, 18}, {u'x', 19, 0},  {u'a', 0, 1},  {u'a', 18, 19},
      {u'a', 20, 20}, {u'a', 21, 0},  {u'z', 1, 0},   {u'a', -5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharPosFrom(c.ch, s, c.start), c.expected) << c.start;
  EXPECT_EQ(CharPosFrom(u'a', u"", 1), 0);
  String mid = u"0123456789abcdefx";
  EXPECT_EQ(CharPosFrom(u'9', mid, 3), 10);
  EXPECT_EQ(CharPosFrom(u'x', mid, 2), 17);
  // A unit whose low byte matches is not the character.
  EXPECT_EQ(CharPosFrom(u'a', u"\u0161\u0161\u0161\u0161\u0161\u0161\u0161\u0161\u0161a", 1), 10);
}

TEST(StrTests, BlankAndWhiteSpace) {
  EXPECT_TRUE(IsBlank(u""));
  // The two tests differ at both ends: the control character U+0001 is blank but not white space,
  // and the no-break space U+00A0 is white space but not blank.
  EXPECT_TRUE(IsBlank(u" \t\r\n\x01"));
  EXPECT_FALSE(IsBlank(u"  x "));
  EXPECT_FALSE(IsBlank(u"\u00A0"));  // blank means code <= U+0020
  EXPECT_TRUE(IsWhiteSpace(nullptr));
  EXPECT_TRUE(IsWhiteSpace(u""));
  EXPECT_TRUE(IsWhiteSpace(u" \t\r\n\u00A0"));
  EXPECT_FALSE(IsWhiteSpace(u" \x01"));
  EXPECT_FALSE(IsWhiteSpace(u" a"));

  String s;
  AddWithSeparator(s, u"a", u", ");
  AddWithSeparator(s, u"b", u", ");
  EXPECT_EQ(s, u"a, b");
}

TEST(StrReplace, FastReplaceCases) {
  // The scan goes left to right and does not look again at what it inserted. "aaa" becomes "ba"
  // because the first match uses up two letters, and replacing "ab" by "abab" ends. An empty
  // search string returns the text as it was.
  struct Case {
    const char16_t *s, *from, *to, *expected;
  } cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},          {u"abcabc", u"bc", u"X", u"aXaX"},
      {u"abc", u"", u"x", u"abc"},           {u"ab", u"abc", u"x", u"ab"},
      {u"xyz", u"q", u"r", u"xyz"},          {u"a.b.c", u".", u"/", u"a/b/c"},
      {u"a.b.", u".", u"--", u"a--b--"},     {u"..", u".", u"", u""},
      {u"abab", u"ab", u"abab", u"abababab"}, {u"xabx", u"ab", u"", u"xx"},
  };
  for (const Case& c : cases) EXPECT_EQ(FastReplace(c.s, c.from, c.to), c.expected) << StringToUTF8(c.s);

  // Many replacements growing the result well past its first size.
  String big;
  for (int i = 0; i < 20000; ++i) big += u"ab";
  String r = FastReplace(big, u"b", u"ccc");
  // The 40000 units hold 20000 "b", and each replacement adds two units.
  EXPECT_EQ(r.size(), 80000u);
  EXPECT_EQ(r.substr(0, 8), u"acccaccc");

  String s = u"a-b-c";
  FastReplaceChar(s, u'-', u'+');
  EXPECT_EQ(s, u"a+b+c");
}

TEST(StrReplace, GetTokenCutsTokens) {
  // With skip set, leading separators are dropped and one separator after the token is consumed,
  // so "a,,b" leaves ",b". Without it, leading separators belong to the token and the one after it
  // stays. With no separators given, the token is empty and the text is unchanged, so a loop that
  // waits for the text to run out needs at least one.
  struct Case {
    const char16_t *s, *seps;
    bool skip;
    const char16_t *token, *rest;
  } cases[] = {
      {u"  a b", u" ", true, u"a", u"b"},
      {u"  a b", u" ", false, u"  a", u" b"},
      {u"a", u" ", true, u"a", u""},
      {u"a,,b", u",", true, u"a", u",b"},
      {u"   ", u" ", true, u"", u""},
      {u"   ", u" ", false, u"   ", u""},
      {u"", u" ", true, u"", u""},
      {u"a b", u"", true, u"", u"a b"},
      {u";a;b", u",;", true, u"a", u"b"},
  };
  for (const Case& c : cases) {
    String s = c.s;
    EXPECT_EQ(GetToken(s, c.seps, c.skip), c.token) << StringToUTF8(c.s);
    EXPECT_EQ(s, c.rest) << StringToUTF8(c.s);
  }
}

TEST(StrEnum, FindsValueByPrefixAndKeyword) {
  int v = 99;
  EXPECT_TRUE(StrToEnumValue<TTestDisplay>(u"td", u"inline-block", v));
  EXPECT_EQ(v, tdInlineBlock);
  EXPECT_TRUE(StrToEnumValue<TTestDisplay>(u"td", u"BLOCK", v));
  EXPECT_EQ(v, tdBlock);
  EXPECT_TRUE(StrToEnumValue<TTestDisplay>(u"td", u"in-line", v));  // hyphens dropped anywhere
  EXPECT_EQ(v, tdInline);
  EXPECT_FALSE(StrToEnumValue<TTestDisplay>(u"td", u"inline block", v));
  // A failed search writes -1 and does not keep the previous value. The blank in "inline block" is
  // not dropped as a hyphen would be.
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(StrToEnumValue<TTestDisplay>(u"xx", u"none", v));
  EXPECT_FALSE(StrToEnumValue<TTestDisplay>(u"td", u"", v));

  TTestDisplay d = tdInline;
  EXPECT_TRUE(StrToEnumValue(u"td", u"none", d));
  EXPECT_EQ(d, tdNone);
}

TEST(StrEnum, NamesOf256CharactersNeverMatch) {
  std::string n255(255, 'a'), n256(256, 'b');
  std::string table = n255 + ", " + n256;
  TEnumNames names(table.c_str(), 2);
  int v = 0;
  EXPECT_TRUE(StrToEnumValue(u"", Latin1ToString(n255), names, v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(StrToEnumValue(u"", Latin1ToString(n256), names, v));
  EXPECT_EQ(v, -1);
  // The limit is on the joined name, prefix included, and after hyphens go.
  EXPECT_FALSE(StrToEnumValue(u"b", Latin1ToString(std::string(255, 'b')), names, v));
  // These 256 characters shrink to 255 once the hyphen is gone, so they match. The call before it
  // joins one "b" and 255 more into exactly the second name and still fails, at 256.
  EXPECT_TRUE(StrToEnumValue(u"", Latin1ToString(std::string(255, 'a') + "-"), names, v));
}

TEST(StrNumbers, ParseFloatEdgeResults) {
  struct Case {
    const char16_t* s;
    double expected;
  } cases[] = {
      {u",5", 0.5},
      {u"-1e2", -100},
      {u"12px", 0},
      {u"1e17", 0},
      {u"1e-17", 0},
      {u"1e+2", 0},
      {u"0.12345678", 0.1234567},
      {u"", 0},
      {u"   ", 0},
      {u"  12", 12},
      {u"12 ", 0},
      {u"\t12", 0},  // only spaces are skipped
      {u"+3", 3},
      {u"-", 0},
      {u"abc", 0},
      {u"1,25", 1.25},
      {u".5", 0.5},
      {u"5.", 5},
      {u"1.5e-3", 1.5 * static_cast<double>(0.001f)},
      {u"2e16", 2 * static_cast<double>(1e16f)},
      {u"1e0000002", 100},
  };
  // The comparison is exact, so rows with an exponent build their expected value from the same
  // single-precision power. Malformed text gives 0 as a whole and not the part already read, as in
  // "12px"; so do exponents beyond 16 and an exponent with a plus sign.
  for (const Case& c : cases) EXPECT_EQ(ParseFloat(c.s), c.expected) << StringToUTF8(c.s);
  // The power of ten is single precision, so this is not 0.0015.
  EXPECT_NE(ParseFloat(u"1.5e-3"), 0.0015);
}

TEST(StrNumbers, HexToInt) {
  // The "0x" prefix and the "h" suffix are optional, and nothing left between them gives 0. Eight
  // F digits set all 32 bits, which is -1 as a signed value.
  struct Case {
    const char16_t* s;
    int32_t expected;
  } cases[] = {
      {u"0xFF", 255},          {u"FFh", 255},   {u"ff", 255},     {u"0x", 0},
      {u"", 0},                {u"h", 0},       {u"7fffffff", 0x7FFFFFFF},
      {u"FFFFFFFF", -1},       {u"123456789", 0x23456789},  // ninth digit ignored
      {u"g", 16},              {u"0x1a2B", 0x1A2B},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToInt(c.s), c.expected) << StringToUTF8(c.s);
}

TEST(StrNumbers, FloatToText) {
  // The value is scaled by a power of ten and rounded with halves to even: 1.25 with one digit
  // becomes 12.5, then 12, hence "1.2". The zero before the point and zeros at the end are left
  // out, and a result that rounds to zero loses its minus sign.
  struct Case {
    double v;
    int digits;
    const char16_t* expected;
  } cases[] = {
      {0.5, 2, u".5"},        {-0.05, 2, u"-.05"},    {1.25, 1, u"1.2"},
      {-0.004, 2, u"0"},      {2.0, 3, u"2"},         {3.14159, 3, u"3.142"},
      {0.05, 2, u".05"},      {100.06, 1, u"100.1"},  {2.5, 0, u"2"},
      {3.5, 0, u"4"},         {-2.5, 0, u"-2"},       {0, 4, u"0"},
      {-0.0, 2, u"0"},        {12.5, 18, u"12.5"},    {-2147483648.0, 0, u"-2147483648"},
      // The scaled value rounds to a whole number: no "1." and no ".".
      {1.05, 1, u"1"},        {0.0005, 3, u"0"},      {-0.0005, 3, u"0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToText(c.v, c.digits), c.expected) << c.v << " " << c.digits;
  // 18 digits is the largest count accepted; 10^19 would no longer fit a signed 64-bit integer.
  EXPECT_THROW(FloatToText(1, 19), EIntOverflow);
}

TEST(StrNumbers, FloatToTextOutOfIntegerRangeStaysReadable) {
  EXPECT_EQ(FloatToText(1e30, 2), u"1000000000000000019884624838656");
  EXPECT_EQ(FloatToText(-9.5e18, 0), u"-9500000000000000000");
  // Fewer decimals where the scaled value would leave 64 bits.
  EXPECT_EQ(FloatToText(1e12 + 0.25, 8), u"1000000000000.25");
  // Scaling by 10^18 would give about 1.2e26, far above the 64-bit limit of about 9.2e18, yet the
  // three decimals that matter survive.
  EXPECT_EQ(FloatToText(123456789.125, 18), u"123456789.125");
  EXPECT_EQ(FloatToText(INFINITY, 2), u"0");
  EXPECT_EQ(FloatToText(-INFINITY, 2), u"0");
  EXPECT_EQ(FloatToText(NAN, 2), u"0");
}

TEST(StrNumbers, FormatFloatDotPatterns) {
  // Groups are separated by a blank and the decimal mark is a point. Sections split by semicolons
  // serve positive, negative and zero values, and the negative one supplies its own sign, so -5
  // with "(0)" has no minus. An empty pattern falls back to the general form.
  struct Case {
    const char16_t* fmt;
    double v;
    const char16_t* expected;
  } cases[] = {
      {u"0.00", 1.005, u"1.01"},  // halves away from zero on the written value
      {u"0.00", 2, u"2.00"},
      {u"#,##0.0", 1234567.25, u"1 234 567.3"},
      {u"#,##0", 999, u"999"},
      {u"#,##0", -1000, u"-1 000"},
      {u"0.###", 2.5, u"2.5"},
      {u"0.###", 2, u"2"},
      {u"#.##", 0.5, u".5"},
      {u"000", 7, u"007"},
      {u"0", 1234, u"1234"},
      {u"0", -0.2, u"0"},
      {u"0.00E+00", 12345, u"1.23E+04"},
      {u"0.0E-0", 0.00125, u"1.3E-3"},
      {u"0;(0)", -5, u"(5)"},
      {u"0.0;-0.0;\"zero\"", 0, u"zero"},
      {u"0 'px'", 12, u"12 px"},
      {u"", 0.1, u"0.1"},
      {u"", 1e20, u"1E20"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloatDot(c.fmt, c.v), c.expected) << StringToUTF8(c.fmt) << " " << c.v;
}

TEST(StrNumbers, FormatFloatDotOddPatternsStayInBounds) {
  const char16_t* formats[] = {u";",      u";;;",   u"E+",   u"0E+",  u"'open", u"\"0.0",
                               u"#,#",    u".",     u"..0",  u"0.0E", u"e-0e-0", u"0;",
                               u"#.#E+0000000", u",,,", u"abc"};
  const double values[] = {0, -1.5, 1e20, 123.456, 1e-300, -1e300};
  for (const char16_t* f : formats)
    for (double v : values) EXPECT_NO_THROW(FormatFloatDot(f, v)) << StringToUTF8(f);
  // The section chosen for 2.5 is empty, so the number is written in the general form, as with an
  // empty pattern.
  EXPECT_EQ(FormatFloatDot(u";", 2.5), u"2.5");
}

TEST(StrNumbers, RoundHalfAway) {
  // From 2^52 on, doubles have no fraction, so adding 0.5 to 4503599627370497 would tie and land
  // on the even 4503599627370498. Values out of range stop at the 64-bit limits, and NaN gives 0.
  struct Case {
    double x;
    int64_t expected;
  } cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-0.5, -1},
      {0.49999999999999994, 0},  // X + 0.5 would round up to 1.0
      {4503599627370497.0, 4503599627370497},
      {1e300, INT64_MAX},
      {-1e300, INT64_MIN},
      {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.expected) << c.x;
  EXPECT_TRUE(InRange(5, 5, 6));
  EXPECT_FALSE(InRange(7, 5, 6));
  EXPECT_TRUE(InRangeF(0.5f, 0, 1));

  uint32_t cells[4] = {0, 0, 0, 0};
  // The count is in 32-bit units, not bytes. The cells on either side stay zero to show that the
  // fill neither starts early nor runs over.
  FillDWords(0xDEADBEEF, cells + 1, 2);
  EXPECT_EQ(cells[0], 0u);
  EXPECT_EQ(cells[1], 0xDEADBEEFu);
  EXPECT_EQ(cells[2], 0xDEADBEEFu);
  EXPECT_EQ(cells[3], 0u);
}

}  // namespace
}  // namespace ht
