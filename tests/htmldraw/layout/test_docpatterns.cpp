// Layouts that documentation pages are built from (theme navigation bars,
// floated body wrappers, clearing footers), each reduced to a small page
// and laid out by CalcSize on the measuring surface (16 px text: 8 px per
// character), with body margins of 0.
#include <gtest/gtest.h>

#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class DocPatternsTest : public RunFixture {
 protected:
  void Lay(const String& Style, const String& Body, int Width = 500) {
    doc = LayoutDocument(u"<html><head><style>body {margin: 0} " + Style + u"</style></head><body>" + Body +
                             u"</body></html>",
                         Width, 400);
  }
  std::string Dump(StringView Id, bool Runs = false) { return BoxDump(El(Id), Runs); }
};

TEST_F(DocPatternsTest, InlineFlexShrinksToItsContent) {
  // A navigation bar's empty switcher placeholders in an inline-flex item:
  // it is as wide as its content, not as the rest of the line.
  Lay(u".p {padding-left: 5px; margin-right: 5px}",
      u"<div id=bar>ab <span id=f style='display:inline-flex'><div class=p></div><div class=p></div></span> cd</div>");
  EXPECT_EQ(Dump(u"f"),
            "span#f at (24,12.8) 10x0 content 10x0 display inlineflex\n"
            "  line 0 y=0 h=0 asc=0 w=10 block\n"
            "  line 1 y=0 h=0 asc=0 w=10 block\n"
            "  div.p at (0,0) 10x0 content 0x0 margin 0,5,0,0 padding 0,0,0,5\n"
            "  div.p at (0,0) 10x0 content 0x0 margin 0,5,0,0 padding 0,0,0,5\n");
}

TEST_F(DocPatternsTest, NestedListMarginsCollapseWithThePreviousParagraph) {
  // A list item of a generated manual: a paragraph, then a nested list
  // whose first paragraph's top margin passes up through the list and
  // meets the first paragraph's bottom margin: one 16 px gap, not two;
  // the last paragraph's bottom margin leaves the list (80 px of content:
  // three lines and two gaps).
  Lay(u"", u"<ul id=u><li><p>one</p><div id=d><ul><li><p>sub</p></li></ul></div></li><li><p>two</p></li></ul>");
  EXPECT_EQ(Dump(u"u"),
            "ul#u at (0,0) 500x112 content 460x80 margin 16,0,16,0 padding 0,0,0,40\n"
            "  line 0 y=0 h=64 asc=0 w=460 block\n"
            "  line 1 y=64 h=16 asc=0 w=460 block\n"
            "  li at (0,0) 460x64 content 460x48 margin 0,0,16,0 display listitem\n"
            "    line 0 y=-16 h=48 asc=0 w=460 block\n"
            "    line 1 y=32 h=16 asc=0 w=460 block\n"
            "    p at (0,-16) 460x48 content 460x16 margin 16,0,16,0\n"
            "      line 0 y=0 h=16 asc=12.8 w=24\n"
            "      #text \"one\" at (0,0) 0x0 content 0x0 margin 16,0,16,0\n"
            "    div#d at (0,32) 460x32 content 460x16 margin 0,0,16,0\n"
            "      line 0 y=0 h=16 asc=0 w=460 block\n"
            "      ul at (0,0) 460x32 content 420x16 margin 0,0,16,0 padding 0,0,0,40\n"
            "        line 0 y=0 h=16 asc=0 w=420 block\n"
            "        li at (0,0) 420x32 content 420x16 margin 0,0,16,0 display listitem\n"
            "          line 0 y=-16 h=32 asc=0 w=420 block\n"
            "          p at (0,-16) 420x48 content 420x16 margin 16,0,16,0\n"
            "            line 0 y=0 h=16 asc=12.8 w=24\n"
            "            #text \"sub\" at (0,0) 0x0 content 0x0 margin 16,0,16,0\n"
            "  li at (0,64) 460x32 content 460x16 margin 0,0,16,0 display listitem\n"
            "    line 0 y=-16 h=32 asc=0 w=460 block\n"
            "    p at (0,-16) 460x48 content 460x16 margin 16,0,16,0\n"
            "      line 0 y=0 h=16 asc=12.8 w=24\n"
            "      #text \"two\" at (0,0) 0x0 content 0x0 margin 16,0,16,0\n");
}

TEST_F(DocPatternsTest, FlexContainerKeepsItsContainersWidth) {
  // A theme's page body in a flex container: a code line wider than the
  // viewport overflows its block instead of widening the whole page
  // (monospace text of 13 px: 6.5 px per character).
  Lay(u"pre {margin: 0}",
      u"<div id=d style='display:flex'><div id=w style='width:100%'><pre>" + String(80, u'x') + u"</pre></div></div>");
  EXPECT_EQ(Dump(u"d"),
            "div#d at (0,0) 500x13 content 500x13 display flex\n"
            "  line 0 y=0 h=13 asc=0 w=500\n"
            "  div#w at (0,0) 500x13 content 500x13\n"
            "    line 0 y=0 h=13 asc=0 w=500 block\n"
            "    pre at (0,0) 500x13 content 500x13\n"
            "      line 0 y=0 h=13 asc=10.4 w=520\n"
            "      #text \"" + std::string(80, 'x') + "\" at (0,0) 0x0 content 0x0\n");
}

TEST_F(DocPatternsTest, HyphensOfAnInlineParagraphNeverCutWordsAnywhere) {
  // A note's paragraph runs inline after its title and asks for hyphens;
  // its owner does not. With no hyphenation point known a word that does
  // not fit goes to the next line whole.
  Lay(u"p {hyphens: auto; display: inline; margin: 0}",
      u"<div id=n style='width:100px'><p>aaaa bbbbbbbbb</p></div>");
  EXPECT_EQ(Dump(u"n", true),
            "div#n at (0,0) 100x32 content 100x32\n"
            "  line 0 y=0 h=16 asc=12.8 w=32\n"
            "    run p at (0,0) 0x16 asc=12.8\n"
            "    run \"aaaa\" at (0,0) 32x16 asc=12.8\n"
            "    run \" \" at (32,0) -8x16 asc=12.8\n"
            "  line 1 y=16 h=16 asc=12.8 w=72\n"
            "    run \"bbbbbbbbb\" at (0,16) 72x16 asc=12.8\n"
            "    run p at (72,16) 0x16 asc=12.8\n"
            "  p at (0,0) 0x0 content 0x16 display inline\n"
            "    #text \"aaaa bbbbbbbbb\" at (0,0) 0x0 content 0x0\n");
}

TEST_F(DocPatternsTest, PercentagesOfTheViewportAndStretchedPositionedBoxes) {
  // Widths in percent of the page, and a bar positioned from left to right
  // with a border: its margin box spans the container from left to right.
  Lay(u"div {border: 2px solid}",
      u"<div id=h style='width:50%'>a</div>"
      u"<div id=b style='position:absolute;top:40px;left:10px;right:10px;padding:0 5px'>b</div>");
  EXPECT_EQ(Dump(u"h"),
            "div#h at (0,0) 254x20 content 250x16 border 2,2,2,2\n"
            "  line 0 y=0 h=16 asc=12.8 w=8\n"
            "  #text \"a\" at (0,0) 0x0 content 0x0\n");
  EXPECT_EQ(Dump(u"b"),
            "div#b at (10,40) 480x20 content 466x16 border 2,2,2,2 padding 0,5,0,5\n"
            "  line 0 y=0 h=16 asc=12.8 w=8\n"
            "  #text \"b\" at (0,0) 0x0 content 0x0\n");
}

}  // namespace
}  // namespace ht::test
