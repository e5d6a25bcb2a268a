/*
 * Checks a cursor-based text parser, TStringParser, whose readers take a piece of text from the
 * current position and leave the cursor where the next reader carries on. Most cases therefore
 * check both the value and what remains, since a reader that consumes one character too many
 * breaks the call after it. The RaiseException flag switches the number readers from returning
 * what they could read to throwing EConvertError. The text may be owned by the parser or borrowed
 * from the caller, and trimming its end behaves differently in the two cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/exceptions.h"
#include "htutils/stringparser.h"

using namespace ht;

namespace {

String Rest(const TStringParser& P) { return P.Tail(); }

}  // namespace

TEST(StringParser, EmptyText) {
  TStringParser sp(u"");
  EXPECT_EQ(sp.Current(), u'\0');
  EXPECT_TRUE(sp.Empty());
  EXPECT_TRUE(sp.First());
  EXPECT_EQ(sp.Pos(), 1);
  EXPECT_EQ(sp.Line(), 0);
  // The string starts non-empty so that the test can tell a reader that clears its result from one
  // that leaves it alone at the end of the text.
  String s = u"x";
  sp.ReadWord(s);
  EXPECT_EQ(s, u"");
  // A fresh string: GCC 12 at -O2 takes a literal assigned over the string
  // just read into for an overlapping copy (-Wrestrict).
  s = String(u"x");
  EXPECT_FALSE(sp.ReadParam(s));
  EXPECT_EQ(s, u"");
  sp.ReadtoChar(u';', s);
  EXPECT_EQ(s, u"");
  sp.ReadLn(s);
  EXPECT_EQ(s, u"");
  sp.ReadtoWordBreak(s);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(sp.ReadInt(), 0);
  EXPECT_EQ(sp.ReadInt1(), 0);
  EXPECT_EQ(sp.ReadHex(), 0);
  EXPECT_EQ(sp.ReadBin(), 0);
  EXPECT_EQ(sp.ReadNum(), 0.0);
  EXPECT_EQ(sp.ReadNumEx(), 0.0);
  sp.Skip(5);
  sp.SkipEndBlanks();
  EXPECT_EQ(sp.Next(), u'\0');
  EXPECT_EQ(sp.Pos(), 1);
  EXPECT_EQ(sp.CharPos(u'a'), 0);
}

TEST(StringParser, CursorBasics) {
  TStringParser sp(u"ab\ncd\nef");
  // Positions are one-based: "c" follows "a", "b" and the line feed, so it is at 4. That leaves 0
  // free to mean not found, as in the empty text above.
  EXPECT_EQ(sp.CharPos(u'c'), 4);
  EXPECT_EQ(sp.CharPos(u'a'), 1);
  sp.Skipto(u'd');
  EXPECT_EQ(sp.Pos(), 5);
  EXPECT_EQ(sp.Line(), 1);
  EXPECT_FALSE(sp.First());
  EXPECT_EQ(sp.Next(), u'\n');
  sp.Skip(100);
  EXPECT_TRUE(sp.Empty());
  EXPECT_EQ(sp.Current(), u'\0');
  EXPECT_EQ(sp.Next(), u'\0');
  // Skipping too far stops just past the last character: the text has 8 characters, so Pos is 9.
  EXPECT_EQ(sp.Pos(), 9);

  TStringParser sw(u"  DOCTYPE html");
  sw.SkipBlanks();
  EXPECT_TRUE(sw.StartsWith(u"doctype"));
  EXPECT_FALSE(sw.StartsWith(u"doctype html5"));
  EXPECT_FALSE(sw.StartsWith(u""));
}

TEST(StringParser, ReadtoChar) {
  String s;
  TStringParser a(u"  a ; b");
  a.ReadtoChar(u';', s, true);
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(Rest(a), u" b");

  TStringParser b(u"a;b");
  b.ReadtoChar(u';', s, false);
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(b.Current(), u';');

  // Delimiters at the very start belong to the result.
  TStringParser c(u";;x;y");
  c.ReadtoChar(u';', s, true);
  EXPECT_EQ(s, u";;x");
  EXPECT_EQ(Rest(c), u"y");
}

TEST(StringParser, ReadParam) {
  TStringParser sp(u"(10, 20)");
  String s;
  // The opening parenthesis is passed over and the comma is consumed with the first parameter. The
  // blank after the comma is kept, hence " 20" next. Once the closing parenthesis is reached,
  // further calls keep returning false.
  EXPECT_TRUE(sp.ReadParam(s));
  EXPECT_EQ(s, u"10");
  EXPECT_TRUE(sp.ReadParam(s));
  EXPECT_EQ(s, u" 20");
  EXPECT_FALSE(sp.ReadParam(s));
  EXPECT_EQ(s, u"");
  EXPECT_FALSE(sp.ReadParam(s));
}

TEST(StringParser, ReadWordAndLines) {
  String s;
  TStringParser w(u"  alpha(beta) gamma,delta");
  w.ReadWord(s);
  EXPECT_EQ(s, u"alpha");
  EXPECT_EQ(w.Current(), u'(');
  // ReadWord stops on the delimiter without consuming it, so the "(" has to be skipped by hand
  // before the next word can be read.
  w.Skip(1);
  w.ReadWord(s, false);
  EXPECT_EQ(s, u"beta");

  TStringParser l(u"one\r\ntwo\rthree\nfour");
  // "\r\n" has to count as one break; taken as two, it would produce an empty line between "one"
  // and "two".
  for (StringView want : {u"one", u"two", u"three", u"four"}) {
    l.ReadLn(s);
    EXPECT_EQ(s, want);
  }
  EXPECT_TRUE(l.Empty());

  TStringParser c(u"  key=value; next");
  c.ReadtoChars(TAnsiCharSet("=;"), s);
  EXPECT_EQ(s, u"key");
  EXPECT_EQ(c.Current(), u'=');
}

TEST(StringParser, ReadtoWordBreak) {
  struct Case {
    StringView text;
    std::vector<String> words;
  };
  // The breaking character opens the next word instead of ending the current one: "well-known a/b"
  // gives "well", "-known", " a", "/b". Nothing is dropped, so the words joined together give the
  // text back.
  const Case cases[] = {
      {u"hello world", {u"hello", u" world"}},
      {u"well-known a/b", {u"well", u"-known", u" a", u"/b"}},
      // A CJK character before a closing mark keeps the mark and the text
      // after it up to the next break.
      {u"\u4E2D\u6587\u597D", {u"\u4E2D", u"\u6587", u"\u597D"}},
      {u"\u4E2D\u6587\u3002\u597D", {u"\u4E2D\u6587\u3002", u"\u597D"}},
      {u"ab\u4E2D,cd ef", {u"ab\u4E2D,cd", u" ef"}},
      // The first character of a word keeps its closing mark too.
      {u"\u4E2D\u3002", {u"\u4E2D\u3002"}},
      {u"\u4E2D\u3002ab cd", {u"\u4E2D\u3002ab", u" cd"}},
  };
  for (const Case& c : cases) {
    TStringParser sp{String(c.text)};
    std::vector<String> got;
    String s;
    while (!sp.Empty()) {
      sp.ReadtoWordBreak(s);
      // An empty word would mean that the cursor did not move, and the loop would run forever; the
      // fatal assertion ends the test instead.
      ASSERT_FALSE(s.empty());
      got.push_back(s);
    }
    EXPECT_EQ(got, c.words) << StringToUTF8(c.text);
  }
  EXPECT_TRUE(HasCJK(u"a\u4E2Db"));
  EXPECT_TRUE(HasCJK(u"\uF900"));
  EXPECT_FALSE(HasCJK(u"abc\u3002"));
}

TEST(StringParser, SkipEndBlanks) {
  TStringParser sp(u"ab \r\n ");
  // The cursor stands on "b" when the end is trimmed. The blanks, carriage return and line feed
  // behind it go, while the position stays at 2.
  sp.Skip(1);
  sp.SkipEndBlanks();
  EXPECT_EQ(sp.Text(), u"ab");
  EXPECT_EQ(sp.Pos(), 2);
  EXPECT_EQ(Rest(sp), u"b");
  // Tabs stay, and nothing before the cursor is cut.
  TStringParser t(u"a\t ");
  t.SkipEndBlanks();
  EXPECT_EQ(t.Text(), u"a\t");
  TStringParser u2(u"a   ");
  // The cursor is at offset 2 of "a" and three blanks. Only the two blanks from there on are cut;
  // the one already passed stays, and the parser is then at its end.
  u2.Skip(2);
  u2.SkipEndBlanks();
  EXPECT_EQ(u2.Text(), u"a ");
  EXPECT_TRUE(u2.Empty());
}

// A borrowed text is walked in place and never changed: trimming the end
// only moves the cursor's end; a later Init owns its text again.
TEST(StringParser, BorrowedTextIsReadInPlace) {
  const String src = u"ab cd \r\n ";
  TStringParser sp;
  sp.InitBorrowed(src);
  // The same address shows that nothing was copied, so the source string must outlive the
  // borrowing parser. Text is empty because the parser owns no string; View covers both cases.
  EXPECT_EQ(sp.PTail(), src.data());
  EXPECT_TRUE(sp.Text().empty());
  EXPECT_EQ(sp.View(), StringView(src));
  String w;
  sp.ReadWord(w);
  EXPECT_EQ(w, u"ab");
  sp.SkipEndBlanks();
  EXPECT_EQ(Rest(sp), u" cd");
  EXPECT_EQ(sp.View(), u"ab cd");
  EXPECT_EQ(src, u"ab cd \r\n ");
  sp.Skip(100);
  EXPECT_TRUE(sp.Empty());
  // The trimmed end is the limit now: "ab cd" has 5 characters, so the skip stops at 6 although
  // the source is longer.
  EXPECT_EQ(sp.Pos(), 6);

  TStringParser whole;
  whole.InitBorrowed(src);
  EXPECT_EQ(whole.Tail(), src);
  whole.InitBorrowed(StringView());
  EXPECT_TRUE(whole.Empty());
  EXPECT_EQ(whole.Current(), u'\0');
  {
    String gone = u"xy";
    // The source string is destroyed at the closing brace, so the reads below depend on Init
    // having taken its own copy.
    whole.Init(gone);
  }
  EXPECT_EQ(whole.Tail(), u"xy");
  EXPECT_EQ(whole.View(), u"xy");
}

TEST(StringParser, IntegerReaders) {
  struct Case {
    StringView text;
    int value;
    StringView rest;
  };
  // A comma in front of a number is skipped as a separator, so ", 7" gives 7, but one behind it is
  // left for the next read, as in "+3,4". Text without a number gives 0 and consumes nothing. The
  // smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before the
  // minus is applied.
  const Case cases[] = {
      {u"  42 x", 42, u" x"},
      {u", 7", 7, u""},
      {u"-15", -15, u""},
      {u"+3,4", 3, u",4"},
      {u"abc", 0, u"abc"},
      {u"2147483647", 2147483647, u""},
      {u"-2147483648", -2147483647 - 1, u""},
      // Over-long numbers saturate and are consumed whole.
      {u"2147483648;", 2147483647, u";"},
      {u"99999999999999999999 1", 2147483647, u" 1"},
      {u"-99999999999999999999", -2147483647 - 1, u""},
  };
  for (const Case& c : cases) {
    TStringParser sp{String(c.text)};
    EXPECT_EQ(sp.ReadInt(), c.value) << StringToUTF8(c.text);
    EXPECT_EQ(Rest(sp), c.rest) << StringToUTF8(c.text);
  }

  TStringParser one(u"10");
  EXPECT_EQ(one.ReadInt1(), 1);
  EXPECT_EQ(one.Current(), u'0');

  TStringParser hex(u" ff, -1A x");
  EXPECT_EQ(hex.ReadHex(), 255);
  // The second read passes the comma and the blank, then takes the sign: 1A is 26, so the result
  // is -26.
  EXPECT_EQ(hex.ReadHex(), -26);
  TStringParser bigHex(u"FFFFFFFFFFFFFFFFFFFF;");
  EXPECT_EQ(bigHex.ReadHex(), INT64_MAX);
  EXPECT_EQ(bigHex.Current(), u';');

  TStringParser bin(u"1011 , 1");
  EXPECT_EQ(bin.ReadBin(), 11);
  EXPECT_EQ(bin.ReadBin(), 0);  // no "," handling
  EXPECT_EQ(bin.Current(), u',');
}

TEST(StringParser, FloatReaders) {
  TStringParser a(u"12.345678912");
  // Seven decimals count towards the value. The last two digits, "12", are still consumed, or the
  // next read would take them for a new number.
  EXPECT_DOUBLE_EQ(a.ReadNum(), 12.3456789);
  EXPECT_TRUE(a.Empty());

  TStringParser b(u"-.5, 3 1e2");
  EXPECT_DOUBLE_EQ(b.ReadNum(), -0.5);
  EXPECT_DOUBLE_EQ(b.ReadNum(), 3.0);
  EXPECT_DOUBLE_EQ(b.ReadNum(), 1.0);  // no exponent in ReadNum
  EXPECT_EQ(b.Current(), u'e');

  // Long integer parts are read whole, never wrapped.
  TStringParser c(u"12345678901.5");
  EXPECT_DOUBLE_EQ(c.ReadNum(), 12345678901.5);
  EXPECT_TRUE(c.Empty());

  struct Case {
    StringView text;
    bool strict;
    double value;
  };
  // The same "1e40" gives 1.0 in lax mode, where so large an exponent is dropped, and its full
  // value in strict mode. 3e37 is still applied in lax mode.
  const Case cases[] = {
      {u"1e40", false, 1.0},
      {u"1e40", true, 1e40},
      {u"2147483648", false, 2147483648.0},
      {u"12345678901234567890", false, 1.2345678901234567e19},
      {u"1.5e-3", false, 0.0015},
      {u"-2.5E+2", true, -250.0},
      {u"3e37", false, 3e37},
  };
  for (const Case& c2 : cases) {
    TStringParser sp{String(c2.text)};
    sp.RaiseException = c2.strict;
    EXPECT_DOUBLE_EQ(sp.ReadNumEx(), c2.value) << StringToUTF8(c2.text);
  }
}

TEST(StringParser, StrictModeRaises) {
  // Strict numbers need a digit on both sides of the point, at least one digit in the exponent and
  // no leading zero.
  const StringView bad[] = {u"", u"  ", u"x", u"-", u"01", u"1.", u".5", u"1e+"};
  for (StringView t : bad) {
    TStringParser sp{String(t)};
    sp.RaiseException = true;
    try {
      sp.ReadNumEx();
      ADD_FAILURE() << "no error for '" << StringToUTF8(t) << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Incorrect number");
    }
  }
  TStringParser i(u"z");
  i.RaiseException = true;
  EXPECT_THROW(i.ReadInt(), EConvertError);
  TStringParser i1(u"x");
  i1.RaiseException = true;
  EXPECT_THROW(i1.ReadInt1(), EConvertError);
  // Outside strict mode the same texts yield what was read.
  TStringParser lax(u"1.");
  EXPECT_DOUBLE_EQ(lax.ReadNumEx(), 1.0);
  TStringParser lax2(u"01");
  EXPECT_DOUBLE_EQ(lax2.ReadNumEx(), 1.0);
}

TEST(StringParser, ReadIntOrFloat) {
  int64_t iv = -1;
  double ev = -1;

  // A second dot right after the first means a range, not a fraction: 1 is returned as an integer
  // and both dots stay for the caller.
  TStringParser range(u"1..5");
  EXPECT_TRUE(range.ReadIntOrFloat(iv, ev));
  EXPECT_EQ(iv, 1);
  EXPECT_EQ(Rest(range), u"..5");

  struct Case {
    StringView text;
    bool integral;
    int64_t i;
    double f;
  };
  // The form decides as well as the size: "-2e3" is a whole number but is reported as a float
  // because it has an exponent. 9223372036854775808 is one above INT64_MAX, so it becomes a float
  // too.
  const Case cases[] = {
      {u"  -42", true, -42, 0},
      {u"9223372036854775807", true, INT64_MAX, 0},
      {u"9223372036854775808", false, 0, 9223372036854775808.0},
      {u"3.25", false, 0, 3.25},
      {u"-2e3", false, 0, -2000.0},
      {u"1e400", false, 0, 1.0},  // exponents from 300 on are not applied
      {u"0.1", false, 0, 0.1},
  };
  for (const Case& c : cases) {
    TStringParser sp{String(c.text)};
    bool r = sp.ReadIntOrFloat(iv, ev);
    EXPECT_EQ(r, c.integral) << StringToUTF8(c.text);
    // Both outputs are reused from case to case, so only the one that the return value selects is
    // compared.
    if (r) {
      EXPECT_EQ(iv, c.i) << StringToUTF8(c.text);
    } else {
      EXPECT_DOUBLE_EQ(ev, c.f) << StringToUTF8(c.text);
    }
    EXPECT_TRUE(sp.Empty()) << StringToUTF8(c.text);
  }

  for (StringView t : {u"", u"x", u"07", u"1.x"}) {
    TStringParser sp{String(t)};
    sp.RaiseException = true;
    EXPECT_THROW(sp.ReadIntOrFloat(iv, ev), EConvertError) << StringToUTF8(t);
  }
}

TEST(StringParser, InterfaceHandle) {
  TRef<IStringParser> ref(new TStringParser(u"a,b"));
  String s;
  ref->ReadWord(s);
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(ref->Pos(), 2);
  TRef<IStringParser> copy = ref;
  // The first handle holds one reference and the copy adds another to the same parser.
  EXPECT_EQ(ref->RefCount(), 2);
}
