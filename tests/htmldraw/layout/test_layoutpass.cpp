// The layout pass: block lines, their placement and collapsing vertical
// margins, shown by box dumps. Elements are cascaded one by one with their
// style attribute until the element cascade styles whole documents; the
// documents then move to plain CalcSize runs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "htmldraw/layout/layoutprep.h"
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
      {"margins collapse through an empty block whose edges pass 512 px",
       u"<div id=a style='height:480.1px;margin-bottom:20px'></div><div style='margin:25px 0'></div>"
       u"<div id=b style='height:10px;margin-top:20px'></div>",
       505.1f},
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

// Box building prepares texts and in-flow inline elements for the layout
// pass as it builds them, and that pass then leaves out a block's children
// when all were prepared. Every node must still end a layout with the
// margins and page-break marks the whole pass gives it: each document is
// laid out, then laid out again without box building (the whole pass) for
// the expected state, then the margins and marks of every text and inline
// element are spoiled and the document laid out once more. A node that box
// building passed over while the pass skipped it keeps the spoiled values.
TEST_F(LayoutTest, BoxBuildingPreparesWhatTheLayoutPassLeavesOut) {
  struct Case {
    const char* what;
    const char16_t* body;
  };
  const Case cases[] = {
      {"spans", u"<p><span>a</span> <span>b</span> <b>c</b></p>"},
      {"inline margins", u"<p style='margin:1em 2px'><span style='margin:0 3px'>a</span> <i style='margin:1em'>b</i></p>"},
      {"percentage margins", u"<p style='margin:0 5%'>x <span style='margin:0 10%'>a</span> y</p>"},
      {"nested inline", u"<p><a href=#><span style='margin:2px'>a<b>b</b></span></a> c</p>"},
      {"generated content",
       u"<style>q::before{content:'<';margin:0 4px} q::after{content:'>'}</style><p>x <q>a</q> <q>b</q></p>"},
      {"inline boxes", u"<p>x <span style='display:inline-block;margin:3px'>a b</span> <img width=4 height=4 "
                       u"style='margin:2px'> y</p>"},
      {"out of flow", u"<p>x <span style='float:left;margin:5px'>f</span> <span style='position:absolute;margin:6px'>"
                      u"p</span> y</p>"},
      {"breaks and hidden", u"<p>a<br><span style='display:none;margin:9px'>n</span> b</p>"},
      {"vertical", u"<div style='writing-mode:vertical-rl'><p style='margin:3px 7px'>a <span style='margin:0 "
                   u"2px'>b</span></p></div>"},
      {"blocks among text", u"x <span style='margin:1px'>y</span><div style='margin:4px'>z <em>w</em></div> v"},
      {"table cell", u"<table><tr><td style='margin:3px'>a <span style='margin:2px'>b</span></td></tr></table>"},
  };
  constexpr float kSpoiled = -777;
  for (const Case& c : cases) {
    doc = BuildDocument(u"<body style='margin:8px'>" + String(c.body) + u"</body>");
    doc->CalcSize(500, 400);
    doc->RecalcLayout();
    std::vector<TElement*> nodes;
    std::vector<std::array<float, 4>> want;
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      // Texts and inline elements: spoiled margins of blocks would move
      // the percentages counted from them.
      const TDisplayStyle d = e->FStyle ? e->FStyle->fDisplay : dsInline;
      if ((!e->IsText() && d != dsInline) || d == dsNone) continue;
      nodes.push_back(e);
      want.push_back({e->MarginTop, e->MarginRight, e->MarginBottom, e->MarginLeft});
      // A spoiled percentage margin would change the width of the box
      // around (a shrinking one) that it counts from.
      const bool percent = !e->IsText() && e->FStyle && e->FStyle->RelativeProps.Contains(cgMargin);
      if (!percent) e->MarginTop = e->MarginRight = e->MarginBottom = e->MarginLeft = kSpoiled;
      e->Flags += TElementFlags{efPBBeforeProcessed, efPBAfterProcessed};
    }
    ASSERT_GE(nodes.size(), 3u) << c.what;
    doc->CalcSize(500, 400);
    for (size_t i = 0; i < nodes.size(); ++i) {
      TElement* e = nodes[i];
      const std::string name = e->IsText() ? "text \"" + StringToUTF8(e->FContent) + "\"" : StringToUTF8(e->FTag);
      const float got[] = {e->MarginTop, e->MarginRight, e->MarginBottom, e->MarginLeft};
      for (int k = 0; k < 4; ++k) {
        // The pass leaves the vertical margins of an inline element that
        // declares margins (and of its texts) as they were: in vertical
        // writing, the horizontal ones.
        const TBaseElementStyle* s = e->FStyle;
        const bool leftAlone = s && s->GeneralProps.Contains(cgMargin) && s->fDisplay == dsInline &&
                               (k % 2 == 0) != e->Flags.Contains(efVertical);
        if (leftAlone && got[k] != kSpoiled) continue;  // not spoiled
        EXPECT_EQ(got[k], leftAlone ? kSpoiled : want[i][static_cast<size_t>(k)])
            << c.what << ": " << name << " side " << k;
      }
      EXPECT_FALSE(e->Flags.Contains(efPBBeforeProcessed) || e->Flags.Contains(efPBAfterProcessed))
          << c.what << ": " << name;
    }
  }
}

