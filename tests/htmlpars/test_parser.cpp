#include <gtest/gtest.h>

#include "helpers.h"

using namespace ht;

namespace {

// One item as the tree builder sees it.
struct TItem {
  THTMLTokenType Type;
  String Tag;
  String Value;
  bool Closed;
  bool Close;
  bool operator==(const TItem& O) const {
    return Type == O.Type && Tag == O.Tag && Value == O.Value && Closed == O.Closed && Close == O.Close;
  }
};
void PrintTo(const TItem& I, std::ostream* OS) {
  *OS << StringToUTF8(EnumName(I.Type)) << " tag=" << StringToUTF8(I.Tag) << " value=\""
      << StringToUTF8(I.Value) << "\"" << (I.Closed ? " closed" : "") << (I.Close ? " end" : "");
}

std::vector<TItem> Items(const String& S, bool XML = false) {
  THtmlParser p(S, XML);
  std::vector<TItem> r;
  while (p.NextItem()) r.push_back({p.TagType, p.Tag, p.Value, p.TagClosed, p.IsCloseTag});
  return r;
}

// Attributes of the first item of S as "name=value" in list order.
std::vector<String> AttrsOf(const String& S) {
  THtmlParser p(S, false);
  std::vector<String> r;
  if (!p.NextItem() || !p.Attributes) return r;
  for (int i = 0; i < p.Attributes->Count; ++i)
    r.push_back(p.Attributes->GetName(i) + u"=" + p.Attributes->GetValue(i));
  return r;
}

}  // namespace

TEST(Parser, ItemsOfADocument) {
  std::vector<TItem> expected = {
      {htCustom, u"", u"DOCTYPE html", true, false},
      {htIdent, u"p", u"", false, false},
      {htString, u"", u"a ", true, false},
      {htString, u"", u"< b", true, false},
      {htComment, u"", u" c ", true, false},
      {htIdent, u"br", u"", true, false},
      {htIdent, u"p", u"", false, true},
      {htString, u"", u"x", true, false},
  };
  EXPECT_EQ(Items(u"<!DOCTYPE html><P>a < b<!-- c --><br/></P>x"), expected);
}

