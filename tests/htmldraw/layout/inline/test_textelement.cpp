// Text elements on the measuring surface (16 px text: 8 px per character,
// line height 16): white space, runs, measuring, splitting, positions,
// painting on the probe surface and the text written back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "htcanvas/fontcollection.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/style/elementstyle.h"
#include "htutils/colors.h"
#include "support/engine.h"
#include "support/probe_canvas.h"

namespace ht::test {
namespace {

using ::testing::HasSubstr;

constexpr Char kNbsp = 0xA0;

class TextTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  // Html laid out with zero body and paragraph margins, so the runs'
  // positions are document positions.
  void Layout(const String& Html, const THtCanvasClass* Class = TMeasureCanvas::StaticClass()) {
    doc = NewDocument(Class);
    doc->Parse(u"<style>body, p, div {margin: 0}</style>" + Html, heUTF16, 0);
    doc->CalcSize(800, 600);
  }
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
  // The I-th child of the element Id, a text element.
  TTextElement* Text(StringView Id, int I = 0) {
    auto* t = ObjectAs<TTextElement>(El(Id)->GetChild(I));
    EXPECT_NE(t, nullptr);
    return t;
  }
  static THtLineBlock* Block(TTextElement* T, int I) { return T->LineBlocks->GetBlock(I); }
  static String BlockText(TTextElement* T, int I) { return Block(T, I)->DisplayText(); }
};

// --- white space ------------------------------------------------------------------------------

TEST_F(TextTest, SetAndPrepareContentKeepsWhatCollapsingWouldTake) {
  struct Case {
    String in, normal;
  } cases[] = {
      {u"a  b", String(u"a") + kNbsp + u" b"},
      {u"a   b", String(u"a") + kNbsp + kNbsp + u" b"},
      {String(u"a") + kNbsp + u"b", u"a b"},
      {String(u"a") + kNbsp + kNbsp + u"b", String(u"a ") + kNbsp + u"b"},
      // A node without runs stands at a block on both sides.
      {u" a ", String(1, kNbsp) + u"a" + kNbsp},
      {u"", u""},
  };
  Layout(u"<p id=n>x</p><p id=r style='white-space: pre'>x</p>");
  TTextElement* n = Text(u"n");
  TTextElement* pre = Text(u"r");
  for (const Case& c : cases) {
    n->LineBlocks->Clear();
    n->SetAndPrepareContent(c.in);
    EXPECT_EQ(n->FContent, c.normal) << StringToUTF8(c.in);
    EXPECT_EQ(n->Text(), c.normal);
    pre->SetAndPrepareContent(c.in);
    EXPECT_EQ(pre->FContent, c.in);
  }
}

TEST_F(TextTest, LeadingSpaceAtALineStartBecomesNoBreak) {
  struct Case {
    const char16_t* html;
    bool nbsp;
  } cases[] = {
      {u"<p id=p>abc</p>", true},                      // start of a block
      {u"<p id=p>abc<br><i id=i>def</i></p>", true},  // after a line break
      {u"<p id=p>abc<i id=i>def</i></p>", false},     // after text on the line
  };
  for (const Case& c : cases) {
    Layout(c.html);
    TElement* i = El(u"p")->Count() > 1 ? El(u"p")->GetChild(El(u"p")->Count() - 1) : El(u"p");
    auto* t = ObjectAs<TTextElement>(i->IsText() ? i : i->GetChild(0));
    ASSERT_NE(t, nullptr);
    t->SetAndPrepareContent(u" x");
    EXPECT_EQ(t->FContent[0], c.nbsp ? kNbsp : u' ') << StringToUTF8(c.html);
  }
}

// --- runs ---------------------------------------------------------------------------------------

TEST_F(TextTest, CollapsedBlanksAreOneVisibleCharacter) {
  Layout(u"<p id=p>x   y</p>");
  TTextElement* t = Text(u"p");
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  THtLineBlock* blank = Block(t, 1);
  EXPECT_EQ(blank->Start, 2);
  EXPECT_EQ(blank->Count, 1);
  EXPECT_EQ(blank->LogicalWidth, 8);
  EXPECT_TRUE(blank->Flags.Contains(trfCollapsible));
  EXPECT_EQ(t->VisibleLength(), 3);
  EXPECT_EQ(t->VisibleText(), u"x y");
  EXPECT_EQ(t->VisibleCharIndex(5), 3);
  EXPECT_EQ(t->CharIndex(3), 5);
  EXPECT_EQ(t->VisibleCharIndex(99), 4);  // after the last run
  EXPECT_EQ(t->CharIndex(99), 6);
  EXPECT_EQ(t->AbsolutePositionDelta(), 3);
  EXPECT_EQ(t->CharIndexFromVisible(2), 5);
}

TEST_F(TextTest, BlanksBetweenBlocksMakeNoRunsButALineBreakDoes) {
  for (const char16_t* ws : {u"normal", u"nowrap"}) {
    Layout(String(u"<div id=d style='white-space:") + ws + u"'><p>a</p>   <p>b</p><br><p>c</p></div>",
           TProbeCanvas::StaticClass());
    TTextElement* blank = Text(u"d", 1);
    ASSERT_EQ(blank->FContent, u"   ");
    EXPECT_EQ(blank->LineBlocks->Count(), 0);
    EXPECT_TRUE(blank->Empty);
    EXPECT_FALSE(blank->Visible());
    auto* probe = static_cast<TProbeCanvas*>(doc->Surface);
    probe->Scene.ClipRect = TRect{0, 0, 800, 600};
    blank->Draw(El(u"d")->SelfFlow, THtDrawInfo{});
    EXPECT_TRUE(probe->Log.empty());

    TTextElement* br = Text(u"d", 3);
    ASSERT_TRUE(br->Flags.Contains(efLineBreak));
    EXPECT_FALSE(br->Empty);
  }
}

// Whether a text starts or ends at a block boundary is decided by its
// nearest siblings that take part, looking out through inline parents:
// undisplayed, floated and absolutely positioned siblings are passed over,
// several in a row on either side; a first or last child asks its inline
// parent's siblings; a floated parent or a block container is a boundary.
TEST_F(TextTest, BlockNeighboursLookPastWhatTakesNoPart) {
  struct Case {
    const char16_t* html;
    const char16_t* parent;
    int child;
    bool left, right, near;
  } cases[] = {
      {u"<div id=d><p>a</p> x <p>b</p></div>", u"d", 1, true, true, true},
      {u"<div id=d><b>b</b> x <i>i</i></div>", u"d", 1, false, false, false},
      {u"<div id=d><p>a</p><span style='display:none'>n</span> x <b>b</b></div>", u"d", 2, true, false, true},
      {u"<div id=d><b>b</b><span style='float:left'>f</span> x <i style='position:absolute'>a</i><p>c</p></div>",
       u"d", 2, false, true, true},
      {u"<div id=d><p>a</p><b style='display:none'>1</b><i style='float:right'>2</i> x "
       u"<u style='float:left'>3</u><s style='display:none'>4</s><b>b</b></div>",
       u"d", 3, true, false, true},
      {u"<div id=d><b>b</b><s style='display:none'>1</s><u style='float:left'>2</u> x "
       u"<i style='display:none'>3</i><i style='position:absolute'>4</i><p>c</p></div>",
       u"d", 3, false, true, true},
      {u"<div id=d><p>a</p><span id=s> x </span>y</div>", u"s", 0, true, false, true},
      {u"<div id=d>y<span><b id=s> x </b></span><p>b</p></div>", u"s", 0, false, true, true},
      // One side settled inside the inline parent, the other beside it.
      {u"<div id=d><p>a</p><span id=s> x <b>b</b></span><p>c</p></div>", u"s", 0, true, false, true},
      {u"<div id=d><p>a</p><span id=s><b>b</b> x </span><p>c</p></div>", u"s", 1, false, true, true},
      {u"<p id=p> x <b>b</b></p>", u"p", 0, true, false, true},
      {u"<div id=d><span style='display:inline-block'>ib</span> x <div>blk</div></div>", u"d", 1, false, true, true},
      {u"<div id=d><p>a</p><span id=s style='float:left'> x </span>y</div>", u"s", 0, true, true, true},
      // A line break is no white space a block could take away.
      {u"<div id=d><p>a</p><br><p>b</p></div>", u"d", 1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.html));
    Layout(c.html);
    TTextElement* t = Text(c.parent, c.child);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TextFlags.Contains(tfLeftIsBlock), c.left);
    EXPECT_EQ(t->TextFlags.Contains(tfRightIsBlock), c.right);
    EXPECT_EQ(t->TextFlags.Contains(tfNearBlock), c.near);
  }
}

