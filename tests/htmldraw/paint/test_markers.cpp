// List markers, link areas and the designer frame on the probe surface:
// marker numbers and their place, bullet shapes, hostile list attributes,
// link areas and targets on paged surfaces, and the designer frame with its
// resize handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class MarkerTest : public EngineTest {
 protected:
  std::string Paint(const String& Body, int Width = 800, int Height = 600) {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
    ProbeOf(doc.get())->LogShapes = true;
    return PaintDocument(doc.get());
  }
  TOwned<THtDocument> doc;
};

// The texts of the DrawString lines of a log with their left edges.
struct TDrawnText {
  std::string Text;
  double Left;
};
std::vector<TDrawnText> DrawnTexts(const std::string& Log) {
  std::vector<TDrawnText> r;
  size_t i = 0;
  while ((i = Log.find("DrawString \"", i)) != std::string::npos) {
    const size_t b = i + 12, e = Log.find('"', b);
    const size_t at = Log.find("at=(", e);
    r.push_back({Log.substr(b, e - b), std::stod(Log.substr(at + 4))});
    i = e;
  }
  return r;
}

// The marker texts: drawn texts that begin or end with the dot.
std::string Markers(const std::string& Log) {
  std::string r;
  for (const TDrawnText& t : DrawnTexts(Log))
    if (!t.Text.empty() && (t.Text.back() == '.' || t.Text.front() == '.')) r += (r.empty() ? "" : " ") + t.Text;
  return r;
}

TEST_F(MarkerTest, NumbersCountFromTheListStart) {
  struct TCase {
    const char* Name;
    const char16_t* List;
    const char* Expected;
  } cases[] = {
      {"start 5", u"<ol start=5><li>a<li>b<li>c</ol>", "5. 6. 7."},
      {"no start", u"<ol><li>a<li>b</ol>", "1. 2."},
      {"start not a number", u"<ol start=x><li>a<li>b</ol>", "1. 2."},
      {"negative start", u"<ol start=-2><li>a<li>b<li>c</ol>", "-2. -1. 0."},
      {"start beyond the integer range", u"<ol start=99999999999><li>a</ol>", "1."},
      // The sum is taken in 64 bits and kept at the integer limit.
      {"start at the integer limit", u"<ol start=2147483646><li>a<li>b<li>c</ol>",
       "2147483646. 2147483647. 2147483647."},
      {"lower alpha", u"<ol type=a style='list-style-type:lower-alpha'><li>a<li>b</ol>", "a. b."},
      {"upper roman", u"<ol start=3998 style='list-style-type:upper-roman'><li>a<li>b</ol>",
       "MMMCMXCVIII. MMMCMXCIX."},
      {"none", u"<ol style='list-style-type:none'><li>a</ol>", ""},
      // An item's value sets its number; the items after it count on.
      {"value in roman", u"<ol type=I><li>a<li value=4>b<li>c</ol>", "I. IV. V."},
      {"value in alpha", u"<ol style='list-style-type:lower-alpha'><li value=26>a<li>b</ol>", "z. aa."},
      {"value below the start", u"<ol start=5><li>a<li value=2>b<li>c</ol>", "5. 2. 3."},
      {"value not a number", u"<ol start=3><li>a<li value=x>b</ol>", "3. 4."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Markers(Paint(c.List)), c.Expected);
  }
}

// A number ends at the item's content box less half the font height (the
// probe's font is 16 px, its characters 8 px wide); a right-to-left item
// shows the dot first, to the right of its content box.
TEST_F(MarkerTest, NumberPlace) {
  std::vector<TDrawnText> t = DrawnTexts(Paint(u"<ol style='margin:0'><li>a<li>b<li>c</ol>"));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].Text, "1.");
  EXPECT_EQ(t[0].Left, 40 - 5 - 16);
  EXPECT_EQ(t[1].Left, 40);

  t = DrawnTexts(Paint(u"<ol style='margin:0;padding:0;direction:rtl;width:300px'><li>a<li>b<li>c</ol>"));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[4].Text, ".3");
  EXPECT_EQ(t[5].Text, "c");
  EXPECT_EQ(t[5].Left, 300 - 8);
  // The content box ends at 300; the marker ends 20 px beyond it.
  EXPECT_EQ(t[4].Left, 300 + 20 - 16);
}

