#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "helpers.h"

using namespace ht;

namespace {

// The text of the only text token of S.
String TextOf(const String& S) {
  std::vector<TTok> t = Tokens(S);
  String r;
  for (const TTok& k : t)
    if (k.Type == htString) r += k.Name;
  return r;
}

// The style-body rule spelled out literally: while "<!--" is left, remove
// the first one, then the first "-->" when there is one.
String NaiveStripStyle(String s) {
  for (size_t a; (a = s.find(u"<!--")) != String::npos;) {
    s.erase(a, 4);
    size_t c = s.find(u"-->");
    if (c != String::npos) s.erase(c, 3);
  }
  return s;
}

}  // namespace

// A NUL of the input reads as U+FFFD wherever it stands, as a reference
// to zero does in text and in attribute values.
TEST(Tokenizer, NulReadsAsReplacementCharacter) {
  // The literals' own length: their NULs are part of them.
  auto lit = [](const auto& Literal) { return String(Literal, std::size(Literal) - 1); };
  EXPECT_EQ(TextOf(lit(u"<p>a\0b</p>")), u"a\uFFFDb");
  THtmlNode root;
  root.Parse(lit(u"<p b='x\0&#0;' c=\"&#x0;\">"));
  const THtNode* p = root.NodebyName(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetAttribute(u"b"), u"x\uFFFD\uFFFD");
  EXPECT_EQ(p->GetAttribute(u"c"), u"\uFFFD");
  // Borrowed text is read the same and left as it is.
  const String held = lit(u"<p>\0</p>");
  THTMLTokenizer borrowed(StringView(held), false, true);
  String text;
  while (borrowed.NextToken(true))
    if (borrowed.Token.CType == htString) text += borrowed.Token.Name;
  EXPECT_EQ(text, u"\uFFFD");
  EXPECT_EQ(held[3], u'\0');
}

TEST(Tokenizer, TextStopsAtEveryLessThan) {
  std::vector<TTok> expected = {{htString, u"a "}, {htString, u"< b"}};
  EXPECT_EQ(Tokens(u"a < b"), expected);
  expected = {{htString, u"a"}, {htString, u"<"}};
  EXPECT_EQ(Tokens(u"a<"), expected);
  expected = {{htString, u"a"}, {htString, u"<1"}};
  EXPECT_EQ(Tokens(u"a<1"), expected);
}

