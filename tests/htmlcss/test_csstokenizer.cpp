/*
 * Pins down how CSS text is cut into typed tokens and how a colour is read from a run of them. The
 * first tests compare whole token lists from test::Tokenize, or step a TCSSTokenizer by hand when
 * they need its number values, positions or end state. The colour tests put such a list into a
 * TCSSTokenSequence, with Init over a list the test keeps or InitStore for one the sequence owns,
 * and look at the value, the result and where ReadColor leaves the cursor. The last tests cover
 * that cursor itself and copying a sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "csstestutil.h"
#include "htmlcss/csstokenizer.h"
#include "htutils/startup.h"

namespace ht {
namespace {

using test::Tokenize;

struct TExpect {
  TCSSTokenType Type;
  String Name;
};

struct TTokenCase {
  const char16_t* Text;
  std::vector<TExpect> Tokens;
};

std::string Show(const TCSSTokens& T) {
  std::string s;
  for (auto& t : T) s += StringToUTF8(EnumName(t.CType)) + " «" + StringToUTF8(t.Name) + "» ";
  return s;
}

// Name keeps the payload of some kinds and the full text of others: strings lose their quotes,
// hashes their #, comments their delimiters and url() its wrapper and outer blanks, while
// at-keywords keep the @ and dimensions their unit. Escapes are already resolved, so \41 B becomes
// AB: the blank after the hex digits ends the escape and is dropped.
TEST(CSSTokenizer, TokenKindsAndTexts) {
  const TTokenCase cases[] = {
      {u"10px", {{ctDimension, u"10px"}}},
      {u"5DEG", {{ctIdent, u"5DE"}, {ctIdent, u"G"}}},
      {u"3ems", {{ctIdent, u"3e"}, {ctIdent, u"ms"}}},
      {u"2sec", {{ctDimension, u"2sec"}}},
      {u"50%", {{ctPercentage, u"50%"}}},
      {u"50 %", {{ctPercentage, u"50 %"}}},
      {u"-moz-box", {{ctIdent, u"-moz-box"}}},
      {u"-5px", {{ctDimension, u"-5px"}}},
      {u"+5", {{ctDelimiter, u"+"}, {ctNumber, u"5"}}},
      {u"url(  'a b.png' )", {{ctURI, u"a b.png"}}},
      {u"url(a.png)", {{ctURI, u"a.png"}}},
      {u"url( a.png  )x", {{ctURI, u"a.png"}, {ctIdent, u"x"}}},
      {u"url()", {{ctURI, u""}}},
      {u"URL(x)", {{ctURI, u"x"}}},
      {u"url(\"a)b\" junk) y", {{ctURI, u"a)b"}, {ctSpace, u" "}, {ctIdent, u"y"}}},
      {u"calc(1px)", {{ctFunction, u"calc"}, {ctOpenPar, u"("}, {ctDimension, u"1px"}, {ctClosePar, u")"}}},
      {u"\\41 B", {{ctIdent, u"AB"}}},
      {u"\\1F600", {{ctIdent, u"\xD83D\xDE00"}}},
      {u"\\g", {{ctIdent, u"g"}}},
      {u"a\\ b", {{ctIdent, u"a b"}}},
      {u"\\11FFFF", {{ctIdent, u"\xFFFF"}}},  // above U+10FFFF: cut to 16 bits
      {u"\\D800x", {{ctIdent, u"\xD800x"}}},
      {u"'ab\rcd'", {{ctString, u"ab"}, {ctIdent, u"cd"}, {ctString, u""}}},
      {u"\"a\\\"b'c\"", {{ctString, u"a\"b'c"}}},
      {u"'unterminated", {{ctString, u"unterminated"}}},
      {u"\u00E9x", {{ctDelimiter, u"\u00E9"}, {ctIdent, u"x"}}},
      {u"\u540D\u5B57", {{ctIdent, u"\u540D\u5B57"}}},
      {u"#fff #", {{ctHash, u"fff"}, {ctSpace, u" "}, {ctHash, u""}}},
      {u"@media", {{ctAtKeyword, u"@media"}}},
      {u"/* c */a", {{ctComment, u" c "}, {ctIdent, u"a"}}},
      {u"/* open", {{ctComment, u" open"}}},
      {u"{}:;,[]()", {{ctBlockStart, u"{"}, {ctBlockEnd, u"}"}, {ctColon, u":"}, {ctSemicolon, u";"},
                      {ctComma, u","}, {ctOpenBr, u"["}, {ctCloseBr, u"]"}, {ctOpenPar, u"("},
                      {ctClosePar, u")"}}},
      {u".5 . / *", {{ctNumber, u".5"}, {ctSpace, u" "}, {ctDelimiter, u"."}, {ctSpace, u" "},
                     {ctSlash, u"/"}, {ctSpace, u" "}, {ctDelimiter, u"*"}}},
      {u"a\t\r\n b", {{ctIdent, u"a"}, {ctSpace, u"\t\r\n "}, {ctIdent, u"b"}}},
      {u"!important", {{ctDelimiter, u"!"}, {ctIdent, u"important"}}},
  };
  for (const auto& c : cases) {
    TCSSTokens got = Tokenize(c.Text);
    std::string ctx = StringToUTF8(c.Text) + " -> " + Show(got);
    ASSERT_EQ(got.size(), c.Tokens.size()) << ctx;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].CType, c.Tokens[i].Type) << ctx << " token " << i;
      EXPECT_EQ(got[i].Name, c.Tokens[i].Name) << ctx << " token " << i;
    }
  }
}