// A percentage margin counts from the width of the box around it as box
// building leaves it: an inline-block takes its width from its content
// only after its children are built, so they are not prepared for the
// layout pass before that.
TEST_F(LayoutTest, PercentageMarginsCountFromTheBuiltWidth) {
  doc = BuildDocument(u"<body style='margin:0'><p>x <span id=ib style='display:inline-block'>averyveryverylongword<br>"
                      u"<b id=b style='margin:0 10%'>a</b> c</span></p></body>");
  doc->CalcSize(500, 400);
  const float width = El(u"ib")->InnerWidth;
  ASSERT_GT(width, 50);
  ASSERT_LT(width, 400);
  EXPECT_NEAR(El(u"b")->MarginLeft, width / 10, 0.01);
  EXPECT_NEAR(El(u"b")->MarginRight, width / 10, 0.01);
}

// A restyle of white-space or word-break breaks the lines as a fresh
// layout of the restyled document does, whether the layout builds the runs
// again (CalcSize) or keeps them (RecalcLayout, as after a hover or a
// script's change on a pointer event): line breaking must not go by a copy
// of the style taken when the runs were built.
TEST_F(LayoutTest, RestyledBreaksEqualAFreshLayout) {
  struct Case {
    const char* what;
    const char16_t* body;  // holds #s, restyled to After
    const char16_t* after;
  };
  const Case cases[] = {
      {"word-break becomes break-all", u"<div id=c style='width:60px'>aaaa <span id=s>bbbbbbbbbbbbbbbbbbbb</span> c</div>",
       u"word-break:break-all"},
      {"break-all becomes normal",
       u"<div id=c style='width:60px'>aaaa <span id=s style='word-break:break-all'>bbbbbbbbbbbbbbbbbbbb</span> c</div>",
       u"word-break:normal"},
      {"the owner's word-break", u"<div id=c style='width:60px'><span id=s>aaaa bbbbbbbbbbbbbbbbbbbb c</span></div>",
       u"word-break:break-all;white-space:normal"},
      {"a span becomes nowrap", u"<div id=c style='width:70px'>aaa <span id=s>bbb <b>ccc</b> ddd</span> eee</div>",
       u"white-space:nowrap"},
      {"a wrapping span in a nowrap block stops wrapping",
       u"<div id=c style='width:60px;white-space:nowrap'>aa <span id=s style='white-space:normal'>bbb ccc ddd eee</span>"
       u" ff</div>",
       u"white-space:nowrap"},
      // White-space that keeps or collapses blanks and breaks: the runs
      // built for the old value are those of a fresh layout of the new one.
      {"pre-wrap becomes pre",
       u"<div id=c style='width:60px'><div id=s style='white-space:pre-wrap'>aa bb  cc\ndd ee ff</div></div>",
       u"white-space:pre"},
      {"normal becomes pre", u"<div id=c style='width:60px'><div id=s>aa bb  cc\ndd ee ff</div></div>",
       u"white-space:pre"},
      {"pre becomes normal",
       u"<div id=c style='width:60px'><div id=s style='white-space:pre'>aa bb  cc\ndd ee ff</div></div>",
       u"white-space:normal"},
      {"nowrap becomes pre-line",
       u"<div id=c style='width:60px'><div id=s style='white-space:nowrap'>aa bb  cc\ndd ee ff</div></div>",
       u"white-space:pre-line"},
      {"a span of pre-wrap becomes pre",
       u"<div id=c style='width:60px'>aa <span id=s style='white-space:pre-wrap'>bb  cc dd\nee</span> ff</div>",
       u"white-space:pre"},
  };
  for (const Case& c : cases) {
    const String body = String(c.body);
    const size_t at = body.find(u"id=s");
    ASSERT_NE(at, String::npos);
    // The restyled document as a fresh one: #s with After as its style.
    String fresh = body;
    const size_t style = fresh.find(u"style='", at);
    if (style != String::npos && style < fresh.find(u'>', at))
      fresh.replace(style, fresh.find(u'\'', style + 7) - style + 1, u"style='" + String(c.after) + u"'");
    else
      fresh.insert(at + 4, u" style='" + String(c.after) + u"'");
    doc = BuildDocument(u"<body style='margin:0'>" + fresh + u"</body>");
    doc->CalcSize(500, 400);
    const std::string want = Dump(u"c");

    doc = BuildDocument(u"<body style='margin:0'>" + body + u"</body>");
    doc->CalcSize(500, 400);
    const std::string before = Dump(u"c");
    El(u"s")->SetAttribute(u"style", c.after);
    doc->CalcStyle(doc->Styles);
    doc->RecalcLayout();
    EXPECT_EQ(Dump(u"c"), want) << c.what << ": layout keeping the runs";
    doc->CalcSize(500, 400);
    EXPECT_EQ(Dump(u"c"), want) << c.what << ": layout building them";
    EXPECT_NE(before, want) << c.what << ": the restyle changes nothing";
  }
}

