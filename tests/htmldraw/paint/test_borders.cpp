// Borders, column rules, outlines and box shadows painted on the probe
// surface: pixel widths, the uniform shortcuts, mitred side polygons and
// lines, skipped sides, smoothing, inline fragments, rules, outline offsets,
// shadow paths, and hostile values that must neither crash nor hang.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class BorderTest : public EngineTest {
 protected:
  // Lays out Body in a margin-less body and paints it with shapes logged.
  std::string Paint(const String& Body, int Width = 800, int Height = 600) {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
    ProbeOf(doc.get())->LogShapes = true;
    return PaintDocument(doc.get());
  }
  // The drawing lines of a log (no scene or text lines).
  static std::string Shapes(const std::string& Log) {
    return ProbeLines(Log, {"DrawLine", "DrawRectangle", "DrawEllipse", "RoundRect", "DrawPath", "FillPath",
                            "SetSmoothingMode", "IntersectClip", "SaveState", "RestoreState", "DrawShadow"});
  }
  TOwned<THtDocument> doc;
};

int Count(const std::string& Log, const std::string& What) {
  int n = 0;
  for (size_t i = Log.find(What); i != std::string::npos; i = Log.find(What, i + 1)) ++n;
  return n;
}

// Side widths become whole pixels (0.3 -> 1, 2.7 -> 2): a 2.7 px top next
// to a 0.3 px left is a 2 px trapezoid mitred 1 px in, and a thick side
// next to a thin one is a filled polygon while a 1 px side is one line
// along its middle.
TEST_F(BorderTest, SideWidthsAndShapes) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    const char* Expected;
  } cases[] = {
      {"fractional widths", u"border-top:2.7px solid red;border-left:0.3px solid blue",
       "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,-.5 L 100.3,-.5 L 100.3,2 L 1,2 L 0,0\n"
       "DrawLine pen=FF0000FF/.3/hpsSolid (.5,1)-(.5,52.7)"},
      {"3 px top next to 1 px left", u"border-top:3px solid red;border-left:1px solid blue",
       "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,-.5 L 101,-.5 L 101,3 L 1,3 L 0,0\n"
       "DrawLine pen=FF0000FF/1/hpsSolid (.5,1.5)-(.5,53)"},
      {"1 px top alone", u"border-top:1px solid red", "DrawLine pen=FFFF0000/1/hpsSolid (0,.5)-(100,.5)"},
      {"uniform 1 px solid", u"border:1px solid black", "DrawRectangle pen=FF000000/1/hpsSolid r=(0,0,102,52)"},
      {"uniform dashed", u"border:2px dashed #00f", "DrawRectangle pen=FF0000FF/2/hpsDash r=(0,0,104,54)"},
      {"double below 3 px draws solid", u"border:2px double #00f", "DrawRectangle pen=FF0000FF/2/hpsSolid r=(0,0,104,54)"},
      // Two lines, each a third of the width, with the third between them.
      {"uniform double", u"border:6px double #00f",
       "DrawRectangle pen=FF0000FF/2/hpsSolid r=(0,0,112,62)\n"
       "DrawRectangle pen=FF0000FF/2/hpsSolid r=(4,4,108,58)"},
      // Its outer and inner thirds mitred like the side, the gap between.
      {"double top between solid sides", u"border:3px solid red;border-top:9px double #00f",
       "FillPath brush=FF0000FF m=[1 0 0 1 0 0] M 0,-.5 L 106,-.5 L 105,3 L 1,3 L 0,0\n"
       "FillPath brush=FF0000FF m=[1 0 0 1 0 0] M 2,5.5 L 104,5.5 L 103,9 L 3,9 L 2,6\n"
       "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 106,0 L 106,62 L 103,59 L 103,9 L 106,0\n"
       "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,62.5 L 3,59 L 103,59 L 106,62.5 L 0,62.5\n"
       "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,-.5 L 3,9 L 3,59 L 0,62.5 L 0,-.5"},
      // Without a colour of its own a border takes the text's.
      {"text colour", u"color:#c80000;border:1px solid", "DrawRectangle pen=FFC80000/1/hpsSolid r=(0,0,102,52)"},
      {"one shared radius", u"border:2px solid black;border-radius:5px",
       "RoundRect pen=FF000000/2/hpsSolid r=(0,0,104,54) radius=5,5"},
      // The top side is transparent; the others keep their mitres towards it.
      {"transparent side", u"border:3px solid black;border-top-color:transparent",
       "FillPath brush=FF000000 m=[1 0 0 1 0 0] M 106,0 L 106,56 L 103,53 L 103,3 L 106,0\n"
       "FillPath brush=FF000000 m=[1 0 0 1 0 0] M 0,56.5 L 3,53 L 103,53 L 106,56.5 L 0,56.5\n"
       "FillPath brush=FF000000 m=[1 0 0 1 0 0] M 0,-.5 L 3,3 L 3,53 L 0,56.5 L 0,-.5"},
      {"no line style", u"border-width:4px;border-color:red", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string log =
        Paint(u"<div style='width:100px;height:50px;" + String(c.Style) + u"'></div>");
    EXPECT_EQ(ProbeLines(log, {"DrawLine", "DrawRectangle", "RoundRect", "DrawEllipse", "FillPath", "DrawPath"}),
              c.Expected);
  }
}

