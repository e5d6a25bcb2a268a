// Multi-column blocks and tab stops laid out by CalcSize on the measuring
// surface (16 px text: 8 px per character, 16 px lines), shown as box dumps
// and as the places of a block's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class MultiColumnTest : public RunFixture {
 protected:
  void Lay(const String& Body, int Width = 500, int Height = 400) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
  }
  // "y@x" of each line of div#c: its top and its first run's left.
  std::string Places() {
    std::string s;
    TFlow* f = El(u"c")->SelfFlow;
    for (const THtLineInfo& l : f->Lines)
      s += ProbeNum(l.Y) + "@" + (l.FirstBox ? ProbeNum(l.FirstBox->Left) : std::string("-")) + " ";
    return s;
  }
  // The left of the run of div#c whose text is Text.
  float RunLeft(StringView Text) {
    TFlow* f = El(u"c")->SelfFlow;
    for (THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock())
      if (r->IsText() && r->Text() == Text) return r->Left;
    ADD_FAILURE() << "no such run";
    return -1;
  }
};

String Lines(int N) {
  String s;
  for (int i = 0; i < N; ++i) s += (i ? u"<br>" : u"") + String(1, static_cast<char16_t>(u'a' + i));
  return s;
}

TEST_F(MultiColumnTest, TenLinesShareTwoColumns) {
  // Columns of (220 - 20) / 2 = 100 px; the second starts at 120.
  Lay(u"<div id=c style='column-count:2;column-gap:20px;width:220px'>" + Lines(10) + u"</div>");
  EXPECT_EQ(Places(), "0@0 16@0 32@0 48@0 64@0 0@120 16@120 32@120 48@120 64@120 ");
  TElement* c = El(u"c");
  EXPECT_EQ(c->InnerHeight, 80);
  EXPECT_EQ(c->SelfFlow->ContentRect.Bottom, 80);
  // The gap defaults to 1em: columns of (300 - 3 x 16) / 4 = 63 px.
  Lay(u"<div id=c style='column-count:4;width:300px'>" + Lines(8) + u"</div>");
  EXPECT_EQ(Places(), "0@0 16@0 0@79 16@79 0@158 16@158 0@237 16@237 ");
}

TEST_F(MultiColumnTest, BreakAfterColumnForcesTheNextColumn) {
  Lay(u"<div id=c style='column-count:2;column-gap:20px;width:220px'>a<br>"
      u"<i style='display:inline-block;width:8px;height:16px;break-after:column'></i><br>c<br>d<br>e<br>f</div>");
  // The box ends its line, so the break that follows it is a line of its
  // own, the first of the second column.
  EXPECT_EQ(Places(), "0@0 16@0 0@120 16@120 32@120 48@120 64@120 ");
}

TEST_F(MultiColumnTest, OneLineKeepsItsHeight) {
  Lay(u"<div id=c style='column-count:3;width:300px'>a</div>");
  EXPECT_EQ(El(u"c")->InnerHeight, 16);
}

TEST_F(MultiColumnTest, ColumnsMoveTheBoxesOfALine) {
  Lay(u"<div id=c style='column-count:2;column-gap:0;width:200px'>a<br>b<br>"
      u"<i id=i style='display:inline-block;width:10px;height:16px'></i><br>d</div>");
  TElement* i = El(u"i");
  EXPECT_EQ(ProbeNum(i->OuterRect.Left) + "," + ProbeNum(i->OuterRect.Top), "100,0");
}

// Paragraphs in a multi-column block are laid out at the column width:
// sized at the block's width, the first column's lines would run under
// the text of the next.
TEST_F(MultiColumnTest, ParagraphsStayInTheirColumn) {
  struct Case {
    const char* what;
    const char16_t* div;
    const char16_t* p;
    float column, stride;  // the column width, and from one column's left to the next
  } cases[] = {
      {"two columns of (220 - 20) / 2", u"column-count:2;column-gap:20px;width:220px", u"margin:0", 100, 120},
      {"three columns of (320 - 2 x 10) / 3", u"column-count:3;column-gap:10px;width:320px", u"margin:0", 100, 110},
      {"margins, borders and paddings inside the column", u"column-count:2;column-gap:20px;width:220px",
       u"margin:4px 6px;border:1px solid;padding:0 3px", 100, 120},
  };
  struct Text {
    int column;
    TRectF r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String p = String(u"<p style='") + c.p + u"'>aaaa bbbb cccc dddd eeee ffff gggg hhhh</p>";
    Lay(String(u"<div id=c style='") + c.div + u"'>" + p + p + p + p + p + p + u"</div>");
    std::vector<Text> texts;
    int lastColumn = 0;
    for (TElement* e = El(u"c")->NextElement(); e; e = e->NextElement()) {
      if (e->IsText() || e->FTag != u"p") continue;
      const int column = static_cast<int>(std::floor(e->OuterRect.Left / c.stride));
      lastColumn = std::max(lastColumn, column);
      // The margin box stays within its column.
      EXPECT_GE(e->OuterRect.Left, column * c.stride);
      EXPECT_LE(e->OuterRect.Right, column * c.stride + c.column);
      const float x = e->OuterRect.Left + e->LeftDelta(), y = e->OuterRect.Top + e->TopDelta();
      for (const THtLineInfo& l : e->SelfFlow->Lines) EXPECT_LE(l.Width, e->InnerWidth);
      for (THtLineBlock* r = e->SelfFlow->FirstBlock; r; r = r->NextBlock())
        if (r->IsText() && r->LogicalWidth > 0)
          texts.push_back({column, TRectF{x + r->Left, y + r->Top, x + r->Left + r->LogicalWidth,
                                          y + r->Top + r->LogicalHeight}});
    }
    EXPECT_GE(lastColumn, 1) << "the paragraphs should fill more than one column";
    for (const Text& a : texts)
      for (const Text& b : texts)
        if (a.column < b.column) {
          EXPECT_FALSE(a.r.Left < b.r.Right && b.r.Left < a.r.Right && a.r.Top < b.r.Bottom && b.r.Top < a.r.Bottom)
              << "text of column " << a.column << " at " << a.r.Left << "," << a.r.Top << " overlaps column "
              << b.column << " at " << b.r.Left << "," << b.r.Top;
        }
  }
}