TEST(Tokenizer, CharacterReferencesInText) {
  EXPECT_EQ(TextOf(u"<p>x &amp; y &unknown; &#65;&#x42;</p>"), u"x & y &unknown; AB");
  struct Case {
    StringView in, out;
  };
  const Case cases[] = {
      {u"&copy", u"&copy"},             // a name needs its ";"
      {u"&copy;", u"\u00A9"},
      {u"&nbsp", u"\u00A0"},
      {u"&lt&gt;", u"&lt>"},
      {u"&Amp;", u"&Amp;"},             // names are case-sensitive
      {u"&AMP;", u"&"},
      {u"&hearts;x", u"\u2665x"},
      {u"&Ascr;", u"\U0001D49C"},       // beyond U+FFFF: a surrogate pair
      {u"&;", u"&;"},
      {u"& b", u"& b"},
      {u"&#65", u"A"},
      {u"&#65 x", u"A x"},
      {u"&#x41;", u"A"},
      {u"&#X43;", u"C"},                // capital X is hexadecimal too
      {u"&#x1F600;", u"\U0001F600"},
      // a reference to zero is no character, in any spelling
      {u"a&#0;b", u"a\uFFFDb"},
      {u"&#x0000;", u"\uFFFD"},
      {u"&#X0;", u"\uFFFD"},
      {u"&#00;", u"\uFFFD"},
      {u"&#1;&#x8;", u"\x01\x08"},  // other controls are kept
      // "&#" or "&#x" without a digit is no reference and stays as written.
      {u"&#;", u"&#;"},
      {u"&#-65;", u"&#-65;"},
      {u"Use &# for refs", u"Use &# for refs"},
      {u"&#", u"&#"},
      {u"&#x", u"&#x"},
      {u"&#xg;", u"&#xg;"},
      {u"&#X;", u"&#X;"},
      {u"&# 65;", u"&# 65;"},
      {u"&#x 41;", u"&#x 41;"},
      {u"&#a;&#65;", u"&#a;A"},
      {u"&#xD800;", u"\uFFFD"},
      {u"&#xDFFF;", u"\uFFFD"},
      {u"&#x110000;", u"\uFFFD"},
      {u"&#x10FFFF;", u"\U0010FFFF"},
      {u"&#99999999999999999999;", u"\uFFFD"},
      {u"&#xFFFFFFFFFFFFFFFFFFFF;", u"\uFFFD"},
      {u"&#000000000000000000000000065;", u"A;"},  // no ";" within 25 characters
      // The ";" is looked for within 25 characters only.
      {u"&CounterClockwiseContourIntegral;", u"&CounterClockwiseContourIntegral;"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(String(c.in)), c.out) << StringToUTF8(c.in);
}

TEST(Tokenizer, QuotedStrings) {
  THTMLTokenizer t(u"<a b='it''s' c=\"x&amp;y\" d='open", false);
  std::vector<String> strings;
  while (t.NextToken(true))
    if (t.Token.CType == htString) strings.push_back(t.Token.Name);
  std::vector<String> expected = {u"it", u"s", u"x&y", u"open"};
  EXPECT_EQ(strings, expected);
}

TEST(Tokenizer, ScriptAndStyleBodies) {
  std::vector<TTok> expected = {{htTagStart, u""}, {htIdent, u"script"}, {htScript, u"if (a<b) x();"},
                                {htTagStart, u""}, {htTagClose, u""},    {htIdent, u"script"},
                                {htTagEnd, u""}};
  EXPECT_EQ(Tokens(u"<script>if (a<b) x();</script>"), expected);

  // The "/" before ">" clears the last tag: no raw body.
  for (const TTok& k : Tokens(u"<script src=x/>a<b>")) EXPECT_NE(k.Type, htScript);

  struct Case {
    StringView in, body;
  };
  const Case cases[] = {
      {u"<SCRIPT> <!-- f() --> </ScRiPt>", u" f() "},
      {u"<script>abc", u"abc"},  // no end tag: the rest of the text
      {u"<style><!-- p {} --></style>", u" p {} "},
      {u"<style> a </STYLE>", u" a "},
      {u"<style>a<!--b<!--c-->d</style>", u"abcd"},
      // end tags with blanks or a slash before the ">" end the body
      {u"<script>x()</script >BAR", u"x()"},
      {u"<script>x()</script\t/>BAR", u"x()"},
      {u"<style>a</STYLE/>b", u"a"},
      {u"<script>a</script/b>c", u"a</script/b>c"},
  };
  for (const Case& c : cases) {
    String body;
    bool found = false;
    for (const TTok& k : Tokens(String(c.in)))
      if (k.Type == htScript || k.Type == htStyle) {
        body = k.Name;
        found = true;
      }
    EXPECT_TRUE(found) << StringToUTF8(c.in);
    EXPECT_EQ(body, c.body) << StringToUTF8(c.in);
  }
  // XML mode reads no raw bodies.
  for (const TTok& k : Tokens(u"<script>a</script>", true)) EXPECT_NE(k.Type, htScript);
}

TEST(Tokenizer, StyleCommentRemovalMatchesTheLiteralRule) {
  // Random bodies over the marker characters, compared with the rule done
  // the slow way; removals can join characters into new markers.
  std::mt19937 rng(5);
  const Char alphabet[] = {u'<', u'!', u'-', u'-', u'>', u'a'};
  for (int round = 0; round < 3000; ++round) {
    String body;
    int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) body += alphabet[rng() % 6];
    String got;
    for (const TTok& k : Tokens(u"<style>" + body + u"</style>"))
      if (k.Type == htStyle) got = k.Name;
    ASSERT_EQ(got, NaiveStripStyle(body)) << StringToUTF8(body);
  }
  // A long run of markers is removed without quadratic work.
  String many;
  for (int i = 0; i < 200000; ++i) many += u"<!--";
  std::vector<TTok> t = Tokens(u"<style>" + many + u"x</style>");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[2].Name, u"x");
}