// Bullets are 5 x 5 at (M.Left + dx, M.Top + dy - 2.5): the content box
// starts at 40, dx = -5 - 8 for an outside marker; the first text's top plus
// 0.7 of its ascent (12.8) places it vertically.
TEST_F(MarkerTest, BulletShapes) {
  struct TCase {
    const char* Type;
    const char* Expected;
  } cases[] = {
      {"circle", "DrawEllipse pen=FF000000/1/hpsSolid r=(27,6.46,32,11.46)"},
      {"disc", "FillPath brush=FF000000 m=[1 0 0 1 0 0] A 27,6.46 5,5 0,359.9 Z"},
      {"square", "FillPath brush=FF000000 m=[1 0 0 1 0 0] M 27,6.46 L 32,6.46 L 32,11.46 L 27,11.46 Z"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::string log = Paint(u"<ul style='margin:0;list-style-type:" + UTF8ToString(c.Type) + u"'><li>a</ul>");
    EXPECT_EQ(ProbeLines(log, {"DrawEllipse", "FillPath"}), c.Expected);
  }
  // A coloured item paints its bullet in its text colour.
  EXPECT_EQ(ProbeLines(Paint(u"<ul style='margin:0;color:#0000ff'><li>a</ul>"), {"FillPath"}),
            "FillPath brush=FF0000FF m=[1 0 0 1 0 0] A 27,6.46 5,5 0,359.9 Z");
}

// An inside marker loses the outside marker's 10 px shift left (half of it
// in dx) and follows its first line's start.
TEST_F(MarkerTest, InsideBulletSitsFurtherRight) {
  const std::string outside = ProbeLines(Paint(u"<ul style='margin:0'><li>a</ul>"), {"FillPath"});
  const std::string inside =
      ProbeLines(Paint(u"<ul style='margin:0'><li style='list-style-position:inside'>a</ul>"), {"FillPath"});
  auto x = [](const std::string& L) { return std::stod(L.substr(L.find(" A ") + 3)); };
  ASSERT_FALSE(outside.empty());
  ASSERT_FALSE(inside.empty());
  EXPECT_GE(x(inside) - x(outside), 5);
}

// An inside marker takes 20 px at the start of the first line, after the
// text indent, on the first layout already; the list-style shorthand sets
// the position too. The bullet sits left of the text, inside the item.
TEST_F(MarkerTest, InsideMarkersIndentTheFirstLine) {
  struct Case {
    const char16_t* css;
    float textLeft;
  } cases[] = {
      {u"", 0},
      {u"text-indent:30px", 30},
      {u"list-style-position:inside", 20},
      {u"list-style:inside", 20},
      {u"list-style:square inside;text-indent:10px", 30},
      {u"list-style:none inside", 0},
  };
  for (const Case& c : cases) {
    const std::string log =
        Paint(String(u"<ul style='margin:0;padding-left:40px'><li style='") + c.css + u"'>ab<br>cd</ul>");
    const std::string dump = BoxDump(doc.get(), true);
    const std::string first = std::string("run \"ab\" at (") + ProbeNum(c.textLeft) + ",0)";
    EXPECT_NE(dump.find(first), std::string::npos) << StringToUTF8(c.css) << "\n" << dump;
    EXPECT_NE(dump.find("run \"cd\" at (0,"), std::string::npos) << StringToUTF8(c.css) << "\n" << dump;
    if (c.textLeft == 20 || c.textLeft == 30) {
      const std::string shape = ProbeLines(log, {"FillPath"});
      ASSERT_FALSE(shape.empty()) << StringToUTF8(c.css);
      const double x = std::stod(shape.substr(shape.find(shape.find(" A ") != std::string::npos ? " A " : " M ") + 3));
      EXPECT_GE(x, 40) << StringToUTF8(c.css) << "\n" << shape;
      EXPECT_LT(x, 40 + c.textLeft) << StringToUTF8(c.css) << "\n" << shape;
    }
  }
}

// Long lists, numbers past what Roman numerals show and odd starts paint
// without failing.
TEST_F(MarkerTest, HostileListsPaint) {
  String items;
  for (int i = 0; i < 3000; ++i) items += u"<li>x";
  for (const char16_t* type : {u"upper-roman", u"lower-alpha", u"decimal", u"lower-roman"}) {
    SCOPED_TRACE(StringToUTF8(type));
    const std::string log =
        Paint(u"<ol start=2147483000 style='list-style-type:" + String(type) + u"'>" + items + u"</ol>");
    // Only the items in view paint: a marker and a text each.
    const size_t n = DrawnTexts(log).size();
    EXPECT_GT(n, 60u);
    EXPECT_LT(n, 80u);
  }
  for (const char16_t* start : {u"-2147483648", u"+7", u"", u"1e3", u"  4", u"0x10"})
    EXPECT_NO_FATAL_FAILURE(Paint(u"<ol start='" + String(start) + u"'><li>a<li>b</ol>"));
}

// --- link areas ---------------------------------------------------------------------------------

class LinkAreaTest : public MarkerTest {
 protected:
  // Lays Body out as one long page (paged) or for the screen and paints it.
  std::string PaintLinks(const String& Body, bool Paged) {
    StartEngine();
    doc.reset(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
    doc->Parse(u"<body style='margin:0'>" + Body + u"</body>", heUTF16, 0);
    doc->Paged = Paged;
    doc->PageBottom = 100000;
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
    doc->CalcSize(800, 600);
    ProbeOf(doc.get())->LogStates = true;
    return ProbeLines(PaintDocument(doc.get()), {"BeginLink", "DrawLink", "EndLink"});
  }
};

// A link that wraps opens once and records one area per line; an element
// with an id records its target once; the screen records nothing.
TEST_F(LinkAreaTest, PagedSurfacesRecordLinksAndTargets) {
  const String body = u"<p style='width:40px;margin:0'>x <a href='http://a.b/c' title='Tip'>aaaa bbbb</a></p>"
                      u"<div id=target>y</div>";
  EXPECT_EQ(PaintLinks(body, true),
            "BeginLink \"http://a.b/c\" \"Tip\"\n"
            "DrawLink r=(0,16,32,32) \"http://a.b/c\" anchor=0\n"
            "DrawLink r=(0,32,32,48) \"http://a.b/c\" anchor=0\n"
            "EndLink\n"
            "DrawLink r=(0,48,800,64) \"target\" anchor=1");
  EXPECT_EQ(PaintLinks(body, false), "");
  // Without a title the link opens with an empty one.
  EXPECT_EQ(PaintLinks(u"<a href=u>z</a>", true), "BeginLink \"u\" \"\"\nDrawLink r=(0,0,8,16) \"u\" anchor=0\nEndLink");
}

// --- the designer frame -----------------------------------------------------------------------------

class DesignerFrameTest : public MarkerTest {
 protected:
  // Paints Body with the element "e" designer-selected at scene scale Scale.
  std::string PaintSelected(const String& Body, uint32_t Color, float Scale = 1) {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>");
    doc->DesignerSelectionColor = Color;
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == u"e") e->Flags.Include(efDesignerSelected);
    TProbeCanvas* p = ProbeOf(doc.get());
    p->LogShapes = true;
    p->SetScaleFactor(Scale);
    return ProbeLines(PaintDocument(doc.get()), {"FillPath", "DrawRectangle", "SetSmoothingMode"});
  }
  static int Count(const std::string& Log, const std::string& What) {
    int n = 0;
    for (size_t i = Log.find(What); i != std::string::npos; i = Log.find(What, i + 1)) ++n;
    return n;
  }
};

const char16_t* const kResizable = u"<div id=e style='width:100px;height:50px;resize:both;overflow:hidden'></div>";

// Handles are squares of side 2 x Round(5 / sqrt(scale)) in the system
// highlight colour, the fill at alpha 0x50: eight on a box resizable both
// ways, with the frame drawn in the handle colour.
TEST_F(DesignerFrameTest, HandlesFollowTheSceneScale) {
  struct TCase {
    float Scale;
    const char* LeftHandle;
    const char* TopLeftHandle;
  } cases[] = {
      {1, "DrawRectangle pen=FF0A246A/1/hpsSolid r=(-5,20,5,30)", "DrawRectangle pen=FF0A246A/1/hpsSolid r=(-4,-4,6,6)"},
      // Round(5 / 2) = 2: halves go to the even neighbour.
      {4, "DrawRectangle pen=FF0A246A/1/hpsSolid r=(-2,23,2,27)", "DrawRectangle pen=FF0A246A/1/hpsSolid r=(-1,-1,3,3)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scale);
    const std::string log = PaintSelected(kResizable, 0xFF112233, c.Scale);
    EXPECT_EQ(Count(log, "FillPath brush=500A246A"), 8);
    EXPECT_NE(log.find(c.LeftHandle), std::string::npos) << log;
    EXPECT_NE(log.find(c.TopLeftHandle), std::string::npos) << log;
    EXPECT_NE(log.find("DrawRectangle pen=FF0A246A/1/hpsSolid r=(0,0,100,50)"), std::string::npos);
  }
}

TEST_F(DesignerFrameTest, WhatShows) {
  // A transparent selection colour switches the whole frame off.
  EXPECT_EQ(PaintSelected(kResizable, 0x00112233), "");
  doc->HighlightCurrentBlock = true;
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath", "DrawRectangle", "SetSmoothingMode"}), "");

  // A proportionally resized image keeps only its corner handles.
  const String img = u"<img id=e style='display:block;width:100px;height:50px;resize:both;overflow:hidden'>";
  EXPECT_EQ(Count(PaintSelected(img, 0xFF112233), "FillPath brush=500A246A"), 8);
  doc->ProportionalImageResize = true;
  // The image without a picture draws its placeholder too: count the
  // rectangles in the handle colour only.
  std::string log = ProbeLines(PaintDocument(doc.get()), {"DrawRectangle pen=FF0A246A"});
  EXPECT_EQ(Count(log, "DrawRectangle pen=FF0A246A"), 5) << log;
  EXPECT_EQ(log.find("r=(-5,20,5,30)"), std::string::npos);
  EXPECT_NE(log.find("r=(94,44,104,54)"), std::string::npos);

  // While an image resize runs with Shift held the handles turn red.
  doc->CropMode = true;
  EXPECT_NE(PaintDocument(doc.get()).find("FillPath brush=50FF5050"), std::string::npos);

  // One way of resizing: two handles and no frame of the handle colour.
  log = PaintSelected(u"<div id=e style='width:100px;height:50px;resize:vertical;overflow:hidden'></div>", 0xFF112233);
  EXPECT_EQ(Count(log, "FillPath brush=500A246A"), 2);
  EXPECT_EQ(log.find("r=(0,0,100,50)"), std::string::npos);
  doc->EnableResize = false;
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath", "DrawRectangle"}), "");
}

// The highlight of the current block: the selection colour at alpha 0x10
// inside, a frame at alpha 0x80 at most, only while the selection is empty.
TEST_F(DesignerFrameTest, HighlightOfTheCurrentBlock) {
  struct TCase {
    uint32_t Color;
    const char* Expected;
  } cases[] = {
      {0xFF112233,
       "FillPath brush=10112233 m=[1 0 0 1 0 0] M 1,1 L 99,1 L 99,49 L 1,49 Z\n"
       "SetSmoothingMode off\n"
       "DrawRectangle pen=80112233/1/hpsSolid r=(0,0,100,50)\n"
       "SetSmoothingMode on"},
      {0x40112233,
       "FillPath brush=10112233 m=[1 0 0 1 0 0] M 1,1 L 99,1 L 99,49 L 1,49 Z\n"
       "SetSmoothingMode off\n"
       "DrawRectangle pen=40112233/1/hpsSolid r=(0,0,100,50)\n"
       "SetSmoothingMode on"},
  };
  for (const TCase& c : cases) {
    PaintSelected(u"<div id=e style='width:100px;height:50px'>x</div>", c.Color);
    doc->HighlightCurrentBlock = true;
    EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath", "DrawRectangle", "SetSmoothingMode"}), c.Expected);
  }
  // With a selection only the smoothing is restored.
  TElement* text = doc->BodyElement->GetChild(0)->GetChild(0);
  doc->Selection->SetStartElement(text);
  doc->Selection->SetEndElement(text);
  doc->Selection->EndPos = 2;
  ASSERT_FALSE(doc->Selection->Empty());
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath brush=1", "DrawRectangle", "SetSmoothingMode"}),
            "SetSmoothingMode on");
}

// A hovered table shows a dotted grid for its borderless cells while the
// designer grid is on.
TEST_F(DesignerFrameTest, GridOfBorderlessCells) {
  doc = ProbeDocument(u"<body style='margin:0'><table id=t style='border-spacing:0'><tr>"
                      u"<td style='width:30px;height:20px;padding:0'></td>"
                      u"<td style='width:30px;height:20px;padding:0;border:1px solid red'></td></tr></table></body>");
  ProbeOf(doc.get())->LogShapes = true;
  TElement* table = doc->BodyElement->GetChild(0);
  table->FStyle->CurrentPC.Include(pcHover);
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawRectangle pen=A0"}), "");
  doc->DesignerGrid = true;
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawRectangle pen=A0"}),
            "DrawRectangle pen=A0E0E0FF/1/hpsSolid r=(-.5,-.5,30.5,22.5)");  // the row is as high as its bordered cell
  table->FStyle->CurrentPC.Exclude(pcHover);
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawRectangle pen=A0"}), "");
}

// The column selected in the designer highlights each of its cells, in
// every row, and no other; -1 selects none.
TEST_F(DesignerFrameTest, SelectedColumnHighlightsItsCells) {
  const String cell = u"<td style='width:30px;height:20px;padding:0'></td>";
  PaintSelected(u"<table style='border-spacing:0'><tr>" + cell + cell + u"</tr><tr>" + cell + cell +
                    u"</tr></table>",
                0xFF112233);
  doc->HighlightCurrentBlock = true;
  auto* table = ObjectAs<TTableElement>(doc->BodyElement->GetChild(0));
  ASSERT_TRUE(table);
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath brush=10"}), "");
  table->SelectedColumn = 1;
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath brush=10"}),
            "FillPath brush=10112233 m=[1 0 0 1 0 0] M 31,1 L 59,1 L 59,19 L 31,19 Z\n"
            "FillPath brush=10112233 m=[1 0 0 1 0 0] M 31,21 L 59,21 L 59,39 L 31,39 Z");
  table->SelectedColumn = 0;
  EXPECT_NE(ProbeLines(PaintDocument(doc.get()), {"FillPath brush=10"}).find("M 1,1 L 29,1"), std::string::npos);
}

}  // namespace
}  // namespace ht::test
