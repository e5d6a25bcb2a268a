// The layout pass: block lines, their placement and collapsing vertical
// margins, shown by box dumps. Elements are cascaded one by one with their
// style attribute until the element cascade styles whole documents; the
// documents then move to plain CalcSize runs.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "htmldraw/table/tableelements.h"
#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class LayoutTest : public RunFixture {
 protected:
  void Lay(const String& Html, int Width = 500) {
    Build(Html);
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText()) {
        Declare(e, e->GetAttribute(u"style"));
        e->CalcBoxDeltas();
      }
    FindContainers();
    doc->CalcSize(Width, 400);
  }
  std::string Dump(StringView Id) { return BoxDump(El(Id)); }
};

// Each case lays out <body style='margin:0'><div id=c>...</div></body> and
// dumps div#c.
struct DumpCase {
  const char* what;
  const char16_t* inner;
  const char* dump;
};

void PrintTo(const DumpCase& C, std::ostream* OS) { *OS << C.what; }

class MarginTest : public LayoutTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(MarginTest, Dump) {
  Lay(String(u"<body style='margin:0'><div id=c>") + GetParam().inner + u"</div></body>");
  EXPECT_EQ(Dump(u"c"), GetParam().dump);
}

const DumpCase kMarginCases[] = {
    {"siblings 20 then 30 are 30 apart",
     u"<div style='height:10px;margin-bottom:20px'></div><div style='height:10px;margin-top:30px'></div>",
     "div#c at (0,0) 500x50 content 500x50\n"
     "  line 0 y=0 h=30 asc=0 w=500 block\n"
     "  line 1 y=10 h=40 asc=0 w=500 block\n"
     "  div at (0,0) 500x30 content 500x10 margin 0,0,20,0\n"
     "  div at (0,10) 500x40 content 500x10 margin 30,0,0,0\n"},
    {"siblings -10 then 20 are 10 apart",
     u"<div style='height:10px;margin-bottom:-10px'></div><div style='height:10px;margin-top:20px'></div>",
     "div#c at (0,0) 500x30 content 500x30\n"
     "  line 0 y=0 h=10 asc=0 w=500 block\n"
     "  line 1 y=0 h=30 asc=0 w=500 block\n"
     "  div at (0,0) 500x0 content 500x10 margin 0,0,-10,0\n"
     "  div at (0,0) 500x30 content 500x10 margin 20,0,0,0\n"},
    {"siblings 20 then -10 are 10 apart",
     u"<div style='height:10px;margin-bottom:20px'></div><div style='height:10px;margin-top:-10px'></div>",
     "div#c at (0,0) 500x30 content 500x30\n"
     "  line 0 y=0 h=30 asc=0 w=500 block\n"
     "  line 1 y=30 h=10 asc=0 w=500 block\n"
     "  div at (0,0) 500x30 content 500x10 margin 0,0,20,0\n"
     "  div at (0,30) 500x0 content 500x10 margin -10,0,0,0\n"},
    {"siblings -10 then -20 overlap by 20",
     u"<div style='height:10px;margin-bottom:-10px'></div><div style='height:10px;margin-top:-20px'></div>",
     "div#c at (0,0) 500x10 content 500x10\n"
     "  line 0 y=0 h=10 asc=0 w=500 block\n"
     "  line 1 y=10 h=10 asc=0 w=500 block\n"
     "  div at (0,0) 500x0 content 500x10 margin 0,0,-10,0\n"
     "  div at (0,10) 500x-10 content 500x10 margin -20,0,0,0\n"},
    {"an empty block passes on min(next top, own top + bottom)",
     u"<div style='height:10px'></div><div style='margin:5px 0 8px'></div>"
     u"<div style='height:10px;margin-top:30px'></div>",
     "div#c at (0,0) 500x50 content 500x50\n"
     "  line 0 y=0 h=10 asc=0 w=500 block\n"
     "  line 1 y=10 h=13 asc=0 w=500 block\n"
     "  line 2 y=10 h=40 asc=0 w=500 block\n"
     "  div at (0,0) 500x10 content 500x10\n"
     "  div at (0,10) 500x13 content 500x0 margin 5,0,8,0\n"
     "  div at (0,10) 500x40 content 500x10 margin 30,0,0,0\n"},
    {"a first child's larger top margin moves onto the parent",
     u"<div style='margin-top:20.4px;height:10px'></div>",
     "div#c at (0,0) 500x30.4 content 500x10 margin 20.4,0,0,0\n"
     "  line 0 y=-20.4 h=30.4 asc=0 w=500 block\n"
     "  div at (0,-20.4) 500x30.4 content 500x10 margin 20.4,0,0,0\n"},
    {"through two parents",
     u"<div id=p style='margin-top:10px'><div style='height:10px;margin-top:20.4px'></div></div>",
     "div#c at (0,0) 500x30.4 content 500x10 margin 20.4,0,0,0\n"
     "  line 0 y=-10 h=20 asc=0 w=500 block\n"
     "  div#p at (0,-10) 500x20 content 500x10 margin 10,0,0,0\n"
     "    line 0 y=-20.4 h=30.4 asc=0 w=500 block\n"
     "    div at (0,-20.4) 500x30.4 content 500x10 margin 20.4,0,0,0\n"},
    {"a parent's -10 and its first child's 20 give the parent 10",
     u"<div id=p style='margin-top:-10px;border-bottom:1px solid'>"
     u"<div style='height:10px;margin-top:20px'></div></div>",
     "div#c at (0,0) 500x21 content 500x31 margin -10,0,0,0\n"
     "  line 0 y=10 h=21 asc=0 w=500 block\n"
     "  div#p at (0,10) 500x21 content 500x10 margin 10,0,0,0 border 0,0,1,0\n"
     "    line 0 y=-20 h=30 asc=0 w=500 block\n"
     "    div at (0,-20) 500x30 content 500x10 margin 20,0,0,0\n"},
    {"a last child's larger bottom margin goes to the parent, leaving its content",
     u"<div id=p style='margin-bottom:10px'><div style='height:10px;margin-bottom:30px'></div></div>"
     u"<div style='height:10px'></div>",
     "div#c at (0,0) 500x50 content 500x50\n"
     "  line 0 y=0 h=40 asc=0 w=500 block\n"
     "  line 1 y=40 h=10 asc=0 w=500 block\n"
     "  div#p at (0,0) 500x40 content 500x10 margin 0,0,30,0\n"
     "    line 0 y=0 h=10 asc=0 w=500 block\n"
     "    div at (0,0) 500x40 content 500x10 margin 0,0,30,0\n"
     "  div at (0,40) 500x10 content 500x10\n"},
    {"a last child's smaller bottom margin collapses into the parent's",
     u"<div id=p style='margin-bottom:30px'><div style='height:10px;margin-bottom:10px'></div></div>"
     u"<div style='height:10px'></div>",
     "div#c at (0,0) 500x50 content 500x50\n"
     "  line 0 y=0 h=40 asc=0 w=500 block\n"
     "  line 1 y=40 h=10 asc=0 w=500 block\n"
     "  div#p at (0,0) 500x40 content 500x10 margin 0,0,30,0\n"
     "    line 0 y=0 h=10 asc=0 w=500 block\n"
     "    div at (0,0) 500x20 content 500x10 margin 0,0,10,0\n"
     "  div at (0,40) 500x10 content 500x10\n"},
    {"no collapsing through a border",
     u"<div id=p style='margin-top:10px;border-top:1px solid'><div style='height:10px;margin-top:20px'></div></div>",
     "div#c at (0,0) 500x41 content 500x31 margin 10,0,0,0\n"
     "  line 0 y=-10 h=41 asc=0 w=500 block\n"
     "  div#p at (0,-10) 500x41 content 500x30 margin 10,0,0,0 border 1,0,0,0\n"
     "    line 0 y=0 h=30 asc=0 w=500 block\n"
     "    div at (0,0) 500x30 content 500x10 margin 20,0,0,0\n"},
    {"no collapsing through a padding",
     u"<div id=p style='margin-top:10px;padding-top:1px'><div style='height:10px;margin-top:20px'></div></div>",
     "div#c at (0,0) 500x41 content 500x31 margin 10,0,0,0\n"
     "  line 0 y=-10 h=41 asc=0 w=500 block\n"
     "  div#p at (0,-10) 500x41 content 500x30 margin 10,0,0,0 padding 1,0,0,0\n"
     "    line 0 y=0 h=30 asc=0 w=500 block\n"
     "    div at (0,0) 500x30 content 500x10 margin 20,0,0,0\n"},
    {"margin 0 auto centres a block",
     u"<div style='width:200px;height:10px;margin:0 auto'></div>",
     "div#c at (0,0) 500x10 content 500x10\n"
     "  line 0 y=0 h=10 asc=0 w=200 block\n"
     "  div at (150,0) 200x10 content 200x10\n"},
    {"margin-left auto pushes it right",
     u"<div style='width:200px;height:10px;margin-left:auto'></div>",
     "div#c at (0,0) 500x10 content 500x10\n"
     "  line 0 y=0 h=10 asc=0 w=200 block\n"
     "  div at (300,0) 200x10 content 200x10\n"},
};

