// Line breaking and line placement on documents laid out by CalcSize on the
// measuring surface (16 px text: 8 px per character, ascent 12.8, descent
// 3.2), with body margins of 0 so positions are the container's. Boxes
// stand in for words where only their width matters.
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class LinesTest : public RunFixture {
 protected:
  void Lay(const String& Body, int Width = 500, int Height = 400) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
  }
  std::string Dump(StringView Id) { return BoxDump(El(Id), true); }
  static TPointF At(TElement* E) { return TPointF{E->OuterRect.Left, E->OuterRect.Top}; }
};

// A box of W x 16 pixels standing in for a word.
String Word(int W, const char16_t* Id = u"") {
  return String(u"<i id='") + Id + u"' style='display:inline-block;height:16px;width:" +
         UTF8ToString(std::to_string(W)) + u"px'></i>";
}

TEST_F(LinesTest, FlowLinesAndTheEmptyChain) {
  Lay(u"<div id=e style='width:100px'></div><div id=c style='width:100px'>" + Word(60) + Word(60) + u"</div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->LineCount(), 2);
  EXPECT_EQ(f->GetLine(1)->Y, 16);
  EXPECT_THROW(f->GetLine(2), Exception);
  EXPECT_THROW(f->GetLine(-1), Exception);
  EXPECT_EQ(f->CurrentLine(), f->GetLine(1));
  EXPECT_EQ(f->ContentHeight, 32);

  // An element without content keeps one empty line.
  TElement* e = El(u"e");
  TFlow* ef = e->CreateSelfFlow();
  ef->Reset();
  ef->StartY = 0;
  ef->FirstNonPrintedBlock = nullptr;
  EXPECT_FALSE(ef->CalcLines());
  EXPECT_EQ(ef->LineCount(), 1);
  EXPECT_EQ(ef->ContentHeight, 0);
}

TEST_F(LinesTest, FloatsNarrowLinesAndDropBelowThem) {
  // Beside a 40 x 20 left float two lines are 60 wide and start at 40.
  Lay(u"<div id=c style='width:100px'><div style='float:left;width:40px;height:20px'></div>" + Word(32, u"a") +
      Word(32, u"b") + Word(32, u"d") + u"</div>");
  EXPECT_EQ(At(El(u"a")), (TPointF{40, 0}));
  EXPECT_EQ(At(El(u"b")), (TPointF{40, 16}));
  EXPECT_EQ(At(El(u"d")), (TPointF{0, 32}));

  // A float wider than the room left on its line goes below the line; the
  // line keeps its runs.
  Lay(u"<div id=c style='width:100px'>" + Word(40) + Word(40) +
      u"<div id=f style='float:left;width:50px;height:10px'></div>" + Word(16, u"x") + u"</div>");
  EXPECT_EQ(At(El(u"f")), (TPointF{0, 16}));
  EXPECT_EQ(At(El(u"x")), (TPointF{80, 0}));

  // A right float sits at the right edge; a later left float that does not
  // fit beside an earlier one drops below it.
  Lay(u"<div id=c style='width:100px'><div id=r style='float:right;width:30px;height:10px'></div>"
      u"<div id=w style='float:left;width:60px;height:20px'></div>"
      u"<div id=n style='float:left;width:50px;height:5px'></div></div>");
  EXPECT_EQ(At(El(u"r")), (TPointF{70, 0}));
  EXPECT_EQ(At(El(u"w")), (TPointF{0, 0}));
  EXPECT_EQ(At(El(u"n")), (TPointF{0, 20}));
}

TEST_F(LinesTest, BlocksBesideFloats) {
  struct Case {
    const char* what;
    const char16_t* block;
    float left, top, width;
  } cases[] = {
      {"a box that avoids floats narrows beside them", u"<div id=x style='overflow:hidden;height:10px'></div>", 40,
       0, 60},
      {"one whose content cannot narrow moves below",
       u"<div id=x style='overflow:hidden'><i style='display:inline-block;width:80px;height:5px'></i></div>", 0, 20,
       100},
      {"clear moves a block below the float", u"<div id=x style='clear:left;height:10px'></div>", 0, 20, 100},
      {"a plain block keeps the whole width", u"<div id=x style='height:10px'></div>", 0, 0, 100},
  };
  for (const Case& c : cases) {
    Lay(String(u"<div id=c style='width:100px'><div style='float:left;width:40px;height:20px'></div>") + c.block +
        u"</div>");
    TElement* x = El(u"x");
    EXPECT_EQ(x->OuterRect.Left, c.left) << c.what;
    EXPECT_EQ(x->OuterRect.Top, c.top) << c.what;
    EXPECT_EQ(x->OuterRect.Width(), c.width) << c.what;
  }
}

TEST_F(LinesTest, InlineBoxesOnTheBaseline) {
  // A taller box raises the line; boxes of one line share its baseline.
  Lay(u"<div id=c style='width:200px'><i id=a style='display:inline-block;width:10px;height:30px'></i>"
      u"<i id=b style='display:inline-block;width:10px;height:10px'></i>"
      u"<i id=t style='display:inline-block;width:10px;height:10px;vertical-align:top'></i></div>");
  EXPECT_EQ(El(u"a")->OuterRect.Top, 0);
  EXPECT_EQ(El(u"b")->OuterRect.Top, 20);
  EXPECT_EQ(El(u"t")->OuterRect.Top, 0);
  EXPECT_EQ(El(u"c")->SelfFlow->Lines[0].Height, 30);

  // Centred on a 101-pixel line, a 32-pixel box starts on a whole pixel.
  Lay(u"<div id=c style='width:101px;text-align:center'>" + Word(32, u"w") + u"</div>");
  EXPECT_EQ(El(u"w")->OuterRect.Left, 34);
  Lay(u"<div id=c style='width:100px;text-align:right'>" + Word(32, u"w") + u"</div>");
  EXPECT_EQ(El(u"w")->OuterRect.Left, 68);
}

TEST_F(LinesTest, VerticalWritingTurnsLinesIntoColumns) {
  // The boxes turn with the text: 16 pixels along a 30-pixel line.
  Lay(u"<div id=c style='width:100px;height:30px;writing-mode:vertical-rl'>" + Word(40) + Word(40) + Word(40) +
      u"</div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_GE(f->LineCount(), 2);
  THtLineBlock* first = f->Lines[0].FirstBox;
  THtLineBlock* last = f->Lines[static_cast<size_t>(f->LineCount() - 1)].FirstBox;
  EXPECT_GT(first->Left, last->Left);
}

TEST_F(LinesTest, PagedLinesStopAtThePageBottom) {
  doc = BuildDocument(u"<body style='margin:0'><div id=c style='width:40px'>" + Word(32) + Word(32) +
                      Word(32, u"w3") + Word(32) + Word(32) + u"</div></body>");
  doc->Paged = true;
  doc->PageBottom = 40;  // the page layout's, set by hand
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
  doc->CalcSize(40, 400);
  TElement* c = El(u"c");
  EXPECT_EQ(c->SelfFlow->LastBlocktoPrint, El(u"w3")->LineBlocks->GetBlock(0));
  EXPECT_FALSE(c->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(c->Parent()->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(doc->Flags.Contains(efCompletelyDrawn));
}

}  // namespace
}  // namespace ht::test