// A box in a column takes its percentages of the column: of the whole
// block, a width of 100% would run under the next column.
TEST_F(MultiColumnTest, PercentagesAreOfTheColumn) {
  struct Case {
    const char* what;
    const char16_t* div;
    const char16_t* box;
    float left, width;  // the box's content left and width
  } cases[] = {
      // Columns of (220 - 20) / 2 = 100 px.
      {"width 50% of a two-column block", u"column-count:2;column-gap:20px;width:220px", u"<p id=b style='margin:0;width:50%'>",
       0, 50},
      {"width 100%", u"column-count:2;column-gap:20px;width:220px", u"<p id=b style='margin:0;width:100%'>", 0, 100},
      {"padding and margin percentages", u"column-count:2;column-gap:20px;width:220px",
       u"<p id=b style='margin:0 0 0 10%;padding-left:20%'>", 30, 70},
      {"a three-column block of (320 - 2 x 10) / 3", u"column-count:3;column-gap:10px;width:320px",
       u"<div id=b style='width:100%'>", 0, 100},
      {"a table", u"column-count:2;column-gap:20px;width:220px",
       u"<table id=b style='width:100%;border-spacing:0'><tr><td style='padding:0'>x</td></tr></table>", 0, 100},
      {"a picture", u"column-count:2;column-gap:20px;width:220px", u"<img id=b style='width:100%;height:10px'>", 0, 100},
      {"an absolute box takes the block's width", u"column-count:2;column-gap:20px;width:220px;position:relative",
       u"<div id=b style='position:absolute;left:0;top:0;width:100%'>", 0, 220},
      {"one column: the block's width", u"width:220px", u"<p id=b style='margin:0;width:50%'>", 0, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(String(u"<div id=c style='") + c.div + u"'>" + c.box + u"aaa bbb</div><p>cc dd ee ff gg</p></div>");
    TElement* b = El(u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->InnerWidth, c.width);
    EXPECT_EQ(b->OuterRect.Left + b->LeftDelta(), c.left);
  }
}

// --- tab stops ---

TEST_F(MultiColumnTest, SecondTabRightAfterAFirstMovesToTheNextMultiple) {
  Lay(u"<div id=c style='white-space:pre;tab-interval:48px'>a\t<b>\tz</b></div>");
  EXPECT_EQ(RunLeft(u"z"), 96);
}

TEST_F(MultiColumnTest, TabStops) {
  struct Case {
    const char* what;
    const char16_t* css;
    const char16_t* text;
    const char16_t* run;
    float left;
  } cases[] = {
      // 20 px text: 10 px per character.
      {"right: 50 px of text end at the stop", u"font-size:20px;tab-stops:right 200px", u"a\tbbbbb\tc", u"bbbbb", 150},
      {"center: centred on the stop", u"font-size:20px;tab-stops:center 200px", u"a\tbbbb", u"bbbb", 180},
      {"decimal: the first full stop ends at the stop", u"tab-stops:decimal 100px", u"a\t12.5x", u"12.5x", 76},
      {"decimal: a comma counts too, the later separator wins", u"tab-stops:decimal 100px", u"a\t1,234.5",
       u"1,234.5", 52},
      {"decimal without a separator shifts by 0", u"tab-stops:decimal 100px", u"a\t125", u"125", 100},
      {"a plain stop", u"tab-stops:100px", u"a\tb", u"b", 100},
      {"past the last stop the tab-interval grid takes over", u"tab-stops:100px;tab-interval:30px", u"a\tb\tc",
       u"c", 120},
      {"a keyword holds for the later stops", u"font-size:20px;tab-stops:right 100px 300px", u"aaaaaaaaaaaa\tbb",
       u"bb", 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(String(u"<div id=c style='white-space:pre;") + c.css + u"'>" + c.text + u"</div>");
    EXPECT_EQ(RunLeft(c.run), c.left);
  }
}

// Hostile tab-stops values never crash or hang, and give finite places.
TEST_F(MultiColumnTest, HostileTabStops) {
  String many;
  for (int i = 0; i < 5000; ++i) many += u"right " + UTF8ToString(std::to_string(i % 7)) + u"px ";
  const String values[] = {u"tab-stops:foo bar ; ; 12qq",
                           u"tab-stops:-50px -1e39px",
                           u"tab-stops:1e39px",
                           u"tab-stops:right center decimal",
                           u"tab-stops:decimal 1e30px",
                           u"tab-stops:calc(10px + 5px) 40px",
                           u"tab-stops:" + many,
                           u"tab-interval:1px",
                           u"tab-interval:0.4px",
                           u"tab-interval:-48px",
                           u"tab-interval:1e39px"};
  for (const String& v : values) {
    SCOPED_TRACE(StringToUTF8(v.substr(0, 60)));
    Lay(u"<div id=c style='white-space:pre;" + v + u"'>a\tb\t\tc.d\te</div>");
    for (THtLineBlock* r = El(u"c")->SelfFlow->FirstBlock; r; r = r->NextBlock())
      EXPECT_TRUE(std::isfinite(r->Left) && std::isfinite(r->LogicalWidth) && std::fabs(r->Left) <= 1.1e9f);
  }
}

}  // namespace
}  // namespace ht::test
