// Generated content: ::before and ::after elements, list markers and the
// content functions attr(), counter() and counters().
#include <gtest/gtest.h>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class Generated : public EngineTest {
 protected:
  void Load(const String& Css, const String& Html) {
    doc = NewDocument();
    doc->Styles->Parse(Css, -1, false);
    doc->Parse(Html, heUTF16, 0);
  }
  TElement* ById(const String& Id) { return static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", Id)); }
  // The text of the element's ::before (or ::after) element.
  String PseudoText(const String& Id, bool After = false) {
    TStyledHTMLNode* p = After ? ById(Id)->After : ById(Id)->Before;
    return p ? p->FContent : String(u"<none>");
  }
  TOwned<THtDocument> doc;
};

TEST_F(Generated, ListMarkers) {
  Load(u"li::marker {content: counter(list-item) \".\"} ul li::marker {content: counter(list-item, lower-roman)}",
       u"<ol start=5><li id=a>a</li><li>b</li><li id=c>c</li></ol>"
       u"<ol start=x><li id=d>d</li></ol><ul><li>e</li><li id=f>f</li></ul>"
       u"<ol><li value=9>g</li><li id=h>h</li></ol>");
  EXPECT_EQ(ById(u"a")->FContent, u"5.");
  EXPECT_EQ(ById(u"c")->FContent, u"7.");
  EXPECT_EQ(ById(u"d")->FContent, u"1.");
  EXPECT_EQ(ById(u"f")->FContent, u"ii");
  EXPECT_EQ(ById(u"h")->FContent, u"10.");
}

TEST_F(Generated, ContentFunctions) {
  Load(u"div {counter-reset: c} p {counter-increment: c} #n::before {content: \"§\" counters(c, \".\")}"
       u" #s::before {content: \"[\" counter(c, upper-alpha) \"]\"}"
       u" .at::after {content: \"<\" attr(title) \">\"} #none::before {content: \"a\" none}",
       u"<div><p>x</p><div><p>y</p><p id=n>z</p></div><p id=s>w</p></div>"
       u"<span class=at id=t title=hi>t</span><span class=at id=u>u</span><p id=none>n</p>");
  EXPECT_EQ(PseudoText(u"n"), u"§1.2");
  // Earlier siblings' counters are in scope: #s counts on from the inner
  // div's counter.
  EXPECT_EQ(PseudoText(u"s"), u"[C]");
  EXPECT_EQ(PseudoText(u"t", true), u"<hi>");
  EXPECT_EQ(PseudoText(u"u", true), u"<>");
  EXPECT_EQ(PseudoText(u"none"), u"");
  // The generated text is a text child sharing the pseudo-element's style.
  TStyledHTMLNode* b = ById(u"n")->Before;
  ASSERT_EQ(b->Count(), 1);
  auto* text = ObjectAs<TTextElement>(b->FNodes->GetNode(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), u"§1.2");
  EXPECT_EQ(text->FStyle, b->FStyle);
}

TEST_F(Generated, PseudoElementsComeAndGo) {
  Load(u".m::before {content: \"*\"; color: red}", u"<p id=t class=m>a</p><p>b</p>");
  TElement* t = ById(u"t");
  ASSERT_NE(t->Before, nullptr);
  EXPECT_EQ(t->Before->FStyle->TextColor(), 0xFFFF0000u);
  EXPECT_EQ(t->After, nullptr);
  doc->NeedRecalc = doc->NeedRepaint = false;
  t->SetAttribute(u"class", u"other");
  doc->CalcStyle(doc->Styles);
  EXPECT_EQ(t->Before, nullptr);
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
}

// A restyle that takes a generated element out of the flow marks its run
// from the last layout at once, before the next layout rebuilds it.
TEST_F(Generated, OutOfFlowPseudoElementsMarkTheirFirstRun) {
  const char16_t* moves[] = {u"position: absolute", u"float: left", u"position: fixed"};
  for (const char16_t* move : moves) {
    SCOPED_TRACE(StringToUTF8(move));
    Load(String(u".m::before {content: \"*\"} .out::before {") + move + u"}", u"<p id=t class=m>a</p>");
    doc->CalcSize(800, 600);
    TElement* t = ById(u"t");
    auto* before = ObjectAs<TElement>(t->Before);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->FirstRun(), nullptr);
    EXPECT_TRUE(before->FirstRun()->InFlow());
    t->SetAttribute(u"class", u"m out");
    doc->CalcStyle(doc->Styles);
    ASSERT_EQ(ObjectAs<TElement>(t->Before), before);
    EXPECT_FALSE(before->FirstRun()->InFlow());
    EXPECT_TRUE(t->Flags.Contains(efHasOutOfFlowElements));
  }
}