TEST_F(BorderTest, CircleIsOneEllipse) {
  const std::string log = Shapes(Paint(u"<div style='width:100px;height:100px;border:2px solid black;border-radius:50%'></div>"));
  EXPECT_EQ(log,
            "SetSmoothingMode on\n"
            "DrawEllipse pen=FF000000/2/hpsSolid r=(0,0,104,104)\n"
            "SetSmoothingMode on");
}

// Smoothing is off for square rectangles and side lines (the bottom line
// beside a side excepted), on for radii and filled trapezoids, and on again
// after every border.
TEST_F(BorderTest, SmoothingFollowsTheShape) {
  EXPECT_EQ(Shapes(Paint(u"<div style='width:100px;height:50px;border:1px solid black'></div>")),
            "SetSmoothingMode off\n"
            "DrawRectangle pen=FF000000/1/hpsSolid r=(0,0,102,52)\n"
            "SetSmoothingMode on");
  EXPECT_EQ(Shapes(Paint(u"<div style='width:100px;height:50px;border-bottom:1px solid black;border-left:1px solid black'></div>")),
            "SetSmoothingMode off\n"
            "SetSmoothingMode on\n"
            "DrawLine pen=FF000000/1/hpsSolid (.5,50.5)-(101,50.5)\n"
            "SetSmoothingMode off\n"
            "DrawLine pen=FF000000/1/hpsSolid (.5,0)-(.5,50.5)\n"
            "SetSmoothingMode on");
}