// A paragraph of inline siblings is walked once by box building, which
// prepares each sibling for the layout pass; the pass before layout visits
// only the few nodes above the paragraph, however many siblings there
// are, in the first layout and the next. A layout without box building
// (RecalcLayout) still visits all three nodes of each sibling: the span,
// its text and the space after it.
TEST_F(LayoutTest, SiblingsAreWalkedOnceBeforeLayout) {
  for (const int siblings : {1000, 20000}) {
    String html = u"<body style='margin:0'><p>";
    for (int i = 0; i < siblings; ++i) html += i % 3 ? u"<span>word</span> " : u"<b>w</b> ";
    doc = BuildDocument(html + u"</p></body>");
    int64_t visits[3] = {};
    for (int pass = 0; pass < 3; ++pass) {
      const int64_t before = layoutprep::BeforeLayoutVisits;
      if (pass < 2)
        doc->CalcSize(800, 600);
      else
        doc->RecalcLayout();
      visits[pass] = layoutprep::BeforeLayoutVisits - before;
    }
    EXPECT_LT(visits[0], 10) << siblings;
    EXPECT_LT(visits[1], 10) << siblings;
    EXPECT_GE(visits[2], 3 * siblings) << siblings;
    EXPECT_LT(visits[2], 3 * siblings + 10) << siblings;
  }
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
