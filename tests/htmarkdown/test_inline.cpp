// Inline syntax of one text through Escape, links and references through
// whole documents, and the extension hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "helpers.h"
#include "htmarkdown/mdtext.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"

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
      {u"***both***", u"<strong><em>both</em></strong>"},
      {u"~~gone~~ H~2~O x^2^", u"<s>gone</s> H<sub>2</sub>O x<sup>2</sup>"},
      {u"`a<b` and ``x ` y``", u"<code>a&lt;b</code> and <code>x ` y</code>"},
      // a surrogate pair after "^" stays one character
      {u"^\U0001F600^", u"<sup>&#x01F600;</sup>"},
  }, [&](const String& S) { return p.Escape(S); });
}

// Code and text escaped by the Markdown converter's own loop are the
// general escaper's bytes: every unit up to U+00FF and some beyond (a pair,
// lone surrogates, a character written by name) at every place of the
// eight-unit steps and their tails, and texts longer than the loop's
// buffer with marks at its edges.
TEST(MdInline, EscapedTextIsTheGeneralEscapers) {
  std::vector<String> texts;
  std::vector<Char> units;
  for (Char c = 0; c <= 0x100; ++c) units.push_back(c);
  for (Char c : {Char(0x2028), Char(0xD83D), Char(0xDE00), Char(0x20AC), Char(0xFFFD)}) units.push_back(c);
  for (size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u})
    for (size_t at = 0; at < n; ++at)
      for (Char c : units) {
        String t(n, u'x');
        t[at] = c;
        texts.push_back(t);
      }
  texts.push_back(u"a\U0001F600<b>\U0001F600&");
  // marks late in a step at every place of the buffer's end
  for (size_t lead = 0; lead < 24; ++lead)
    for (StringView unit : {StringView(u"xxxxxxx&"), StringView(u"xxxxxx&>"), StringView(u"xxx<"), StringView(u"x&")}) {
      String t(lead, u'x');
      for (int k = 0; k < 400; ++k) t.append(unit);
      texts.push_back(t);
    }
  for (size_t n : {1000u, 1016u, 1017u, 1024u, 4100u}) {
    texts.push_back(String(n, u'<'));
    String t(n, u'y');
    for (size_t k = 7; k < n; k += 251) t[k] = k % 2 ? u'&' : u'>';
    texts.push_back(t);
    texts.push_back(t + u"\u00E9" + t);
  }
  for (const String& t : texts) {
    TFastString ours, general;
    EscapeTextInto(t, ours);
    HtmlEscapeInto(t, general);
    ASSERT_EQ(ours.AsString(), general.AsString()) << StringToUTF8(t.substr(0, 40));
  }
}

TEST(MdInline, MarkersWithoutAPartnerAreText) {
  TMDParser p(u"");
  ExpectCases({
      {u"http://example.org/~user/ and x^", u"http://example.org/~user/ and x^"},
      {u"\"a*b\": when it breaks", u"\"a*b\": when it breaks"},
      {u"2*3 is six, file_name and _x", u"2*3 is six, file_name and _x"},
      {u"~~s ^t and **b", u"~~s ^t and **b"},
      // a sub- or superscript holds no blank: "~a b~" is two tildes
      {u"~/a and ~/b, 2^n and 2^m", u"~/a and ~/b, 2^n and 2^m"},
      // an open marker closes at its partner; one left open closes at the end
      {u"x *a **b* c**", u"x <em>a <strong>b</strong></em><strong> c</strong>"},
      {u"*a **b** c", u"<em>a <strong>b</strong> c</em>"},
      // a pair around nothing is text, not an empty element
      {u"x **** y ____ ~~~~ ````", u"x **** y ____ ~~~~ ````"},
      {u"****bold****", u"****bold****"},
      {u"**a ****b", u"<strong>a </strong>**b"},
      {u"````code``", u"``<code>code</code>"},
      // a tag opened again after an outer one closed goes when nothing follows
      {u"***a** b*", u"<strong><em>a</em></strong><em> b</em>"},
      {u"*a **b***", u"<em>a <strong>b</strong></em>"},
  }, [&](const String& S) { return p.Escape(S); });
  EXPECT_FALSE(p.fEM || p.fBold || p.fStrikeout);
  // a marker spanning a hard break closes at the break
  EXPECT_EQ(Md(u"*a\\\nb*"), u"\n<p>*a\n<br/>b*\n</p>\n");
}

