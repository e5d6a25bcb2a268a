// Positioning: relative offsets, absolutely, fixed and running positioned
// boxes, the repaint areas and the coordinate origins, on documents laid
// out by CalcSize on the measuring surface.
#include <gtest/gtest.h>

#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class PositioningTest : public RunFixture {
 protected:
  void Lay(const String& Body, int Width = 500, int Height = 400) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
  }
  // The box Inner laid out in a relative 200 x 100 container.
  TElement* InContainer(const String& Inner) {
    Lay(u"<div style='height:10px'></div><div id=c style='position:relative;width:200px;height:100px'>"
        u"<div style='height:30px'></div>" + Inner + u"</div>");
    return El(u"x");
  }
};

TEST_F(PositioningTest, AbsoluteBoxesAgainstTheirContainer) {
  struct Case {
    const char* what;
    const char16_t* css;
    float left, top;
  } cases[] = {
      {"right alone ends inside the right edge", u"right:10px", 140, 30},
      {"neither left nor right keeps the flow place", u"", 0, 30},
      {"left wins over right", u"left:5px;right:10px", 5, 30},
      {"top in percent of the container's height", u"top:50%", 0, 50},
      {"bottom alone ends above the bottom edge", u"bottom:10px", 0, 70},
  };
  for (const Case& c : cases) {
    TElement* x = InContainer(String(u"<div id=x style='position:absolute;width:50px;height:20px;") + c.css +
                              u"'></div>");
    EXPECT_EQ(x->OuterRect.Left, c.left) << c.what;
    EXPECT_EQ(x->OuterRect.Top, c.top) << c.what;
    EXPECT_EQ(x->OuterRect.Width(), 50) << c.what;
    // Document coordinates start at the container's padding box.
    EXPECT_EQ(x->RealTop() + x->OuterRect.Top, 10 + c.top) << c.what;
  }
}

TEST_F(PositioningTest, RelativeBoxesMoveByTheirOffsets) {
  struct Case {
    const char* what;
    const char16_t* css;
    float left, top;
  } cases[] = {
      {"left in percent of the container's width", u"left:10%", 20, 30},
      {"right alone moves left", u"right:30px", -30, 30},
      {"bottom alone moves up", u"bottom:5px", 0, 25},
      {"right and bottom in percent", u"right:10%;bottom:10%", -20, 20},
      {"left wins over right, top over bottom", u"left:6px;right:30px;top:5px;bottom:9px", 6, 35},
      {"top moves down", u"top:5px;left:-4px", -4, 35},
  };
  for (const Case& c : cases) {
    TElement* x = InContainer(String(u"<div id=x style='position:relative;height:20px;") + c.css + u"'></div>");
    EXPECT_EQ(x->OuterRect.Left, c.left) << c.what;
    EXPECT_EQ(x->OuterRect.Top, c.top) << c.what;
    EXPECT_EQ(x->LineBlocks->GetBlock(0)->Left, c.left) << c.what;
  }
  // The flow keeps the place the box left: the next block is not moved.
  Lay(u"<div style='position:relative;top:50px;height:20px'></div><div id=n style='height:5px'></div>");
  EXPECT_EQ(El(u"n")->OuterRect.Top, 20);
}

// Percentages of an absolutely positioned box refer to its container's
// padding box, and auto margins between two set offsets share the room
// left. Expected: a browser's boxes for the same page, less the page margin.
TEST_F(PositioningTest, AbsoluteBoxesAgainstThePaddingBox) {
  struct Case {
    const char* what;
    const char16_t* css;
    float left, top, width, height;
  } cases[] = {
      {"percent offsets and sizes", u"left:50%;top:50%;width:25%;height:25%", 260, 110, 130, 55},
      {"auto margins centre", u"top:0;bottom:0;left:0;right:0;margin:auto;width:100px;height:40px", 210, 90, 100, 40},
      {"an auto left margin alone pushes right", u"top:0;bottom:0;left:10px;right:0;margin:auto 0 auto auto;width:100px;height:40px",
       420, 90, 100, 40},
      {"auto side margins with a top", u"left:0;right:0;margin:0 auto;width:100px;height:40px;top:5px", 210, 5, 100, 40},
      {"no room left starts at left", u"left:0;right:0;margin:0 auto;width:600px;height:10px;top:0", 0, 0, 600, 10},
      {"right in percent", u"right:10%;top:0;width:10px;height:10px", 458, 0, 10, 10},
  };
  for (const Case& c : cases) {
    Lay(String(u"<div style='position:relative;width:500px;height:200px;padding:10px'><div id=x style='position:absolute;") +
        c.css + u"'></div></div>");
    TElement* x = El(u"x");
    EXPECT_FLOAT_EQ(x->RealLeft() + x->OuterRect.Left, c.left) << c.what;
    EXPECT_FLOAT_EQ(x->RealTop() + x->OuterRect.Top, c.top) << c.what;
    EXPECT_FLOAT_EQ(x->OuterRect.Width(), c.width) << c.what;
    EXPECT_FLOAT_EQ(x->OuterRect.Height(), c.height) << c.what;
  }
}

