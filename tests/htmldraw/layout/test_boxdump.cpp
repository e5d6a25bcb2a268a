// The box dump of the test support, on boxes set by hand.
#include <gtest/gtest.h>

#include "htmlcss/elementstyle.h"
#include "support/box_dump.h"
#include "support/engine.h"

namespace ht::test {
namespace {

using BoxDumpTest = EngineTest;

TEST_F(BoxDumpTest, FormatOfBoxesLinesAndRuns) {
  // The doubled and leading spaces in the class attribute must not leave empty names: the dump
  // gives ".x.y".
  TOwned<THtDocument> doc = BuildDocument(u"<div id=\"a\" class=\" x  y\">hi<br></div><span>t</span>");
  auto* div = static_cast<TElement*>(doc->NodebyName(u"div"));
  auto* span = static_cast<TElement*>(doc->NodebyName(u"span"));
  auto* hi = static_cast<TTextElement*>(div->GetChild(0));
  div->FStyle->fDisplay = dsBlock;
  span->FStyle->fDisplay = dsInlineBlock;

  doc->OuterRect = TRectF{0, 0, 800, 600};
  doc->InnerWidth = 780;
  doc->InnerHeight = 580;
  doc->PaddingTop = doc->FPaddingRight = doc->PaddingBottom = doc->FPaddingLeft = 10;
  // The corners are left, top, right, bottom, and the dump prints the differences: 210 - 10 = 200
  // wide, 55.5 - 10 = 45.5 high. That height is the 40.5 of content plus the 5 of bottom margin.
  div->OuterRect = TRectF{10, 10, 210, 55.5f};
  div->InnerWidth = 200;
  div->InnerHeight = 40.5f;
  div->MarginBottom = 5;
  div->BorderLeft = 1.25f;
  span->OuterRect = TRectF{10, 55.5f, 20, 75.5f};
  span->InnerWidth = 10;
  span->InnerHeight = 20;

  TFlow* flow = div->CreateSelfFlow();
  flow->Lines.resize(2);
  // The first three values come out as y, h and asc, the sixth as w; the closing flag adds the
  // word "block", as on the second line.
  flow->Lines[0] = THtLineInfo{0, 20, 16, 0, 0, 20, 0, 0, thStart, nullptr, false};
  flow->Lines[1] = THtLineInfo{20, 20.5f, 16, 0, 0, 0, 0, 0, thStart, nullptr, true};
  auto* run = new THtLineBlock(hi);
  // Start counts from 1, so 1 with a Count of 2 covers the whole of "hi".
  run->Start = 1;
  run->Count = 2;
  run->LogicalWidth = 20;
  run->LogicalHeight = 20;
  run->Ascent = 16;
  hi->LineBlocks->Add(run);
  auto* brRun = new THtLineBlock(div->GetChild(1));
  brRun->Line = 1;
  brRun->Top = 20;
  div->GetChild(1)->LineBlocks->Add(brRun);
  run->SetNextBlock(brRun);
  flow->FirstBlock = run;
  flow->LastBlock = brRun;

  // Sides are listed top, right, bottom, left, and a group whose sides are all zero is left out.
  // Block display is not printed, inline-block is.
  EXPECT_EQ(BoxDump(doc.get()),
            "body at (0,0) 800x600 content 780x580 padding 10,10,10,10\n"
            "  div#a.x.y at (10,10) 200x45.5 content 200x40.5 margin 0,0,5,0 border 0,0,0,1.25\n"
            "    line 0 y=0 h=20 asc=16 w=20\n"
            "    line 1 y=20 h=20.5 asc=16 w=0 block\n"
            "    #text \"hi\" at (0,0) 0x0 content 0x0\n"
            "    #text \"\\n\" at (0,0) 0x0 content 0x0\n"
            "  span at (10,55.5) 10x20 content 10x20 display inlineblock\n"
            "    #text \"t\" at (0,0) 0x0 content 0x0\n");
  // With runs asked for, each is listed under its line. The break's run is named "br", though its
  // box is still dumped as text "\n".
  const std::string withRuns = BoxDump(div, true);
  EXPECT_EQ(withRuns,
            "div#a.x.y at (10,10) 200x45.5 content 200x40.5 margin 0,0,5,0 border 0,0,0,1.25\n"
            "  line 0 y=0 h=20 asc=16 w=20\n"
            "    run \"hi\" at (0,0) 20x20 asc=16\n"
            "  line 1 y=20 h=20.5 asc=16 w=0 block\n"
            "    run br at (0,20) 0x0 asc=0\n"
            "  #text \"hi\" at (0,0) 0x0 content 0x0\n"
            "  #text \"\\n\" at (0,0) 0x0 content 0x0\n");
  // The run chain is the layout's: drop it before the runs go.
  flow->FirstBlock = flow->LastBlock = nullptr;
}

}  // namespace
}  // namespace ht::test