INSTANTIATE_TEST_SUITE_P(Collapsing, MarginTest, ::testing::ValuesIn(kMarginCases));

// The distance from #a's border box top to #b's, as a browser lays it out.
TEST_F(LayoutTest, MarginsCollapseAsInABrowser) {
  struct Case {
    const char* what;
    const char16_t* inner;
    float distance;
  };
  const Case cases[] = {
      {"a parent's bottom padding keeps its last child's margin inside",
       u"<div style='padding-bottom:1px'><div id=a style='height:10px;margin:20px 0 50px'></div></div>"
       u"<div id=b style='height:10px;margin-top:20px'></div>",
       81},
      {"a parent's bottom border keeps its last child's margin inside",
       u"<div style='border-bottom:2px solid'><div id=a style='height:10px;margin-bottom:30px'></div></div>"
       u"<div id=b style='height:10px;margin-top:20px'></div>",
       62},
      {"an overflow:hidden parent keeps its first child's margin inside",
       u"<div id=a style='overflow:hidden;margin-top:6px'><div id=b style='height:10px;margin-top:6px'></div></div>",
       6},
      {"an overflow:hidden parent keeps its last child's margin inside",
       u"<div id=a style='overflow:hidden'><div style='height:10px;margin-bottom:30px'></div></div>"
       u"<div id=b style='height:10px'></div>",
       40},
      {"a bordered empty box is no empty block",
       u"<div id=a style='border-top:1px solid;margin-bottom:8px'></div><div id=b style='height:10px;margin-top:16px'></div>",
       17},
      {"a padded empty box is no empty block",
       u"<div id=a style='padding-top:4px;margin-bottom:8px'></div><div id=b style='height:10px;margin-top:16px'></div>",
       20},
      {"clearance puts the border box, not the top margin, below the float",
       u"<div id=a style='float:left;width:100px;height:50px'></div><div id=b style='clear:both;margin-top:10px'></div>",
       50},
      {"a top margin past the float needs no clearance",
       u"<div id=a style='float:left;width:100px;height:50px'></div><div id=b style='clear:left;margin-top:70px'></div>",
       70},
      {"margins collapse through an empty block",
       u"<div id=a style='height:10px;margin-bottom:20px'></div><div style='margin:25px 0'></div>"
       u"<div id=b style='height:10px;margin-top:20px'></div>",
       35},
      {"an empty block's larger bottom margin is the one gap",
       u"<div id=a style='height:10px;margin-bottom:20px'></div><div style='margin:5px 0 40px'></div>"
       u"<div id=b style='height:10px;margin-top:10px'></div>",
       50},
      {"a negative top margin pulls the next block up too",
       u"<div id=a style='height:30px;margin-bottom:20px'></div><div style='height:30px;margin-top:-10px'></div>"
       u"<div id=b style='height:30px'></div>",
       70},
      {"two negative margins pull the next block over the first",
       u"<div id=a style='height:10px;margin-bottom:-10px'></div><div style='height:10px;margin-top:-20px'></div>"
       u"<div id=b style='height:10px'></div>",
       0},
      {"collapsed margins keep their fractions",
       u"<div id=a style='height:10px;margin-bottom:20.4px'></div><div id=b style='height:10px;margin-top:10.3px'></div>",
       30.4f},
  };
  for (const Case& c : cases) {
    Lay(String(u"<body style='margin:0'><div id=c style='border-top:1px solid'>") + c.inner + u"</div></body>");
    EXPECT_NEAR(El(u"b")->GetBoundingClientRect().Top - El(u"a")->GetBoundingClientRect().Top, c.distance, 0.01)
        << c.what;
  }
}

