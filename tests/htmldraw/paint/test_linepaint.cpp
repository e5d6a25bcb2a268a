// Text lines painted in stretches on the probe surface: one text object per
// stretch on surfaces with text layouts (colours and decorations as
// character ranges), one string per stretch on surfaces with simple
// layouts, run by run elsewhere.
#include <gtest/gtest.h>

#include "htcanvas/hyphenation.h"
#include "htutils/colors.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

// The flags choose how a line reaches the surface. The same "aaaa bbbb" is logged as one
// DrawString under kSimple and as two under kRuns, while kLayouts yields CreateTextObject and
// DrawTextObject pairs. An expectation therefore holds only for the flag set it was written with.
const THtCanvasFlags kLayouts{hcfSupportsTextLayouts, hcfCacheTextWidth};
const THtCanvasFlags kSimple{hcfSupportsSimpleLayouts, hcfCacheTextWidth};
const THtCanvasFlags kRuns{hcfCacheTextWidth};

// The text lines of a log: text objects with their ranges, and strings.
std::string TextLines(const std::string& Log) {
  // Selection fills, outlines and spell marks are left out, so a comparison through this filter
  // says nothing about them. A test that needs them passes its own prefixes to ProbeLines.
  return ProbeLines(Log, {"CreateTextObject", "SetColor", "SetStyle", "DrawTextObject", "DrawString"});
}

// The body goes inside a body element without margin, so coordinates start at 0,0. The lines must
// equal the filtered log exactly, including order and the newline between entries.
struct LineCase {
  const char* name;
  THtCanvasFlags flags;
  const char16_t* body;
  const char* lines;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// LineCase. With it a failure shows the case's name instead of the struct's raw bytes.
void PrintTo(const LineCase& C, std::ostream* OS) { *OS << C.name; }

class LinePaintTest : public EngineTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LinePaintTest, Stretches) {
  TProbeSetup setup(GetParam().flags);
  // The positions count from one and name the letter that follows a break: 3 gives hy-phenation
  // and 7 gives hyphen-ation. Only the case with lang=en and hyphens:auto depends on them. In its
  // 64 pixels "hyphen-" takes 7 x 8 = 56, so the line breaks at 7.
  THtLanguage::GetLanguage(u"en")->AddHyphenation(u"hyphenation", {3, 7});
  EXPECT_EQ(TextLines(PaintHtml(String(u"<body style='margin:0'>") + GetParam().body + u"</body>")),
            GetParam().lines);
}

