// Line breaking and line placement on documents laid out by CalcSize on the
// measuring surface (16 px text: 8 px per character, ascent 12.8, descent
// 3.2), with body margins of 0 so positions are the container's. Boxes
// stand in for words where only their width matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "base/exceptions.h"
#include "htcanvas/hyphenation.h"
#include "htmldraw/layout/layoutprep.h"
#include "htmldraw/runtestutil.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/nodepoolstats.h"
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

// Each case lays out <div id=c style='...'>text</div> and dumps div#c's
// lines and runs (its children left out).
struct TextCase {
  const char* what;
  const char16_t* css;
  const char16_t* inner;
  const char* dump;
};

void PrintTo(const TextCase& C, std::ostream* OS) { *OS << C.what; }

class TextLinesTest : public LinesTest, public ::testing::WithParamInterface<TextCase> {};

// The lines of E's dump: its own first line and those of its flow.
std::string LinesOf(const std::string& Dump) {
  std::string out;
  size_t i = 0;
  for (bool first = true; i < Dump.size(); first = false) {
    size_t j = Dump.find('\n', i);
    if (j == std::string::npos) j = Dump.size();
    const std::string line = Dump.substr(i, j - i);
    const bool own = line.rfind("  line ", 0) == 0 || line.rfind("    run ", 0) == 0;
    if (first || own) out += line + "\n";
    i = j + 1;
  }
  return out;
}

TEST_P(TextLinesTest, Dump) {
  Lay(String(u"<div id=c style='") + GetParam().css + u"'>" + GetParam().inner + u"</div>");
  EXPECT_EQ(LinesOf(Dump(u"c")), GetParam().dump);
}