TEST(Tokenizer, CommentsDeclarationsAndInstructions) {
  struct Case {
    StringView in;
    THTMLTokenType type;
    StringView name;
  };
  const Case cases[] = {
      {u"<!-- a -- b -->", htComment, u" a -- b "},
      {u"<!-->", htComment, u""},
      {u"<!--->", htComment, u""},
      {u"<!--x", htComment, u"x"},
      // one "-" opens a comment too; its text starts right after it
      {u"<!-x-->", htComment, u"x"},
      {u"<!-\">", htComment, u"\">"},
      {u"<!->", htComment, u""},
      {u"<![CDATA[a]>b]]>", htCData, u"a]>b"},
      {u"<![CDATA[open", htCData, u"open"},
      {u"<!DOCTYPE html>", htCustom, u"DOCTYPE html"},
      {u"<!>", htCustom, u""},
      {u"<?xml version=\"1.0\"?>", htDirective, u"xml version=\"1.0\""},
      {u"<?php x >", htDirective, u"php x "},
  };
  for (const Case& c : cases) {
    std::vector<TTok> expected = {{c.type, String(c.name)}};
    EXPECT_EQ(Tokens(String(c.in)), expected) << StringToUTF8(c.in);
  }
}

TEST(Tokenizer, TagNamesAreInternedAndLowerCased) {
  THtObjectDictionary tags(256, true, KeyFieldOffset<&THtStringRec::Value>());
  THTMLTokenizer t(u"<DIV></DIV><div><Div/x>", false);
  t.TagList = &tags;
  std::vector<TTok> idents;
  while (t.NextToken(true))
    if (t.Token.CType == htIdent) idents.push_back({htIdent, t.Token.Name});
  std::vector<TTok> expected = {{htIdent, u"div"}, {htIdent, u"DIV"}, {htIdent, u"div"}, {htIdent, u"div/x"}};
  EXPECT_EQ(idents, expected);
  // One record for "div" (end-tag names are plain identifiers), one for "div/x".
  EXPECT_EQ(tags.Count(), 2);
  auto* rec = static_cast<THtStringRec*>(tags.Find(u"div"));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Value, u"div");

  THTMLTokenizer cs(u"<DIV>", true);
  cs.NextToken(true);
  cs.NextToken(true);
  EXPECT_EQ(cs.Token.Name, u"DIV");
}

TEST(Tokenizer, PositionsAreZeroBased) {
  THTMLTokenizer t(u"ab<p x>", false);
  struct Pos {
    THTMLTokenType type;
    int start, end;
  };
  const Pos expected[] = {{htString, 0, 2}, {htTagStart, 2, 3}, {htIdent, 3, 4}, {htSpace, 4, 5},
                          {htIdent, 5, 6},  {htTagEnd, 6, 7}};
  for (const Pos& p : expected) {
    ASSERT_TRUE(t.NextToken(true));
    EXPECT_EQ(t.Token.CType, p.type);
    EXPECT_EQ(t.Token.StartPos, p.start);
    EXPECT_EQ(t.Token.EndPos, p.end);
  }
  EXPECT_FALSE(t.NextToken(true));
  EXPECT_TRUE(t.FEof);
}

TEST(Tokenizer, BlanksAtTheEndOfATagEndTheTokens) {
  THTMLTokenizer t(u"  <a   ", false);
  ASSERT_TRUE(t.NextToken(true));  // leading blanks were skipped
  EXPECT_EQ(t.Token.CType, htTagStart);
  EXPECT_EQ(t.Token.StartPos, 2);
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_FALSE(t.NextToken(true));
  EXPECT_EQ(t.Token.CType, htSpace);
  EXPECT_EQ(t.Token.Name, u"   ");
  EXPECT_FALSE(t.NextToken(true));
  EXPECT_TRUE(t.FEof);
}

TEST(Tokenizer, XmlModeRejectsMalformedTagStarts) {
  struct Case {
    StringView in;
    const char* message;
  };
  const Case cases[] = {
      {u"a<1", "Invalid tag name 1. Line 0 position 2"},
      {u"<a>\n\n <=b>", "Invalid tag name =. Line 2 position 7"},
  };
  for (const Case& c : cases) {
    try {
      Tokens(String(c.in), true);
      ADD_FAILURE() << c.message;
    } catch (const EHtmlParserException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}