// A fixed box keeps the place the flow gives it on an axis whose offsets
// are both auto, and that place does not move when the document scrolls.
TEST_F(PositioningTest, FixedBoxesKeepTheirFlowPlaceOnAnAutoAxis) {
  Lay(u"<div style='height:30px'></div><div style='margin-left:50px;padding-left:7px'>"
      u"<div id=x style='position:fixed;left:5px'>f</div><div id=y style='position:fixed;top:3px'>g</div></div>",
      500, 200);
  // Twice: placing again between layouts must not move them further.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(El(u"x")->OuterRect.Left, 5) << pass;
    EXPECT_EQ(El(u"x")->OuterRect.Top, 30) << pass;
    EXPECT_EQ(El(u"y")->OuterRect.Left, 57) << pass;
    EXPECT_EQ(El(u"y")->OuterRect.Top, 3) << pass;
    doc->PlacePositioned();
  }
}

// An absolutely positioned inline box with auto offsets stands where it
// would in the text: after the words before it, on their line. Expected: a
// browser's places with a monospaced font, in characters of 8 px.
TEST_F(PositioningTest, AbsoluteInlineBoxesStayWhereTheyStandInTheText) {
  struct Case {
    const char* what;
    const char16_t* html;
    float left, top;
  } cases[] = {
      {"after the words before it", u"<p style='margin:0'>abc <span id=x style='position:absolute'>z</span> def</p>", 32, 0},
      {"on the second line", u"<p style='margin:0;width:100px'>abcdefghij klm <span id=x style='position:absolute'>z</span> n</p>", 32, 16},
      {"an inline-block", u"<p style='margin:0'>ab <span id=x style='position:absolute;display:inline-block'>z</span>c</p>", 24, 0},
      {"only top set", u"<p style='margin:0'>abc <span id=x style='position:absolute;top:5px'>z</span> d</p>", 32, 5},
      {"in a padded, centred line", u"<p style='margin:0;padding:4px 10px;width:100px;text-align:center'>ab <img id=x style='position:absolute' width=5 height=5>cd</p>", 64, 4},
  };
  for (const Case& c : cases) {
    Lay(c.html);
    TElement* x = El(u"x");
    EXPECT_EQ(x->RealLeft() + x->OuterRect.Left, c.left) << c.what;
    EXPECT_EQ(x->RealTop() + x->OuterRect.Top, c.top) << c.what;
  }
}

// A fixed box's percentages and its stretch between left and right refer
// to the viewport (500 x 400), not to the narrower block it sits in.
TEST_F(PositioningTest, FixedBoxesMeasureAgainstTheViewport) {
  struct Case {
    const char* what;
    const char16_t* css;
    float left, top, width, height;
  } cases[] = {
      // Without left or right it stays where the flow put it.
      {"percentage width and height", u"width:100%;height:50%", 40, 0, 500, 200},
      {"percentage offsets", u"left:10%;top:25%;width:20px;height:10px", 50, 100, 20, 10},
      {"left and right stretch the box", u"left:0;right:0;height:10px", 0, 0, 500, 10},
      {"percentage padding", u"width:50%;height:10px;padding-left:10%;box-sizing:border-box", 40, 0, 250, 10},
  };
  for (const Case& c : cases) {
    Lay(String(u"<div style='margin:0 40px;width:100px;position:relative'>"
               u"<div id=x style='position:fixed;top:0;") + c.css + u"'></div></div>");
    const TElement* x = El(u"x");
    EXPECT_EQ(x->OuterRect.Left, c.left) << c.what;
    EXPECT_EQ(x->OuterRect.Top, c.top) << c.what;
    EXPECT_EQ(x->OuterRect.Width(), c.width) << c.what;
    EXPECT_EQ(x->OuterRect.Height(), c.height) << c.what;
  }
}