// Rounded sides with differing radii each clip to their polygon and stroke
// an open path, inside balanced surface states.
TEST_F(BorderTest, RoundedSidesClipAndStroke) {
  const std::string log = Shapes(Paint(u"<div style='width:100px;height:50px;border:2px solid black;border-radius:5px 10px'></div>"));
  EXPECT_EQ(Count(log, "SaveState"), Count(log, "RestoreState"));
  EXPECT_EQ(ProbeLines(log, {"IntersectClip"}),
            "IntersectClip M 0,0 L 105,0 L 78,27 L 27,27 L 0,0\n"
            "IntersectClip M 105,-1 L 105,55 L 80,31 L 80,25 L 105,-1\n"
            "IntersectClip M 105,55 L -1,55 L 27,27 L 77,27 L 105,55 L -1,53\n"
            "IntersectClip M -1,55 L -1,-1 L 24,23 L 24,31 L -1,55");
  EXPECT_EQ(ProbeLines(log, {"DrawPath"}),
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 1,1 9,9 180,90 L 83,1 A 83,1 20,20 270,90\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 83,1 19,19 270,90 L 103,48.5 A 94,44 9,9 0,90\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 93,43 10,10 0,90 L 11,53 A 1,34 19,19 90,90\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 1,34 19,19 90,90 L 1,5.5 A 1,1 9,9 180,90");
}

// A rounded side whose two corners match strokes the rounded rectangle
// clipped to its part of the box (sides of other widths or colours keep
// the border from being one shape); unlike corners stroke an open path.
TEST_F(BorderTest, RoundedSidesWithLikeCorners) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    const char* Expected;
  } cases[] = {
      {"one radius, one side's colour differs", u"border:2px solid black;border-left-color:red;border-radius:6px",
       "IntersectClip M 0,0 L 105,0 L 78,27 L 27,27 L 0,0\n"
       "RoundRect pen=FF000000/2/hpsSolid r=(-1,0,105,54) radius=6,6\n"
       "IntersectClip M 105,-1 L 105,55 L 88,39 L 88,17 L 105,-1\n"
       "RoundRect pen=FF000000/2/hpsSolid r=(0,0,104,54) radius=6,6\n"
       "IntersectClip M 105,55 L -1,55 L 27,27 L 77,27 L 105,55 L -1,53\n"
       "RoundRect pen=FF000000/2/hpsSolid r=(-1,1,104,54) radius=6,6\n"
       "IntersectClip M -1,55 L -1,-1 L 16,15 L 16,39 L -1,55\n"
       "RoundRect pen=FFFF0000/2/hpsSolid r=(0,0,103,54) radius=6,6"},
      {"top and bottom corners alike", u"border:4px solid black;border-radius:5px 5px 10px 10px",
       "IntersectClip M 0,0 L 110,0 L 81,29 L 29,29 L 0,0\n"
       "RoundRect pen=FF000000/4/hpsSolid r=(-2,0,110,58) radius=5,5\n"
       "IntersectClip M 109,-1 L 109,59 L 90,41 L 90,19 L 109,-1\n"
       "DrawPath pen=FF000000/4 m=[1 0 0 1 0 0] A 96,2 8,8 270,90 L 106,47 A 88,38 18,18 0,90\n"
       "IntersectClip M 109,59 L -1,59 L 29,29 L 79,29 L 109,59 L -1,57\n"
       "RoundRect pen=FF000000/4/hpsSolid r=(-2,2,108,58) radius=10,10\n"
       "IntersectClip M -1,59 L -1,-1 L 28,27 L 28,31 L -1,59\n"
       "DrawPath pen=FF000000/4 m=[1 0 0 1 0 0] A 2,38 18,18 90,90 L 2,6 A 2,2 8,8 180,90"},
      {"four widths, one radius", u"border-style:solid;border-width:1px 2px 3px 4px;border-radius:8px",
       "IntersectClip M 0,0 L 106.5,0 L 53.5,26.5 L 53,13.25 L 0,0\n"
       "RoundRect pen=FF000000/1/hpsSolid r=(-3.5,0,107.5,52) radius=8,8\n"
       "IntersectClip M 107,-1 L 107,55 L 86,25 L 86,11 L 107,-1\n"
       "RoundRect pen=FF000000/2/hpsSolid r=(0,0,106,54) radius=8,8\n"
       "IntersectClip M 107,55 L -1,55 L 36,27 L 88,27 L 107,55 L -1,53\n"
       "RoundRect pen=FF000000/3/hpsSolid r=(-2.5,-.5,105,54) radius=8,8\n"
       "IntersectClip M -1,55 L -1,-1 L 24,5 L 24,37 L -1,55\n"
       "RoundRect pen=FF000000/4/hpsSolid r=(0,0,106,55) radius=8,8"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string log = Shapes(Paint(u"<div style='width:100px;height:50px;" + String(c.Style) + u"'></div>"));
    EXPECT_EQ(Count(log, "SaveState"), Count(log, "RestoreState"));
    EXPECT_EQ(ProbeLines(log, {"IntersectClip", "RoundRect", "DrawPath"}), c.Expected);
  }
}

// A probe whose shapes raise: smoothing must be on again and the surface
// states balanced after the border painter failed.
class TRaisingProbe : public TProbeCanvas {
  HT_CLASS(TRaisingProbe, TProbeCanvasClass)
 public:
  void DrawRectangle(THtPen*, float, float, float, float) override { throw std::runtime_error("surface failed"); }
  void DrawPath(THtPen*, const THtPath*) override { throw std::runtime_error("surface failed"); }
};

auto TRaisingProbe::StaticClass() noexcept -> const TProbeCanvasClass* {
  static const THtCanvasClassOf<TRaisingProbe, TProbeCanvasClass> meta(u"TRaisingProbe", TProbeCanvas::StaticClass());
  return &meta;
}
const TClass* TRaisingProbe::ClassType() const noexcept { return StaticClass(); }

TEST_F(BorderTest, SmoothingIsRestoredWhenPaintingRaises) {
  for (const char16_t* style : {u"border:1px solid", u"border:2px solid;border-radius:5px 10px"}) {
    TOwned<THtDocument> d(NewObject<THtDocument>(TRaisingProbe::StaticClass(), false));
    d->Parse(u"<body style='margin:0'><div id=a style='width:100px;height:50px;" + String(style) + u"'></div></body>",
             heUTF16, 0);
    d->CalcSize(800, 600);
    auto* probe = ProbeOf(d.get());
    probe->LogStates = true;
    TElement* a = d.get();
    while (a && (a->IsText() || a->GetAttribute(u"id") != u"a")) a = a->NextElement();
    ASSERT_NE(a, nullptr);
    EXPECT_THROW(a->DrawBorder(THtDrawInfo{}), std::runtime_error);
    ASSERT_FALSE(probe->Log.empty());
    EXPECT_EQ(probe->Log.back(), "SetSmoothingMode on");
    const std::string log = probe->Text();
    EXPECT_EQ(Count(log, "SaveState"), Count(log, "RestoreState"));
  }
}