const TextCase kTextCases[] = {
    {"words wrap at a blank that hangs past the line end", u"width:100px", u"aaaa bbbb cccc",
     "div#c at (0,0) 100x32 content 100x32\n"
     "  line 0 y=0 h=16 asc=12.8 w=72\n"
     "    run \"aaaa\" at (0,0) 32x16 asc=12.8\n"
     "    run \" \" at (32,0) 8x16 asc=12.8\n"
     "    run \"bbbb\" at (40,0) 32x16 asc=12.8\n"
     "    run \" \" at (72,0) -8x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=32\n"
     "    run \"cccc\" at (0,16) 32x16 asc=12.8\n"},
    {"a long word stays whole and overflows", u"width:40px", u"abcdefghij",
     "div#c at (0,0) 40x16 content 40x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=80\n"
     "    run \"abcdefghij\" at (0,0) 80x16 asc=12.8\n"},
    {"break-word cuts it at the line width", u"width:40px;word-wrap:break-word", u"abcdefghij",
     "div#c at (0,0) 40x32 content 40x32\n"
     "  line 0 y=0 h=16 asc=12.8 w=40\n"
     "    run \"abcde\" at (0,0) 40x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=40\n"
     "    run \"fghij\" at (0,16) 40x16 asc=12.8\n"},
    {"break-all too", u"width:40px;word-break:break-all", u"abcdefghij",
     "div#c at (0,0) 40x32 content 40x32\n"
     "  line 0 y=0 h=16 asc=12.8 w=40\n"
     "    run \"abcde\" at (0,0) 40x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=40\n"
     "    run \"fghij\" at (0,16) 40x16 asc=12.8\n"},
    {"nowrap text keeps its words whole under break-word", u"width:40px;word-wrap:break-word",
     u"<span style='white-space:nowrap'>abcdefghij</span>",
     "div#c at (0,0) 40x16 content 40x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=80\n"
     "    run span at (0,0) 0x16 asc=12.8\n"
     "    run \"abcdefghij\" at (0,0) 80x16 asc=12.8\n"
     "    run span at (80,0) 0x16 asc=12.8\n"},
    {"justified spaces fill the line, the last line stays left", u"width:100px;text-align:justify",
     u"aaaa bbbb cccc",
     "div#c at (0,0) 100x32 content 100x32\n"
     "  line 0 y=0 h=16 asc=12.8 w=100\n"
     "    run \"aaaa\" at (0,0) 32x16 asc=12.8\n"
     "    run \" \" at (32,0) 36x16 asc=12.8\n"
     "    run \"bbbb\" at (68,0) 32x16 asc=12.8\n"
     "    run \" \" at (100,0) -8x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=32\n"
     "    run \"cccc\" at (0,16) 32x16 asc=12.8\n"},
    {"an overfull justified line shrinks its spaces to nothing", u"width:20px;text-align:justify",
     u"<span style='white-space:nowrap'>ab cd ef</span> g",
     "div#c at (0,0) 20x32 content 20x32\n"
     "  line 0 y=0 h=16 asc=12.8 w=48\n"
     "    run span at (0,0) 0x16 asc=12.8\n"
     "    run \"ab\" at (0,0) 16x16 asc=12.8\n"
     "    run \" \" at (16,0) 0x16 asc=12.8\n"
     "    run \"cd\" at (16,0) 16x16 asc=12.8\n"
     "    run \" \" at (32,0) 0x16 asc=12.8\n"
     "    run \"ef\" at (32,0) 16x16 asc=12.8\n"
     "    run span at (48,0) 0x16 asc=12.8\n"
     "    run \" \" at (48,0) -8x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=8\n"
     "    run \"g\" at (0,16) 8x16 asc=12.8\n"},
    {"a line-height of 1.5 shares the leading above and below", u"width:100px;line-height:1.5",
     u"aaaa bbbb cccc",
     "div#c at (0,0) 100x48 content 100x48\n"
     "  line 0 y=0 h=24 asc=16.8 w=72\n"
     "    run \"aaaa\" at (0,4) 32x16 asc=12.8\n"
     "    run \" \" at (32,4) 8x16 asc=12.8\n"
     "    run \"bbbb\" at (40,4) 32x16 asc=12.8\n"
     "    run \" \" at (72,4) -8x16 asc=12.8\n"
     "  line 1 y=24 h=24 asc=16.8 w=32\n"
     "    run \"cccc\" at (0,28) 32x16 asc=12.8\n"},
    // (Raised by a third of the parent's font size and a pixel.)
    {"a superscript raises the line", u"width:100px", u"x<span style='vertical-align:super'>2</span>",
     "div#c at (0,0) 100x22.333 content 100x22.333\n"
     "  line 0 y=0 h=22.333 asc=19.133 w=16\n"
     "    run \"x\" at (0,6.333) 8x16 asc=12.8\n"
     "    run span at (8,0) 0x16 asc=12.8\n"
     "    run \"2\" at (8,0) 8x16 asc=12.8\n"
     "    run span at (16,0) 0x16 asc=12.8\n"},
    // The edges of an inline element move with its text: raised with it
    // where the element declares a length, with the line's start when the
    // line is centred; a span inside a raised one has its edges on the
    // baseline while its text is raised.
    {"edges of inline boxes on a raised and centred line", u"width:120px;text-align:center",
     u"<span style='vertical-align:4px;padding:0 2px'>a<b style='padding:0 1px'>b</b></span><sub>c<i style='padding:0 3px'>d</i></sub>",
     "div#c at (0,0) 120x24.8 content 120x24.8\n"
     "  line 0 y=0 h=24.8 asc=16.8 w=42\n"
     "    run span at (39,0) 2x16 asc=12.8\n"
     "    run \"a\" at (41,0) 8x16 asc=12.8\n"
     "    run b at (49,4) 1x16 asc=12.8\n"
     "    run \"b\" at (50,0) 8x16 asc=12.8\n"
     "    run b at (58,4) 1x16 asc=12.8\n"
     "    run span at (59,0) 2x16 asc=12.8\n"
     "    run sub at (61,10.376) 0x13.28 asc=10.624\n"
     "    run \"c\" at (61,10.376) 6.64x13.28 asc=10.624\n"
     "    run i at (67.64,6.176) 3x13.28 asc=10.624\n"
     "    run \"d\" at (70.64,10.376) 6.64x13.28 asc=10.624\n"
     "    run i at (77.28,6.176) 3x13.28 asc=10.624\n"
     "    run sub at (80.28,10.376) 0x13.28 asc=10.624\n"},
    // (The start run takes the right padding, 6 pixels, the end run the left.)
    {"a right-to-left line opens a box with its right padding", u"width:120px;direction:rtl",
     u"<span style='padding:0 6px 0 2px'>ab</span> <span style='padding:0 1px'>c</span>",
     "div#c at (0,0) 120x16 content 120x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=42\n"
     "    run span at (114,0) 6x16 asc=12.8\n"
     "    run \"ab\" at (79,0) 16x16 asc=12.8\n"
     "    run span at (95,0) 2x16 asc=12.8\n"
     "    run \" \" at (97,0) 8x16 asc=12.8\n"
     "    run span at (105,0) 1x16 asc=12.8\n"
     "    run \"c\" at (106,0) 8x16 asc=12.8\n"
     "    run span at (78,0) 1x16 asc=12.8\n"},
    {"an inline element's declared height is the ascent of its edges", u"width:120px",
     u"a<span style='height:10px;padding:0 1px'>b</span><span style='padding:0 1px'>c</span>",
     "div#c at (0,0) 120x16 content 120x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=28\n"
     "    run \"a\" at (0,0) 8x16 asc=12.8\n"
     "    run span at (8,2.8) 1x16 asc=10\n"
     "    run \"b\" at (9,0) 8x16 asc=12.8\n"
     "    run span at (17,2.8) 1x16 asc=10\n"
     "    run span at (18,0) 1x16 asc=12.8\n"
     "    run \"c\" at (19,0) 8x16 asc=12.8\n"
     "    run span at (27,0) 1x16 asc=12.8\n"},
    {"centred lines start on whole pixels", u"width:101px;text-align:center", u"aaaa",
     "div#c at (0,0) 101x16 content 101x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=32\n"
     "    run \"aaaa\" at (34,0) 32x16 asc=12.8\n"},
    {"right-to-left words keep their order inside a left-to-right line", u"width:300px",
     u"abc \u05D0\u05D1 \u05D2\u05D3",
     "div#c at (0,0) 300x16 content 300x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=72\n"
     "    run \"abc\" at (0,0) 24x16 asc=12.8\n"
     "    run \" \" at (24,0) 8x16 asc=12.8\n"
     "    run \"\u05D0\u05D1\" at (56,0) 16x16 asc=12.8\n"
     "    run \" \" at (48,0) 8x16 asc=12.8\n"
     "    run \"\u05D2\u05D3\" at (32,0) 16x16 asc=12.8\n"},
    {"an inline-block sits on the baseline of its last line", u"width:300px",
     u"a<span style='display:inline-block'>b<br>c</span>",
     "div#c at (0,0) 300x32 content 300x32\n"
     "  line 0 y=0 h=32 asc=28.8 w=17\n"
     "    run \"a\" at (0,16) 8x16 asc=12.8\n"
     "    run span at (8,0) 9x32 asc=28.8\n"},
    {"lines beside a left float", u"width:100px",
     u"<div style='float:left;width:40px;height:20px'></div>aaaa bbbb cccc",
     "div#c at (0,0) 100x48 content 100x48\n"
     "  line 0 y=0 h=16 asc=12.8 w=32\n"
     "    run div at (0,0) 40x20 asc=20\n"
     "    run \"aaaa\" at (40,0) 32x16 asc=12.8\n"
     "    run \" \" at (72,0) -8x16 asc=12.8\n"
     "  line 1 y=16 h=16 asc=12.8 w=32\n"
     "    run \"bbbb\" at (40,16) 32x16 asc=12.8\n"
     "    run \" \" at (72,16) -8x16 asc=12.8\n"
     "  line 2 y=32 h=16 asc=12.8 w=32\n"
     "    run \"cccc\" at (0,32) 32x16 asc=12.8\n"},
    {"a float too wide for its line goes below it", u"width:100px",
     u"aaaa bbbb <div style='float:left;width:50px;height:10px'></div>cc",
     "div#c at (0,0) 100x16 content 100x16\n"
     "  line 0 y=0 h=16 asc=12.8 w=96\n"
     "    run \"aaaa\" at (0,0) 32x16 asc=12.8\n"
     "    run \" \" at (32,0) 8x16 asc=12.8\n"
     "    run \"bbbb\" at (40,0) 32x16 asc=12.8\n"
     "    run \" \" at (72,0) 8x16 asc=12.8\n"
     "    run div at (80,16) 50x10 asc=10\n"
     "    run \"cc\" at (80,0) 16x16 asc=12.8\n"},
};