// Generated boxes take the visibility of their element from the first
// layout on: an empty block ::before (a decorative bar) was laid out but
// never painted, and a hidden element's stays unpainted.
TEST_F(Generated, GeneratedBlocksAreVisibleWithTheirElement) {
  Load(u".e::before {content: ''; display: block; height: 4px; background: red}"
       u".e::after {content: ''; position: absolute; top: 8px; width: 10px; height: 2px; background: red}",
       u"<div id=a class=e>text</div><div id=b class=e></div><div id=c class=e style='visibility:hidden'></div>");
  doc->CalcSize(500, 400);
  for (const char16_t* id : {u"a", u"b"}) {
    TElement* e = ById(id);
    ASSERT_NE(e->Before, nullptr);
    ASSERT_NE(e->After, nullptr);
    EXPECT_TRUE(e->Before->Flags.Contains(efVisible));
    EXPECT_TRUE(e->After->Flags.Contains(efVisible));
  }
  EXPECT_FALSE(ById(u"c")->Before->Flags.Contains(efVisible));
  EXPECT_FALSE(ById(u"c")->After->Flags.Contains(efVisible));
}

// An inline element with generated content and no children of its own,
// empty from the start or emptied after a layout, is laid out as a box of
// its own font's height.
TEST_F(Generated, InlineElementWithOnlyGeneratedContent) {
  const char16_t* const html[] = {u"<p>a <q id=x></q> b</p>", u"<p>a <q id=x>quoted</q> b</p>",
                                  u"<p>a <span id=x class=b></span> b</p>", u"<p>a <span id=x class=a>t</span> b</p>"};
  for (const char16_t* h : html) {
    SCOPED_TRACE(StringToUTF8(h));
    Load(u"q::before {content: open-quote} q::after {content: close-quote}"
         u" .b::before {content: '['} .a::after {content: ']'}",
         h);
    doc->CalcSize(500, 400);
    TElement* x = ById(u"x");
    while (x->Count() > 0) x->DeleteChild(x->GetChild(0));
    doc->CalcStyle(doc->Styles);
    doc->CalcSize(500, 400);
    ASSERT_NE(x->FirstRun(), nullptr);
    EXPECT_GT(x->InnerHeight, 0);
  }
}

TEST_F(Generated, TextFormContent) {
  Load(u"div {counter-reset: c 4} div div {counter-reset: c 2}",
       u"<div title=outer><div title=inner><p id=t>x</p></div></div>");
  TElement* t = ById(u"t");
  struct Case {
    const char16_t* Text;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {u"none", u"none"},
      {u"plain", u"plain"},
      {u"counter(c) items", u"2 items"},
      {u"counter(c, upper-roman)!", u"II!"},
      {u"counter(missing) x", u" x"},
      {u"counters(c,.)", u"4.2"},
      {u"page counter(page) of counter(pagecount)", u"page 1 of $$|$#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_EQ(t->ExpandContent(c.Text), c.Expected);
  }
  // attr() reads the parent's attribute.
  EXPECT_EQ(static_cast<TElement*>(t->Parent())->ExpandContent(u"attr(title)"), u"outer");
}

TEST_F(Generated, HugeCounterValuesSaturate) {
  Load(u"li::marker {content: counter(list-item)} div {counter-reset: c 99999999999}"
       u" p {counter-increment: c} p::before {content: counter(c)}",
       u"<ol start=2147483647><li>a</li><li id=b>b</li></ol>"
       u"<ol start=-99999999999999999999><li id=n>n</li></ol><div><p id=p>p</p><p id=q>q</p></div>");
  EXPECT_EQ(ById(u"b")->FContent, u"2147483647");
  EXPECT_FALSE(ById(u"n")->FContent.empty());
  EXPECT_EQ(PseudoText(u"q"), u"2147483647");
}

// Long lists count right to their end: each item's counter comes from its
// predecessor (how fast is bench_elementcascade's concern).
TEST_F(Generated, LongListsCountToTheirEnd) {
  struct Case {
    const char16_t* Css;
    const char16_t* Tag;
    const char16_t* Open;
    const char16_t* Close;
  };
  const Case cases[] = {
      {u"li::marker {content: counter(list-item)}", u"li", u"<ol>", u"</ol>"},
      {u"body {counter-reset: sec} h2 {counter-increment: sec} h2::before {content: counter(sec)}", u"h2",
       u"<div>", u"</div>"},
  };
  const int n = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Tag));
    const String item = u"<" + String(c.Tag) + u">x</" + c.Tag + u">";
    String html = c.Open;
    for (int i = 1; i <= n; ++i) {
      if (i == 1 || i == n / 2 || i == n)
        html += u"<" + String(c.Tag) + u" id=i" + IntToStr(i) + u">x</" + c.Tag + u">";
      else
        html += item;
    }
    html += c.Close;
    Load(c.Css, html);
    for (int i : {1, n / 2, n}) {
      const String id = u"i" + IntToStr(i);
      EXPECT_EQ(String(c.Tag) == u"li" ? ById(id)->FContent : PseudoText(id), IntToStr(i)) << i;
    }
  }
}

}  // namespace
}  // namespace ht::test