// Checks the first token of each text only. Where no number is recognised the value is 0 and the
// unit muNone: 5DEG is read up to 5DE as an identifier, whereas 5deg is 5 with muDeg. An exponent
// is worked out, so 1e3 gives 1000.
TEST(CSSTokenizer, NumbersAndUnits) {
  struct {
    const char16_t* Text;
    TCSSTokenType Type;
    float Value;
    TMeasureUnit Unit;
  } cases[] = {
      {u"10px", ctDimension, 10, muPX},   {u"10PX", ctDimension, 10, muPX},
      {u"1.5EM", ctDimension, 1.5f, muEM}, {u"5deg", ctDimension, 5, muDeg},
      {u"5DEG", ctIdent, 0, muNone},      {u"3ems", ctIdent, 0, muNone},
      {u"5vmin", ctDimension, 5, muVH},   {u"5vw", ctDimension, 5, muVW},
      {u"2sec", ctDimension, 2, muS},     {u"2s", ctDimension, 2, muS},
      {u"300ms", ctDimension, 300, muMS}, {u"1rem", ctDimension, 1, muREM},
      {u"1in", ctDimension, 1, muIN},     {u"2cm", ctDimension, 2, muCM},
      {u"3mm", ctDimension, 3, muMM},     {u"4pt", ctDimension, 4, muPt},
      {u"5pc", ctDimension, 5, muPC},     {u"6ex", ctDimension, 6, muEX},
      {u"50%", ctPercentage, 50, muPercent}, {u"-5px", ctDimension, -5, muPX},
      {u"-.5", ctNumber, -0.5f, muNone},  {u"1e3", ctNumber, 1000, muNone},
      {u"7", ctNumber, 7, muNone},
  };
  for (const auto& c : cases) {
    TCSSTokenizer tz(c.Text, true);
    tz.NextToken();
    EXPECT_EQ(tz.Token.CType, c.Type) << StringToUTF8(c.Text);
    EXPECT_FLOAT_EQ(tz.Token.AsFloat, c.Value) << StringToUTF8(c.Text);
    EXPECT_EQ(tz.Token.MUnit, c.Unit) << StringToUTF8(c.Text);
  }
}

TEST(CSSTokenizer, WithoutParseNumbersOnlyTextIsKept) {
  TCSSTokenizer tz(u"12.5px 3", false);
  ASSERT_TRUE(tz.NextToken());
  EXPECT_EQ(tz.Token.CType, ctDimension);
  EXPECT_EQ(tz.Token.Name, u"12.5px");
  EXPECT_EQ(tz.Token.MUnit, muPX);
  EXPECT_EQ(tz.Token.AsFloat, 0);
}