TEST(Parser, AttributeValues) {
  struct Case {
    StringView in;
    std::vector<String> attrs;
  };
  const Case cases[] = {
      {u"<a href=page?x=1&y=2 title='t'>", {u"href=page?x=1&y=2", u"title=t"}},
      {u"<input checked disabled=disabled>", {u"checked=checked", u"disabled=disabled"}},
      {u"<a href=1 href=2>", {u"href=1"}},          // the first valued one wins
      {u"<a b b=1>", {u"b=b"}},                     // a bare name is its own value
      {u"<a b=1 b>", {u"b=b"}},                     // ... and a repeated one replaces
      {u"<a b=c=d>", {u"b=c=d"}},
      {u"<a B = \"x\" C='&lt;'>", {u"b=x", u"c=<"}},
      {u"<a b=/x>", {u"b=/x"}},
      {u"<a b=>", {}},                              // no value: left out
      {u"<a b=x<c>", {u"b=x<c"}},
      {u"<a {Name}=1 ZZ=2>", {u"zz=2", u"{name}=1"}},
      {u"<a id=1 _x=2 Zeta=3 alpha=4>", {u"_x=2", u"alpha=4", u"id=1", u"zeta=3"}},
      {u"<a b<!--c-->=1>", {u"b=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrsOf(String(c.in)), c.attrs) << StringToUTF8(c.in);
}

TEST(Parser, QuotedAttributesAmongOtherForms) {
  // Plain name="value" pairs are read straight from the text; every other
  // form around them goes through the tokens, and both must agree.
  struct Case {
    StringView in;
    std::vector<String> attrs;
  };
  const Case cases[] = {
      {u"<a x=\"1\" y=2 z='3'>", {u"x=1", u"y=2", u"z=3"}},
      {u"<a X=\"1\" x=\"2\" x>", {u"x=x"}},
      {u"<a x=\"1\"y='2'>", {u"x=1", u"y=2"}},
      {u"<a x=\"a&amp;b\" y=\"c\">", {u"x=a&b", u"y=c"}},
      {u"<a x=\"1\" \"y\"=\"2\">", {u"x=1", u"y=2"}},
      {u"<a x = \"1\" y\t=\n'2'>", {u"x=1", u"y=2"}},
      {u"<a x=\"<b>\" y=\"'\" z='\"'>", {u"x=<b>", u"y='", u"z=\""}},
      {u"<a x=\"1\"/ y=\"2\">", {u"x=1", u"y=2"}},
      {u"<a x/y=\"1\" {Z}=\"2\">", {u"x/y=1", u"{z}=2"}},
      {u"<a x=\"\" y=''>", {u"x=", u"y="}},
      {u"<a x=\"1\"\x01y=\"2\">", {u"\x01y=2", u"x=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrsOf(String(c.in)), c.attrs) << StringToUTF8(c.in);
  // A value the text ends in drops the tag, as it does when read by tokens.
  EXPECT_TRUE(Items(u"<a x=\"1\" y=\"2").empty());
  EXPECT_TRUE(Items(u"<a x=\"1\"").empty());
  // XML names keep their case.
  THtmlParser p(u"<A Bc=\"1\" bc=\"2\"/>", true);
  ASSERT_TRUE(p.NextItem());
  ASSERT_EQ(p.Attributes->Count, 2);
  EXPECT_EQ(p.Attributes->GetName(0), u"Bc");
  EXPECT_EQ(p.Attributes->GetValue(1), u"2");
  EXPECT_TRUE(p.TagClosed);
}

TEST(Parser, ManyAttributesEndUpSortedAndUnique) {
  // Names arrive in reverse order, each twice (the valued repeat is dropped,
  // the bare repeat replaces the value).
  String tag = u"<a";
  for (int i = 3000; i > 0; --i) {
    String name = u"n" + IntToStr(100000 + i);
    tag += u" " + name + u"=" + IntToStr(i) + u" " + (i % 2 ? name : name + u"=x");
  }
  THtmlParser p(tag + u">", false);
  ASSERT_TRUE(p.NextItem());
  THtAttributes* a = p.Attributes;
  ASSERT_EQ(a->Count, 3000);
  for (int i = 0; i < a->Count; ++i) {
    String name = u"n" + IntToStr(100001 + i);
    ASSERT_EQ(a->GetName(i), name);
    ASSERT_EQ(a->GetValue(i), (i + 1) % 2 ? name : IntToStr(i + 1));
  }
  EXPECT_EQ(a->Indexof(u"N100500"), 499);
}

TEST(Parser, RepeatsFoundAcrossTheFirstAttributes) {
  // Repeats of early names arriving after a growing number of others: the
  // lookup must find them however many attributes came in between.
  for (int others : {14, 15, 16, 17, 40}) {
    String tag = u"<a first=1";
    for (int i = 0; i < others; ++i) tag += u" m" + IntToStr(i) + u"=" + IntToStr(i);
    tag += u" first=2 m0=x first M1>";  // names fold before the lookup
    THtmlParser p(tag, false);
    ASSERT_TRUE(p.NextItem());
    THtAttributes* a = p.Attributes;
    ASSERT_EQ(a->Count, others + 1) << others;
    EXPECT_EQ(a->GetAttribute(u"first"), u"first") << others;
    EXPECT_EQ(a->GetAttribute(u"m0"), u"0") << others;
    EXPECT_EQ(a->GetAttribute(u"m1"), u"m1") << others;  // bare names read folded
  }
}

TEST(Parser, EachTagHasOnlyItsOwnAttributes) {
  // The lists are read one after another without a node taking them: no
  // name of an earlier tag may count as a repeat in a later one, and no
  // earlier value may remain.
  String many = u"<m";
  for (int i = 0; i < 20; ++i) many += u" m" + IntToStr(i) + u"=" + IntToStr(i);
  THtmlParser p(u"<a x=1 y=2 z=3><b x=9><c>" + many + u"><d Y=4 m3>", false);
  std::vector<std::vector<String>> lists;
  while (p.NextItem()) {
    std::vector<String> r;
    for (int i = 0; p.Attributes && i < p.Attributes->Count; ++i)
      r.push_back(p.Attributes->GetName(i) + u"=" + p.Attributes->GetValue(i));
    lists.push_back(r);
  }
  ASSERT_EQ(lists.size(), 5u);
  EXPECT_EQ(lists[0], (std::vector<String>{u"x=1", u"y=2", u"z=3"}));
  EXPECT_EQ(lists[1], (std::vector<String>{u"x=9"}));
  EXPECT_TRUE(lists[2].empty());
  EXPECT_EQ(lists[3].size(), 20u);
  EXPECT_EQ(lists[4], (std::vector<String>{u"m3=m3", u"y=4"}));
}

TEST(Parser, SelfClosingAndRawElements) {
  std::vector<TItem> expected = {{htIdent, u"br", u"", true, false}};
  EXPECT_EQ(Items(u"<br/>"), expected);
  expected = {{htIdent, u"script", u"", true, false}};
  EXPECT_EQ(Items(u"<script src=\"x\"/>"), expected);
  // The "/" belongs to the unquoted value: not self-closed, and no body.
  THtmlParser p(u"<script src=x/>", false);
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Attributes->GetAttribute(u"src"), u"x/");
  EXPECT_EQ(p.Value, u"");

  expected = {{htStyle, u"style", u"p {}", true, false}, {htString, u"", u"x", true, false}};
  EXPECT_EQ(Items(u"<style>p {}</style>x"), expected);
  expected = {{htScript, u"script", u"if (a<b) x();", true, false}, {htString, u"", u"y", true, false}};
  EXPECT_EQ(Items(u"<script type=text/javascript>if (a<b) x();</SCRIPT>y"), expected);
  // Without a raw body the text up to the end tag is gathered.
  expected = {{htIdent, u"style", u"p{}", true, false}, {htString, u"", u"z", true, false}};
  EXPECT_EQ(Items(u"<style media=/x>p{}</style>z"), expected);
}

TEST(Parser, RawElementWithoutEndTagKeepsItsBody) {
  std::vector<TItem> expected = {{htIdent, u"p", u"", false, false},
                                 {htScript, u"script", u"var a = 1;", true, false}};
  EXPECT_EQ(Items(u"<p><script>var a = 1;"), expected);
  expected = {{htStyle, u"style", u"b{}", true, false}};
  EXPECT_EQ(Items(u"<style>b{}"), expected);
}

TEST(Parser, MalformedMarkupIsRepaired) {
  struct Case {
    StringView in;
    std::vector<TItem> items;
  };
  const Case cases[] = {
      // A tag cut off by the end of the text is dropped.
      {u"<a href", {}},
      {u"x<a href=1", {{htString, u"", u"x", true, false}}},
      // "</ div>" is dropped, and what follows is no end tag.
      {u"</ div>t", {{htString, u"", u"t", true, false}}},
      {u"</>t", {{htString, u"", u"t", true, false}}},
      // A "<" inside a tag starts the next item.
      {u"<a <b>", {{htIdent, u"a", u"", false, false}, {htIdent, u"b", u"", false, false}}},
      // A stray end tag of a raw element swallows nothing.
      {u"a</script>b", {{htString, u"", u"a", true, false},
                        {htIdent, u"script", u"", false, true},
                        {htString, u"", u"b", true, false}}},
      {u"<<<", {{htString, u"", u"<", true, false}, {htString, u"", u"<", true, false},
                {htString, u"", u"<", true, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(String(c.in)), c.items) << StringToUTF8(c.in);
}

TEST(Parser, EndTagNamesAndCase) {
  std::vector<TItem> expected = {{htIdent, u"div", u"", false, true}};
  EXPECT_EQ(Items(u"</DIV x=1>"), expected);
  THtmlParser p(u"<DIV A=1></DIV>", false);
  p.SetCaseSensitive(true);
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Tag, u"DIV");
  EXPECT_EQ(p.Attributes->GetName(0), u"A");
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Tag, u"DIV");
  EXPECT_TRUE(p.IsCloseTag);

  // Switching after the first item (a document type met) applies to the
  // attribute list kept for the next items too.
  THtmlParser q(u"<a B=1><c D=2>", false);
  ASSERT_TRUE(q.NextItem());
  EXPECT_EQ(q.Attributes->GetName(0), u"b");
  q.SetCaseSensitive(true);
  ASSERT_TRUE(q.NextItem());
  EXPECT_EQ(q.Tag, u"c");
  EXPECT_EQ(q.Attributes->GetName(0), u"D");
}

TEST(Parser, TagNamesAreSharedPerParse) {
  THtmlParser p(u"<div><p></p><div></div>", false);
  while (p.NextItem()) {
  }
  // "*" is entered at creation; then one record per distinct name.
  EXPECT_EQ(p.TagList->Count(), 3);
  EXPECT_NE(p.TagList->Find(u"*"), nullptr);
}

TEST(Parser, EndTagsInEveryForm) {
  // "</name>" is read in one step, the other forms token by token: each
  // gives the item its tokens give.
  struct Case {
    StringView in;
    std::vector<TItem> items;
  };
  const TItem endP{htIdent, u"p", u"", false, true};
  const TItem x{htString, u"", u"x", true, false};
  const Case cases[] = {
      {u"</p>x", {endP, x}},
      {u"</P>x", {endP, x}},
      {u"</p >x", {endP, x}},
      {u"</p\n>x", {endP, x}},
      {u"</p/>x", {{htIdent, u"p", u"", true, true}, x}},
      {u"</p x=1>x", {endP, x}},
      {u"</h1></H2>", {{htIdent, u"h1", u"", false, true}, {htIdent, u"h2", u"", false, true}}},
      {u"</1>x", {{htIdent, u"1", u"", false, true}, x}},
      {u"</p-q>x", {{htIdent, u"p-q", u"", false, true}, x}},
      {u"</xbody>x", {{htIdent, u"body", u"", false, true}, x}},
      {u"</p", {}},
      {u"</p<b>", {endP, {htIdent, u"b", u"", false, false}}},
      // After an end tag, even of a raw element, text follows.
      {u"</style>a<b", {{htIdent, u"style", u"", false, true}, {htString, u"", u"a", true, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(String(c.in)), c.items) << StringToUTF8(c.in);
  // XML keeps the name's case; the position is that of the closing ">".
  THtmlParser p(u"<A></A>", true);
  ASSERT_TRUE(p.NextItem());
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Tag, u"A");
  EXPECT_TRUE(p.IsCloseTag);
  EXPECT_EQ(p.StartPos, 6);
}

TEST(Parser, RepeatCurrentAndStartPos) {
  THtmlParser p(u"ab<p>", false);
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.StartPos, 0);
  p.RepeatCurrent = true;
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Value, u"ab");
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Tag, u"p");
  EXPECT_EQ(p.StartPos, 4);  // the ">" that completed the item
  EXPECT_FALSE(p.NextItem());
  EXPECT_FALSE(p.NextItem());
}

TEST(Parser, XmlModeErrors) {
  struct Case {
    StringView in;
    const char* message;
  };
  const Case cases[] = {
      {u"<a b=c>", "Attribute b value expected but c found. Line 0 position 7"},
      {u"<r>\n<a xY=1/>", "Attribute xY value expected but 1 found. Line 1 position 12"},
      {u"a<1", "Invalid tag name 1. Line 0 position 2"},
  };
  for (const Case& c : cases) {
    try {
      Items(String(c.in), true);
      ADD_FAILURE() << c.message;
    } catch (const EHtmlParserException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Well-formed XML keeps names as written.
  std::vector<TItem> expected = {{htDirective, u"", u"xml version=\"1.0\"", true, false},
                                 {htIdent, u"Root", u"", false, false},
                                 {htIdent, u"script", u"", false, false},
                                 {htString, u"", u"a<b", true, false}};
  EXPECT_EQ(Items(u"<?xml version=\"1.0\"?><Root><script>a&lt;b", true), expected);
}

TEST(Parser, HtmlModeNeverRaises) {
  const StringView inputs[] = {
      u"<", u"<!", u"<!-", u"<?", u"<![CDATA[", u"&", u"&#", u"&#x", u"<a b='", u"<a b=\"x",
      u"<a =1>", u"<a b=", u"<a/", u"</", u"<script", u"<script>", u"<style><!--", u"\0<\0a",
      u"<a\0b=\0>", u"'\"<>=/", u"<a b='&#xD800;' c=&#55296>",
  };
  for (StringView in : inputs) {
    for (bool strings : {false, true}) {
      EXPECT_NO_THROW({
        THtmlParser p(String(in), false);
        int guard = 0;
        while (p.NextItem() && ++guard < 100) {
        }
        EXPECT_LT(guard, 100);
        (void)strings;
      }) << StringToUTF8(in);
    }
  }
}