// An inline box wrapped over three lines: the left side only on the first
// fragment, the right side only on the last, top and bottom on each; each
// fragment lies around its own line's text, borders below the content.
TEST_F(BorderTest, InlineBoxOverThreeLines) {
  const std::string log = Shapes(
      Paint(u"<div style='width:20px;font:10px Arial'><span style='border:2px solid red'>bb cc dd</span></div>"));
  EXPECT_EQ(BoxDump(doc.get()),
            "html at (0,0) 800x600 content 800x600\n"
            "  line 0 y=0 h=600 asc=0 w=800 block\n"
            "  body at (0,0) 800x600 content 800x600\n"
            "    line 0 y=0 h=30 asc=0 w=20 block\n"
            "    div at (0,0) 20x30 content 20x30\n"
            "      line 0 y=0 h=10 asc=8 w=12\n"
            "      line 1 y=10 h=10 asc=8 w=10\n"
            "      line 2 y=20 h=10 asc=8 w=12\n"
            "      span at (0,0) 0x0 content 0x10 border 2,2,2,2 display inline\n"
            "        #text \"bb cc dd\" at (0,0) 0x0 content 0x0\n");
  // First fragment: top, bottom, left. Middle: top and bottom, each a lone
  // line. Last: top, right, bottom.
  EXPECT_EQ(ProbeLines(log, {"FillPath", "DrawLine"}),
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,-2.5 L 12,-2.5 L 12,0 L 2,0 L 0,-2\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,12.5 L 2,10 L 12,10 L 12,12.5 L 0,12.5\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,-2.5 L 2,0 L 2,10 L 0,12.5 L 0,-2.5\n"
            "DrawLine pen=FFFF0000/2/hpsSolid (0,9)-(10,9)\n"
            "DrawLine pen=FFFF0000/2/hpsSolid (0,21)-(10,21)\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,17.5 L 12,17.5 L 10,20 L 0,20 L 0,18\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 12,18 L 12,32 L 10,30 L 10,20 L 12,18\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 0,32.5 L 0,30 L 10,30 L 12,32.5 L 0,32.5");
}

TEST_F(BorderTest, ColumnRules) {
  const std::string log =
      Paint(u"<div style='width:320px;height:50px;column-count:3;column-gap:10px;column-rule:1px solid red'>a</div>");
  EXPECT_EQ(ProbeLines(log, {"DrawLine"}),
            "DrawLine pen=FFFF0000/1/hpsSolid (104.5,0)-(104.5,50)\n"
            "DrawLine pen=FFFF0000/1/hpsSolid (214.5,0)-(214.5,50)");
}

// With page breaks shown, a forced break draws a dashed grey marker from
// the left edge: above the box before it, below the box after it. A paged
// document draws none.
TEST_F(BorderTest, PageBreakMarkers) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    bool Show, Paged;
    const char* Expected;
  } cases[] = {
      {"before", u"page-break-before:always", true, false, "DrawLine pen=FF909090/1/hpsDash (.5,19)-(10000,20)"},
      {"after", u"page-break-after:always", true, false, "DrawLine pen=FF909090/1/hpsDash (.5,51)-(10000,50)"},
      {"both: the before marker", u"page-break-before:always;page-break-after:always", true, false,
       "DrawLine pen=FF909090/1/hpsDash (.5,19)-(10000,20)"},
      {"not shown", u"page-break-before:always", false, false, ""},
      {"paged", u"page-break-before:always", true, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    doc = ProbeDocument(u"<body style='margin:0'><div style='height:20px'></div><div style='height:30px;" +
                        String(c.Style) + u"'></div></body>");
    ProbeOf(doc.get())->LogShapes = true;
    doc->ShowPageBreaks = c.Show;
    doc->Paged = c.Paged;
    doc->PageBottom = 1000;
    ProbeOf(doc.get())->Log.clear();
    doc->Body()->GetChild(1)->DrawBorder(THtDrawInfo{});
    EXPECT_EQ(ProbeLines(ProbeOf(doc.get())->Text(), {"DrawLine"}), c.Expected);
  }
}

