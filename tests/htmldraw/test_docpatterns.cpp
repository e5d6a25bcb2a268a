// Layouts that documentation pages are built from (theme navigation bars,
// floated body wrappers, clearing footers), each reduced to a small page
// and laid out by CalcSize on the measuring surface (16 px text: 8 px per
// character), with body margins of 0.
#include <gtest/gtest.h>

#include "runtestutil.h"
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

}  // namespace
}  // namespace ht::test