// #b's border box, as a browser lays it out.
TEST_F(LayoutTest, BoxesSizedAsInABrowser) {
  struct Case {
    const char* what;
    const char16_t* inner;
    TRectF box;
  };
  const Case cases[] = {
      {"a new formatting context below a float keeps its whole width",
       u"<div><div style='float:left;width:120px;height:70px'></div></div>"
       u"<div id=b style='overflow:hidden;margin-top:90px;height:10px'></div>",
       {0, 90, 500, 100}},
      {"one beside the float is narrowed by it",
       u"<div style='float:left;width:120px;height:70px'></div>"
       u"<div id=b style='overflow:hidden;margin-top:20px;height:10px'></div>",
       {120, 20, 500, 30}},
      {"a border-box min-height holds the padding and the border",
       u"<div id=b style='box-sizing:border-box;min-height:80px;padding:10px;border:5px solid'></div>",
       {0, 0, 500, 80}},
      {"a border-box max-height too",
       u"<div id=b style='box-sizing:border-box;max-height:40px;padding:10px;border:5px solid'>"
       u"<div style='height:100px'></div></div>",
       {0, 0, 500, 40}},
      {"a content-box min-height adds them",
       u"<div id=b style='min-height:80px;padding:10px;border:5px solid'></div>", {0, 0, 500, 110}},
  };
  for (const Case& c : cases) {
    Lay(String(u"<body style='margin:0'>") + c.inner + u"</body>");
    const TRectF r = El(u"b")->GetBoundingClientRect();
    EXPECT_NEAR(r.Left, c.box.Left, 0.01) << c.what;
    EXPECT_NEAR(r.Top, c.box.Top, 0.01) << c.what;
    EXPECT_NEAR(r.Right, c.box.Right, 0.01) << c.what;
    EXPECT_NEAR(r.Bottom, c.box.Bottom, 0.01) << c.what;
  }
}