TEST(MdInline, EscapesLinksAndAngleBracketsKeepTheirText) {
  ExpectCases({
      // a backslash escapes ASCII punctuation only
      {u"C:\\Users\\name \\* \\\\ \\\u00e9", u"\n<p>C:\\Users\\name * \\ \\\u00e9\n</p>\n"},
      // a destination follows "]" directly
      {u"see [the manual] (chapter two)", u"\n<p>see [the manual] (chapter two)\n</p>\n"},
      {u"read [this]\n(it is short)", u"\n<p>read [this] (it is short)\n</p>\n"},
      {u"[a] [b]\n\n[b]: /u", u"\n<p>[a] <a href=\"/u\">b</a>\n\n</p>\n"},
      // angle brackets that hold no tag are text
      {u"x <not a tag> and <b>bold</b> <!-- c --> <my-el x=1>",
       u"\n<p>x &lt;not a tag> and <b>bold</b> <!-- c --> <my-el x=1>\n</p>\n"},
      {u"<not a tag> starts a line", u"\n<p>&lt;not a tag> starts a line\n</p>\n"},
      {u"a < b > c, a <b > c, x <y> z", u"\n<p>a &lt; b &gt; c, a <b> c, x &lt;y> z\n</p>\n"},
  });
}

// The words of a text; of an HTML fragment's text when Html is set: tags
// dropped, the escapes the converter writes decoded.
std::vector<String> TextWords(StringView Source, bool Html) {
  String text;
  bool tag = false;
  for (Char c : Source) {
    if (Html && c == u'<') tag = true;
    if (!tag) text += c;
    if (c == u'>') tag = false;
  }
  for (auto [from, to] : {std::pair<StringView, StringView>{u"&lt;", u"<"}, {u"&gt;", u">"},
                          {u"&quot;", u"\""}, {u"&amp;", u"&"}})
    for (size_t at = text.find(from); at != String::npos; at = text.find(from, at + 1))
      text.replace(at, from.size(), to);
  std::vector<String> words;
  String word;
  for (Char c : text + u" ") {
    if (c > u' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

// The converter finds partners through tables built from where it stands
// when first asked, and walks runs of markers several at a time: what it
// writes must not depend on either.
TEST(MdInline, PartnersAndRunsReadFromTheConvertersPlace) {
  ExpectCases({
      // the backslash a subscript marker took escapes the bracket after it
      {u"x~\\[a](b)~ y", u"\n<p>x<sub>\\[a](b)</sub> y\n</p>\n"},
      {u"\\\\\\[a](b) \\\\[c](d)", u"\n<p>\\[a](b) \\<a href=\"d\">c</a>\n</p>\n"},
      // a link inside a bracket whose destination never closes
      {u"[a [b](c)](", u"\n<p>[a <a href=\"c\">b</a>](\n</p>\n"},
      {u"[a] [b][c](d) <e", u"\n<p>[a] [b]<a href=\"d\">c</a> &lt;e\n</p>\n"},
      // runs of backticks and doubled markers before a partner
      {u"x ```````a``", u"\n<p>x ````<code>`a</code>\n</p>\n"},
      {u"x ````a`", u"\n<p>x ````a`\n</p>\n"},
      {u"x `````a`", u"\n<p>x ````<code>a</code>\n</p>\n"},
      {u"x ``````a``", u"\n<p>x ````<code>a</code>\n</p>\n"},
      {u"x ````````a`` b`", u"\n<p>x ``````<code>a</code> b`\n</p>\n"},
      {u"****a**", u"\n<p>****a**\n</p>\n"},
      {u"*****a*", u"\n<p>****<em>a</em>\n</p>\n"},
      {u"x ~~~~~~b~~", u"\n<p>x ~~~~<s>b</s>\n</p>\n"},
  });
}

// Markers, partners, line ends and plain runs are searched sixteen units
// a step, and fewer than sixteen left as the last sixteen of the text
// (some read again): a marker, a partner or a line end at any place of a
// step, near the text's start or end, reads as it does anywhere else.
TEST(MdInline, MarkersFoundAtEveryPlaceOfAStep) {
  for (size_t before = 0; before < 20; ++before)
    for (size_t after = 1; after < 20; ++after) {
      const String x(before, u'x'), y(after, u'y');
      SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
      EXPECT_EQ(Md(x + u" `c` [a](u \"t\") *e* & [b]\n" + y),
                u"\n<p>" + x + u" <code>c</code> <a href=\"u \" title=\"t\">a</a> <em>e</em> &amp; [b] " + y +
                    u"\n</p>\n");
      EXPECT_EQ(Md(x + u"[a" + y + u"](" + y + u")"), u"\n<p>" + x + u"<a href=\"" + y + u"\">a" + y + u"</a>\n</p>\n");
    }
}

TEST(MdInline, RealLinesKeepEveryWord) {
  // Lines as they stand in packaged documentation: a home-folder URL, a
  // quoted glob and a starred word, a fence showing a fence, a Windows path.
  const String doc =
      u"Pages live at http://example.org/~user/ and ~admin/ on the host.\n"
      u"\n"
      u"Match with '*' or \"a*b\": when it breaks, it's the shell's fault.\n"
      u"\n"
      u"````markdown\n"
      u"```sh\n"
      u"make *all*\n"
      u"```\n"
      u"# not a heading\n"
      u"````\n"
      u"\n"
      u"Copy it to C:\\Users\\name\\Documents before <the next step>.\n";
  const String html = Md(doc);
  EXPECT_EQ(html.find(u"<em>"), String::npos);
  EXPECT_EQ(html.find(u"<sub>"), String::npos);
  EXPECT_EQ(html.find(u"<h1>"), String::npos);
  // every word but the outer fence lines, in order
  std::vector<String> want = TextWords(doc, false);
  want.erase(std::remove_if(want.begin(), want.end(), [](const String& W) { return W.substr(0, 4) == u"````"; }),
             want.end());
  EXPECT_EQ(TextWords(html, true), want);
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

// The bracketed text of a link is escaped alike in both forms; only the
// tags of known elements stay markup, as they do outside links.
TEST(MdInline, LinkTextIsEscapedInBothForms) {
  ExpectCases({
      {u"[see <the docs> here][r]\n\n[r]: /w", u"\n<p><a href=\"/w\">see &lt;the docs&gt; here</a>\n\n</p>\n"},
      {u"[see <the docs> here](/w)", u"\n<p><a href=\"/w\">see &lt;the docs&gt; here</a>\n</p>\n"},
      {u"[a & b < c][r]\n\n[r]: /w", u"\n<p><a href=\"/w\">a &amp; b &lt; c</a>\n\n</p>\n"},
      {u"[x <b>bold</b> y][r]\n\n[r]: /w", u"\n<p><a href=\"/w\">x <b>bold</b> y</a>\n\n</p>\n"},
      {u"[x <b>bold</b> y](/w)", u"\n<p><a href=\"/w\">x <b>bold</b> y</a>\n</p>\n"},
      {u"[<<x> <br/>][r]\n\n[r]: /w", u"\n<p><a href=\"/w\">&lt;&lt;x&gt; <br/></a>\n\n</p>\n"},
  });
  TMDParser p(u"[r]: /w");
  EXPECT_EQ(p.MakeRefLink(u"<i>a</i> <x>", u"r", false), u"<a href=\"/w\"><i>a</i> &lt;x&gt;</a>");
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