INSTANTIATE_TEST_SUITE_P(Text, TextLinesTest, ::testing::ValuesIn(kTextCases));

TEST_F(LinesTest, JustifiedTextLaysOutTheSameTwice) {
  Lay(u"<div id=c style='width:100px;text-align:justify'>aaaa bbbb cccc dd ee</div>");
  const std::string first = Dump(u"c");
  doc->CalcSize(500, 400);
  EXPECT_EQ(Dump(u"c"), first);
}

TEST_F(LinesTest, HyphenationCutsAtTheLastFittingPosition) {
  THtLanguage::GetLanguage(u"en")->AddHyphenation(u"hyphenation", {3, 7});
  Lay(u"<div id=c lang=en style='width:64px;hyphens:auto'>hyphenation</div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 2);
  EXPECT_EQ(f->Lines[0].FirstBox->DisplayText(), u"hyphen");
  EXPECT_TRUE(f->Lines[0].FirstBox->Flags.Contains(trfHyphen));
  EXPECT_EQ(f->Lines[1].FirstBox->DisplayText(), u"ation");

  // No position fits at a line start: the word is cut at the first one
  // rather than leaving the line empty, and the rest goes on.
  Lay(u"<div id=c lang=en style='width:10px;hyphens:auto'>hyphenation</div>");
  f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 2);
  EXPECT_EQ(f->Lines[0].FirstBox->DisplayText(), u"hy");
  EXPECT_EQ(f->Lines[1].FirstBox->DisplayText(), u"phenation");

  // A word of three characters is never cut.
  THtLanguage::GetLanguage(u"en")->AddHyphenation(u"abc", {2});
  Lay(u"<div id=c lang=en style='width:10px;hyphens:auto'>abc</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), 1);
  EXPECT_EQ(El(u"c")->SelfFlow->Lines[0].FirstBox->DisplayText(), u"abc");
}

// Beside a float, a hyphenated paragraph's line that overflows is cut to
// fit; it went below the float, leaving the space beside it empty. A word
// that cannot fit at a line start still moves below.
TEST_F(LinesTest, HyphenatedLinesStayBesideFloats) {
  THtLanguage::GetLanguage(u"en")->AddHyphenation(u"hyphenation", {3, 7});
  for (const char16_t* wordBreak : {u"hyphens:auto", u"word-break:break-all"}) {
    SCOPED_TRACE(StringToUTF8(wordBreak));
    Lay(String(u"<div id=c lang=en style='width:100px;") + wordBreak +
        u"'><div style='float:right;width:40px;height:50px'></div>aa hyphenation bb</div>");
    TFlow* f = El(u"c")->SelfFlow;
    ASSERT_GE(f->LineCount(), 2);
    EXPECT_EQ(f->Lines[0].Y, 0);
    for (const THtLineInfo& l : f->Lines)
      if (l.Y < 50) {
        EXPECT_LE(l.Width, 60);
      }
    TElement* text = El(u"c")->GetChild(1);
    ASSERT_TRUE(text->IsText());
    EXPECT_EQ(text->LineBlocks->GetBlock(0)->Top, 0);
  }
  Lay(u"<div id=c lang=en style='width:100px;hyphens:auto'><div style='float:right;width:95px;height:50px'></div>"
      u"hyphenation</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->Lines[0].Y, 50);
}

TEST_F(LinesTest, TextGeometryOnLaidOutLines) {
  Lay(u"<div id=c style='width:100px'>aaaa bbbb cccc</div>");
  auto* t = ObjectAs<TTextElement>(El(u"c")->GetChild(0));
  ASSERT_NE(t, nullptr);
  THtLineBlock* first = t->LineBlocks->GetBlock(0);
  EXPECT_EQ(t->NearestSpace(9, first), 2);
  EXPECT_EQ(t->NearestSpace(10, first), 3);
  EXPECT_EQ(t->CharPoint(11, false), (TPointF{0, 16}));
  EXPECT_EQ(t->CharPoint(11, true), (TPointF{80, 0}));
  EXPECT_EQ(t->LineAt(4, 20), 1);
  t->Flags.Include(efDrawn);
  EXPECT_TRUE(t->HitTestRuns(36, 20, 0, 0, false, false) || t->HitTestRuns(4, 20, 0, 0, false, false));
  EXPECT_FALSE(t->HitTestRuns(4, 40, 0, 0, false, false));
}

TEST_F(LinesTest, PagedTextStopsAtThePageBottom) {
  doc = BuildDocument(u"<body style='margin:0'><div id=c style='width:40px'>aaaa bbbb cccc dddd eeee</div></body>");
  doc->Paged = true;
  doc->PageBottom = 40;  // the page layout's, set by hand
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
  doc->CalcSize(40, 400);
  TElement* c = El(u"c");
  ASSERT_NE(c->SelfFlow->LastBlocktoPrint, nullptr);
  EXPECT_EQ(c->SelfFlow->LastBlocktoPrint->DisplayText(), u"cccc");
  EXPECT_EQ(c->SelfFlow->LineCount(), 2);
  EXPECT_FALSE(c->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(doc->Flags.Contains(efCompletelyDrawn));
}

// Painting a page records the first page a node paints on (StartPage)
// only where the layout reset it: a node that kept the page of an earlier
// paged layout would not paint on its own page. Every element and text of
// a paged layout starts afresh, wherever it stands; the walk hands the
// paged state down to texts and inline elements.
TEST_F(LinesTest, PagedLayoutResetsThePageOfEveryNode) {
  const char16_t* cases[] = {
      u"<div>plain</div>",
      u"<p>a <span>in a span</span> b</p>",
      u"<p><b><i>nested</i></b><br>after a break</p>",
      u"<ul><li>item</li></ul>",
      u"<table><tr><td>cell <span>span</span></td></tr></table>",
      u"<div style='float:left'>float</div><div style='display:inline-block'>box <i>i</i></div>",
  };
  for (const char16_t* c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c)));
    doc = BuildDocument(u"<body style='margin:0'>" + String(c) + u"</body>");
    doc->Paged = true;
    doc->PageBottom = 1000;
    int texts = 0;
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      e->Flags.Include(efCompletelyDrawn);
      e->StartPage = 3;
      e->EditElementExtras().PageCutOn = e->PrintedAboveOn = 2;
      texts += e->IsText();
    }
    ASSERT_GT(texts, 0);
    doc->CalcSize(400, 400);
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      const std::string what = e->IsText() ? "text '" + StringToUTF8(e->FContent) + "'" : StringToUTF8(e->FTag);
      EXPECT_EQ(e->StartPage, -1) << what;
      EXPECT_EQ(e->PageCutOn(), -1) << what;
      EXPECT_EQ(e->PrintedAboveOn, -1) << what;
    }
  }
}