TEST(CSSTokenizer, PositionsAreOneBasedAndInclusive) {
  TCSSTokenizer tz(u"  a:10px", true);  // leading blanks are skipped at creation
  struct {
    int Start, End;
  } want[] = {{3, 3}, {4, 4}, {5, 8}};
  // In the text, two blanks take positions 1 and 2, so a is 3 to 3, the colon 4 to 4, and 10px
  // runs from 5 to 8 with its last character included.
  for (auto w : want) {
    tz.NextToken();
    EXPECT_EQ(tz.Token.StartPos, w.Start) << StringToUTF8(tz.Token.Name);
    EXPECT_EQ(tz.Token.EndPos, w.End) << StringToUTF8(tz.Token.Name);
  }
}

// A false result alone does not mean that there is nothing to read: Eof separates the last token
// from a call past the end. A loop must test both, as RandomTextNeverRunsAway does.
TEST(CSSTokenizer, EndOfTextAndTrailingSpace) {
  TCSSTokenizer tz(u"a  ", true);
  EXPECT_TRUE(tz.NextToken());
  EXPECT_EQ(tz.Token.Name, u"a");
  // The white space that runs to the end is still delivered.
  EXPECT_FALSE(tz.NextToken());
  EXPECT_FALSE(tz.Eof);
  EXPECT_EQ(tz.Token.CType, ctSpace);
  EXPECT_EQ(tz.Token.Name, u"  ");
  // Past the end: False, Eof, and the token stays as it was.
  EXPECT_FALSE(tz.NextToken());
  EXPECT_TRUE(tz.Eof);
  EXPECT_EQ(tz.Token.CType, ctSpace);

  TCSSTokenizer empty(u"   ", true);
  EXPECT_FALSE(empty.NextToken());
  EXPECT_TRUE(empty.Eof);
}

TEST(CSSTokenizer, NulEndsTheText) {
  // The U+0000 is appended as a character because a literal turned into a String from a pointer
  // would end there and the test would never see cd.
  String s = u"ab";
  s += u'\0';
  s += u"cd";
  TCSSTokens t = Tokenize(s);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Name, u"ab");

  // A backslash right before the U+0000 has nothing to escape; it adds nothing to the name, and
  // the b behind the end is not reached.
  String esc = u"a\\";
  esc += u'\0';
  esc += u"b";
  t = Tokenize(esc);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Name, u"a");

  // The end is found wherever the U+0000 stands, also beside characters
  // with high bits set.
  for (size_t at = 0; at <= 10; ++at) {
    String text = u"\u8000\uFFFF\u0101abcdefgh";
    // The text has 11 characters, so positions 0 to 10 put the U+0000 before each of them in turn.
    // At 3, for instance, the name is the three non-ASCII characters; at 0 there is no token at
    // all.
    text.insert(at, 1, u'\0');
    t = Tokenize(text);
    if (at == 0) {
      EXPECT_TRUE(t.empty());
      continue;
    }
    ASSERT_EQ(t.size(), 1u) << at;
    EXPECT_EQ(t[0].Name, text.substr(0, at)) << at;
  }
}

TEST(CSSTokenizer, AbsurdNumbersStayFinite) {
  String many(5000, u'9');
  const String texts[] = {u"1e400px", u"1e37", u"-1e39", many + u"px", u"0." + many,
                          u"1e-400", u"9e99999999999999999999"};
  for (const String& s : texts) {
    TCSSTokenizer tz(s, true);
    tz.NextToken();
    EXPECT_TRUE(std::isfinite(tz.Token.AsFloat)) << StringToUTF8(s.substr(0, 20));
    EXPECT_LT(std::fabs(tz.Token.AsFloat), 1e38f);
  }
}

// Random text from the characters that steer the tokenizer: every call must
// make progress, stay inside the text and end.
TEST(CSSTokenizer, RandomTextNeverRunsAway) {
  using namespace std::literals;
  // The s suffix makes a string of known length, so the U+0000 and the lone surrogate after it
  // belong to the alphabet; a plain literal would be cut at the U+0000.
  const String alphabet = u"ab-_0189.eEpx%#@\\/*'\"()[]{}:;,!+ \t\r\n\u00E9\u540D\0\xD83D"s;
  std::mt19937 rng(7);
  for (int n = 0; n < 3000; ++n) {
    String s;
    int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    TCSSTokenizer tz(s, n % 2 == 0);
    int last = 0, steps = 0;
    while (tz.NextToken() || !tz.Eof) {
      ASSERT_LE(tz.Token.EndPos, Length(s));
      ASSERT_GT(tz.Token.EndPos, last) << "no progress in " << StringToUTF8(s);
      last = tz.Token.EndPos;
      ASSERT_LT(++steps, 100);
      if (tz.Parser.Empty()) break;
    }
  }
}