// In paged mode an in-flow border is cut to the page's content area (its
// top at the document's top margin and padding, its bottom at the page
// bottom); a floated box keeps its whole border.
TEST_F(BorderTest, PagedBordersAreCutToThePage) {
  struct TCase {
    const char16_t* Box;
    const char* Expected;
  } cases[] = {
      {u"margin-top:-10px;height:100px", "DrawRectangle pen=FF000000/2/hpsSolid r=(0,0,800,60)"},
      {u"float:left;width:50px;height:100px", "DrawRectangle pen=FF000000/2/hpsSolid r=(0,0,54,104)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Box));
    doc = ProbeDocument(u"<body style='margin:0'><div style='border:2px solid black;" + String(c.Box) +
                        u"'></div></body>");
    ProbeOf(doc.get())->LogShapes = true;
    doc->Paged = true;
    doc->PageBottom = 60;
    ProbeOf(doc.get())->Log.clear();
    doc->Body()->GetChild(0)->DrawBorder(THtDrawInfo{});
    EXPECT_EQ(ProbeLines(ProbeOf(doc.get())->Text(), {"DrawRectangle"}), c.Expected);
  }
}

// The outline lies outside the offset edge (the inset pen strokes the box
// grown by offset and width), its corners rounded as far out.
TEST_F(BorderTest, OutlineOffsetGrowsEverySide) {
  const std::string log =
      Paint(u"<div style='margin:10px;width:100px;height:50px;outline:2px dashed green;outline-offset:4px'></div>");
  EXPECT_EQ(ProbeLines(log, {"DrawRectangle", "RoundRect"}),
            "DrawRectangle pen=FF008000/2/hpsDash r=(4,4,116,66)");
  EXPECT_EQ(ProbeLines(Paint(u"<div style='width:100px;height:50px;outline:1px solid black;border-radius:6px'></div>"),
                       {"DrawRectangle", "RoundRect"}),
            "RoundRect pen=FF000000/1/hpsSolid r=(-1,-1,101,51) radius=7,7");
}

// An outline or border that names no colour, or currentColor, is drawn in
// the text's colour (it must not vanish as a transparent line).
TEST_F(BorderTest, LinesWithoutAColourTakeTheTextColour) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    const char* Expected;
  } cases[] = {
      {"outline shorthand without a colour", u"outline:2px solid", "DrawRectangle pen=FF008000/2/hpsSolid r=(8,8,112,62)"},
      {"outline shorthand with currentColor", u"outline:2px solid currentColor",
       "DrawRectangle pen=FF008000/2/hpsSolid r=(8,8,112,62)"},
      {"outline longhands without a colour", u"outline-style:solid;outline-width:2px",
       "DrawRectangle pen=FF008000/2/hpsSolid r=(8,8,112,62)"},
      {"outline-color currentColor", u"outline-style:solid;outline-width:2px;outline-color:currentColor",
       "DrawRectangle pen=FF008000/2/hpsSolid r=(8,8,112,62)"},
      {"border-color currentColor", u"border:2px solid;border-color:currentColor",
       "DrawRectangle pen=FF008000/2/hpsSolid r=(10,10,114,64)"},
      {"border shorthand with currentColor", u"border:2px solid currentColor",
       "DrawRectangle pen=FF008000/2/hpsSolid r=(10,10,114,64)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const String body =
        u"<div style='color:green;margin:10px;width:100px;height:50px;" + String(c.Style) + u"'></div>";
    EXPECT_EQ(ProbeLines(Paint(body), {"DrawRectangle", "RoundRect"}), c.Expected);
  }
}