TEST_F(TextTest, ALineBreakIsOneRunOfWidthOne) {
  Layout(u"<p id=p>a<br>b</p>");
  TTextElement* br = Text(u"p", 1);
  ASSERT_EQ(br->LineBlocks->Count(), 1);
  EXPECT_TRUE(Block(br, 0)->Flags.Contains(trfLineBreak));
  EXPECT_FALSE(Block(br, 0)->Flags.Contains(trfCollapsible));
  EXPECT_EQ(Block(br, 0)->LogicalWidth, 1.0f);
  EXPECT_EQ(br->AbsolutePositionDelta(), 2);
  EXPECT_EQ(br->GetInnerText(), u"\r\n");
  EXPECT_EQ(br->WhiteSpace(), wsPreLine);
}

TEST_F(TextTest, LineBlocksFollowTheWhiteSpace) {
  // "a  b\nc": runs a, the two blanks, b, the line feed, c.
  struct Case {
    const char16_t* ws;
    int blankCount;
    bool collapsible, breaks;
    bool lineBreakFlag;
    float lineBreakWidth;
  } cases[] = {
      {u"normal", 1, true, true, false, 8},    {u"pre-line", 1, true, true, true, 8},
      {u"pre-wrap", 2, false, true, true, 1},  {u"nowrap", 1, true, false, false, 8},
      {u"pre", 2, false, false, true, 0},
  };
  for (const Case& c : cases) {
    Layout(String(u"<p id=p style='white-space:") + c.ws + u"'>a  b\nc</p>");
    TTextElement* t = Text(u"p");
    ASSERT_EQ(t->LineBlocks->Count(), 5) << StringToUTF8(c.ws);
    THtLineBlock* blank = Block(t, 1);
    EXPECT_EQ(blank->Count, c.blankCount) << StringToUTF8(c.ws);
    EXPECT_EQ(blank->Flags.Contains(trfCollapsible), c.collapsible) << StringToUTF8(c.ws);
    EXPECT_EQ(blank->Flags.Contains(trfBreakAfter), c.breaks) << StringToUTF8(c.ws);
    EXPECT_TRUE(blank->Flags.Contains(trfText));
    THtLineBlock* lf = Block(t, 3);
    EXPECT_EQ(lf->Flags.Contains(trfLineBreak), c.lineBreakFlag) << StringToUTF8(c.ws);
    // (A line break that ends a line hangs there: its width turns negative.)
    EXPECT_EQ(std::fabs(lf->LogicalWidth), c.lineBreakWidth) << StringToUTF8(c.ws);
  }
}

TEST_F(TextTest, TabsUnderTabStopsKeepTheirCharacters) {
  Layout(u"<p id=p style='tab-stops: 100px'>a\t\tb</p><p id=q>a\t\tb</p>");
  THtLineBlock* tab = Block(Text(u"p"), 1);
  EXPECT_EQ(tab->Count, 2);
  // Measured as 2 x 24, then stretched by the layout to the stop at 100.
  EXPECT_EQ(Text(u"p")->TextRuns->GetRun(1)->LogicalWidth, 2 * 24);
  EXPECT_EQ(tab->LogicalWidth, 100 - 8);
  EXPECT_TRUE(tab->Flags.Contains(trfTab));
  EXPECT_TRUE(tab->Flags.Contains(trfCollapsible));
  THtLineBlock* plain = Block(Text(u"q"), 1);
  EXPECT_EQ(plain->Count, 1);
  EXPECT_EQ(plain->LogicalWidth, 8);
  EXPECT_FALSE(plain->Flags.Contains(trfTab));
}