// --- Token sequence and colours --------------------------------------------

class CSSColorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtMarkupTablesStartup(); }
  static void TearDownTestSuite() { HtMarkupTablesShutdown(); }

  // ReadColor over the tokens of Text, starting from Start.
  static bool Read(const String& Text, uint32_t& Color, uint32_t Start = 0xDEADBEEF) {
    TCSSTokenSequence ts;
    ts.InitStore(Tokenize(Text, true));
    Color = Start;
    return ts.ReadColor(Color);
  }
};

TEST_F(CSSColorTest, FunctionalForms) {
  struct {
    const char16_t* Text;
    uint32_t Color;
  } cases[] = {
      {u"rgb(255, 0, 0)", 0xFFFF0000},
      {u"rgba(0,0,255,0.5)", 0x800000FF},  // Round(127.5) = 128
      {u"rgb(300,0,0)", 0xFFFF0000},       // clamped, not wrapped
      {u"rgb(-20,0,0)", 0xFF000000},
      {u"rgb(50%, 0%, 100%)", 0xFF8000FF},
      {u"rgba(0,0,0,50%)", 0x80000000},
      {u"RGB(1,2,3)", 0xFF010203},
      {u"rgba(0,0,255,7)", 0xFF0000FF},    // alpha clamped to 1
      {u"rgba(red, 0.5)", 0x80FF0000},     // base colour, then its alpha
      {u"RGBA(Red, 50%)", 0x80FF0000},
      {u"rgba(#0000ff, 0.5)", 0x800000FF},
      {u"rgba(42%, 3%, 50%, 0.3)", 0x4D6B0880},
      {u"rgb(255 0 0 / 50%)", 0x80FF0000},
      {u"rgb(1,2,3)x", 0xFF010203},        // the reading stops at its ")"
  };
  for (const auto& c : cases) {
    TCSSTokenSequence ts;
    ts.InitStore(Tokenize(c.Text, true));
    uint32_t color = 0;
    EXPECT_TRUE(ts.ReadColor(color)) << StringToUTF8(c.Text);
    EXPECT_EQ(color, c.Color) << StringToUTF8(c.Text) << std::hex << " got " << color;
    ASSERT_NE(ts.T, nullptr) << StringToUTF8(c.Text);
    EXPECT_EQ(ts.T->CType, ctClosePar) << StringToUTF8(c.Text);
  }
}

TEST_F(CSSColorTest, FunctionalFormsThatMakeNoColour) {
  // Not written, and the reading still ends at the function's ")" (or the
  // end of the tokens), so what follows is read on.
  for (const char16_t* text : {u"rgb(1,2", u"rgb(0, 0)", u"rgb()", u"rgb(0, 0, light)", u"rgba(1,2,3,4,5)",
                               u"rgb(10px,0,0)", u"rgba(red, 1, 2)", u"rgba(1, red)", u"rgb(nocolour, 1)",
                               u"rgb(var(--r), 0, 0)", u"rgb(calc(1), 2, 3)"}) {
    TCSSTokenSequence ts;
    // The added x shows where reading goes on. For the nested var() and calc() cases the cursor
    // must stand on the outer parenthesis, since after the inner one the next token would be a
    // comma.
    ts.InitStore(Tokenize(String(text) + u" x", true));
    uint32_t color = 0xDEADBEEF;
    EXPECT_FALSE(ts.ReadColor(color)) << StringToUTF8(text);
    EXPECT_EQ(color, 0xDEADBEEFu) << StringToUTF8(text);
    // T is null when the function is never closed, as in rgb(1,2, where the reading runs to the
    // end of the tokens.
    if (ts.T) {
      EXPECT_EQ(ts.T->CType, ctClosePar) << StringToUTF8(text);
      ts.Next();
      ASSERT_NE(ts.T, nullptr) << StringToUTF8(text);
      EXPECT_EQ(StringToUTF8(ts.T->Name), "x");
    }
  }
}