TEST_F(PositioningTest, RepaintAreasOfFixedAndFilteredBoxes) {
  Lay(u"<div style='height:30px'></div>"
      u"<div id=f style='position:fixed;left:5px;top:6px;width:10px;height:10px'></div>"
      u"<div id=g style='margin-left:7px;width:20px;height:8px;filter:blur(2px)'></div>");
  ASSERT_EQ(doc->RepaintAreas.size(), 2u);
  const bool fixedFirst = doc->RepaintAreas[0].InViewport;
  const THtRepaintArea& fixed = doc->RepaintAreas[fixedFirst ? 0 : 1];
  EXPECT_TRUE(fixed.InViewport);
  EXPECT_EQ(fixed.Rect, El(u"f")->OuterRect);
  const THtRepaintArea& filtered = doc->RepaintAreas[fixedFirst ? 1 : 0];
  EXPECT_FALSE(filtered.InViewport);
  EXPECT_EQ(filtered.Rect, (TRectF{0, 30, 27, 38}));

  // Placing again between two layouts lists nothing twice.
  doc->PlacePositioned();
  El(u"g")->CalcPosition(nullptr);
  EXPECT_EQ(doc->RepaintAreas.size(), 2u);

  // A fixed box stays where the viewport is when the document scrolls.
  doc->SetScrollTop(120);
  EXPECT_EQ(El(u"f")->SurfaceTop(), 120);
  EXPECT_EQ(El(u"f")->SurfaceTop(), -doc->FDocOffsetY);
  EXPECT_EQ(El(u"g")->SurfaceTop() + El(u"g")->OuterRect.Top, 30);  // not moved by scrolling

  // The next layout starts the list afresh.
  doc->RepaintAreas.push_back(THtRepaintArea{true, TRectF{1, 2, 3, 4}});
  doc->CalcSize(500, 400);
  EXPECT_EQ(doc->RepaintAreas.size(), 2u);
  for (const THtRepaintArea& a : doc->RepaintAreas) EXPECT_NE(a.Rect, (TRectF{1, 2, 3, 4}));
}

TEST_F(PositioningTest, RunningHeadingTakesTheTopPageMargin) {
  doc = BuildDocument(u"<body style='margin:0'><div id=h style='position:running(heading)'>x</div>"
                      u"<div id=f style='position:running(footer)'>y</div></body>");
  doc->Paged = true;
  doc->PageWidthPixels = 600;
  doc->PageHeightPixels = 800;
  doc->PageMargins = TRectF{30, 40, 20, 50};  // left, top, right, bottom
  doc->CalcSize(540, 700);
  TElement* h = El(u"h");
  EXPECT_EQ(h->AbsoluteContainingRect(), (TRectF{-30, 0, 570, 40}));
  EXPECT_EQ(El(u"f")->AbsoluteContainingRect(), (TRectF{-30, 0, 570, 50}));
  EXPECT_EQ(h->SurfaceLeft(), -30);
  EXPECT_EQ(h->SurfaceTop(), -40);
  EXPECT_EQ(El(u"f")->SurfaceTop(), 800 - 50 - 40);
  THtDrawInfo di;
  h->CalcContainingRect(di);
  EXPECT_EQ(di.CX, -30);
  EXPECT_EQ(di.CY, -40);
}