// An inline box's outline surrounds each of its line fragments where its
// border does, and nothing is drawn at the box's place in the flow (the
// start of its first line).
TEST_F(BorderTest, InlineOutlinesSurroundEachFragment) {
  struct TCase {
    const char* Name;
    const char16_t* Body;
    const char* Expected;
  } cases[] = {
      {"one line", u"<div style='font:10px Arial'>aa <span style='outline:1px solid red'>bb</span></div>",
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(14,-1,26,11)"},
      {"around the border",
       u"<div style='font:10px Arial'>aa <span style='border:2px solid blue;outline:1px solid red'>bb</span></div>",
       "DrawRectangle pen=FF0000FF/2/hpsSolid r=(15,-2,29,12)\n"
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(14,-3,30,13)"},
      {"three lines, each closed",
       u"<div style='width:20px;font:10px Arial'><span style='outline:1px solid red;outline-offset:1px'>bb cc dd</span>"
       u"</div>",
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(-2,-2,12,12)\n"
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(-2,8,12,22)\n"
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(-2,18,12,32)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ProbeLines(Paint(c.Body), {"DrawRectangle", "RoundRect", "FillPath", "DrawLine"}), c.Expected);
  }
}

TEST_F(BorderTest, BoxShadows) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    const char* Expected;
  } cases[] = {
      {"no radius", u"width:100px;height:50px;box-shadow:2px 3px 4px red",
       "DrawShadow r=(0,0,100,50) offset=2,3 blur=4 radius=0 one=1 color=FFFF0000 opacity=255 inset=0 "
       "background=00000000/0 <no path>"},
      {"smaller than 2 x 2", u"width:100px;height:1px;box-shadow:2px 3px 4px red", ""},
      {"one shared radius", u"width:100px;height:50px;box-shadow:2px 3px 4px red;border-radius:8px",
       "DrawShadow r=(0,0,100,50) offset=2,3 blur=4 radius=8 one=1 color=FFFF0000 opacity=255 inset=0 "
       "background=00000000/0 <no path>"},
      {"differing radii", u"width:100px;height:50px;box-shadow:2px 3px 4px red;border-radius:8px 2px",
       "DrawShadow r=(0,0,100,50) offset=2,3 blur=4 radius=8 one=0 color=FFFF0000 opacity=255 inset=0 "
       "background=00000000/0 F M 8,0 L 98,0 A 96,0 4,4 270,90 L 100,42 A 84,34 16,16 0,90 L 2,50 A 0,46 4,4 "
       "90,90 L 0,8 A 0,0 16,16 180,90 Z"},
      {"inset on a background", u"width:100px;height:50px;box-shadow:inset 1px 1px 2px blue;background:#fff",
       "DrawShadow r=(0,0,100,50) offset=1,1 blur=2 radius=0 one=1 color=FF0000FF opacity=255 inset=1 "
       "background=FFFFFFFF/1 <no path>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ProbeLines(Paint(u"<div style='" + String(c.Style) + u"'></div>"), {"DrawShadow"}), c.Expected);
  }
}

// Hostile values paint something or nothing, but never crash or hang, and
// every box keeps finite numbers (what is painted is clipped, not NaN).
// A box below the view is painted when its shadow (offset or blur)
// reaches into the view, not when the shadow falls short.
TEST_F(BorderTest, ShadowsReachIntoTheView) {
  struct TCase {
    const char* Name;
    const char16_t* Body;
    int Shadows;
  } cases[] = {
      {"shadow reaches", u"<div style='margin-top:603px;height:10px;box-shadow:0 -5px 0 red'></div>", 1},
      {"shadow falls short", u"<div style='margin-top:603px;height:10px;box-shadow:0 -1px 0 red'></div>", 0},
      {"blur reaches", u"<div style='margin-top:603px;height:10px;box-shadow:0 0 4px red'></div>", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Count(Paint(c.Body, 800, 600), "DrawShadow"), c.Shadows);
  }
}

// A box whose parent lies wholly outside the painted area is still painted
// when its own shadow reaches in (from below, above or the side); when
// nothing of it reaches in, the parent's subtree is skipped.
TEST_F(BorderTest, NestedShadowsReachIntoTheView) {
  struct TCase {
    const char* Name;
    const char16_t* Body;
    TRect Clip;
    int Shadows;
  } cases[] = {
      {"from below", u"<div style='margin-top:620px'><div style='height:10px;box-shadow:0 -30px 0 red'></div></div>",
       TRect{0, 0, 800, 600}, 1},
      {"from below, blurred",
       u"<div style='margin-top:620px'><div><div style='height:10px;box-shadow:0 0 25px red'></div></div></div>",
       TRect{0, 0, 800, 600}, 1},
      {"below, short", u"<div style='margin-top:620px'><div style='height:10px;box-shadow:0 -10px 0 red'></div></div>",
       TRect{0, 0, 800, 600}, 0},
      {"from above", u"<div style='height:90px'><div style='height:10px;box-shadow:0 95px 0 red'></div></div>",
       TRect{0, 100, 800, 600}, 1},
      {"above, short", u"<div style='height:90px'><div style='height:10px;box-shadow:0 85px 0 red'></div></div>",
       TRect{0, 100, 800, 600}, 0},
      {"from the side",
       u"<div style='width:100px;height:10px'><div style='height:10px;box-shadow:80px 0 0 red'></div></div>",
       TRect{150, 0, 800, 600}, 1},
      {"side, short",
       u"<div style='width:100px;height:10px'><div style='height:10px;box-shadow:30px 0 0 red'></div></div>",
       TRect{150, 0, 800, 600}, 0},
      // In a cell of a table lying below or above the view.
      {"table cell below",
       u"<table style='margin-top:620px'><tr><td><div style='width:20px;height:10px;box-shadow:0 -40px 0 red'></div></td></tr>"
       u"</table>",
       TRect{0, 0, 800, 600}, 1},
      {"table cell below, short",
       u"<table style='margin-top:620px'><tr><td><div style='width:20px;height:10px;box-shadow:0 -20px 0 red'></div></td></tr>"
       u"</table>",
       TRect{0, 0, 800, 600}, 0},
      {"table cell above",
       u"<table><tr><td><div style='width:20px;height:10px;box-shadow:0 95px 0 red'></div></td></tr></table>",
       TRect{0, 100, 800, 600}, 1},
      {"table cell above, short",
       u"<table><tr><td><div style='width:20px;height:10px;box-shadow:0 80px 0 red'></div></td></tr></table>",
       TRect{0, 100, 800, 600}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    doc = ProbeDocument(u"<body style='margin:0'>" + String(c.Body) + u"</body>");
    ProbeOf(doc.get())->LogShapes = true;
    EXPECT_EQ(Count(PaintDocument(doc.get(), &c.Clip), "DrawShadow"), c.Shadows);
  }
}

// An outline lying outside its box (its offset and width) is painted when
// it reaches into the view, from a box outside it, nested in one, in a
// table cell or on an inline box; not when it falls short.
TEST_F(BorderTest, OutlinesReachIntoTheView) {
  struct TCase {
    const char* Name;
    const char16_t* Body;
    int Outlines;
  } cases[] = {
      {"box below", u"<div style='margin-top:610px;height:10px;outline:2px solid red;outline-offset:12px'></div>", 1},
      {"box below, short", u"<div style='margin-top:610px;height:10px;outline:2px solid red;outline-offset:5px'></div>",
       0},
      {"nested below",
       u"<div style='margin-top:620px'><div style='height:10px;outline:2px solid red;outline-offset:25px'></div></div>",
       1},
      {"nested below, short",
       u"<div style='margin-top:620px'><div style='height:10px;outline:2px solid red;outline-offset:15px'></div></div>",
       0},
      {"table cell below",
       u"<table style='margin-top:620px'><tr><td><div style='width:20px;height:10px;outline:2px solid red;outline-offset:30px'>"
       u"</div></td></tr></table>",
       1},
      {"inline box below", u"<div style='margin-top:605px'><span style='outline:2px solid red;outline-offset:10px'>x"
                           u"</span></div>", 1},
      {"clipping inline box below",
       u"<div style='margin-top:605px'><span style='overflow:hidden;outline:2px solid red;outline-offset:10px'>x"
       u"</span></div>",
       1},
      {"inline box below, short",
       u"<div style='margin-top:605px'><span style='outline:1px solid red;outline-offset:1px'>x</span></div>", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Count(Paint(c.Body, 800, 600), "DrawRectangle pen=FFFF0000"), c.Outlines);
  }
}

// A box's border is read from its declarations once and kept between
// paints: after a restyle (its own or its parent's text colour), or a
// resize that moves percentage corners, a paint draws what a fresh
// document draws.
TEST_F(BorderTest, KeptBorderFollowsChanges) {
  struct TCase {
    const char* Name;
    const char16_t* Before;
    const char16_t* Id;
    const char16_t* Style;  // the element's new style; null: Text is its new text
    const char16_t* Text;
    const char16_t* After;
  } cases[] = {
      {"colour", u"<div id=a style='height:9px;border:2px solid red'></div>", u"a",
       u"height:9px;border:2px solid blue", nullptr, u"<div style='height:9px;border:2px solid blue'></div>"},
      {"width and style", u"<div id=a style='height:9px;border:2px solid red'></div>", u"a",
       u"height:9px;border:5px dashed red", nullptr, u"<div style='height:9px;border:5px dashed red'></div>"},
      {"one side", u"<div id=a style='height:9px;border:3px solid red'></div>", u"a",
       u"height:9px;border:3px solid red;border-left-color:green", nullptr,
       u"<div style='height:9px;border:3px solid red;border-left-color:green'></div>"},
      {"radius", u"<div id=a style='height:9px;border:2px solid red;border-radius:3px'></div>", u"a",
       u"height:9px;border:2px solid red;border-radius:3px 8px", nullptr,
       u"<div style='height:9px;border:2px solid red;border-radius:3px 8px'></div>"},
      {"parent's text colour",
       u"<div id=p style='color:red'><div style='height:9px;border:2px solid'></div></div>", u"p", u"color:blue",
       nullptr, u"<div style='color:blue'><div style='height:9px;border:2px solid'></div></div>"},
      {"percentage corners of a resized box",
       u"<span id=a style='display:inline-block;border:2px solid red;border-radius:50% 10%'>ab</span>", u"a",
       nullptr, u"abcdefghij",
       u"<span style='display:inline-block;border:2px solid red;border-radius:50% 10%'>abcdefghij</span>"},
      {"outline colour and width", u"<div id=a style='height:9px;outline:1px solid red'></div>", u"a",
       u"height:9px;outline:3px dashed blue", nullptr, u"<div style='height:9px;outline:3px dashed blue'></div>"},
      {"outline offset", u"<div id=a style='height:9px;outline:1px solid red'></div>", u"a",
       u"height:9px;outline:1px solid red;outline-offset:5px", nullptr,
       u"<div style='height:9px;outline:1px solid red;outline-offset:5px'></div>"},
      {"outline in ems of the parent's font",
       u"<div id=p style='font-size:10px'><div style='height:9px;outline:0.5em solid red'></div></div>", u"p",
       u"font-size:20px", nullptr,
       u"<div style='font-size:20px'><div style='height:9px;outline:0.5em solid red'></div></div>"},
      {"box shadow", u"<div id=a style='height:9px;box-shadow:2px 2px 3px red'></div>", u"a",
       u"height:9px;box-shadow:inset 4px 1px 0 blue", nullptr,
       u"<div style='height:9px;box-shadow:inset 4px 1px 0 blue'></div>"},
      {"box shadow in the parent's text colour",
       u"<div id=p style='color:red'><div style='height:9px;box-shadow:2px 2px 3px'></div></div>", u"p",
       u"color:blue", nullptr, u"<div style='color:blue'><div style='height:9px;box-shadow:2px 2px 3px'></div></div>"},
      {"outline of a resized rounded box",
       u"<span id=a style='display:inline-block;outline:1px solid red;border-radius:50%'>ab</span>", u"a", nullptr,
       u"abcdefghij", u"<span style='display:inline-block;outline:1px solid red;border-radius:50%'>abcdefghij</span>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string fresh = Shapes(Paint(c.After));
    doc = ProbeDocument(u"<body style='margin:0'>" + String(c.Before) + u"</body>");
    ProbeOf(doc.get())->LogShapes = true;
    const std::string before = Shapes(PaintDocument(doc.get()));
    TElement* e = doc->GetElementbyId(c.Id);
    ASSERT_NE(e, nullptr);
    if (c.Style)
      e->SetAttribute(u"style", c.Style);
    else
      e->SetInnerText(c.Text);
    doc->RecalcStyles();
    doc->CalcSize(800, 600);
    const std::string after = Shapes(PaintDocument(doc.get()));
    EXPECT_NE(before, fresh);
    EXPECT_EQ(after, fresh);
  }
}

// An inline box's own in-view test counts its shadow and its outline.
TEST_F(BorderTest, InlineInkCountsInView) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    bool InView;
  } cases[] = {
      {"shadow reaches", u"box-shadow:0 -30px 0 red", true},
      {"shadow falls short", u"box-shadow:0 -2px 0 red", false},
      {"outline reaches", u"outline:2px solid red;outline-offset:12px", true},
      {"nothing", u"color:red", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Paint(u"<div style='margin-top:610px'><span style='" + String(c.Style) + u"'>x</span></div>");
    TElement* span = nullptr;
    for (TElement* e = doc.get(); e && !span; e = e->NextElement())
      if (e->FTag == u"span") span = e;
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->InView(), c.InView);
  }
}

TEST_F(BorderTest, HostileValues) {
  auto finiteBoxes = [this] {
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      const TRectF r = e->BorderRect();
      if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) || !std::isfinite(r.Bottom))
        return false;
    }
    return true;
  };
  for (const char16_t* style : {
           u"border:-5px solid red",
           u"border:1e30px solid red",
           u"border:2px solid;border-radius:1e30px",
           u"border:2px solid;border-radius:-10px 5px",
           u"border:2px solid;border-radius:500px 1px 3px 900px / 2px 800px",
           u"width:0;height:0;border:3px solid;border-radius:50%",
           u"border-top:1e9px dotted red;border-left:3px solid",
           u"box-shadow:1e30px 1e30px 1e30px red",
           u"box-shadow:-1e30px 5px 1e20px red;border-radius:3px 1e30px",
           u"outline:1e30px solid;outline-offset:-1e30px",
           u"column-count:99999;column-gap:1e30px;column-rule:1e9px solid",
           u"column-count:3;column-gap:-50px;column-rule:2px dashed",
       }) {
    SCOPED_TRACE(StringToUTF8(style));
    const std::string block = Paint(u"<div style='width:100px;height:50px;" + String(style) + u"'>x y z</div>");
    EXPECT_TRUE(finiteBoxes());
    EXPECT_EQ(block.find("nan"), std::string::npos) << block;
    const std::string span = Paint(u"<p style='width:30px'>a <span style='" + String(style) + u"'>b c d e</span></p>");
    EXPECT_TRUE(finiteBoxes());
    EXPECT_EQ(span.find("nan"), std::string::npos) << span;
  }
}

}  // namespace
}  // namespace ht::test