TEST_F(LinesTest, ForcedPageBreakEndsThePage) {
  doc = BuildDocument(u"<body style='margin:0'><div id=c>aaaa<div id=b style='page-break-before:always'>x</div>"
                      u"<div>y</div></div></body>");
  doc->Paged = true;
  doc->PageBottom = 1000;
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
  doc->CalcSize(200, 400);
  TElement* b = El(u"b");
  EXPECT_EQ(El(u"c")->SelfFlow->LastBlocktoPrint, b->LineBlocks->GetBlock(0));
  EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), 1);
  EXPECT_EQ(doc->PageBreakCount, 1);
  EXPECT_TRUE(b->Flags.Contains(efPBBeforeProcessed));
  EXPECT_FALSE(El(u"c")->Flags.Contains(efCompletelyDrawn));
}

TEST_F(LinesTest, VerticalTextEndsTheFirstLineRightmost) {
  Lay(u"<div id=c style='height:40px;writing-mode:vertical-rl'>aaaa bbbb cccc</div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 3);
  EXPECT_GT(f->Lines[0].FirstBox->Left, f->Lines[1].FirstBox->Left);
  EXPECT_GT(f->Lines[1].FirstBox->Left, f->Lines[2].FirstBox->Left);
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
  EXPECT_FALSE(ef->CalcLines(PassBoxLayout()));
  EXPECT_EQ(ef->LineCount(), 1);
  EXPECT_EQ(ef->ContentHeight, 0);
}

// What the lines above a line reach is kept per line once asked; asking
// past the last line and then again reads no line that is not there.
TEST_F(LinesTest, WhatTheLinesAboveReachIsAskedUpToTheEnd) {
  Lay(u"<div id=c style='width:100px'><div style='height:10px'></div><div style='height:20px'></div></div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 2);
  for (int line : {2, 2, 5, 1, 2}) {
    const TFlow::TLinesAbove& a = f->LinesAbove(line);
    EXPECT_EQ(a.End, line >= 2 ? 30 : 10) << line;
    EXPECT_TRUE(a.Rigid) << line;
  }
}

// A block freed before the next layout (a command took it out) leaves the
// record of its line naming no run: the lines above a later one, asked
// then, read no freed run, and the lines are no longer taken as rigid.
TEST_F(LinesTest, TheLinesAboveReadNoRunFreedSinceTheLayout) {
  Lay(u"<div id=c style='width:100px'><div id=a style='height:10px'></div><div style='height:20px'></div>"
      u"<div style='height:5px'></div></div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 3);
  ASSERT_TRUE(f->LinesAbove(3).Rigid);
  TElement* a = El(u"a");
  a->Parent()->DeleteChild(a);
  EXPECT_FALSE(f->LinesAbove(3).Rigid);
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

  // A right float that does not fit beside the line's content goes below
  // the line, at the right edge.
  Lay(u"<div id=c style='width:100px'>aaaa bbbb <div id=f style='float:right;width:30px;height:10px'></div>c</div>");
  EXPECT_EQ(At(El(u"f")), (TPointF{70, 16}));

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
      // A declared width is laid out again whatever room the floats leave:
      // one that does not fit beside them moves below instead of running
      // past the container.
      {"a table of the whole width moves below", u"<div id=x style='display:table;width:100%;height:10px'></div>", 0,
       20, 100},
      {"so does a box that avoids floats", u"<div id=x style='overflow:hidden;width:100%;height:10px'></div>", 0, 20,
       100},
      {"and one of a fixed width", u"<div id=x style='overflow:hidden;width:80px;height:10px'></div>", 0, 20, 80},
      {"a border box counts its padding once",
       u"<div id=x style='display:table;box-sizing:border-box;width:60%;padding:0 5px;height:10px'></div>", 40, 0,
       60},
      {"a table of half the width stays beside", u"<div id=x style='display:table;width:50%;height:10px'></div>", 40,
       0, 50},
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

TEST_F(LinesTest, ARunFitsWithinHalfAPixel) {
  struct Case {
    const char16_t* width;
    int lines;
  } cases[] = {{u"40.4px", 1}, {u"40.6px", 2}};
  for (const Case& c : cases) {
    Lay(String(u"<div id=c style='width:100px'>") + Word(60) +
        u"<i style='display:inline-block;height:16px;width:" + c.width + u"'></i></div>");
    EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), c.lines) << StringToUTF8(c.width);
  }
}

// A width summed from fractions in another order differs in its last bits
// (a local relayout against a whole one): the line's whole-pixel width must
// not change for that, while a real fraction still rounds up.
TEST_F(LinesTest, ALineIsNotAPixelWiderForRoundingNoise) {
  struct Case {
    const char16_t* width;
    int block, inline_;
  } cases[] = {{u"60px", 60, 60}, {u"60.00003px", 60, 60}, {u"60.5px", 61, 61}, {u"59.99997px", 60, 60}};
  for (const Case& c : cases) {
    Lay(String(u"<div id=c style='width:100px'><div style='height:5px;width:") + c.width +
        u"'></div><i style='display:inline-block;height:5px;width:" + c.width + u"'></i></div>");
    const auto& lines = El(u"c")->SelfFlow->Lines;
    ASSERT_EQ(lines.size(), 2u) << StringToUTF8(c.width);
    EXPECT_EQ(lines[0].Width, c.block) << StringToUTF8(c.width);
    EXPECT_EQ(lines[1].Width, c.inline_) << StringToUTF8(c.width);
  }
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

// A flow's content rect holds every run placed on its lines, in the axes of
// its writing mode.
TEST_F(LinesTest, ContentRectHoldsThePlacedRuns) {
  const struct {
    const char16_t* css;
    TRectF rect;
  } cases[] = {
      {u"width:100px", {0, 0, 100, 65.2f}},
      {u"width:100px;height:60px;writing-mode:vertical-rl", {0, 0, 118, 104}},
  };
  // (A box of vertical text on a horizontal line takes its own axes.)
  const String box = u"<i style='display:inline-block;writing-mode:vertical-rl;width:30px;height:50px'>t</i>";
  for (const auto& c : cases) {
    Lay(String(u"<div id=c style='") + c.css + u"'>aaaa <span style='padding:0 3px'>bb</span> " + Word(40) +
        u" cccccc " + box + u" dd</div>");
    const TRectF r = El(u"c")->SelfFlow->ContentRect;
    EXPECT_EQ(r, c.rect) << StringToUTF8(c.css) << ": " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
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

namespace ht::test {
namespace {

TEST_F(LinesTest, RightToLeftBlocksStartAtTheRight) {
  Lay(u"<div id=c style='direction:rtl;width:500px'><div id=b style='width:200px;height:10px'></div>"
      u"<div id=m style='width:200px;height:10px;margin-left:auto;margin-right:auto'></div></div>");
  EXPECT_EQ(El(u"b")->OuterRect.Left, 300);
  EXPECT_EQ(El(u"m")->OuterRect.Left, 150);
}

TEST_F(LinesTest, LineElementNearestToAPoint) {
  Lay(u"<div id=c style='width:300px'><b id=x>aaaa</b> <i id=y>bbbb</i></div>");
  TFlow* f = El(u"c")->SelfFlow;
  EXPECT_EQ(f->GetLineElement(0, 4), El(u"x"));
  EXPECT_EQ(f->GetLineElement(0, 60), El(u"y"));
  EXPECT_EQ(f->GetLineElement(0, 500), El(u"y"));
  EXPECT_EQ(f->GetLineElement(3, 4), nullptr);
}

TEST_F(LinesTest, ExtremeValuesLayOutBounded) {
  const char16_t* cases[] = {
      u"<div style='width:1e9px;text-indent:1e9px'>aaaa bbbb</div>",
      u"<div style='width:-5px;text-indent:-1e9px'>aaaa bbbb</div>",
      u"<div style='letter-spacing:-1000px;width:50px'>aaaa bbbb cccc</div>",
      u"<div style='line-height:1e6;width:50px'>aaaa bbbb</div>",
      u"<div style='width:100px;text-align:justify'>a b c d e f g h i j k l m n o p q r s t u v w x y z</div>",
      u"<div style='width:30px;text-align:center;text-indent:1e12px'>x</div>",
  };
  for (const char16_t* c : cases) {
    Lay(String(u"<div id=c>") + c + u"</div>", 300);
    for (TElement* e = El(u"c"); e; e = e->NextElement()) {
      if (!e->SelfFlow) continue;
      for (const THtLineInfo& l : e->SelfFlow->Lines) {
        EXPECT_TRUE(std::isfinite(l.Y) && std::isfinite(l.Height)) << StringToUTF8(c);
        EXPECT_LE(std::abs(static_cast<int64_t>(l.LeftOffset)), 2000000000) << StringToUTF8(c);
      }
      EXPECT_TRUE(std::isfinite(e->SelfFlow->ContentHeight)) << StringToUTF8(c);
    }
  }
}

TEST_F(LinesTest, ManyFloatsAndAHugeWordStayNearLinear) {
  String floats;
  for (int i = 0; i < 3000; ++i) floats += u"<div style='float:left;width:7px;height:3px'></div>x ";
  Lay(u"<div id=c style='width:100px'>" + floats + u"</div>");
  EXPECT_GT(El(u"c")->SelfFlow->LineCount(), 1);

  // One unbreakable word of 10 MB stays on one line; cut anywhere it
  // fills lines of the container's width.
  String word(10 * 1024 * 1024, u'a');
  Lay(u"<div id=c style='width:100px'>" + word + u"</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), 1);
  String shorter(200000, u'a');
  Lay(u"<div id=c style='width:100px;word-break:break-all'>" + shorter + u"</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), 200000 / 12 + 1);

  // One unwrapped line of thousands of elements.
  String spans;
  for (int i = 0; i < 3000; ++i) spans += u"<b>x</b> ";
  Lay(u"<div id=c style='width:100px;white-space:nowrap'>" + spans + u"</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->LineCount(), 1);
}

// A text's runs add to the unbreakable width by that text's own word-break
// ("aaaaaaaa" is 64 px, "cccc" 32): the value one text's runs share serves
// none of its neighbours, nor the same text once its style changes.
TEST_F(LinesTest, EachTextBreaksWordsByItsOwnWordBreak) {
  struct Case {
    const char* what;
    const char16_t* inner;
    float min;
  };
  const Case cases[] = {
      {"breaking text, then normal", u"<span style='word-break:break-all'>aaaaaaaa bb</span> cccc dd", 32},
      {"normal text, then breaking", u"cccc dd <span style='word-break:break-all'>aaaaaaaa bb</span>", 32},
      {"normal text inside inherited break-word",
       u"<span style='word-break:break-word'>aaaaaaaa <b style='word-break:normal'>cccc dd</b> bbbbbbbb</span>", 32},
      {"only normal text", u"aaaaaaaa bb <b>cccc</b> dd", 64},
  };
  for (const Case& c : cases) {
    Lay(u"<div id=c>" + String(c.inner) + u"</div>");
    EXPECT_EQ(El(u"c")->SelfFlow->MinWidth, c.min) << c.what;
  }
  Lay(u"<div id=c><span id=s>aaaaaaaa bb</span> cccc</div>");
  EXPECT_EQ(El(u"c")->SelfFlow->MinWidth, 64);
  El(u"s")->SetAttribute(u"style", u"word-break:break-all");
  doc->RecalcStyles();
  doc->CalcSize(500, 400);
  EXPECT_EQ(El(u"c")->SelfFlow->MinWidth, 32);
  El(u"s")->SetAttribute(u"style", u"");
  doc->RecalcStyles();
  doc->CalcSize(500, 400);
  EXPECT_EQ(El(u"c")->SelfFlow->MinWidth, 64);
}

// Siblings and their descendants under one paragraph each show their own
// case transform and vertical alignment, whichever of them (the paragraph,
// a sibling or a descendant) asked first in the layout: a sibling that
// declares its own value does not hand it to the paragraph or the next
// sibling, a descendant inherits the nearest declared one, "inherit" takes
// the parent's.
TEST_F(LinesTest, SiblingKeywordsFollowTheirOwnStyles) {
  struct Case {
    const char* what;
    const char16_t* inner;
    std::vector<const char*> shown;  // the run texts, in order
  };
  const Case cases[] = {
      {"an upper-cased sibling between plain ones",
       u"aa <span style='text-transform:uppercase'>bb <i>cc</i></span> dd <span>ee</span> <b>ff</b>",
       {"aa", "BB", "CC", "dd", "ee", "ff"}},
      {"an upper-cased paragraph with a sibling that opts out",
       u"aa <span style='text-transform:none'>bb <i>cc</i></span> <span>dd</span> ee",
       {"AA", "bb", "cc", "DD", "EE"}},
      {"a sibling inheriting explicitly, then one declaring",
       u"<span style='text-transform:inherit'>aa</span> <span style='text-transform:lowercase'>BB</span> cc",
       {"AA", "bb", "CC"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Lay(String(u"<p id=c") + (i == 0 ? u">" : u" style='text-transform:uppercase'>") + c.inner + u"</p>");
    const std::string dump = Dump(u"c");
    size_t at = 0;
    for (const char* t : c.shown) {
      const size_t next = dump.find(std::string("run \"") + t, at);
      ASSERT_NE(next, std::string::npos) << c.what << ": " << t << " after " << at << "\n" << dump;
      at = next + 1;
    }
  }
  // Raised text reaches the inline descendants of the raising span, not
  // its siblings, nor the paragraph's own text after it.
  Lay(u"<p id=c>aa <span style='vertical-align:super'>bb <i>cc</i></span> <span>dd</span> <b>ee</b></p>");
  const std::string dump = Dump(u"c");
  const auto top = [&dump](const char* Text) {
    const size_t at = dump.find(std::string("run \"") + Text + "\" at (");
    const size_t comma = at == std::string::npos ? at : dump.find(',', at);
    return comma == std::string::npos ? -1.0 : std::atof(dump.c_str() + comma + 1);
  };
  EXPECT_LT(top("bb"), top("aa")) << dump;
  EXPECT_EQ(top("cc"), top("bb")) << dump;
  for (const char* t : {"dd", "ee"}) EXPECT_EQ(top(t), top("aa")) << t << "\n" << dump;
}

// The inherited keywords of an inline element right under its paragraph
// (its vertical-align, its direction where its paddings differ, the
// text-transform and word-break of its text) are asked of the paragraph's
// style, and the line-height and baseline raise of its text reach that
// style as the element's container: a sibling's layout climbs from a style
// to its parent's (ParentStyle) about three times, not ten.
TEST_F(LinesTest, SiblingKeywordsAreAskedOfTheirParagraph) {
  const int count = 1000;
  String html = u"<p id=p>";
  for (int i = 0; i < count; ++i) html += u"<span>word</span> ";
  doc = BuildDocument(u"<body style='margin:0'>" + html + u"</p></body>");
  const int64_t before = TBaseElementStyle::ParentSteps;
  doc->CalcSize(800, 600);
  const double perSibling = static_cast<double>(TBaseElementStyle::ParentSteps - before) / count;
  EXPECT_LT(perSibling, 4);
  EXPECT_GT(El(u"p")->SelfFlow->LineCount(), count / 100);
}

// Siblings on one paragraph: the runs line breaking, line placement and
// chain building step over, per sibling, stay the same from 1,000 to
// 20,000 siblings, on wrapped, unwrapped, justified and upper-cased lines,
// in the first layout and in a layout again, and so do the steps of the
// inherited style look-ups; each sibling's style resolves its font
// once per layout, not again for its text or the spaces between; and the
// runs and run lists of the siblings, and the lists' item buffers, take no
// heap block of their own: the first layout makes them in a pool, the next
// one reuses them.
TEST_F(LinesTest, SiblingLayoutStepsStayLinear) {
  struct Case {
    const char* what;
    const char16_t* css;
    bool oneLine;
  };
  const Case cases[] = {{"wrapped", u"", false},
                        {"one line", u"white-space:nowrap", true},
                        {"justified", u"text-align:justify", false},
                        {"upper case", u"text-transform:uppercase", false}};
  for (const Case& c : cases) {
    double perSibling[2][2] = {};
    double styleStepsPerSibling[2] = {};
    const int counts[2] = {1000, 20000};
    for (int k = 0; k < 2; ++k) {
      String html = u"<p id=p style='" + String(c.css) + u"'>";
      for (int i = 0; i < counts[k]; ++i) html += i % 3 ? u"<span>word</span> " : u"<b>w</b> ";
      const int64_t before = LineRunSteps, fontsBefore = PassFontResolutions;
      doc = BuildDocument(u"<body style='margin:0'>" + html + u"</p></body>");
      const int64_t heapBefore = NodePoolHeapObjects(), pooledBefore = NodePoolPooledObjects();
      const int64_t styleStepsBefore = TBaseElementStyle::ParentSteps;
      doc->CalcSize(800, 600);
      styleStepsPerSibling[k] = static_cast<double>(TBaseElementStyle::ParentSteps - styleStepsBefore) / counts[k];
      const int64_t firstPooled = NodePoolPooledObjects() - pooledBefore;
      const int64_t first = LineRunSteps - before, firstFonts = PassFontResolutions - fontsBefore;
      const int64_t firstHeap = NodePoolHeapObjects() - heapBefore;
      doc->CalcSize(800, 600);
      const int64_t again = LineRunSteps - before - first;
      const int64_t againFonts = PassFontResolutions - fontsBefore - firstFonts;
      const int64_t againHeap = NodePoolHeapObjects() - heapBefore - firstHeap;
      // One per sibling's own style, and a few for the paragraph and above.
      EXPECT_LE(firstFonts, counts[k] + 5) << c.what;
      EXPECT_LE(againFonts, counts[k] + 5) << c.what;
      // Each sibling makes six runs and two text run lists in the first
      // layout, none of them on the heap; the next layout makes none.
      EXPECT_LE(firstHeap, 5) << c.what;
      EXPECT_LE(againHeap, 5) << c.what;
      // The item buffers of the sibling's, its word's and its space's run
      // lists and of the two texts' run lists come from the same pool.
      EXPECT_GE(firstPooled, counts[k] * (6 + 2 + 5)) << c.what;
      if (c.oneLine)
        ASSERT_EQ(El(u"p")->SelfFlow->LineCount(), 1) << c.what;
      else
        ASSERT_GT(El(u"p")->SelfFlow->LineCount(), counts[k] / 100) << c.what;
      perSibling[k][0] = static_cast<double>(first) / counts[k];
      perSibling[k][1] = static_cast<double>(again) / counts[k];
    }
    // The inherited look-ups of a sibling and its texts climb a style or so
    // each (about 15 steps per sibling), however many siblings there are;
    // the lines, more of them at 20,000, ask a few more.
    EXPECT_LT(styleStepsPerSibling[0], 30) << c.what;
    EXPECT_LE(styleStepsPerSibling[1], styleStepsPerSibling[0] * 1.25) << c.what;
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_GT(perSibling[0][pass], 1) << c.what;
      EXPECT_LT(perSibling[0][pass], 40) << c.what;
      EXPECT_LE(perSibling[1][pass], perSibling[0][pass] * 1.05) << c.what << " pass " << pass;
    }
  }
}

// A layout steps over each run of a paragraph of siblings in four walks:
// building the chain, breaking it into lines and placing each line's runs
// (two walks), and only a few runs again where a line gives back its last
// words. The blanks an earlier layout hung past its line ends get their
// room back on the breaking walk, not in a walk of their own: on a long
// paragraph every walk over its runs costs a cache miss or so per run.
// The same from 1,000 to 20,000 siblings, in the first layout and the next.
TEST_F(LinesTest, SiblingRunsTakeFourWalks) {
  struct Case {
    const char* what;
    const char16_t* css;
  };
  const Case cases[] = {{"wrapped", u""}, {"one line", u"white-space:nowrap"}, {"justified", u"text-align:justify"}};
  for (const Case& c : cases) {
    for (const int siblings : {1000, 20000}) {
      String html = u"<p id=p style='" + String(c.css) + u"'>";
      for (int i = 0; i < siblings; ++i) html += i % 3 ? u"<span>word</span> " : u"<b>w</b> ";
      doc = BuildDocument(u"<body style='margin:0'>" + html + u"</p></body>");
      int64_t steps[2] = {};
      for (int64_t& s : steps) {
        const int64_t before = LineRunSteps;
        doc->CalcSize(800, 600);
        s = LineRunSteps - before;
      }
      int runs = 0;
      for (THtLineBlock* r = El(u"p")->SelfFlow->FirstBlock; r; r = r->NextBlock()) ++runs;
      ASSERT_GT(runs, siblings * 3) << c.what;
      for (int pass = 0; pass < 2; ++pass) {
        const double perRun = static_cast<double>(steps[pass]) / runs;
        EXPECT_GE(perRun, 4) << c.what << " " << siblings << " pass " << pass;
        EXPECT_LT(perRun, 4.05) << c.what << " " << siblings << " pass " << pass;
      }
    }
  }
}

// The pool of a document's first layout holds its runs for as long as any
// of them lives, however the document is changed and laid out meanwhile,
// and goes with the document.
TEST_F(LinesTest, FirstLayoutRunsGoWithTheirDocument) {
  const std::size_t poolsBefore = NodePoolsAlive();
  String html = u"<p id=p>";
  for (int i = 0; i < 300; ++i) html += u"<span>word</span> ";
  Lay(html + u"</p><p id=q>one two</p>");
  // Runs of both pools and of the heap side by side, then freed in any
  // order: longer texts, removed ones, a new paragraph.
  El(u"q")->SetInnerHTML(u"one two three four five six seven");
  El(u"p")->SetInnerHTML(u"<b>x</b> y");
  doc->CalcSize(500, 400);
  El(u"q")->SetInnerHTML(u"<i>z</i>");
  doc->CalcSize(300, 400);
  EXPECT_EQ(El(u"p")->SelfFlow->LineCount(), 1);
  doc.reset();
  EXPECT_EQ(NodePoolsAlive(), poolsBefore);
}

// Each line is as tall as the line-height its own elements declare, however
// many styles the lines ask in turn, and a changed line-height counts in the
// next layout.
TEST_F(LinesTest, EachLineTakesItsOwnElementsLineHeight) {
  String html = u"<div id=c style='font:10px/10px serif;width:400px'>";
  for (int i = 0; i < 24; ++i)
    html += u"a<span style='line-height:" + IntToStr(12 + i * 3) + u"px'>x</span> b<br>";
  Lay(html + u"<span id=last>x</span></div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 25);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(f->Lines[static_cast<size_t>(i)].Height, 12 + i * 3) << "line " << i;
  EXPECT_EQ(f->Lines[24].Height, 10);

  El(u"last")->SetAttribute(u"style", u"line-height:33px");
  El(u"c")->SetAttribute(u"style", u"font:10px/20px serif;width:400px");
  doc->RecalcStyles();
  doc->CalcSize(500, 400);
  f = El(u"c")->SelfFlow;
  ASSERT_EQ(f->LineCount(), 25);
  EXPECT_EQ(f->Lines[0].Height, 20);
  EXPECT_EQ(f->Lines[5].Height, 27);
  EXPECT_EQ(f->Lines[24].Height, 33);
}

// Inline elements that declare no line-height of their own take the one
// nearest above them, through inline parents and font shorthands, while
// those under no declaration keep their font's: the first line is the
// plain one the others compare with.
TEST_F(LinesTest, InlineElementsTakeTheNearestLineHeight) {
  struct Case {
    const char* what;
    const char16_t* line;
    float height;  // 0: as high as the plain line
  };
  const Case cases[] = {
      {"plain", u"a", 0},
      {"nothing declared", u"a<b>x</b> <i><span>y</span></i>", 0},
      {"its own", u"a<b style='line-height:30px'>x</b>", 30},
      {"an inline parent's", u"a<span style='line-height:31px'><b>x</b></span>", 31},
      {"a font shorthand's", u"a<span style='font:10px/40px serif'><i>x</i></span>", 40},
      {"a grandparent's", u"a<span style='line-height:36px'><i><b>x</b></i></span>", 36},
      {"after a declaring sibling", u"a<b style='line-height:33px'>x</b><b>y</b>", 33},
      {"none again", u"a<b>x</b><i>y</i>", 0},
  };
  String html = u"<div id=c style='font-size:10px;width:400px'>";
  for (const Case& c : cases) html += String(c.line) + u"<br>";
  Lay(html + u"</div>");
  TFlow* f = El(u"c")->SelfFlow;
  ASSERT_GE(f->LineCount(), static_cast<int>(std::size(cases)));
  const float plain = f->Lines[0].Height;
  EXPECT_GT(plain, 0);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(f->Lines[i].Height, cases[i].height > 0 ? cases[i].height : plain) << cases[i].what;
}

TEST_F(LinesTest, DeeplyNestedInlineBlocks) {
  String html;
  for (int i = 0; i < 500; ++i) html += u"<span style='display:inline-block'>a ";
  Lay(u"<div id=c style='width:100px'>" + html + u"</div>");
  EXPECT_GT(El(u"c")->SelfFlow->ContentHeight, 0);
}

// A block box inside an inline element ends its line there: the end run of
// the inline element after it starts the line again at the container's
// left, whatever the block's width and whether its width is known yet (the
// first layout) or kept from a layout before (the second).
TEST_F(LinesTest, AnInlineEndAfterABlockInsideItStandsAtTheLineStart) {
  const String table = u"<table><td>&nbsp;</td><td>&nbsp;</td><td>t2</td></table>";
  const struct {
    const char* what;
    String body;
  } cases[] = {
      {"a table in a division", u"<div style='width:40px'><b id=b>bo" + table + u"</b></div>"},
      {"a narrow division in a division",
       u"<div style='width:40px'><b id=b>bo<div style='width:24px'>d</div></b></div>"},
      {"a table in a list item in a cell", u"<table><td><ul><li><b id=b>bo" + table + u"</b></li></ul></td></table>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c.body);
    for (const char* pass : {"first layout", "second layout"}) {
      SCOPED_TRACE(pass);
      TElement* b = El(u"b");
      ASSERT_GT(b->LineBlocks->Count(), 1);
      const THtLineBlock* end = b->LineBlocks->GetBlock(1);
      const TFlow* f = end->Flow();
      ASSERT_NE(f, nullptr);
      ASSERT_LT(end->Line, f->LineCount());
      EXPECT_TRUE(f->Lines[static_cast<size_t>(end->Line)].IsBlock);
      EXPECT_EQ(end->Left, 0);
      doc->Recalc();
    }
  }
}

}  // namespace
}  // namespace ht::test