// The result and the written colour are independent: red is accepted and written, nocolor accepted
// but not written, 123456 written but not accepted, and inherit neither. Callers must not take one
// for the other.
TEST_F(CSSColorTest, OtherTokenKinds) {
  uint32_t c;
  EXPECT_TRUE(Read(u"red", c));
  EXPECT_EQ(c, 0xFFFF0000u);
  EXPECT_FALSE(Read(u"inherit", c));
  EXPECT_EQ(c, 0xDEADBEEFu);
  // Text that is no colour is accepted but leaves the colour alone.
  EXPECT_TRUE(Read(u"nocolor", c));
  EXPECT_EQ(c, 0xDEADBEEFu);
  // A number is read as hex digits, written, but not reported as a colour.
  EXPECT_FALSE(Read(u"123456", c));
  EXPECT_EQ(c, 0xFF123456u);
  // A hash is prepared by the parser; unprepared it gives nothing.
  EXPECT_FALSE(Read(u"#ff0000", c));
  EXPECT_TRUE(Read(u"var(--accent)", c));
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_FALSE(Read(u"attr(x)", c));
  EXPECT_FALSE(Read(u"10px", c));
  EXPECT_FALSE(Read(u"", c));
}

TEST_F(CSSColorTest, IdentifierColourIsCachedInTheToken) {
  TCSSTokens toks = Tokenize(u"blue");
  TCSSTokenSequence ts;
  // Init works on the caller's list and does not copy it, which is how the cached colour shows up
  // in toks; the list must outlive the sequence's use of it.
  ts.Init(&toks);
  uint32_t c = 0;
  ts.ReadColor(c);
  EXPECT_EQ(toks[0].Color, 0xFF0000FFu);
  EXPECT_EQ(toks[0].Flags, 0);
  toks[0].Name = u"red";  // a cached colour wins over the text
  ts.ReadColor(c);
  EXPECT_EQ(c, 0xFF0000FFu);

  // System colours are flagged and looked up at every read.
  TCSSTokens sys = Tokenize(u"windowtext");
  ts.Init(&sys);
  ts.ReadColor(c);
  EXPECT_EQ(sys[0].Flags, 1);
}

TEST_F(CSSColorTest, SingleFunctionTokenUsesItsStoredColour) {
  TCSSTokens toks = Tokenize(u"rgb");
  toks[0].CType = ctFunction;
  toks[0].Color = 0xFF112233;
  TCSSTokenSequence ts;
  ts.Init(&toks);
  uint32_t c = 0;
  EXPECT_TRUE(ts.ReadColor(c));
  EXPECT_EQ(c, 0xFF112233u);
}

TEST(CSSTokenSequence, Cursor) {
  TCSSTokens toks = Tokenize(u"a b c", true);
  TCSSTokenSequence ts;
  ts.Init(&toks);
  EXPECT_EQ(ts.Count, 3);
  EXPECT_FALSE(ts.Eof);
  EXPECT_EQ(ts.T->Name, u"a");
  EXPECT_TRUE(ts.Next(2));
  EXPECT_EQ(ts.T->Name, u"c");
  EXPECT_EQ(ts.Position(), 2);
  // Stepping past the last token clears T and sets Eof but leaves Position at 2, so the position
  // alone does not tell that the end was passed.
  EXPECT_FALSE(ts.Next());
  EXPECT_EQ(ts.T, nullptr);
  EXPECT_TRUE(ts.Eof);
  EXPECT_EQ(ts.Position(), 2);

  TCSSTokenSequence none;
  none.Init(nullptr);
  EXPECT_TRUE(none.Eof);
  EXPECT_EQ(none.T, nullptr);
  EXPECT_FALSE(none.Next(-5));
}

TEST(CSSTokenSequence, StoredTokensSurviveCopies) {
  TCSSTokenSequence a;
  a.InitStore(Tokenize(u"x y", true));
  a.Next();
  // The copy keeps the cursor on y but has to point into its own token list. If it still pointed
  // into a's, the InitStore below would leave b.T dangling.
  TCSSTokenSequence b = a;
  a.InitStore(TCSSTokens());  // the original lets go of its tokens
  ASSERT_NE(b.T, nullptr);
  EXPECT_EQ(b.T->Name, u"y");
  EXPECT_EQ(b.FPTokens, &b.FOwnTokens);
}

}  // namespace
}  // namespace ht
