// Flex containers laid out by CalcSize on the measuring surface (16 px
// text: 8 px per character), shown as box dumps. Items are mostly empty
// boxes sized by flex-basis or width, so that only the flex rules decide.
#include <gtest/gtest.h>

#include <cmath>

#include "htutils/textfile.h"
#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"
#include "support/header_image.h"

namespace ht::test {
namespace {

// Lays out small flex documents and checks where the items end up. Lay wraps the given markup in a
// body and stores the laid out document in doc, and El then looks elements up by id, so Lay has to
// come first. Each Lay replaces doc, and elements, flows and rects fetched before it belong to the
// old document. Table cases compare the box dump of one container as text, while the other tests
// loop over generated markup and check sizes and edges directly.
class FlexTest : public RunFixture {
 protected:
  // The zero margin leaves the body its whole width, so a container that declares no width is laid
  // out in all 500 px of the default. Body is pasted in as markup, so it must close its own
  // elements.
  void Lay(const String& Body, int Width = 500, int Height = 400) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
  }
};

// The three pointers refer to string literals, which live as long as the program, so the copies
// that the test framework keeps of each case stay valid.
struct FlexCase {
  const char* what;
  // Markup around the container takes part in the layout but not in the comparison: the absolutely
  // positioned case needs a relative parent, which its dump does not show.
  const char16_t* html;  // the container is div#f
  // One line per box, children indented by two spaces and placed relative to their parent. The
  // first size includes margins and padding, the second is the content alone, and edges run top,
  // right, bottom, left. So a 100 px item with a left margin of -300 has the outer width 100 - 300
  // = -200, and starting at x = 300 its content lands at 300 - 300 = 0.
  const char* dump;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FlexCase. Without it a failing case would be reported as the raw bytes of the struct instead of
// its description.
void PrintTo(const FlexCase& C, std::ostream* OS) { *OS << C.what; }

// WithParamInterface adds GetParam to the fixture, which TEST_P needs; Lay and El still come from
// the FlexTest side.
class FlexDumpTest : public FlexTest, public ::testing::WithParamInterface<FlexCase> {};

TEST_P(FlexDumpTest, Dump) {
  Lay(GetParam().html);
  // The whole dump is compared as exact text, with no tolerance: fractions must match as printed,
  // such as 66.667, and a change to the dump format touches every case in the table.
  EXPECT_EQ(BoxDump(El(u"f")), GetParam().dump);
}

// Free space: three bases of 50 leave 300 - 150 = 150, shared 1:1:2 as 37.5, 37.5 and 75, which
// gives 87.5, 87.5 and 125. Wrapping: 50 + 50.1 = 100.1 still fits 100 plus the 0.1 allowance, so
// both items stay and shrink to 49.95 and 50.05, and only the 1 px item wraps. Minimum content:
// two bases of 80 in 100 px would shrink to 50 each, but eight characters need 64, so the first
// item stops there and the second gets 36.
const FlexCase kFlexCases[] = {
    {"free space is shared by flex-grow",
     u"<div id=f style='display:flex;width:300px'>"
     u"<div style='flex-basis:50px;flex-grow:1;height:10px'></div>"
     u"<div style='flex-basis:50px;flex-grow:1;height:10px'></div>"
     u"<div style='flex-basis:50px;flex-grow:2;height:20px'></div></div>",
     "div#f at (0,0) 300x20 content 300x20 display flex\n"
     "  line 0 y=0 h=20 asc=0 w=300\n"
     "  div at (0,0) 87.5x10 content 87.5x10\n"
     "  div at (87.5,0) 87.5x10 content 87.5x10\n"
     "  div at (175,0) 125x20 content 125x20\n"},
    // The browser's widths: 300 + 300; 400 + 200; 412.5 + 187.5 (shrinking
    // weighs the content widths 500 and 300, padding comes on top); a
    // declared width shrinks no further than its content's narrowest.
    {"declared widths shrink by flex-shrink and their content widths",
     u"<div id=f style='width:600px'>"
     u"<div style='display:flex'><div style='width:400px;height:5px'></div><div style='width:400px;height:5px'></div></div>"
     u"<div style='display:flex'><div style='width:400px;height:5px;flex-shrink:0'></div>"
     u"<div style='width:400px;height:5px;flex-shrink:2'></div></div>"
     u"<div style='display:flex'><div style='width:500px;height:5px;padding:0 50px'></div>"
     u"<div style='width:300px;height:5px'></div></div>"
     u"<div style='display:flex;width:100px'><div style='width:90px'>aaaaaaaaaa</div>"
     u"<div style='width:90px'>b</div></div></div>",
     "div#f at (0,0) 600x31 content 600x31\n"
     "  line 0 y=0 h=5 asc=0 w=600 block\n"
     "  line 1 y=5 h=5 asc=0 w=600 block\n"
     "  line 2 y=10 h=5 asc=0 w=600 block\n"
     "  line 3 y=15 h=16 asc=0 w=100 block\n"
     "  div at (0,0) 600x5 content 600x5 display flex\n"
     "    line 0 y=0 h=5 asc=0 w=600\n"
     "    div at (0,0) 300x5 content 300x5\n"
     "    div at (300,0) 300x5 content 300x5\n"
     "  div at (0,5) 600x5 content 600x5 display flex\n"
     "    line 0 y=0 h=5 asc=0 w=600\n"
     "    div at (0,0) 400x5 content 400x5\n"
     "    div at (400,0) 200x5 content 200x5\n"
     "  div at (0,10) 600x5 content 600x5 display flex\n"
     "    line 0 y=0 h=5 asc=0 w=600\n"
     "    div at (0,0) 412.5x5 content 312.5x5 padding 0,50,0,50\n"
     "    div at (412.5,0) 187.5x5 content 187.5x5\n"
     "  div at (0,15) 100x16 content 100x16 display flex\n"
     "    line 0 y=0 h=16 asc=0 w=100\n"
     "    div at (0,0) 80x16 content 80x16\n"
     "      line 0 y=0 h=16 asc=12.8 w=80\n"
     "      #text \"aaaaaaaaaa\" at (0,0) 0x0 content 0x0\n"
     "    div at (80,0) 20x16 content 20x16\n"
     "      line 0 y=0 h=16 asc=12.8 w=8\n"
     "      #text \"b\" at (0,0) 0x0 content 0x0\n"},
    {"shrinking stops at the minimum content width, the others give the rest",
     u"<div id=f style='display:flex;width:100px'>"
     u"<div style='flex-basis:80px'>aaaaaaaa</div><div style='flex-basis:80px'>b</div></div>",
     "div#f at (0,0) 100x16 content 100x16 display flex\n"
     "  line 0 y=0 h=16 asc=0 w=100\n"
     "  div at (0,0) 64x16 content 64x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=64\n"
     "    #text \"aaaaaaaa\" at (0,0) 0x0 content 0x0\n"
     "  div at (64,0) 36x16 content 36x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=8\n"
     "    #text \"b\" at (0,0) 0x0 content 0x0\n"},
    {"space-between puts a single item at the start",
     u"<div id=f style='display:flex;width:300px;justify-content:space-between'>"
     u"<div style='flex-basis:50px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=50\n"
     "  div at (0,0) 50x10 content 50x10\n"},
    {"space-between spreads two items to the ends",
     u"<div id=f style='display:flex;width:300px;justify-content:space-between'>"
     u"<div style='flex-basis:50px;height:10px'></div><div style='flex-basis:50px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=300\n"
     "  div at (0,0) 50x10 content 50x10\n"
     "  div at (250,0) 50x10 content 50x10\n"},
    {"space-around leaves equal gaps before, between and after",
     u"<div id=f style='display:flex;width:300px;justify-content:space-around'>"
     u"<div style='flex-basis:50px;height:10px'></div><div style='flex-basis:50px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=234\n"
     "  div at (66.667,0) 50x10 content 50x10\n"
     "  div at (183.333,0) 50x10 content 50x10\n"},
    {"center and flex-end",
     u"<div id=f style='display:flex;width:300px;justify-content:center'>"
     u"<div style='flex-basis:50px;height:10px'></div></div>"
     u"<div id=g style='display:flex;width:300px;justify-content:flex-end'>"
     u"<div style='flex-basis:50px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=175\n"
     "  div at (125,0) 50x10 content 50x10\n"},
    {"a row wraps only past the main size plus 0.1 px",
     u"<div id=f style='display:flex;flex-wrap:wrap;width:100px'>"
     u"<div style='width:50px;height:10px'></div><div style='width:50.1px;height:10px'></div>"
     u"<div style='width:1px;height:10px'></div></div>",
     "div#f at (0,0) 100x20 content 100x20 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=100\n"
     "  line 1 y=10 h=10 asc=0 w=1\n"
     "  div at (0,0) 49.95x10 content 49.95x10\n"
     "  div at (49.95,0) 50.05x10 content 50.05x10\n"
     "  div at (0,10) 1x10 content 1x10\n"},
    {"a declared width is where a growing item starts; its content takes the grown width",
     u"<div id=f style='display:flex;width:300px'>"
     u"<div style='width:40px;flex:1 1 auto'><div style='height:10px'></div></div>"
     u"<div style='flex-basis:50px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=300\n"
     "  div at (0,0) 250x10 content 250x10\n"
     "    line 0 y=0 h=10 asc=0 w=250 block\n"
     "    div at (0,0) 250x10 content 250x10\n"
     "  div at (250,0) 50x10 content 50x10\n"},
    {"without flex-wrap the items stay on one line and shrink",
     u"<div id=f style='display:flex;width:100px'>"
     u"<div style='width:60px;height:10px'></div><div style='width:60px;height:10px'></div></div>",
     "div#f at (0,0) 100x10 content 100x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=100\n"
     "  div at (0,0) 50x10 content 50x10\n"
     "  div at (50,0) 50x10 content 50x10\n"},
    {"align-self and align-items across a 50 px line; a declared height is not stretched",
     u"<div id=f style='display:flex;width:300px;height:50px'>"
     u"<div style='flex-basis:50px;height:10px;align-self:flex-start'></div>"
     u"<div style='flex-basis:50px;height:10px;align-self:flex-end'></div>"
     u"<div style='flex-basis:50px;height:10px;align-self:center'></div>"
     u"<div style='flex-basis:50px'></div><div style='flex-basis:50px;height:30px'></div></div>",
     "div#f at (0,0) 300x50 content 300x50 display flex\n"
     "  line 0 y=0 h=50 asc=0 w=250\n"
     "  div at (0,0) 50x10 content 50x10\n"
     "  div at (50,40) 50x10 content 50x10\n"
     "  div at (100,20) 50x10 content 50x10\n"
     "  div at (150,0) 50x50 content 50x50\n"
     "  div at (200,0) 50x30 content 50x30\n"},
    {"align-items: center on the container",
     u"<div id=f style='display:flex;width:300px;align-items:center'>"
     u"<div style='flex-basis:50px;height:10px'></div><div style='flex-basis:50px;height:30px'></div></div>",
     "div#f at (0,0) 300x30 content 300x30 display flex\n"
     "  line 0 y=0 h=30 asc=0 w=100\n"
     "  div at (0,10) 50x10 content 50x10\n"
     "  div at (50,0) 50x30 content 50x30\n"},
    {"row-reverse places the items from the end",
     u"<div id=f style='display:flex;flex-direction:row-reverse;width:300px'>"
     u"<div style='flex-basis:50px;height:10px'></div><div style='flex-basis:60px;height:10px'></div></div>",
     "div#f at (0,0) 300x10 content 300x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=300\n"
     "  div at (250,0) 50x10 content 50x10\n"
     "  div at (190,0) 60x10 content 60x10\n"},
    {"a column stacks its items; one line aligns them across the container",
     u"<div id=f style='display:flex;flex-direction:column;width:200px'>"
     u"<div style='height:10px'></div><div style='height:20px;width:50px;align-self:center'></div></div>",
     "div#f at (0,0) 200x30 content 200x30 display flex\n"
     "  line 0 y=0 h=20 asc=0 w=30\n"
     "  div at (0,0) 200x10 content 200x10\n"
     "  div at (75,10) 50x20 content 50x20\n"},
    {"one line of a container of definite height is the container's height; taller items overflow it",
     u"<div id=f style='display:flex;align-items:center;width:300px;height:40px'>"
     u"<div style='width:30px;height:20px'></div><div style='flex:1 1 auto;height:60px'></div></div>",
     "div#f at (0,0) 300x40 content 300x40 display flex\n"
     "  line 0 y=0 h=40 asc=0 w=300\n"
     "  div at (0,10) 30x20 content 30x20\n"
     "  div at (30,-10) 270x60 content 270x60\n"},
    {"an absolutely positioned flex container lays its items out in a row",
     u"<div style='position:relative;height:40px'>"
     u"<div id=f style='display:flex;position:absolute;left:0;width:300px;height:40px;align-items:center'>"
     u"<div style='width:30px;height:20px'></div><div style='flex:1 1 auto;height:30px'></div></div></div>",
     "div#f at (0,0) 300x40 content 300x40 display flex\n"
     "  line 0 y=0 h=40 asc=0 w=300\n"
     "  div at (0,10) 30x20 content 30x20\n"
     "  div at (30,5) 270x30 content 270x30\n"},
    {"a floated inline-flex container becomes a flex container",
     u"<div id=f style='display:inline-flex;float:left;width:100px'>"
     u"<div style='flex-basis:40px;height:10px'></div><div style='flex-basis:40px;height:10px'></div></div>",
     "div#f at (0,0) 100x10 content 100x10 display flex\n"
     "  line 0 y=0 h=10 asc=0 w=80\n"
     "  div at (0,0) 40x10 content 40x10\n"
     "  div at (40,0) 40x10 content 40x10\n"},
    {"flex: 1 shares the line in equal parts whatever the content",
     u"<div id=f style='display:flex;width:300px'>"
     u"<div style='flex:1'>a</div><div style='flex:1 1 0'>bbb</div><div style='flex-grow:1;flex-basis:0'>c</div></div>",
     "div#f at (0,0) 300x16 content 300x16 display flex\n"
     "  line 0 y=0 h=16 asc=0 w=300\n"
     "  div at (0,0) 100x16 content 100x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=8\n"
     "    #text \"a\" at (0,0) 0x0 content 0x0\n"
     "  div at (100,0) 100x16 content 100x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=24\n"
     "    #text \"bbb\" at (0,0) 0x0 content 0x0\n"
     "  div at (200,0) 100x16 content 100x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=8\n"
     "    #text \"c\" at (0,0) 0x0 content 0x0\n"},
    {"content wider than its share keeps its width; the others share the rest",
     u"<div id=f style='display:flex;width:300px'>"
     u"<div style='flex:1'>a</div><div style='flex:1'>bbbbbbbbbbbbbbbbbbbbbbb</div></div>",
     "div#f at (0,0) 300x16 content 300x16 display flex\n"
     "  line 0 y=0 h=16 asc=0 w=300\n"
     "  div at (0,0) 116x16 content 116x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=8\n"
     "    #text \"a\" at (0,0) 0x0 content 0x0\n"
     "  div at (116,0) 184x16 content 184x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=184\n"
     "    #text \"bbbbbbbbbbbbbbbbbbbbbbb\" at (0,0) 0x0 content 0x0\n"},
    {"min-width: 0 lets an item shrink below its content",
     u"<div id=f style='display:flex;width:100px'>"
     u"<div style='flex:1;min-width:0'>aaaaaaaaaaaa</div><div style='flex:1'>b</div></div>",
     "div#f at (0,0) 100x16 content 100x16 display flex\n"
     "  line 0 y=0 h=16 asc=0 w=100\n"
     "  div at (0,0) 50x16 content 50x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=96\n"
     "    #text \"aaaaaaaaaaaa\" at (0,0) 0x0 content 0x0\n"
     "  div at (50,0) 50x16 content 50x16\n"
     "    line 0 y=0 h=16 asc=12.8 w=8\n"
     "    #text \"b\" at (0,0) 0x0 content 0x0\n"},
    {"a negative margin pulls an item back over the one before it, at its own width",
     u"<div id=f style='display:flex;width:300px'>"
     u"<div style='width:100%;height:10px'></div><div style='width:100px;margin-left:-100%;height:20px'></div></div>",
     "div#f at (0,0) 300x20 content 300x20 display flex\n"
     "  line 0 y=0 h=20 asc=0 w=100\n"
     "  div at (0,0) 300x10 content 300x10\n"
     "  div at (300,0) -200x20 content 100x20 margin 0,0,0,-300\n"},
};

// A TEST_P body runs only through an instantiation like this. Cases are numbered by their position
// in the table, so a row inserted in the middle shifts the numbers of all later ones, which
// matters to anyone filtering tests by name.
INSTANTIATE_TEST_SUITE_P(Cases, FlexDumpTest, ::testing::ValuesIn(kFlexCases));

TEST_F(FlexTest, ContainerWithoutItemsKeepsOneEmptyLine) {
  for (const char16_t* html : {u"<div id=f style='display:flex'>some text</div>",
                               u"<div id=f style='display:flex'></div>",
                               u"<div id=f style='display:flex'> <b style='position:absolute'>x</b> </div>"}) {
    Lay(html);
    // Fetched again in every round, since the flow belongs to the document that Lay has just
    // replaced.
    TFlow* f = El(u"f")->SelfFlow;
    if (!f) continue;  // an empty element has no flow
    EXPECT_EQ(f->LineCount(), 1);
    EXPECT_EQ(f->Line, 0);
    // The line count alone would not tell an empty container from one whose items share a single
    // line; the null first box does.
    EXPECT_EQ(f->Lines[0].FirstBox, nullptr);
  }
}

// Hostile flex values never give NaN or endless flexing.
TEST_F(FlexTest, HostileValuesStayFinite) {
  // 1e39 is above the largest float, about 3.4e38, so kept unclamped it becomes infinity, and
  // infinity minus or divided by infinity is NaN. 1e30 fits, but the product of two such numbers
  // does not. Factors that are all 0 would make their sum a zero divisor, negative ones would turn
  // sharing round, and 200% of the 100 px container is wider than a whole line. The last entry is
  // an ordinary value for comparison.
  const char16_t* values[] = {u"flex-grow:1e39;flex-shrink:1e39",
                              u"flex-grow:-5;flex-shrink:-5",
                              u"flex-grow:0;flex-shrink:0;flex-basis:1e30px",
                              u"flex-basis:-100px;flex-grow:3",
                              u"flex-basis:1e39px;flex-shrink:1",
                              u"flex-basis:200%;flex-grow:1",
                              u"flex:1 1 0"};
  // Nothing here measures time: flexing that never settles shows up as a test that hangs, not as a
  // failed expectation.
  for (const char16_t* v : values) {
    // In the column direction the container declares no height, so its main size is not known
    // beforehand and a percentage basis has no definite size to count from. The reversed row
    // places items from the far end, which is separate arithmetic on the same sizes.
    for (const char16_t* dir : {u"row", u"column", u"row-reverse"}) {
      SCOPED_TRACE(StringToUTF8(String(v) + u" " + dir));
      String items;
      // The blank gives each item two different content widths: 7 characters or 56 px on one line,
      // and 3 characters or 24 px at its narrowest. Four items make room for both wrapping and
      // shared lines in 100 px.
      for (int i = 0; i < 4; ++i) items += String(u"<div style='") + v + u"'>aaa bbb</div>";
      Lay(String(u"<div id=f style='display:flex;flex-wrap:wrap;width:100px;flex-direction:") + dir + u"'>" +
          items + u"</div>");
      TElement* f = El(u"f");
      // The items are joined without blanks between them, so each child of the container is one of
      // the four items.
      for (int i = 0; i < f->Count(); ++i) {
        const TRectF& o = f->GetChild(i)->OuterRect;
        // isfinite rejects NaN as well as both infinities, so one check per edge covers both kinds
        // of bad result.
        EXPECT_TRUE(std::isfinite(o.Left) && std::isfinite(o.Top) && std::isfinite(o.Right) &&
                    std::isfinite(o.Bottom));
      }
      // Checked apart from the items because a sum of finite heights can still overflow.
      EXPECT_TRUE(std::isfinite(f->InnerHeight));
    }
  }
}

// A grown or shrunk picture keeps its ratio: the cross size it does not
// declare follows the main size flexing gave it, in rows and in columns,
// also when a width attribute gave its starting size; one stretched across
// a column takes the height of its stretched width.
TEST_F(FlexTest, FlexedPicturesKeepTheirRatio) {
  // The picture is 80 by 50, a ratio of 1.6, and travels inside the markup, so no file or network
  // is needed. Base64 has no quote characters and so cannot end the src='...' attribute early.
  const String png = u"data:image/png;base64," + FastBase64Encode(TestPng(80, 50));
  struct Case {
    const char* what;
    String html;
    // Expected content size. Grown in a row: 300 - 10 = 290 wide, 290 / 1.6 = 181.25 high. Grown
    // in a column: 150 high, 150 * 1.6 = 240 wide. Stretched across a column: 300 / 1.6 = 187.5,
    // or 100 / 1.6 = 62.5 under the max-width. A definite row height of 100 gives 160 wide. Where
    // the row's height comes from its content, the width stays 80 while the height is stretched to
    // 100, so the ratio is not kept there.
    float w, h;
  } cases[] = {
      {"grown in a row", u"<div style='display:flex;width:300px;align-items:flex-start'><img id=i style='flex-grow:1' src='" +
                             png + u"'><div style='width:10px'></div></div>", 290, 181.25f},
      {"grown from a width attribute", u"<div style='display:flex;width:300px;align-items:flex-start'><img id=i width=40 "
                                       u"style='flex-grow:1' src='" + png + u"'><div style='width:10px'></div></div>",
       290, 181.25f},
      {"grown in a column", u"<div style='display:flex;flex-direction:column;height:150px;width:300px;"
                            u"align-items:flex-start'><img id=i style='flex-grow:1' src='" + png + u"'></div>",
       240, 150},
      {"stretched across a column", u"<div style='display:flex;flex-direction:column;width:300px'><img id=i src='" +
                                        png + u"'></div>", 300, 187.5f},
      {"stretched no wider than its max-width", u"<div style='display:flex;flex-direction:column;width:300px'>"
                                                u"<img id=i style='max-width:100px' src='" + png + u"'></div>",
       100, 62.5f},
      {"stretched down a row of definite height", u"<div style='display:flex;width:300px;height:100px'><img id=i src='" +
                                                     png + u"'><div style='width:10px'></div></div>",
       160, 100},
      {"a row of content height keeps the natural width",
       u"<div style='display:flex;width:300px'><img id=i src='" + png +
           u"'><div style='width:10px;height:100px'></div></div>",
       80, 100},
      {"a declared height stays", u"<div style='display:flex;width:300px;align-items:flex-start'><img id=i "
                                  u"style='flex-grow:1;height:20px' src='" + png + u"'></div>", 300, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c.html);
    TElement* img = El(u"i");
    // The lines below dereference img, so a missing picture has to end the test here; the cases
    // after it are then not run.
    ASSERT_NE(img, nullptr);
    EXPECT_NEAR(img->InnerWidth, c.w, 0.5f);
    // Half a pixel leaves room for rounding, yet is far below the 12.5 px between the smallest
    // derived height, 62.5, and the natural 50.
    EXPECT_NEAR(img->InnerHeight, c.h, 0.5f);
  }
}

// Nested flex containers whose items grow: each level lays its items out
// once, so a hundred levels finish as fast as a hundred nested blocks (each
// level measuring and then laying out again took twice the time per level).
TEST_F(FlexTest, DeeplyNestedGrowingItemsLayOutOnce) {
  // Both strings leave their outer div open, so that each repetition nests inside the one before,
  // after its "a" item. The first kind grows the nested container, the second sizes it without
  // growing.
  for (const char16_t* level : {u"<div style='display:flex;flex-grow:1'><div style='flex-basis:10px'>a</div>",
                                u"<div style='display:flex'><div>a</div>"}) {
    String html = u"<div id=f style='width:400px'>";
    for (int i = 0; i < 100; ++i) html += level;
    // Closes the 100 open levels and div#f itself, hence 101 rounds.
    for (int i = 0; i <= 100; ++i) html += u"</div>";
    // This call is the real check: two layouts per level would multiply to 2 to the power of 100
    // at the innermost one, and the test would never finish.
    Lay(html);
    // Follows last children down: from each container to the one nested in it, and at the
    // innermost level to its "a" item. There the last child is a text, which ends the walk, so e
    // is the deepest item.
    TElement* e = El(u"f");
    while (e->Count() > 0 && !e->GetChild(e->Count() - 1)->IsText()) e = e->GetChild(e->Count() - 1);
    EXPECT_TRUE(std::isfinite(e->OuterRect.Left));
    // The items' texts alone need 100 * 8 = 800 px, twice the 400 available, yet the deepest item
    // must keep some width, as an item does not shrink below its content's narrowest.
    EXPECT_GT(e->InnerWidth, 0);
  }
}

}  // namespace
}  // namespace ht::test