TEST_F(LayoutTest, BodyFloatedAndPositionedBoxesKeepTheirMargins) {
  Lay(u"<body style='margin:0'><div id=a style='margin-top:20px;height:10px'></div>"
      u"<div id=f style='float:left;margin-top:20px'></div><div id=p style='position:absolute;margin-top:20px'></div>"
      u"</body>");
  EXPECT_EQ(doc->Body()->MarginTop, 0);
  EXPECT_EQ(El(u"a")->OuterRect.Top, 0);
  TFlow* flow = doc->Body()->SelfFlow;
  EXPECT_EQ(doc->Body()->CollapseTopMargin(doc->SelfFlow, 20), 0);
  EXPECT_EQ(El(u"f")->CollapseTopMargin(flow, 20), 0);
  EXPECT_EQ(El(u"p")->CollapseTopMargin(flow, 20), 0);
}

// A text has the margins of the element whose style it shares, whichever
// element was prepared just before it: texts before, between and after
// nested blocks and an inline element, then again in a later pass after
// one block's margins changed.
TEST_F(LayoutTest, TextsHaveTheMarginsOfTheirOwnElement) {
  Lay(u"<body style='margin:0'><div id=a style='margin:1px 2px 3px 4px'>x<div id=b style='margin:5px 6px 7px 8px'>"
      u"y</div>z<span id=s style='margin:0 9px'>u</span>v</div></body>");
  struct Expect {
    const char16_t* id;
    int child;
    float t, r, b, l;
  };
  auto check = [&](std::initializer_list<Expect> Cases, const char* When) {
    for (const Expect& c : Cases) {
      TElement* t = El(c.id)->GetChild(c.child);
      ASSERT_TRUE(t && t->IsText()) << When;
      const float got[] = {t->MarginTop, t->MarginRight, t->MarginBottom, t->MarginLeft};
      const float want[] = {c.t, c.r, c.b, c.l};
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[k], want[k]) << When << ": " << StringToUTF8(c.id) << " child " << c.child << " side " << k;
    }
  };
  check({{u"a", 0, 1, 2, 3, 4}, {u"b", 0, 5, 6, 7, 8}, {u"a", 2, 1, 2, 3, 4}, {u"s", 0, 0, 9, 0, 9}, {u"a", 4, 1, 2, 3, 4}},
        "first pass");
  Declare(El(u"a"), u"margin:10px 20px 30px 40px");
  doc->CalcSize(500, 400);
  check({{u"a", 0, 10, 20, 30, 40}, {u"b", 0, 5, 6, 7, 8}, {u"a", 2, 10, 20, 30, 40}, {u"a", 4, 10, 20, 30, 40}},
        "after a change");
}