// At 16 pixels a character is 8 wide, which gives most of the numbers here. Ranges are a start
// counted from one and a length, so "3,2" is "cd" in "abcd". Justified, "aaaa bbbb" takes 72 of
// 100, and the 28 left over move "bbbb" from 40 to 68; the last line keeps its natural width.
// Beside 20 pixel text the smaller text starts at 3.2, which lines up the baselines. A letter
// spacing of -8 cancels the character width, leaving a run of width 0. The rectangle of "hyphen-"
// covers the six letters only, 48 wide.
const LineCase kLineCases[] = {
    {"a colour change is a range", kLayouts, u"<div>ab<span style='color:red'>cd</span></div>",
     "CreateTextObject \"abcd\" r=(0,0,32,16)\n"
     "SetColor FFFF0000 3,2\n"
     "DrawTextObject \"abcd\" r=(0,0,32,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    {"another font size starts a stretch", kLayouts, u"<div>ab<span style='font-size:20px'>cd</span></div>",
     "CreateTextObject \"ab\" r=(0,3.2,16,19.2)\n"
     "DrawTextObject \"ab\" r=(0,3.2,16,19.2) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"cd\" r=(16,0,36,20)\n"
     "DrawTextObject \"cd\" r=(16,0,36,20) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    {"justified words stand alone", kLayouts, u"<div style='width:100px;text-align:justify'>aaaa bbbb cccc</div>",
     "CreateTextObject \"aaaa \" r=(0,0,68,16)\n"
     "DrawTextObject \"aaaa \" r=(0,0,68,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"bbbb\" r=(68,0,100,16)\n"
     "DrawTextObject \"bbbb\" r=(68,0,100,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"cccc\" r=(0,16,32,32)\n"
     "DrawTextObject \"cccc\" r=(0,16,32,32) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    {"a hyphenated line ends in a hyphen", kLayouts,
     u"<div lang=en style='width:64px;hyphens:auto'>hyphenation</div>",
     "CreateTextObject \"hyphen-\" r=(0,0,48,16)\n"
     "DrawTextObject \"hyphen-\" r=(0,0,48,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"ation\" r=(0,16,40,32)\n"
     "DrawTextObject \"ation\" r=(0,16,40,32) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    // A tab run stands alone and shows as a blank (seen when underlined
    // at a line end).
    {"tabs", kLayouts, u"<div style='white-space:pre;text-decoration:underline'>a\tb\t</div>",
     "CreateTextObject \"a\" r=(0,0,8,16)\n"
     "SetStyle hfsUnderline 1,1\n"
     "DrawTextObject \"a\" r=(0,0,8,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"b\" r=(16,0,24,16)\n"
     "SetStyle hfsUnderline 1,1\n"
     "DrawTextObject \"b\" r=(16,0,24,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \" \" r=(24,0,32,16)\n"
     "SetStyle hfsUnderline 1,1\n"
     "DrawTextObject \" \" r=(24,0,32,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    // Left padding ends the stretch; boxes without padding or border are
    // crossed.
    {"inline boxes", kLayouts, u"<div>x<span style='padding-left:3px'>ef</span>g<b>hi</b></div>",
     "CreateTextObject \"x\" r=(0,0,8,16)\n"
     "DrawTextObject \"x\" r=(0,0,8,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
     "CreateTextObject \"efghi\" r=(11,0,51,16)\n"
     "SetStyle hfsBold 4,2\n"
     "DrawTextObject \"efghi\" r=(11,0,51,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    // A run of no width gives no characters, and the ranges after it stay
    // on the text.
    {"a run without width", kLayouts,
     u"<div>ab<span style='letter-spacing:-8px'>xy</span><span style='color:red'>cd</span></div>",
     "CreateTextObject \"abcd\" r=(0,0,32,16)\n"
     "SetColor FFFF0000 3,2\n"
     "DrawTextObject \"abcd\" r=(0,0,32,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    // More runs than a stretch keeps in place: every range stays.
    {"many runs", kLayouts,
     u"<div>a<span style='color:red'>b</span>c<span style='color:red'>d</span>e<span style='color:red'>f</span>"
     u"g</div>",
     "CreateTextObject \"abcdefg\" r=(0,0,56,16)\n"
     "SetColor FFFF0000 2,1\n"
     "SetColor FFFF0000 4,1\n"
     "SetColor FFFF0000 6,1\n"
     "DrawTextObject \"abcdefg\" r=(0,0,56,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]"},
    {"simple layouts draw a stretch as one string", kSimple, u"<div>aaaa bbbb</div>",
     "DrawString \"aaaa bbbb\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]"},
    {"other surfaces draw run by run", kRuns, u"<div>aaaa bbbb</div>",
     "DrawString \"aaaa\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
     "DrawString \"bbbb\" at=(40,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]"},
    {"opacity multiplies", kSimple, u"<div style='opacity:0.5'><div style='opacity:0.5'>ab</div></div>",
     "DrawString \"ab\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=.25 m=[1 0 0 1 0 0]"},
};

// Without a name generator the tests are numbered by their place in the array, so a case inserted
// in the middle renumbers those after it. Filters that pick a case by number then pick another
// one.
INSTANTIATE_TEST_SUITE_P(Paint, LinePaintTest, ::testing::ValuesIn(kLineCases));

using LinePaint = EngineTest;

TEST_F(LinePaint, TextOfTransformedBoxes) {
  TProbeSetup setup(kSimple);
  // The clip reaches above the view, where the turned text lands.
  const TRect clip{-200, -200, 800, 600};
  // The turn is about the centre of the 100 x 50 box, (50,25). A quarter turn maps (x,y) to (75-y,
  // x-25), which leaves the centre in place, hence the offsets 75 and -25. The text's 16 x 16
  // pixels then land between -25 and -9 vertically, wholly above the view. The translation in
  // front adds 10 to the first offset, and 50% is taken of the box's own width.
  struct {
    const char16_t* css;
    const char* m;
  } cases[] = {{u"transform:rotate(90deg)", "[0 1 -1 0 75 -25]"},
               {u"transform:translate(10px,0) rotate(90deg)", "[0 1 -1 0 85 -25]"},
               {u"transform:translate(50%,0)", "[1 0 0 1 50 0]"}};
  for (const auto& c : cases) {
    TOwned<THtDocument> doc = ProbeDocument(
        String(u"<body style='margin:0'><div style='width:100px;height:50px;") + c.css + u"'>ab</div></body>");
    EXPECT_EQ(TextLines(PaintDocument(doc.get(), &clip)),
              std::string("DrawString \"ab\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=") + c.m);
  }
}

TEST_F(LinePaint, EllipsisKeepsToTheContainerAndTheViewport) {
  TProbeSetup setup(kLayouts);
  // The container is 50 wide, the viewport 40.
  for (int viewport : {800, 40}) {
    const std::string lines = TextLines(
        PaintHtml(u"<body style='margin:0'><div style='width:50px'><div style='text-overflow:ellipsis;"
                  u"white-space:nowrap;overflow:hidden'>aaaaaaaaaa</div></div></body>",
                  viewport, 100));
    // Ten characters need 80 pixels, so the text overflows in both rounds. The text object is made
    // 50 wide either way; only the rectangle it is drawn in shrinks, to the smaller of container
    // and viewport.
    const std::string right = viewport == 800 ? "50" : "40";
    EXPECT_EQ(lines, "CreateTextObject \"aaaaaaaaaa\" r=(0,0,50,16)\n"
                     "DrawTextObject \"aaaaaaaaaa\" r=(0,0," + right + ",16) ellipsis=1 shadow=0 m=[1 0 0 1 0 0]");
  }
}

TEST_F(LinePaint, WithoutATextObjectTheStretchIsAString) {
  TProbeSetup setup(kLayouts);
  // The surface still announces text layouts but hands out no text object, which forces the
  // fallback. A string carries no colour ranges, so all of "abcd" is drawn in the black of its
  // first run.
  ProbeOptions().TextObjects = false;
  EXPECT_EQ(TextLines(PaintHtml(u"<body style='margin:0'><div>ab<span style='color:red'>cd</span></div></body>")),
            "DrawString \"abcd\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
}

TEST_F(LinePaint, StretchesOutOfViewAreNotDrawn) {
  TProbeSetup setup(kSimple);
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'>a<br>b<br>c<br>d</body>", 800, 32);
  // Lines are 16 high and the view is 32, so "c" would start exactly at the lower edge and is left
  // out.
  EXPECT_EQ(TextLines(PaintDocument(doc.get())),
            "DrawString \"a\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"b\" at=(0,16) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
  // The view now covers 40 to 72 of the document. "b" ends at 32 and is skipped, while "c", from
  // 32 to 48, is half visible and still drawn. The scroll appears in the matrix; the text
  // positions stay in document coordinates.
  EXPECT_EQ(TextLines(PaintDocument(doc.get(), nullptr, 0, -40)),
            "DrawString \"c\" at=(0,32) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 -40]\n"
            "DrawString \"d\" at=(0,48) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 -40]");
}

// Hidden inline text keeps its place on the line but is not drawn; a
// visible box inside it is (header links on documentation pages).
TEST_F(LinePaint, HiddenInlineTextIsNotDrawn) {
  for (const THtCanvasFlags& flags : {kLayouts, kSimple, kRuns}) {
    TProbeSetup setup(flags);
    // Without text objects the layout surface draws strings too, so one filter and one set of
    // checks serve all three flag sets.
    ProbeOptions().TextObjects = false;
    const std::string lines = ProbeLines(
        PaintHtml(u"<body style='margin:0'><div>ab<a style='visibility:hidden'>cd<span style='visibility:visible'>"
                  u"e</span></a>f</div></body>"),
        {"DrawString"});
    EXPECT_EQ(lines.find("cd"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"ab\" at=(0,0)"), std::string::npos) << lines;
    // What follows stays after the hidden text's place.
    EXPECT_NE(lines.find("\"e"), std::string::npos) << lines;
    // Four characters of 8 come before "e", two of them hidden; if the hidden ones gave up their
    // place it would be at 16. The checks on "e" and "f" each leave one side of the string open,
    // so they accept "ef" as one string as well as two separate ones.
    EXPECT_NE(lines.find("at=(32,0)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("f\" at="), std::string::npos) << lines;
  }
}

// Selects the characters First .. Last of T.
void Select(THtDocument* D, TTextElement* T, int First, int Last) {
  // Both ends are put in the same element, so this can't select across several texts.
  D->Selection->StartElement = D->Selection->EndElement = T;
  D->Selection->StartPos = First;
  // Positions count from one and the end is exclusive. Selecting 2 to 4 stores 2 and 5, which
  // covers (2-1) x 8 = 8 to (5-1) x 8 = 32 pixels.
  D->Selection->EndPos = Last + 1;
}

TEST_F(LinePaint, BlendedSelectionAddsOneRectanglePerStretch) {
  TProbeSetup setup(kLayouts);
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'><div>abcdef</div></body>");
  auto* t = ObjectAs<TTextElement>(doc->Body()->GetNode(0)->GetNode(0));
  ASSERT_TRUE(t);
  // The paint loop takes each text's range from the document's selection.
  Select(doc.get(), t, 2, 4);
  doc->BlendedSelection = true;
  const std::string log = PaintDocument(doc.get());
  // The rectangles outlive the paint that gathered them, which is what lets the test read them
  // here. The paint without blending further down has to leave the list empty, so none are carried
  // over.
  ASSERT_EQ(doc->SelectionRects.size(), 1u);
  EXPECT_EQ(ProbeRect(doc->SelectionRects[0]), "(8,0,32,16)");
  EXPECT_NE(log.find("FillPath brush=40536DA5 m=[1 0 0 1 0 0] M 8,0 L 32,0 L 32,16 L 8,16 L 8,0 Z"),
            std::string::npos);
  // Without blending the text element fills the selection itself.
  doc->BlendedSelection = false;
  EXPECT_EQ(PaintDocument(doc.get()).find("FillPath brush=40536DA5"), std::string::npos);
  EXPECT_TRUE(doc->SelectionRects.empty());
}

TEST_F(LinePaint, HighlightSelectionAndSpellMarksGoUnderTheStretch) {
  TProbeSetup setup(kLayouts);
  TOwned<THtDocument> doc = ProbeDocument(
      u"<body style='margin:0'><div>abcd <b>ef</b></div><div style='text-shadow:1px 1px 2px red'>ab cd</div></body>");
  // The search ignores case: "BC" marks the "bc" of "abcd", from 8 to 24, and the fill reaches one
  // pixel further, to 25. The second block has no match because a space parts its "b" and "c".
  doc->SetHighlightText(u"BC");
  auto* t = ObjectAs<TTextElement>(doc->Body()->GetNode(0)->GetNode(0));
  ASSERT_TRUE(t);
  Select(doc.get(), t, 3, 3);
  doc->SpellChecking = true;
  // The mark is set by hand on the laid out block, so no dictionary is involved. It has to follow
  // the layout, which creates the blocks. Block 0 is the word "abcd", so the zigzag runs from 0 to
  // 32 in steps of 3, the last one cut to 2.
  t->LineBlocks->GetBlock(0)->Flags.Include(trfSpellIncorrect);
  // The ranges, selection and marks of each run in order; a text with a
  // shadow is painted run by run, the shadow first.
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()),
                       {"CreateTextObject", "FillPath", "DrawPath", "SetStyle", "DrawTextObject", "DrawString"}),
            "CreateTextObject \"abcd ef\" r=(0,0,56,16)\n"
            "FillPath brush=FFFFEF80 m=[1 0 0 1 0 0] M 8,0 L 25,0 L 25,16 L 8,16 Z\n"
            "FillPath brush=400A246A m=[1 0 0 1 0 0] M 16,0 L 24,0 L 24,16 L 16,16 Z\n"
            "DrawPath pen=FFFF0000/.5 m=[1 0 0 1 0 0] M 0,16.5 L 3,14.5 L 6,16.5 L 9,14.5 L 12,16.5 L 15,14.5 L "
            "18,16.5 L 21,14.5 L 24,16.5 L 27,14.5 L 30,16.5 L 32,14.5\n"
            "SetStyle hfsBold 6,2\n"
            "DrawTextObject \"abcd ef\" r=(0,0,56,16) ellipsis=0 shadow=0 m=[1 0 0 1 0 0]\n"
            "DrawString \"ab\" at=(1,17) font=Times New Roman/16 color=FFFF0000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"ab\" at=(0,16) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"cd\" at=(25,17) font=Times New Roman/16 color=FFFF0000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"cd\" at=(24,16) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// The search resumes one character after each hit, so overlapping matches count as well: "aa"
// occurs three times in "aaaa".
size_t Occurrences(const std::string& Log, const std::string& What) {
  size_t n = 0;
  for (size_t at = Log.find(What); at != std::string::npos; at = Log.find(What, at + 1)) ++n;
  return n;
}

TEST_F(LinePaint, AWordSelectedThroughTheSelectionPaintsEndToEnd) {
  TProbeSetup setup(kLayouts);
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'><div>ab cd ef</div></body>");
  auto* t = ObjectAs<TTextElement>(doc->Body()->GetNode(0)->GetNode(0));
  ASSERT_TRUE(t);
  // The word found is "cd", characters 4 and 5 counted from one, so its fill runs from 3 x 8 = 24
  // to 5 x 8 = 40.
  t->SelectWordAt(5);
  ASSERT_FALSE(doc->Selection->Empty());
  EXPECT_EQ(doc->GetSelectedText(), u"cd");
  // The highlight colour at a quarter alpha over the line's height.
  std::string log = PaintDocument(doc.get());
  // The mask keeps the three colour bytes and cuts an opaque alpha of FF down to 40. The
  // expectation is computed from the parsed colour, so it follows whatever value "highlight" has.
  EXPECT_NE(log.find("FillPath brush=" + ProbeColor(ParseHtmlColor(u"highlight") & 0x40FFFFFF) +
                     " m=[1 0 0 1 0 0] M 24,0 L 40,0 L 40,16 L 24,16 Z"),
            std::string::npos)
      << log;
  // Blended: one rectangle for the stretch and one outline for the paint.
  doc->BlendedSelection = true;
  log = PaintDocument(doc.get());
  // A count is needed because a plain search would also pass if the outline were painted twice,
  // which would show as a darker blend.
  EXPECT_EQ(Occurrences(log, "FillPath brush=40536DA5"), 1u) << log;
  EXPECT_EQ(Occurrences(log, "DrawPath pen=FF536DA5"), 1u) << log;
}

}  // namespace
}  // namespace ht::test
