// Inline syntax of one text through Escape, links and references through
// whole documents, and the extension hook.
#include <gtest/gtest.h>

#include "helpers.h"

namespace ht {
namespace {

TEST(MdInline, CharactersAndMarkers) {
  TMDParser p(u"");
  ExpectCases({
      {u"a < b, a<b> &nbsp; a&b", u"a &lt; b, a<b> &nbsp; a&amp;b"},
      {u"&#169; &#x1F600; &<p>;", u"&#169; &amp;#x1F600; &amp;<p>;"},
      {u">x > y, a>z", u">x &gt; y, a>z"},
      {u"\\*not\\* \\<b>", u"*not* &lt;b>"},
      {u"<www.x.org> <span>x</span>",
       u"<a href=\"www.x.org\">www.x.org</a> <span>x</span>"},
      // a tag with a URL in an attribute stays a tag
      {u"<me@x.org> <a href=\"https://x.org\">site</a>",
       u"<a href=\"me@x.org\">me@x.org</a> <a href=\"https://x.org\">site</a>"},
      // a lone "* " is copied, snake_case keeps its underscores
      {u"a * b snake_case *word* **strong** _u_", u"a * b snake_case <em>word</em> <strong>strong</strong> <em>u</em>"},
      {u"***both***", u"<strong><em>both</em></strong><em></em>"},
      {u"~~gone~~ H~2~O x^2^", u"<s>gone</s> H<sub>2</sub>O x<sup>2</sup>"},
      {u"`a<b` and ``x ` y``", u"<code>a&lt;b</code> and <code>x ` y</code>"},
      // a surrogate pair after "^" stays one character
      {u"^\U0001F600^", u"<sup>&#x01F600;</sup>"},
  }, [&](const String& S) { return p.Escape(S); });
}

TEST(MdInline, UnclosedMarkersCloseAtTheEndOfTheirText) {
  TMDParser p(u"");
  // innermost first, and a marker closed across another reopens it
  EXPECT_EQ(p.Escape(u"x *a **b"), u"x <em>a <strong>b</strong></em>");
  EXPECT_FALSE(p.fEM || p.fBold || p.fStrikeout);
  EXPECT_EQ(p.Escape(u"*a **b* c**"), u"<em>a <strong>b</strong></em><strong> c</strong>");
  EXPECT_EQ(p.Escape(u"~~s ^t"), u"<s>s <sup>t</sup></s>");
  // the next text starts plain: a stray "*" does not leak into later blocks
  EXPECT_EQ(Md(u"2*3 is six\n\n# head\n\n| a |\n|---|\n| b |"),
            u"\n<p>2<em>3 is six</em>\n\n</p>\n<h1> head</h1>\n\n"
            u"<table><tr><th>a</th></tr><tr><td>b</td></tr></table>");
  // a marker spanning a hard break closes at the break
  EXPECT_EQ(Md(u"*a\\\nb*"), u"\n<p><em>a</em>\n<br/>b*\n</p>\n");
}

TEST(MdInline, LinksImagesAndNotes) {
  ExpectCases({
      {u"![alt text](a.png \"T\")", u"\n<p><img src=\"a.png \" title=\"T\" alt=\"alt text\"/>\n</p>\n"},
      {u"[go](http://x.org/?a=1&b=2)", u"\n<p><a href=\"http://x.org/?a=1&amp;b=2\">go</a>\n</p>\n"},
      // attributes are escaped; a title loses its own quotes
      {u"![say \"hi\"](a.png \"a \"q\" b\")",
       u"\n<p><img src=\"a.png \" title=\"a &quot;q&quot; b\" alt=\"say &quot;hi&quot;\"/>\n</p>\n"},
      {u"[a<b](x\"y)", u"\n<p><a href=\"x\" title=\"y\">a&lt;b</a>\n</p>\n"},
      // an image as the text of a link is the link's content
      {u"[![badge](b.svg)](http://x)", u"\n<p><a href=\"http://x\"><img src=\"b.svg\" alt=\"badge\"/></a>\n</p>\n"},
      {u"[^1]", u"\n<p><a href=\"#\" title=\"1\">[1]</a>\n</p>\n"},
      {u"[^<\"n>]", u"\n<p><a href=\"#\" title=\"&lt;&quot;n&gt;\">[&lt;\"n&gt;]</a>\n</p>\n"},
      // references: the text itself, an explicit label, an empty label
      {u"[Word] and [the site][WORD] and ![pic][]\n\n[word]: http://w.org/a\"b \"Title\"\n[pic]: <p.png>",
       u"\n<p><a href=\"http://w.org/a&quot;b\" title=\"Title\">Word</a> and "
       u"<a href=\"http://w.org/a&quot;b\" title=\"Title\">the site</a> and <img src=\"p.png\" alt=\"pic\"/>\n\n</p>\n"},
      // undefined references stay text, and what they enclose is read
      {u"a[i] = b, ![x], [*y*][z] and [a](", u"\n<p>a[i] = b, ![x], [<em>y</em>][z] and [a](\n</p>\n"},
      // unmatched brackets, parentheses, angle brackets and backticks
      {u"[ ( < ``x` y", u"\n<p>[ ( &lt; ``x` y\n</p>\n"},
  });
}

TEST(MdInline, MakeRefLinkAnswersEmptyForUndefinedLabels) {
  TMDParser p(u"[Home]: /index.html 'Start'\n[^n]: the note");
  EXPECT_EQ(p.Count(), 0);
  EXPECT_EQ(p.MakeRefLink(u"go", u"HOME", false), u"<a href=\"/index.html\" title=\"Start\">go</a>");
  EXPECT_EQ(p.MakeRefLink(u"home", u"", true), u"<img src=\"/index.html\" title=\"Start\" alt=\"home\"/>");
  EXPECT_EQ(p.MakeRefLink(u"x", u"other", false), u"");
  StringView v;
  ASSERT_TRUE(p.FindLinkDefinition(u"^N", v));
  EXPECT_EQ(v, u"the note");
}

// Counts the lines each parser's extension saw, and skips the line after
// one that reads "skip".
class TCountingExtension : public TMDExtension {
  HT_CLASS(TCountingExtension, TMDExtensionClass)
 public:
  static inline int Seen = 0;
  bool ProcessLine(TMDParser* Sender, int32_t& Line) override {
    ++Seen;
    if (Sender->Lines[static_cast<size_t>(Line)].s == u"skip") ++Line;
    return true;
  }
};
HT_IMPLEMENT_CLASS(TCountingExtension, TMDExtensionClassOf<TCountingExtension>, TMDExtension)

TEST(MdInline, ExtensionsSeeEveryLineAndMayMoveTheIndex) {
  TMDParser::RegisterExtenstion(TCountingExtension::StaticClass());
  TMDParser p(u"a\n\nskip\n\nb");
  ASSERT_NE(p.FExtensions, nullptr);
  EXPECT_EQ(p.FExtensions->Count(), 1);
  TCountingExtension::Seen = 0;
  p.Render();
  EXPECT_EQ(TCountingExtension::Seen, 4);
  // the skipped line is not written
  EXPECT_EQ(Lf(p.OutStream->AsString()), u"\n<p>a\n</p>\n\n<p></p>\n\n<p>b\n</p>\n");
}

}  // namespace
}  // namespace ht