TEST_F(LayoutTest, TableCellVerticalAlign) {
  struct Case {
    const char16_t* align;
    float delta;
  } cases[] = {{u"bottom", 60}, {u"middle", 30}, {u"baseline", 30}, {u"top", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.align));
    Lay(String(u"<body><table><tr><td id=x style='height:100px;vertical-align:") + c.align +
        u"'><div style='height:40px'></div></td></tr></table></body>");
    EXPECT_FLOAT_EQ(El(u"x")->VDelta, c.delta);
  }
}

TEST_F(LayoutTest, InlineBlockShrinksToTheAvailableWidth) {
  // Content between 150 (the widest unbreakable box) and 300 wide in a
  // 200 px container with paddings of 10.
  Lay(u"<body style='margin:0'><div style='width:200px'><div id=x style='display:inline-block;padding:10px'>"
      u"<div style='width:120px'></div><div style='width:150px;display:inline-block'></div>"
      u"<div style='width:150px;display:inline-block'></div></div></div></body>");
  EXPECT_FLOAT_EQ(El(u"x")->InnerWidth, 180);
}

TEST_F(LayoutTest, DocumentSizeFollowsTheRoot) {
  Lay(u"<body style='margin:0'><div style='height:1000px;width:700px'></div></body>");
  EXPECT_EQ(doc->DocumentHeight, 1000);
  EXPECT_EQ(doc->DocumentWidth, 700);
}

TEST_F(LayoutTest, DeepNestingAndExtremeMarginsLayOut) {
  String deep;
  for (int i = 0; i < 500; ++i) deep += u"<div style='margin:-1e30px 1e30px 1e30px -1e30px;padding:1px'>";
  Lay(u"<body>" + deep + u"</body>");
  EXPECT_TRUE(std::isfinite(doc->Body()->InnerHeight));
  EXPECT_GE(doc->DocumentHeight, 0);
}

}  // namespace
}  // namespace ht::test