// --- measuring ------------------------------------------------------------------------------------

TEST_F(TextTest, WordsAndBlanksAreMeasuredWithSpacing) {
  Layout(
      u"<p id=a>Hello</p><p id=b style='letter-spacing: 2px'>Hello</p>"
      u"<p id=c style='letter-spacing: 2px; word-spacing: 3px'>a b</p><p id=z style='font-size: 0'>Hello a</p>");
  EXPECT_EQ(Block(Text(u"a"), 0)->LogicalWidth, 40);
  EXPECT_EQ(Block(Text(u"b"), 0)->LogicalWidth, 50);
  EXPECT_EQ(Block(Text(u"c"), 1)->LogicalWidth, 8 + 2 + 3);
  TTextElement* z = Text(u"z");
  for (int i = 0; i < z->LineBlocks->Count(); ++i) EXPECT_EQ(Block(z, i)->LogicalWidth, 0);
  EXPECT_EQ(z->TextWidth(u"Hello", 1, -1), 0);
}

TEST_F(TextTest, LineHeightIsNeverBelowTheFonts) {
  struct Case {
    const char16_t* css;
    float height;
  } cases[] = {{u"", 16}, {u"line-height: normal", 16}, {u"line-height: 1.5", 24},
               {u"line-height: 10px", 16}, {u"line-height: 30px", 30}};
  for (const Case& c : cases) {
    Layout(String(u"<p id=p style='") + c.css + u"'>x</p>");
    EXPECT_EQ(Text(u"p")->LineHeight(), c.height) << StringToUTF8(c.css);
  }
}

TEST_F(TextTest, WordsAreMeasuredOnlyWhenTextOrFontChanged) {
  const auto* counting = TCountingMeasureCanvas::StaticClass();
  Layout(u"<p id=p>one two three</p>", counting);
  TTextElement* t = Text(u"p");
  EXPECT_EQ(t->LineBlocks->Count(), 5);

  counting->MeasureCalls = 0;
  doc->CalcSize(800, 600);
  doc->RecalcStyles();
  doc->CalcSize(700, 600);
  EXPECT_EQ(counting->MeasureCalls, 0);  // unchanged text, same font

  El(u"p")->SetAttribute(u"style", u"font-size: 20px");
  doc->RecalcStyles();
  counting->MeasureCalls = 0;
  doc->CalcSize(800, 600);
  EXPECT_EQ(counting->MeasureCalls, 3);  // every word again
  EXPECT_EQ(Block(t, 0)->LogicalWidth, 30);

  t->SetAndPrepareContent(u"four five");
  counting->MeasureCalls = 0;
  doc->CalcSize(800, 600);
  EXPECT_EQ(t->Text(), u"four five");
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  EXPECT_EQ(BlockText(t, 2), u"five");
  EXPECT_EQ(counting->MeasureCalls, 2);
}

// A text takes the font its element resolved in the same layout pass, and
// a later pass resolves it again: after a change of the viewport that a vw
// size follows, a restyle of the size or the family, and in another
// document laid out between.
TEST_F(TextTest, TextFontFollowsItsElementFromPassToPass) {
  Layout(u"<p id=p style='font-size:2vw'>one <span id=s style='font-size:3vw'>two</span> three</p>");
  // The span's text has the font the span's style gives outside a pass.
  auto check = [&](float P, float S, const char* When) {
    TTextElement* words[] = {Text(u"p", 0), Text(u"s"), Text(u"p", 2)};
    const float heights[] = {P, S, P};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(words[i]->Font, nullptr) << When;
      EXPECT_EQ(words[i]->Font->Height(), heights[i]) << When << " text " << i;
    }
    EXPECT_EQ(words[1]->Font->Family(), El(u"s")->FStyle->FontFamily()) << When;
    THtFont* own = static_cast<TElementStyle*>(El(u"s")->FStyle)->GetFont();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Height(), S) << When;
  };
  check(16, 24, "first pass");
  const String family = Text(u"s")->Font->Family();
  doc->CalcSize(1000, 600);
  check(20, 30, "wider viewport");

  TOwned<THtDocument> other = NewDocument(TMeasureCanvas::StaticClass());
  other->Parse(u"<p style='font-size:40px'>x <span style='font-size:10px'>y</span></p>", heUTF16, 0);
  other->CalcSize(800, 600);
  El(u"s")->SetAttribute(u"style", u"font-size:10px; font-family:monospace");
  doc->RecalcStyles();
  doc->CalcSize(1000, 600);
  check(20, 10, "restyled");
  EXPECT_NE(Text(u"s")->Font->Family(), family);
}

// em and percent sizes inside a size that follows the viewport: the styles
// are computed before the first layout knows the viewport, so without a
// restyle at the new size such text came out zero pixels high.
TEST_F(TextTest, RelativeSizesInsideAViewportSizeFollowTheViewport) {
  Layout(u"<p id=p style='font-size:2vw'>a <span id=s style='font-size:150%'>b</span></p>"
         u"<div id=d style='font-size:3vw'>c <span id=e style='font-size:2em'>d</span></div>");
  struct Size {
    int Width;
    float P, S, D, E;
  };
  for (const Size& c : {Size{800, 16, 24, 24, 48}, Size{1000, 20, 30, 30, 60}, Size{800, 16, 24, 24, 48}}) {
    doc->CalcSize(c.Width, 600);
    const float want[] = {c.P, c.S, c.D, c.E};
    TTextElement* texts[] = {Text(u"p", 0), Text(u"s"), Text(u"d", 0), Text(u"e")};
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(texts[i]->Font, nullptr);
      EXPECT_EQ(texts[i]->Font->Height(), want[i]) << "width " << c.Width << " text " << i;
    }
  }
}

