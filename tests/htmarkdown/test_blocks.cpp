// Block structure: paragraphs, headings, rules, quotes, lists, tables and
// code blocks, as whole documents in and HTML out.
#include <gtest/gtest.h>

#include "helpers.h"

namespace ht {
namespace {

TEST(MdBlocks, ParagraphsHeadingsAndRules) {
  ExpectCases({
      // one line break joins, a blank line separates
      {u"a\nb", u"\n<p>a b\n</p>\n"},
      {u"a  \r\nb", u"\n<p>a  \n<br/>b\n</p>\n"},
      {u"a\n\nb", u"\n<p>a\n</p>\n\n<p>b\n</p>\n"},
      // the "=" underline is dropped and makes an h1; "---" after text an h2,
      // after a blank line a rule
      {u"Title\n===\n\ntext", u"<h1>Title</h1>\n\n<p>text\n</p>\n"},
      {u"Sub\n---", u"<h2>Sub</h2>\n"},
      {u"a\n\n---\nb", u"\n<p>a\n\n</p>\n<hr/>\n\n<p>b\n</p>\n"},
      {u"***\n___", u"<hr/>\n<hr/>\n"},
      {u"###### six ##", u"<h6> six </h6>\n"},
      // levels past six write h6 (the count saturates, so no level wraps)
      {u"####### seven", u"<h6> seven</h6>\n"},
      {String(70000, u'#') + u" many", u"<h6> many</h6>\n"},
      // a rule or heading closes the paragraph it follows
      {u"text\n***", u"\n<p>text\n</p>\n<hr/>\n"},
  });
}

TEST(MdBlocks, ExactLineEndings) {
  TMDParser p(u"# H\n\npara\n");
  p.Render();
  EXPECT_EQ(p.OutStream->AsString(), u"<h1> H</h1>\r\n\r\n<p>para\r\n</p>\r\n");
  EXPECT_EQ(p.Count(), 3);
}

TEST(MdBlocks, Quotes) {
  ExpectCases({
      {u"> a\n> b", u"<blockquote>\na b\n</blockquote>\n"},
      // a nested level, and back; a line without ">" continues the quote
      {u"> a\n> > b\n> c\nd",
       u"<blockquote>\na\n<blockquote>\nb\n</blockquote>\n\n<p>c d\n</p>\n</blockquote>\n"},
      // a blank line ends the quote; the text after it is a paragraph
      {u"> a\n\nb", u"<blockquote>\na\n\n</blockquote>\n\n<p>b\n</p>\n"},
      // a list inside a quote is closed before the quote
      {u"> - a\nb", u"<blockquote>\n<ul>\n<li> a b</li>\n</ul>\n</blockquote>\n"},
      {u"> - a\n\nb", u"<blockquote>\n<ul>\n<li> a\n</li>\n</ul>\n</blockquote>\n\n<p>b\n</p>\n"},
  });
}

TEST(MdBlocks, Lists) {
  ExpectCases({
      // four spaces or a tab open a list inside the first item; going back
      // closes it, item first
      {u"- a\n    - b\n- c",
       u"<ul>\n<li> a<ul>\n<li> b</li>\n</ul>\n</li>\n<li> c</li>\n</ul>\n"},
      {u"* a\n\t+ b\n* c",
       u"<ul>\n<li> a<ul>\n<li> b</li>\n</ul>\n</li>\n<li> c</li>\n</ul>\n"},
      // the item text follows the first dot; the list numbers the items
      {u"1.5 word", u"<ol>\n<li>5 word</li>\n</ol>\n"},
      {u"3. a\n7. b", u"<ol>\n<li> a</li>\n<li> b</li>\n</ol>\n"},
      // ordered items take their continuation lines too
      {u"1. a [b\n   c](u)\n2. d", u"<ol>\n<li> a <a href=\"u\">b    c</a></li>\n<li> d</li>\n</ol>\n"},
      // a dot after blanks only is no item
      {u"  . x", u"\n<p>  . x\n</p>\n"},
      // a continuation line joins the item; a heading ends the list
      {u"- a\nmore\n# h", u"<ul>\n<li> a more</li>\n</ul>\n<h1> h</h1>\n"},
      // an item two levels deeper is text of the item above
      {u"- a\n        - b", u"<ul>\n<li> a<pre><code>\n    - b\n</code></pre>\n</li>\n</ul>\n"},
  });
}

TEST(MdBlocks, TablesWithAlignment) {
  ExpectCases({
      {u"| h1 | h2 |\n|---|:---:|\n| a | b |\n| c | d |\nafter",
       u"<table><tr><th>h1</th><th>h2</th></tr>"
       u"<tr><td>a</td><td align=\"center\">b</td></tr>"
       u"<tr><td>c</td><td align=\"center\">d</td></tr></table>\n<p>after\n</p>\n"},
      {u"|a|b|c\n|--:|:-:|---\n|1|2|3",
       u"<table><tr><th>a</th><th>b</th><th>c</th></tr>"
       u"<tr><td align=\"right\">1</td><td align=\"center\">2</td><td>3</td></tr></table>"},
      // a trailing break on a row writes nothing inside the table
      {u"|a|  \n|b|\\", u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"},
  });
}

TEST(MdBlocks, ColumnsPastTheLastAlignedOneHaveNoAlignment) {
  String head = u"|", sep = u"|", row = u"|";
  for (int j = 0; j < 1030; ++j) {
    head += u"h|";
    sep += u":---:|";
    row += u"c|";
  }
  String html = Md(head + u"\n" + sep + u"\n" + row);
  size_t centred = 0;
  for (size_t at = html.find(u"<td align=\"center\">c</td>"); at != String::npos;
       at = html.find(u"<td align=\"center\">c</td>", at + 1))
    ++centred;
  EXPECT_EQ(centred, 1025u);
  EXPECT_NE(html.find(u"<td align=\"center\">c</td><td>c</td><td>c</td><td>c</td><td>c</td><td>c</td></tr>"),
            String::npos);
}

TEST(MdBlocks, FencedCodeKeepsItsLines) {
  ExpectCases({
      // no line inside a fence is classified: headings, quotes, link
      // definitions, trailing backslashes and underlines stay text
      {u"```\n# h\n> q\n[a]: b\nx\\\n===\n---\n```\nafter",
       u"<pre><code># h\n&gt; q\n[a]: b\nx\\\n===\n---\n</code></pre>\n<p>after\n</p>\n"},
      // only a fence opened in a quote loses the quote markers of its lines
      {u"> ~~~\n> # in\n> ~~~", u"<blockquote>\n<pre><code># in\n</code></pre></blockquote>\n"},
      // an unclosed fence runs to the end
      {u"text\n```\n<b>", u"\n<p>text\n</p>\n<pre><code>&lt;b&gt;\n</code></pre>"},
      // an underline after the closing fence does not reopen it
      {u"```\nx\n```\n---\ny", u"<pre><code>x\n</code></pre><hr/>\n\n<p>y\n</p>\n"},
      // a fence closes only at its own character, at least as long, alone
      {u"````md\n```js\n*a*\n```\n````\nb",
       u"<pre><code>```js\n*a*\n```\n</code></pre>\n<p>b\n</p>\n"},
      {u"~~~\n```\n~~\n~~~~\nb", u"<pre><code>```\n~~\n</code></pre>\n<p>b\n</p>\n"},
  });
}

TEST(MdBlocks, FencedCodeGoesToTheHandlerWhenItNamesALanguage) {
  String seenCode, seenLang;
  auto handler = [&](String& Code, const String& Lang) {
    seenCode = Code;
    seenLang = Lang;
    Code = u"<b>" + Lang + u"</b>";
    return true;
  };
  EXPECT_EQ(Md(u"```pascal \nbegin <x>\n```", handler), u"<pre><code><b>pascal</b></code></pre>");
  EXPECT_EQ(seenCode, u"begin <x>\r\n");
  EXPECT_EQ(seenLang, u"pascal");
  // a handler that declines, and a fence without a language, escape
  EXPECT_EQ(Md(u"```js\n<x>\n```", [](String&, const String&) { return false; }),
            u"<pre><code>&lt;x&gt;\n</code></pre>");
  seenLang = u"none";
  EXPECT_EQ(Md(u"```\n<x>\n```", handler), u"<pre><code>&lt;x&gt;\n</code></pre>");
  EXPECT_EQ(seenLang, u"none");
  EXPECT_EQ(Md(u"~~~js\n<x>\n~~~"), u"<pre><code>&lt;x&gt;\n</code></pre>");
  // The word is read from the opening line wherever the fence stands and
  // however long it is; the closing line names none.
  ExpectCases({
      {u"> ```` c++ \n> x\n> ````", u"<blockquote>\n<pre><code><b>c++</b></code></pre></blockquote>\n"},
      {u"  ~~~py\nx\n  ~~~", u"<pre><code><b>py</b></code></pre>"},
      {String(40, u'`') + u"rust\nx\n" + String(41, u'`'), u"<pre><code><b>rust</b></code></pre>"},
      {u"```a b\nx\n```\n```\ny\n```", u"<pre><code><b>a b</b></code></pre><pre><code>y\n</code></pre>"},
  }, [&](const String& S) { return Md(S, handler); });
}

TEST(MdBlocks, IndentedCodeKeepsEveryCharacter) {
  ExpectCases({
      // one level goes: a tab or four spaces; trailing backslashes and
      // blanks stay and make no break
      {u"\tif (a) x = 1;\\\n    \ty < 2  \n\nafter",
       u"<pre><code>\nif (a) x = 1;\\\n\ty &lt; 2  \n</code></pre>\n\n<p>after\n</p>\n"},
      {u"text\n\n        deep", u"\n<p>text\n\n</p>\n<pre><code>\n    deep\n</code></pre>\n"},
      // code at the end of the text is closed
      {u"    x", u"<pre><code>\nx\n</code></pre>\n"},
  });
}

TEST(MdBlocks, RawHtmlBlocks) {
  ExpectCases({
      // after a blank line, up to the next blank line, as it is
      {u"<div class=\"a\">\n*x*\n</div>\n\n*y*",
       u"<div class=\"a\">\n*x*\n</div>\n\n<p><em>y</em>\n</p>\n"},
      {u"text\n\n<img src=\"https://x.org/a.png\">", u"\n<p>text\n\n</p>\n<img src=\"https://x.org/a.png\">\n"},
      // a comment is no automatic link, even when its one word holds a dot
      {u"<!--introduced_in=v0.10.0-->\n\ntext", u"<!--introduced_in=v0.10.0-->\n\n<p>text\n</p>\n"},
      // an automatic link and a "<" that starts no tag are text
      {u"<www.x.org:80>", u"\n<p><a href=\"www.x.org:80\">www.x.org:80</a>\n</p>\n"},
      {u"< 5", u"\n<p>&lt; 5\n</p>\n"},
      // an unclosed HTML block ends with the text
      {u"<div", u"<div\n"},
  });
}

}  // namespace
}  // namespace ht