TEST_F(PositioningTest, ContainingOriginsForPainting) {
  Lay(u"<div id=c style='position:relative;margin:4px;border:1px solid;width:100px;height:50px'>"
      u"<div id=a style='position:absolute;left:3px;top:2px'></div>"
      u"<div id=s style='position:absolute'></div></div>");
  THtDrawInfo di;
  di.CX = 100;
  di.CY = 200;
  EXPECT_EQ(El(u"c")->CalcContainingRect(di), 200 + 4 + 1);
  EXPECT_EQ(di.ACX, 100 + 4 + 1);
  THtDrawInfo a = di;
  a.CX = a.CY = 0;
  El(u"a")->CalcContainingRect(a);
  EXPECT_EQ(a.CX, di.ACX);
  EXPECT_EQ(a.CY, di.ACY);
  THtDrawInfo s = di;
  s.CX = s.CY = 7;  // both offsets auto: the flow origin stays
  El(u"s")->CalcContainingRect(s);
  EXPECT_EQ(s.CX, 7);
  EXPECT_EQ(s.CY, 7);

  float x = 0, y = 0;
  El(u"c")->AddOffsets(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

// Without a positioned ancestor a box is placed from the page's top-left
// corner and the viewport, not from the body's content edge, and the page
// ends where the box ends, without the body's bottom margin after it.
TEST_F(PositioningTest, AbsoluteBoxesWithoutPositionedAncestorUseThePage) {
  struct Case {
    const char* what;
    const char16_t* css;
    float left, top;
  } cases[] = {
      {"top and left", u"top:0;left:0", 0, 0},
      {"percentages of the viewport", u"top:10%;left:50%", 250, 40},
      {"right and bottom", u"right:0;bottom:0", 490, 380},
  };
  for (const char16_t* nest : {u"", u"<div style='margin:5px'>"}) {
    for (const Case& c : cases) {
      doc = NewDocument();
      doc->Styles->Parse(u"body {margin: 8px}", 0);
      doc->Parse(String(u"<div style='height:10px'></div>") + nest + u"<div id=x style='position:absolute;width:10px;height:20px;" +
                     c.css + u"'></div>",
                 heUTF16, 0);
      doc->CalcSize(500, 400);
      TElement* x = El(u"x");
      EXPECT_EQ(x->RealLeft() + x->OuterRect.Left, c.left) << c.what;
      EXPECT_EQ(x->RealTop() + x->OuterRect.Top, c.top) << c.what;
      // Painting draws it there too: the root hands down its padding box.
      THtDrawInfo di;
      di.ACX = doc->MarginLeft;
      di.ACY = doc->MarginTop;
      x->CalcContainingRect(di);
      EXPECT_EQ(di.CX + x->OuterRect.Left, c.left) << c.what;
      EXPECT_EQ(di.CY + x->OuterRect.Top, c.top) << c.what;
    }
  }
  struct Page {
    const char* what;
    const char16_t* html;
    int height;
  } pages[] = {
      {"a tall box", u"<div style='position:absolute;top:0;left:0;height:600px'></div>", 600},
      {"a box as tall as its content",
       u"<div style='position:absolute;top:0;left:0;width:50px'><p style='margin:0;height:600px'></p></div>", 600},
      {"a box in a positioned box",
       u"<div style='position:absolute;top:0;left:0;width:50px'><p style='margin:0;height:60px'></p>"
       u"<div style='position:absolute;top:700px;height:10px'></div></div>",
       710},
      {"in-flow content ends with the body's bottom margin", u"<div style='height:700px'></div>", 726},
  };
  for (const Page& p : pages) {
    doc = NewDocument();
    doc->Styles->Parse(u"body {margin: 8px}", 0);
    doc->Parse(String(u"<div style='height:10px'></div>") + p.html, heUTF16, 0);
    doc->CalcSize(500, 400);
    EXPECT_EQ(doc->DocumentHeight, p.height) << p.what;
  }
}

TEST_F(PositioningTest, PageWidthReachesTheRightmostBox) {
  // As in a browser, an absolutely positioned box widens the page to its
  // right edge. In-flow content ends with the root's right spacing, as it
  // does at the bottom (a browser leaves it out on the right: 1008).
  struct Case {
    const char16_t* box;
    int width;
  } cases[] = {
      {u"position:absolute;left:0;top:0;width:1000px", 1000},
      {u"position:absolute;left:100px;top:0;width:1000px;margin-right:50px", 1100},
      {u"width:1000px", 1016},
  };
  for (const char16_t* css : {u"html {padding-right: 30px}", u"html {margin-right: 30px}", u"html {margin: 0}"})
    for (const Case& c : cases) {
      SCOPED_TRACE(StringToUTF8(String(css) + u" " + c.box));
      doc = NewDocument();
      doc->Styles->Parse(String(css) + u" body {margin: 8px}", 0);
      doc->Parse(String(u"<div style='height:20px;") + c.box + u"'></div>", heUTF16, 0);
      doc->CalcSize(800, 600);
      EXPECT_EQ(doc->DocumentWidth, c.width);
    }
}

TEST_F(PositioningTest, RelayoutKeepsThePageSize) {
  // A relayout (as after a hover) gives the page the size the full layout
  // gave it, the root's spacing included.
  const char16_t* pages[] = {
      u"<div style='position:absolute;top:0;left:0;height:600px'></div>",
      u"<div style='height:700px'></div>",
      u"<div style='height:395px'></div>",
      u"<div style='position:absolute;top:0;left:0;height:385px'></div>",
  };
  for (const char16_t* css : {u"html {padding: 10px 0 30px}", u"html {margin-bottom: 20px} body {margin: 8px}"})
    for (const char16_t* html : pages) {
      SCOPED_TRACE(StringToUTF8(String(css) + u" " + html));
      doc = NewDocument();
      doc->Styles->Parse(css, 0);
      doc->Parse(html, heUTF16, 0);
      doc->CalcSize(500, 400);
      const TRectF outer = doc->OuterRect;
      const float content = doc->ContentHeight;
      doc->RecalcLayout();
      EXPECT_EQ(doc->OuterRect.Bottom, outer.Bottom);
      EXPECT_EQ(doc->OuterRect.Right, outer.Right);
      EXPECT_EQ(doc->ContentHeight, content);
    }
}

}  // namespace
}  // namespace ht::test