// Texts whose first letters come late, or are not ASCII, are mapped all
// the same: only a text without any letter may skip the transform.
TEST_F(TextTest, TextTransformMapsUnitForUnit) {
  struct Case {
    const char16_t* transform;
    const char16_t* content;
    const char16_t* shown;
  } cases[] = {{u"uppercase", u"straße ä", u"STRAßE Ä"}, {u"lowercase", u"ÀB", u"àb"},
               {u"uppercase", u"12, 3-4 ä", u"12, 3-4 Ä"}, {u"uppercase", u"ä", u"Ä"},
               {u"lowercase", u"1 (Z)", u"1 (z)"},         {u"uppercase", u"7 + 8 = 15", u"7 + 8 = 15"},
               {u"uppercase", u"x", u"X"}};
  for (const Case& c : cases) {
    Layout(u"<p id=p style='text-transform: " + String(c.transform) + u"'>" + String(c.content) + u"</p>");
    EXPECT_EQ(Text(u"p")->Text(), c.shown) << StringToUTF8(c.content);
    EXPECT_EQ(Text(u"p")->FContent, c.content);
  }
}

// --- splitting -------------------------------------------------------------------------------------

TEST_F(TextTest, SplitBlockCutsWhereTheHeadFits) {
  struct Case {
    float offset;
    int head;  // 0: no split
  } cases[] = {{40, 5}, {43, 5}, {5, 0}, {100, 9}, {8, 1}};
  for (const Case& c : cases) {
    Layout(u"<p id=p>abcdefghij<b>k</b></p>");
    TTextElement* t = Text(u"p");
    THtLineBlock* lb = Block(t, 0);
    THtLineBlock* next = lb->NextBlock();
    ASSERT_EQ(lb->LogicalWidth, 80);
    THtLineBlock* tail = t->SplitBlock(lb, c.offset);
    if (c.head == 0) {
      EXPECT_EQ(tail, lb) << c.offset;
      EXPECT_EQ(lb->Count, 10);
      continue;
    }
    ASSERT_NE(tail, lb) << c.offset;
    EXPECT_EQ(lb->Count, c.head) << c.offset;
    EXPECT_EQ(lb->LogicalWidth, 8 * c.head);
    EXPECT_EQ(tail->Start, 1 + c.head);
    EXPECT_EQ(tail->Count, 10 - c.head);
    EXPECT_EQ(tail->LogicalWidth, 80 - 8 * c.head);
    EXPECT_EQ(tail->LogicalHeight, lb->LogicalHeight);
    EXPECT_EQ(tail->Flags, lb->Flags);
    // The tail follows the head in the element's runs and in the chain.
    EXPECT_EQ(Block(t, 1), tail);
    EXPECT_EQ(lb->NextBlock(), tail);
    EXPECT_EQ(tail->NextBlock(), next);
    EXPECT_EQ(next->PreviousBlock(), tail);
  }
}

TEST_F(TextTest, ShortOrNarrowRunsAreNotSplit) {
  Layout(u"<p id=p>a bc</p>");
  TTextElement* t = Text(u"p");
  EXPECT_EQ(t->SplitBlock(Block(t, 0), 4), Block(t, 0));  // one character
  THtLineBlock* bc = Block(t, 2);
  bc->LogicalWidth = 7.5f;
  EXPECT_EQ(t->SplitBlock(bc, 4), bc);
  EXPECT_EQ(bc->Count, 2);
  EXPECT_EQ(t->LineBlocks->Count(), 3);
}

TEST_F(TextTest, SplitBlockAtCharKeepsTheHeadsWidth) {
  Layout(u"<p id=p>abcdefghij</p>");
  TTextElement* t = Text(u"p");
  THtLineBlock* lb = Block(t, 0);
  EXPECT_EQ(t->SplitBlockAtChar(lb, 0), lb);
  THtLineBlock* tail = t->SplitBlockAtChar(lb, 3);
  EXPECT_EQ(lb->DisplayText(), u"abc");
  EXPECT_EQ(lb->LogicalWidth, 24);
  EXPECT_EQ(tail->DisplayText(), u"defghij");
  EXPECT_EQ(tail->LogicalWidth, 56);
  EXPECT_EQ(El(u"p")->SelfFlow->LastBlock, tail);
}

TEST_F(TextTest, SplitsNeverCutASurrogatePair) {
  // U+1F600 as a pair at characters 3 and 4.
  const String word = u"ab\U0001F600cd";
  Layout(u"<p id=p>" + word + u"</p>");
  TTextElement* t = Text(u"p");
  THtLineBlock* lb = Block(t, 0);
  ASSERT_EQ(lb->Count, 6);
  THtLineBlock* tail = t->SplitBlockAtChar(lb, 3);
  EXPECT_EQ(lb->Count, 2);
  EXPECT_EQ(tail->Start, 3);

  Layout(u"<p id=p>" + word + u"</p>");
  t = Text(u"p");
  lb = Block(t, 0);
  tail = t->SplitBlock(lb, 24);  // three units fit, the third a high half
  EXPECT_EQ(lb->Count, 2);
  EXPECT_EQ(tail->DisplayText(), String(u"\U0001F600cd"));

  Layout(u"<p id=p>\U0001F600abc</p>");
  t = Text(u"p");
  lb = Block(t, 0);
  EXPECT_EQ(t->SplitBlockAtChar(lb, 1), lb);  // the head would be empty
  EXPECT_EQ(t->SplitBlock(lb, 9), lb);
}

// --- positions and points -------------------------------------------------------------------------

