// Inputs that make a careless converter quadratic, deep or wrong: each must
// convert in one linear pass (a quadratic one would run for minutes here)
// and give balanced, complete output.
#include <gtest/gtest.h>

#include "helpers.h"

namespace ht {
namespace {

String Repeat(StringView Unit, size_t Times) {
  String s;
  s.reserve(Unit.size() * Times);
  for (size_t i = 0; i < Times; ++i) s.append(Unit);
  return s;
}

size_t Occurrences(const String& S, StringView What) {
  size_t n = 0;
  for (size_t at = S.find(What); at != String::npos; at = S.find(What, at + What.size())) ++n;
  return n;
}

constexpr size_t kN = 100000;

TEST(MdPathological, DeepQuotes) {
  String html = Md(Repeat(u">", kN) + u" deep\nnext");
  EXPECT_EQ(Occurrences(html, u"<blockquote>"), kN);
  EXPECT_EQ(Occurrences(html, u"</blockquote>"), kN);
  EXPECT_NE(html.find(u"deep next"), String::npos);
  TMDParser p(Repeat(u"> ", kN) + u"x");
  p.ReadAllLines();
  EXPECT_EQ(p.Lines[0].QuoteLevel, kN);
}

TEST(MdPathological, UnmatchedMarkersAreText) {
  const struct {
    StringView Unit;
    StringView Out;
  } cases[] = {
      {u"[", u"["}, {u"(", u"("}, {u"<", u"&lt;"}, {u"[a](", u"[a]("}, {u"![", u"!["},
      {u"[^", u"[^"}, {u"x`", u"x<code>"}, {u"&", u"&amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Unit));
    String html = Md(u"t " + Repeat(c.Unit, kN));
    EXPECT_GE(Occurrences(html, c.Out), kN / 2);
  }
  // a long run of "*", "~" or "`" is text, every character of it: pairs
  // that met with nothing between them wrote empty elements and lost it
  for (StringView unit : {StringView(u"*"), StringView(u"_"), StringView(u"~"), StringView(u"`")}) {
    SCOPED_TRACE(StringToUTF8(unit));
    String run = Repeat(unit, kN + 1);
    EXPECT_EQ(Md(u"t " + run), u"\n<p>t " + run + u"\n</p>\n");
  }
}

// The inline converter's counted work (table building, searches of its
// tables, markers acted on) per unit of text is the same for a text four
// times as long: a table searched from its start for each marker, or built
// again per marker, makes the longer text cost more per unit.
TEST(MdPathological, InlineWorkPerUnitDoesNotGrowWithTheText) {
  const StringView units[] = {
      u"*", u"_", u"`", u"``x", u"(", u"[", u"[a](", u"<", u"~", u"~x", u"^x", u"![", u"[^",
      u"[a] `b` *c* x^2^ ~d~ <e> (f) ",  // many tables, some asked behind an earlier answer
      u"****x", u"~~~~ ",                // short runs of empty pairs, each measured on its own
  };
  for (StringView unit : units) {
    SCOPED_TRACE(StringToUTF8(unit));
    uint64_t steps[2];
    size_t length[2];
    for (int k = 0; k < 2; ++k) {
      const String text = u"x " + Repeat(unit, (k ? 4 : 1) * kN / 4 / unit.size() + 1);
      TMDParser p(text);
      p.Render();
      steps[k] = p.InlineSteps;
      length[k] = text.size();
    }
    const double small = static_cast<double>(steps[0]) / static_cast<double>(length[0]);
    const double large = static_cast<double>(steps[1]) / static_cast<double>(length[1]);
    EXPECT_GT(small, 0.5);
    EXPECT_LT(small, 12.0);
    EXPECT_NEAR(large / small, 1.0, 0.02) << steps[0] << " then " << steps[1];
  }
}

TEST(MdPathological, DeeplyNestedBrackets) {
  // every level is a candidate label; one of them is defined
  String text = Repeat(u"[", kN) + u"x" + Repeat(u"]", kN);
  String html = Md(u"[x]: /u\n\n" + text);
  EXPECT_EQ(Occurrences(html, u"<a href=\"/u\">x</a>"), 1u);
  EXPECT_EQ(Occurrences(html, u"["), kN - 1);
  // nested inline links: the outermost takes the whole text at once
  String links = Md(Repeat(u"[", kN) + u"x" + Repeat(u"](u)", kN));
  EXPECT_EQ(Occurrences(links, u"<a href"), 1u);
}

TEST(MdPathological, LongParagraphsLinesAndRows) {
  String para = Md(Repeat(u"word\n", kN));
  EXPECT_EQ(Occurrences(para, u"<p>"), 1u);
  EXPECT_EQ(Occurrences(para, u"word word"), kN / 2);

  String line = Md(Repeat(u"a *b* [c](d) `e` <f.g> ", 400000));
  EXPECT_EQ(Occurrences(line, u"<em>b</em>"), 400000u);
  EXPECT_EQ(Occurrences(line, u"<a href=\"f.g\">"), 400000u);

  String row = Md(u"|" + Repeat(u" c |", 5000) + u"\n|" + Repeat(u"---:|", 5000) + u"\n|" + Repeat(u"d|", 5000));
  EXPECT_EQ(Occurrences(row, u"<th>c</th>"), 5000u);
  EXPECT_EQ(Occurrences(row, u"<td align=\"right\">d</td>"), 1025u);
  EXPECT_EQ(Occurrences(row, u"<td>d</td>"), 5000u - 1025u);

  String lists = Md(Repeat(u"- a\n\t- b\n", kN / 2));
  EXPECT_EQ(Occurrences(lists, u"<li>"), kN);
  EXPECT_EQ(Occurrences(lists, u"</li>"), kN);
}

TEST(MdPathological, UnterminatedConstructsStopAtTheEnd) {
  ExpectCases({
      {u"a `b", u"\n<p>a `b\n</p>\n"},
      {u"a [b](c", u"\n<p>a [b](c\n</p>\n"},
      {u"a <b", u"\n<p>a &lt;b\n</p>\n"},
      {u"a [b][c", u"\n<p>a [b][c\n</p>\n"},
      {u"a\\", u"\n<p>a\n<br/></p>\n"},
      {u"\\", u"\n<p>\n<br/></p>\n"},
      {u"a &am", u"\n<p>a &amp;am\n</p>\n"},
      {u"x ~", u"\n<p>x ~\n</p>\n"},
      {u"```", u"<pre><code></code></pre>"},
      {u">", u"<blockquote>\n\n</blockquote>\n"},
      {u"|", u"<table><tr></tr></table>"},
      {u"[", u"\n<p>[\n</p>\n"},
      {u"", u""},
  });
}

}  // namespace
}  // namespace ht
