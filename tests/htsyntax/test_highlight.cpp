// The highlighters through their class references: HTML and Markdown
// source in, HTML out.
#include <gtest/gtest.h>

#include <memory>

#include "base/exceptions.h"
#include "htmarkdown/htmarkdown.h"
#include "htsyntax/htsyntax.h"
#include "htutils/faststring.h"
#include "support/alloc_counter.h"

namespace ht {
namespace {

String Highlight(const THtSyntaxHighlightClass* Kind, const String& Code) {
  std::unique_ptr<THtSyntaxHighlight> h(Kind->Create(Code));
  return h->Render();
}

TEST(Highlight, ClassReferencesCreateEachKind) {
  const THtSyntaxHighlightClass* kinds[] = {THtPascalHighlight::StaticClass(), THtHTMLHighlight::StaticClass(),
                                            THtMarkdownHighlight::StaticClass()};
  for (const THtSyntaxHighlightClass* k : kinds) {
    std::unique_ptr<THtSyntaxHighlight> h(k->Create(u"x"));
    EXPECT_EQ(h->ClassType(), k);
    EXPECT_TRUE(h->Is<THtSyntaxHighlight>());
  }
  EXPECT_THROW(THtSyntaxHighlight::StaticClass()->Create(u"x"), EAbstractError);
}

TEST(Highlight, HtmlSource) {
  const struct {
    String In, Out;
  } cases[] = {
      {u"<div class=\"a\"></div>",
       u"<pre>&lt;<span color=\"maroon\"><b>div</b></span> <b>class</b>=<span color=\"blue\">\"a\"</span>&gt;"
       u"&lt;/<span color=\"maroon\"><b>div</b></span>&gt;</pre>"},
      // a comment is visible, escaped text
      {u"<!-- a<b & c -->", u"<pre><span color=\"green\">&lt;!-- a&lt;b &amp; c --&gt;</span></pre>"},
      // names are escaped too: an unquoted value, a tag name
      {u"<P title=x&copy>T&amp;", u"<pre>&lt;<span color=\"maroon\"><b>p</b></span> <b>title</b>="
                                  u"<span color=\"blue\">x&amp;copy</span>&gt;T&amp;amp;</pre>"},
      // blanks around the source stay
      {u"  <br>\n", u"<pre>  &lt;<span color=\"maroon\"><b>br</b></span>&gt;\n</pre>"},
      {u"", u"<pre></pre>"},
      // malformed: unterminated tag, comment and quoted value
      {u"<a href=\"x", u"<pre>&lt;<span color=\"maroon\"><b>a</b></span> <b>href</b>=<span color=\"blue\">\"x</span></pre>"},
      {u"<!-- open", u"<pre><span color=\"green\">&lt;!-- open</span></pre>"},
      {u"a <", u"<pre>a &lt;</pre>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    EXPECT_EQ(THtHTMLHighlight::Convert(c.In), c.Out);
    EXPECT_EQ(Highlight(THtHTMLHighlight::StaticClass(), c.In), c.Out);
  }
}

TEST(Highlight, ScriptAndStyleBodiesKeepTheirText) {
  EXPECT_EQ(THtHTMLHighlight::Convert(u"<script>if (a<b) x();</script>"),
            u"<pre>&lt;<span color=\"maroon\"><b>script</b></span>&gt;if (a&lt;b) x();"
            u"&lt;/<span color=\"maroon\"><b>script</b></span>&gt;</pre>");
}

TEST(Highlight, SecondRenderGivesOnlyTheWrappers) {
  THtHTMLHighlight h(u" <b>x</b> ");
  EXPECT_NE(h.Render(), u"<pre></pre>");
  EXPECT_EQ(h.Render(), u"<pre></pre>");
}

TEST(Highlight, MarkdownIsRenderedWithoutPre) {
  EXPECT_EQ(Highlight(THtMarkdownHighlight::StaticClass(), u"# T\n\n```pascal\nbegin\n```"),
            u"<h1> T</h1>\r\n\r\n<pre><code>begin\r\n</code></pre>");
  EXPECT_EQ(Highlight(THtMarkdownHighlight::StaticClass(), u""), u"");
}

// A Markdown document is copied at most once, into Code, which the parser
// reads; a temporary (a selection's text) is moved in, not copied. Each
// copy is as many fresh pages as the text takes, which a large paste pays
// for. The HTML is the one of a parser of its own copy.
TEST(Highlight, MarkdownTextCopiedAtMostOnce) {
  String text;
  for (int i = 0; i < 3000; ++i) text += u"## Part\n\nSome *text* with `code` and [a link](https://example.org).\n\n";
  const size_t bytes = text.size() * sizeof(Char);
  TMDParser own(text);
  own.Render();
  const String html = own.OutStream->AsString();
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved in" : "copied");
    String temporary = text;
    std::unique_ptr<THtSyntaxHighlight> h;
    {
      htest::TAllocCount count;
      if (moved)
        h.reset(THtMarkdownHighlight::StaticClass()->Create(std::move(temporary)));
      else
        h.reset(THtMarkdownHighlight::StaticClass()->Create(text));
      EXPECT_LT(count.Bytes(), moved ? bytes / 4 : bytes * 5 / 4);
    }
    EXPECT_EQ(h->Render(), html);
  }
}

String Repeat(StringView Unit, size_t Times) {
  String s;
  for (size_t i = 0; i < Times; ++i) s.append(Unit);
  return s;
}

// Long runs of unterminated markup highlight in one pass and lose nothing.
TEST(Highlight, LongMalformedHtml) {
  const String cases[] = {Repeat(u"<", 100000), Repeat(u"<a ", 100000), u"<!--" + Repeat(u"x<", 100000),
                          u"<a title=\"" + Repeat(u"&", 100000), Repeat(u"</", 100000), Repeat(u"<a=", 100000)};
  for (const String& code : cases) {
    String html = THtHTMLHighlight::Convert(code);
    EXPECT_GE(html.size(), code.size() + 11);
  }
}

}  // namespace
}  // namespace ht