TEST_F(TextTest, PointsAndCharactersOnOneLine) {
  Layout(u"<p id=p>aaaa bbbb</p>");
  TTextElement* t = Text(u"p");
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  THtLineBlock* a = Block(t, 0);
  THtLineBlock* b = Block(t, 2);
  ASSERT_EQ(b->Left, 40);
  struct Case {
    float x;
    int want;
  } near[] = {{-5, 1}, {3, 1}, {9, 2}, {10, 3}, {31, 5}, {100, 5}};
  for (const Case& c : near) EXPECT_EQ(t->NearestSpace(c.x, a), c.want) << c.x;
  EXPECT_EQ(t->NearestSpace(45, b), 7);

  EXPECT_EQ(t->CharPoint(2, false), (TPointF{8, 0}));
  EXPECT_EQ(t->CharPoint(6, false), (TPointF{40, 0}));
  EXPECT_EQ(t->CharPoint(6, true), (TPointF{40, 0}));  // after the blank
  EXPECT_EQ(t->CharPoint(99, false), (TPointF{72, 0}));  // clamped past the end
  EXPECT_EQ(t->CharPoint(-3, false), (TPointF{0, 0}));
  EXPECT_EQ(t->CharBlock(7), b);
  EXPECT_EQ(t->CharBlock(-1), a);
  EXPECT_EQ(t->CharBlockIndex(5), 1);

  EXPECT_EQ(t->Rects(0), (TRectF{0, 0, 72, 16}));
  EXPECT_EQ(t->Rects(1), (TRectF{0, 0, 0, 0}));
  EXPECT_EQ(t->LineAt(50, 4), 0);
  EXPECT_EQ(t->LineAt(50, 40), -1);
  EXPECT_EQ(t->CharAtPoint(20, 4), 3);
  EXPECT_EQ(t->CharAtPoint(20, 40), 0);
  EXPECT_EQ(t->FirstChar(), 1);
  EXPECT_EQ(t->LastChar(), 9);
  EXPECT_EQ(t->LastVisibleChar(), 9);

  EXPECT_FALSE(t->HitTestRuns(20, 4, 0, 0, false, false));  // not drawn yet
  t->Flags.Include(efDrawn);
  EXPECT_TRUE(t->HitTestRuns(20, 4, 0, 0, false, false));
  EXPECT_TRUE(t->HitTestRuns(120, 104, 100, 100, false, false));
  EXPECT_FALSE(t->HitTestRuns(20, 30, 0, 0, false, false));  // below the last run
  EXPECT_FALSE(t->HitTestRuns(20, 4, 0, 0, false, true));
}

TEST_F(TextTest, RightToLeftRunsCountFromTheRight) {
  Layout(u"<p id=p>\u05D0\u05D1\u05D2</p>");
  TTextElement* t = Text(u"p");
  THtLineBlock* r = Block(t, 0);
  ASSERT_EQ(r->Bidi, bdRTL);
  EXPECT_EQ(t->CharPoint(2, false), (TPointF{16, 0}));
  EXPECT_EQ(t->CharPoint(4, false), (TPointF{0, 0}));
  EXPECT_EQ(t->NearestSpace(1, r), 4);
  EXPECT_EQ(t->NearestSpace(23, r), 1);
}

TEST_F(TextTest, NeighboursOnTheLine) {
  Layout(u"<p id=p>ab<i id=i>cd</i><br>ef</p><p id=q>gh</p>");
  TTextElement* ab = Text(u"p");
  TTextElement* cd = Text(u"i");
  TTextElement* ef = Text(u"p", 3);
  EXPECT_TRUE(ab->IsLineStart());
  EXPECT_FALSE(cd->IsLineStart());
  EXPECT_TRUE(ef->IsLineStart());
  EXPECT_FALSE(ab->IsLineEnd());
  EXPECT_TRUE(cd->IsLineEnd());  // a line break follows
  EXPECT_TRUE(ef->IsLineEnd());  // another container follows
  EXPECT_TRUE(cd->IsNext(ab));
  EXPECT_FALSE(ef->IsNext(ab));
  EXPECT_EQ(ab->NextTextElement(), cd);
  EXPECT_EQ(ef->PreviousTextElement(), Text(u"p", 2));
  EXPECT_EQ(ef->NextTextElement(), Text(u"q"));
  EXPECT_EQ(El(u"i")->EndLine(), El(u"i")->StartLine());
}

// --- selection and linear positions -------------------------------------------------------------

TEST_F(TextTest, SelectedRangesFollowTheSelectionEnds) {
  Layout(u"<p id=p>abc<b id=b>d&nbsp;f</b>ghi</p><p id=q>jk</p>");
  TTextElement* abc = Text(u"p");
  TTextElement* def = Text(u"b");
  TTextElement* ghi = Text(u"p", 2);
  TTextElement* jk = Text(u"q");
  TDocSelection* sel = doc->Selection;
  struct Case {
    bool inverted;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    sel->StartElement = c.inverted ? ghi : abc;
    sel->StartPos = c.inverted ? 3 : 2;
    sel->EndElement = c.inverted ? abc : ghi;
    sel->EndPos = c.inverted ? 2 : 3;
    EXPECT_EQ(sel->Inverted(), c.inverted);
    for (TTextElement* t : {abc, def, ghi, jk}) t->UpdatePositions();
    EXPECT_EQ(abc->SelStart, 2);
    EXPECT_EQ(abc->SelEnd, 3);
    EXPECT_EQ(ghi->SelStart, 1);
    EXPECT_EQ(ghi->SelEnd, 2);
    EXPECT_FALSE(jk->TextFlags.Contains(tfInSelection));
    EXPECT_EQ(abc->SelectedText(), u"bc");
    EXPECT_EQ(def->SelectedText(), u"d f");  // whole: the visible text, no-break spaces as spaces
    EXPECT_EQ(def->SelectedHTMLText(), String(u"d") + kNbsp + u"f");
    EXPECT_EQ(ghi->SelectedText(), u"gh");
    EXPECT_EQ(jk->SelectedText(), u"");
  }
  // Only the selection is written while the document serialises it.
  doc->SerializingSelection = true;
  EXPECT_EQ(abc->GetOuterHTML(), u"bc");
  EXPECT_EQ(def->GetOuterHTML(), u"d&nbsp;f");
  EXPECT_EQ(jk->GetOuterHTML(), u"");
  doc->SerializingSelection = false;
  sel->Clear();
  abc->UpdatePositions();
  EXPECT_FALSE(abc->TextFlags.Contains(tfInSelection));
}

