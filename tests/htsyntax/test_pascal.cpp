// The script highlighter: tokens by kind inside a pre element, and
// malformed source highlighted without raising.
#include <gtest/gtest.h>

#include <memory>

#include "htsyntax/htsyntax.h"

namespace ht {
namespace {

const String kNavyB = u"<span style=\"color:navy\"><b>";
const String kEndB = u"</b></span>";
const String kBlue = u"<span style=\"color:blue\">";
const String kGreen = u"<span style=\"color:green\"><i>";
const String kEndI = u"</i></span>";

TEST(PascalHighlight, TokensByKind) {
  const struct {
    String In, Out;
  } cases[] = {
      // keywords in lower case whatever their case; variable and operator
      // plain; the string with its quotes
      {u"BeGin\n  s := 'a<b';\nEND",
       u"<pre>" + kNavyB + u"begin" + kEndB + u"\n  s := " + kBlue + u"'a&lt;b'</span>;\n" + kNavyB + u"end" +
           kEndB + u"</pre>"},
      // comments keep their text, escaped
      {u"// a < b & c\n{ x & y }(* z<*)",
       u"<pre>" + kGreen + u"// a &lt; b &amp; c" + kEndI + u"\n" + kGreen + u"{ x &amp; y }" + kEndI + kGreen +
           u"(* z&lt;*)" + kEndI + u"</pre>"},
      {u"x := 12 + 3.5 + $FF", u"<pre>x := " + kBlue + u"12</span> + " + kBlue + u"3.5</span> + " + kBlue +
                                  u"$FF</span></pre>"},
      {u"if a and not b then", u"<pre>" + kNavyB + u"if" + kEndB + u" a " + kNavyB + u"and" + kEndB + u" " +
                                   kNavyB + u"not" + kEndB + u" b " + kNavyB + u"then" + kEndB + u"</pre>"},
      {u"", u"<pre></pre>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    EXPECT_EQ(THtPascalHighlight::Convert(c.In), c.Out);
    std::unique_ptr<THtSyntaxHighlight> h(THtPascalHighlight::StaticClass()->Create(c.In));
    EXPECT_EQ(h->Render(), c.Out);
  }
}

TEST(PascalHighlight, TypeNamesAreNavy) {
  String html = THtPascalHighlight::Convert(u"var i: Integer;");
  EXPECT_NE(html.find(u"<span style=\"color:navy\">integer</span>"), String::npos) << StringToUTF8(html);
}

TEST(PascalHighlight, MalformedSourceKeepsEveryCharacter) {
  const String cases[] = {u"s := 'open", u"{ open comment", u"(* open", u"x := a ? b ` c § d", u"#$ %2 end"};
  for (const String& code : cases) {
    SCOPED_TRACE(StringToUTF8(code));
    String html;
    ASSERT_NO_THROW(html = THtPascalHighlight::Convert(code));
    // the visible text is the source: strip the tags, unescape
    String text;
    bool tag = false;
    for (Char c : html) {
      if (c == u'<') tag = true;
      else if (c == u'>') tag = false;
      else if (!tag) text += c;
    }
    for (auto [from, to] : {std::pair<StringView, StringView>{u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&amp;", u"&"}})
      for (size_t at; (at = text.find(from)) != String::npos;) text.replace(at, from.size(), to);
    EXPECT_EQ(text, code);
  }
}

// Long runs of unterminated or unknown tokens highlight in one pass.
TEST(PascalHighlight, LongMalformedSource) {
  const StringView units[] = {u"'", u"{", u"(*", u"`", u"#", u"<", u"a.", u"begin "};
  for (StringView unit : units) {
    SCOPED_TRACE(StringToUTF8(unit));
    String code;
    for (int i = 0; i < 100000; ++i) code.append(unit);
    EXPECT_GE(THtPascalHighlight::Convert(code).size(), code.size() + 11);
  }
}

TEST(PascalHighlight, SecondRenderGivesOnlyTheWrappers) {
  THtPascalHighlight h(u"begin end");
  EXPECT_NE(h.Render(), u"<pre></pre>");
  EXPECT_EQ(h.Render(), u"<pre></pre>");
}

}  // namespace
}  // namespace ht