TEST_F(TextTest, WordsAndParagraphsThroughTheSelection) {
  Layout(u"<div><p id=p>hello world<b id=b>!</b></p></div>");
  TTextElement* t = Text(u"p");
  EXPECT_EQ(t->GetWordAt(8), u"world");
  t->SelectWordAt(99);  // clamped to the last character
  EXPECT_EQ(doc->Selection->StartElement, t);
  EXPECT_EQ(doc->Selection->StartPos, 7);
  t->ReplaceWordAt(8, u"there");
  EXPECT_EQ(t->FContent, u"hello there");
  EXPECT_TRUE(doc->Selection->IsEmpty());

  Text(u"b")->SelectPara();
  EXPECT_EQ(doc->Selection->StartElement, t);
  EXPECT_EQ(doc->Selection->StartPos, 1);
  EXPECT_EQ(doc->Selection->EndElement, Text(u"b"));
  EXPECT_EQ(doc->Selection->EndPos, 2);
}

TEST_F(TextTest, LinearPositionsCountVisibleCharactersAndBreaks) {
  Layout(u"<p id=p>a   b<br>cd</p>");
  TTextElement* ab = Text(u"p");
  TTextElement* cd = Text(u"p", 2);
  const int base = ab->AbsoluteLinePosition();
  EXPECT_EQ(cd->AbsoluteLinePosition(), base + 3 + 2);
  EXPECT_EQ(ab->AbsoluteCharPosition(1), base);
  EXPECT_EQ(ab->AbsoluteCharPosition(5), base + 2);
  EXPECT_EQ(ab->AbsoluteCharPosition(3), base + 2);  // a hidden blank stands after the shown one
  EXPECT_EQ(ab->AbsoluteCharPosition(99), base + 3);
  const int p = cd->AbsoluteCharPosition(2);
  EXPECT_EQ(cd->CharIndexFromVisible(p - cd->AbsoluteLinePosition()), 2);
  EXPECT_EQ(cd->CharIndexFromVisible(99), 3);
}

TEST_F(TextTest, LinePartsOfAnInlineElementSpanItsRuns) {
  Layout(u"<p id=p>ab<span id=s style='margin-left: 3px; padding-top: 2px'>cd</span></p>");
  TElement* s = El(u"s");
  ASSERT_EQ(s->LineBlocks->Count(), 2);
  EXPECT_EQ(Block(Text(u"s"), 0)->Left, 19);
  // The margin left out, the padding added; the box is a line of its font.
  EXPECT_EQ(s->Rects(0), (TRectF{19, -2, 35, 16}));
  EXPECT_EQ(s->EndLine(), 0);
  EXPECT_EQ(El(u"p")->Rects(0), El(u"p")->BorderRect());  // a block answers its border box
}

// --- painting ---------------------------------------------------------------------------------------

class TextPaintTest : public TextTest {
 protected:
  TProbeCanvas* probe = nullptr;
  TTextElement* t = nullptr;
  TFlow* flow = nullptr;

  void Paint(const String& Html) {
    Layout(Html, TProbeCanvas::StaticClass());
    probe = static_cast<TProbeCanvas*>(doc->Surface);
    probe->Scene.ClipRect = TRect{0, 0, 800, 600};
    t = Text(u"p");
    flow = El(u"p")->SelfFlow;
    flow->Lines[0].Height = 20;  // the line's height, not the run's
  }
  std::string Draw(THtDrawInfo DI = {}) {
    probe->Log.clear();
    t->Draw(flow, DI);
    return probe->Text();
  }
};

TEST_F(TextPaintTest, RunsAreDrawnInTheirRectangles) {
  Paint(u"<p id=p>Hello you</p>");
  EXPECT_EQ(Draw(THtDrawInfo{0, 10, 5}),
            "DrawString \"Hello\" at=(10,5) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"you\" at=(58,5) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
  EXPECT_TRUE(t->Flags.Contains(efDrawn));
}

TEST_F(TextPaintTest, HighlightsSelectionAndMisspellingsBeforeAndAfterTheText) {
  Paint(u"<p id=p>Hello</p>");
  doc->SetHighlightText(u"LO");
  std::string log = Draw();
  EXPECT_EQ(log.substr(0, log.find('\n')),
            "FillPath brush=FFFFEF80 m=[1 0 0 1 0 0] M 24,0 L 42,0 L 42,20 L 24,20 Z");
  EXPECT_THAT(log, HasSubstr("DrawString \"Hello\""));

  doc->SetHighlightText(u"");
  t->TextFlags.Include(tfInSelection);
  t->SelStart = 2;
  t->SelEnd = 3;
  log = Draw();
  EXPECT_EQ(log.substr(0, log.find('\n')), "FillPath brush=" + ProbeColor(ParseHtmlColor(u"highlight") & 0x40FFFFFF) +
                                               " m=[1 0 0 1 0 0] M 8,0 L 24,0 L 24,20 L 8,20 Z");
  doc->HideSelection = true;
  EXPECT_THAT(Draw(), Not(HasSubstr("FillPath")));
  t->TextFlags.Exclude(tfInSelection);

  Block(t, 0)->Flags.Include(trfSpellIncorrect);
  EXPECT_THAT(Draw(), Not(HasSubstr("DrawPath")));  // spell checking off
  doc->SpellChecking = true;
  log = Draw();
  EXPECT_THAT(log, HasSubstr("DrawPath pen=FFFF0000/.5 m=[1 0 0 1 0 0] M 0,16.5 L 3,14.5 L 6,16.5"));
}

TEST_F(TextPaintTest, OneRunAtTheFlowsOriginAndShadowsUnderTheText) {
  Paint(u"<p id=p>ab cd</p>");
  flow->OriginX = 100;
  flow->OriginY = 50;
  probe->Log.clear();
  t->DrawRun(flow, Block(t, 2), THtDrawInfo{});
  EXPECT_THAT(probe->Text(), HasSubstr("DrawString \"cd\" at=(124,50)"));

  Paint(u"<p id=p style='text-shadow: 1px 2px #00ff00'>ab</p>");
  EXPECT_EQ(Draw(),
            "DrawString \"ab\" at=(1,2) font=Times New Roman/16 color=FF00FF00 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"ab\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
}

TEST_F(TextPaintTest, NothingIsPaintedInvisibleOrOutOfView) {
  Paint(u"<p id=p style='opacity: 0'>Hello</p>");
  EXPECT_EQ(Draw(), "");
  Paint(u"<p id=p>Hello</p>");
  EXPECT_EQ(Draw(THtDrawInfo{0, 0, 5000}), "");
  EXPECT_EQ(Draw(THtDrawInfo{3, 0, 0}), "");  // another layer
  Paint(u"<p id=p>a b</p>");
  EXPECT_THAT(Draw(), Not(HasSubstr("\" \"")));  // the blank
  Paint(u"<p id=p style='text-decoration: underline'>a b</p>");
  EXPECT_THAT(Draw(), HasSubstr("DrawString \" \""));
}

// --- text out ------------------------------------------------------------------------------------------

TEST_F(TextTest, TextIsWrittenEscapedAndReadWithItsBreaks) {
  Layout(u"<p id=p>a&lt;b &amp; c<br>x</p><p id=n>a\r\nb</p><p id=r style='white-space: pre'>a\r\nb</p>");
  EXPECT_EQ(Text(u"p")->GetOuterHTML(), u"a&lt;b &amp; c");
  EXPECT_EQ(Text(u"p", 1)->GetOuterHTML(), u"<br/>");
  EXPECT_EQ(El(u"p")->GetInnerHTML(), u"a&lt;b &amp; c<br/>x");
  EXPECT_EQ(Text(u"n")->GetInnerText(), u"a b");  // CR LF is one run, shown as one blank
  EXPECT_EQ(Text(u"r")->GetInnerText(), u"a\r\nb");
  Text(u"n")->TextFlags.Exclude(tfTextPrepared);
  EXPECT_EQ(Text(u"n")->GetInnerText(), u"a  b");
}

TEST_F(TextTest, TemplatesAskForTheirTextBeforeLayout) {
  doc = NewDocument();
  String asked;
  doc->OnGetParam = [&](TElement*, const String& Param) {
    asked = Param;
    return String(u"Ann <x>");
  };
  doc->Parse(u"<p id=p>plain</p><xtemplate id=t>{a&amp;b}</xtemplate>", heUTF16, 0);
  doc->CalcSize(800, 600);
  TTextElement* t = Text(u"t");
  EXPECT_EQ(asked, u"{a&b}");
  EXPECT_EQ(t->FContent, u"Ann <x>");
  EXPECT_EQ(t->Template(), u"{a&b}");
  EXPECT_EQ(t->VisibleText(), u"Ann <x>");
  EXPECT_EQ(t->GetOuterHTML(), u"{a&amp;b}");
  EXPECT_EQ(t->GetInnerText(), u"{a&b}");
  EXPECT_EQ(Text(u"p")->Template(), u"");
}

// The writer tests a mark in the node's base instead of the template: the
// mark must follow the template through every way a text gets, changes or
// loses one, or a template is written as its answer (or an answer as an
// empty template).
TEST_F(TextTest, TheTemplateMarkFollowsTheTemplate) {
  const auto load = [&](const String& Html, const String& Answer) {
    doc = NewDocument();
    doc->OnGetParam = [Answer](TElement*, const String&) { return Answer; };
    doc->Parse(Html, heUTF16, 0);
    doc->CalcSize(800, 600);
  };
  const String page = u"<p id=p>plain</p><xtemplate id=t>{a}</xtemplate>";
  struct Case {
    const char* name;
    String answer;  // what the document answers for every template
    std::function<TTextElement*()> act;
    String templ, written;
  };
  const Case cases[] = {
      {"parsed inside a template", u"Ann", [this] { return Text(u"t"); }, u"{a}", u"{a}"},
      {"plain text", u"Ann", [this] { return Text(u"p"); }, u"", u"plain"},
      {"answered empty, the template kept", u"", [this] { return Text(u"t"); }, u"{a}", u"{a}"},
      {"content set inside a template", u"Ann",
       [this] {
         Text(u"t")->SetContent(u"{b}");
         return Text(u"t");
       },
       u"{b}", u"{b}"},
      {"content emptied inside a template", u"Ann",
       [this] {
         Text(u"t")->SetContent(u"");
         return Text(u"t");
       },
       u"", u""},
      {"made and added to a template", u"Ann",
       [this] {
         auto* n = static_cast<TTextElement*>(doc->CreateTextNode(u"{c}"));
         El(u"t")->Add(n);
         return n;
       },
       u"{c}", u"{c}"},
      {"made plain, added to a template, then filled", u"Ann",
       [this] {
         auto* n = static_cast<TTextElement*>(doc->CreateTextNode(u""));
         El(u"t")->Add(n);
         n->SetContent(u"{d}");
         return n;
       },
       u"{d}", u"{d}"},
      {"moved out of its template keeps it", u"Ann",
       [this] {
         TTextElement* n = Text(u"t");
         El(u"p")->Add(n);
         return n;
       },
       u"{a}", u"{a}"},
      {"copied through the document's HTML", u"Ann",
       [this] {
         const String html = doc->GetOuterHTML();
         doc = NewDocument();
         doc->Parse(html, heUTF16, 0);
         return Text(u"t");
       },
       u"{a}", u"{a}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(page, c.answer);
    TTextElement* t = c.act();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Template(), c.templ);
    EXPECT_EQ(t->HasTemplate(), !c.templ.empty());
    EXPECT_EQ(t->GetOuterHTML(), c.written);
    doc->CalcSize(800, 600);  // the layout answers the template again
    EXPECT_EQ(t->HasTemplate(), !c.templ.empty());
    EXPECT_EQ(t->GetOuterHTML(), c.written);
  }
}

// --- bad input ------------------------------------------------------------------------------------------

TEST_F(TextTest, AnyTextLaysOutAndAnswersWithinItsBounds) {
  const String cases[] = {
      String(u"a\xD800" u"b\xDC00"),           // lone surrogates
      String(u"a\0b\xFFFF", 4),                // U+0000, U+FFFF
      String(1 << 20, u'x'),                   // 1 MB without a space
      u"x" + String(100000, u' ') + u"y",      // 100,000 spaces
      String(u"abc \u05D0\u05D1 \u0627\u064B def 12"),  // mixed directions
  };
  for (const String& s : cases) {
    Layout(u"<p id=p>z</p>");
    TTextElement* t = Text(u"p");
    t->SetAndPrepareContent(s);
    doc->CalcSize(800, 600);
    const int len = static_cast<int>(t->Text().size());
    EXPECT_LE(t->VisibleLength(), len);
    EXPECT_GE(t->CharIndex(-5), 1);
    EXPECT_LE(t->CharIndex(len + 10), len + 1);
    EXPECT_LE(t->VisibleCharIndex(len + 10), t->VisibleLength() + 1);
    EXPECT_EQ(t->TextWidth(s, len + 1, 3), 0);
    EXPECT_EQ(t->TextWidth(s, 0, 3), 0);
    EXPECT_TRUE(std::isfinite(t->CharPoint(len + 50, true).X));
    for (int i = 0; i < t->LineBlocks->Count(); ++i) EXPECT_TRUE(std::isfinite(Block(t, i)->LogicalWidth));
    THtLineBlock* first = t->FirstRun();
    ASSERT_NE(first, nullptr);
    THtLineBlock* tail = t->SplitBlock(first, 100);
    EXPECT_LE(first->Start + first->Count, tail == first ? len + 1 : tail->Start);
  }
}

TEST_F(TextTest, HugeSizesAndSpacingsGiveFiniteWidths) {
  Layout(
      u"<p id=p style='font-size: 1e30px; letter-spacing: 1e38px; word-spacing: -1e38px'>ab cd</p>");
  TTextElement* t = Text(u"p");
  ASSERT_GT(t->LineBlocks->Count(), 0);
  for (int i = 0; i < t->LineBlocks->Count(); ++i) EXPECT_TRUE(std::isfinite(Block(t, i)->LogicalWidth));
  EXPECT_TRUE(std::isfinite(t->TextWidth(u"ab cd", 1, -1)));
  EXPECT_TRUE(std::isfinite(t->LineHeight()));
}

// A text of thousands of runs over hundreds of lines: finding the line and
// the character under a point walks the runs once, not once per run.
TEST_F(TextTest, PointsInALongTextAreFoundInOneWalkOverItsRuns) {
  String words;
  for (int i = 0; i < 1200; ++i) words += u"word ";
  Layout(u"<p id=p style='width:100px'>" + words + u"</p>");
  TTextElement* t = Text(u"p");
  const int lines = t->EndLine() - t->StartLine() + 1;
  ASSERT_GT(lines, 500);
  const int64_t runs = t->LineBlocks->Count();
  const TRectF last = t->Rects(lines - 1);
  const int64_t walked = TElement::RunsWalked;
  EXPECT_EQ(t->LineAt(last.Left + 1, last.Top + 1), lines - 1);
  EXPECT_EQ(t->LineAt(last.Left + 1, last.Bottom + 100), -1);
  EXPECT_EQ(t->CharAtPoint(last.Left + 1, last.Bottom + 100), 0);
  // One walk per question; a walk per run made it runs * runs each.
  EXPECT_LE(TElement::RunsWalked - walked, 3 * runs);
  // The lines' boxes in one walk are those asked one by one.
  const std::vector<TRectF> all = t->LineRects(lines + 1);
  for (int l : {0, 1, lines / 2, lines - 1, lines}) EXPECT_EQ(all[size_t(l)], t->Rects(l)) << l;
}

// The character under a point is the first of its run's text whose prefix
// reaches the point, in narrow and wide characters alike (each ideograph is
// a run of its own here); none outside the runs.
TEST_F(TextTest, CharAtPointIsWhereTheRunsPrefixReachesThePoint) {
  Layout(u"<p id=p style='white-space:nowrap'>ab\u4E2D\u6587cdef</p>");
  TTextElement* t = Text(u"p");
  ASSERT_EQ(t->LineBlocks->Count(), 4);
  struct Case {
    float x;
    int want;
  } cases[] = {{4, 1}, {12, 2}, {20, 3}, {28, 4}, {36, 5}, {50, 7}, {62, 8}, {400, 0}};
  for (const Case& c : cases) EXPECT_EQ(t->CharAtPoint(c.x, 1), c.want) << c.x;
}

// Finding the character under a point in one long unbroken run measures a
// few prefixes (halving), not each prefix in turn.
TEST_F(TextTest, TheCharacterUnderAPointInALongRunIsFoundWithoutMeasuringEveryPrefix) {
  const auto* counting = TCountingMeasureCanvas::StaticClass();
  Layout(u"<p id=p style='white-space:nowrap'>" + String(20000, u'x') + u"</p>", counting);
  TTextElement* t = Text(u"p");
  const TRectF r = t->Rects(0);
  counting->MeasureCalls = 0;
  EXPECT_EQ(t->CharAtPoint(r.Right - 1, r.Top + 1), 20000);
  EXPECT_EQ(t->CharAtPoint(r.Left + r.Width() / 2 + 1, r.Top + 1), 10001);
  // Fifteen halvings of 20000 characters each, give or take.
  EXPECT_LE(counting->MeasureCalls, 2 * 20);
}

}  // namespace
}  // namespace ht::test
