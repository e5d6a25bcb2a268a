// The "svg" root: its size from width, height and viewBox, its user-space
// matrix and the mapping of pointer positions back into user space.
#include <gtest/gtest.h>

#include "fhtsvg/svg_fixture.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

// One drawing and what its layout must give: the inner size in pixels (W, H) and the number of
// pixels one user unit covers along each axis (RX, RY).
struct TSizeCase {
  const char16_t* Svg;
  int W, H;
  double RX, RY;
};

TEST(SvgRoot, SizesFromWidthHeightAndViewBox) {
  // With a view box of 100 x 50, width=200 alone gives the height 200 * 50 / 100 = 100. In a 200 x
  // 200 viewport the axes allow 200 / 100 = 2 and 200 / 50 = 4: the default takes the smaller for
  // both, slice the larger for both, and none keeps a separate ratio for each axis.
  const TSizeCase cases[] = {
      {u"<svg></svg>", 300, 150, 1, 1},
      {u"<svg viewBox='0 0 100 50' width=200></svg>", 200, 100, 2, 2},
      {u"<svg viewBox='0 0 100 50' width=200 height=200></svg>", 200, 200, 2, 2},
      {u"<svg viewBox='0 0 100 50' width=200 height=200 preserveAspectRatio='xMidYMid slice'></svg>", 200, 200, 4,
       4},
      {u"<svg viewBox='0 0 100 50' width=200 height=200 preserveAspectRatio=none></svg>", 200, 200, 2, 4},
  };
  for (const TSizeCase& c : cases) {
    // The String around the first literal makes this a concatenation; two bare character pointers
    // cannot be added.
    TOwned<THtDocument> d = SvgDocument(String(u"<body style='margin:0'>") + c.Svg);
    auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
    // Fatal, since the checks below dereference the pointer. It ends the whole test, so the cases
    // after a failing one do not run.
    ASSERT_NE(svg, nullptr);
    SCOPED_TRACE(StringToUTF8(c.Svg));
    EXPECT_EQ(svg->InnerWidth, c.W);
    EXPECT_EQ(svg->InnerHeight, c.H);
    EXPECT_DOUBLE_EQ(svg->VXRatio, c.RX);
    EXPECT_DOUBLE_EQ(svg->VYRatio, c.RY);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Inline, the drawing fills the 500 px container: its height is 500 * 50 / 100 = 250 and its ratio
// 500 / 100 = 5. As a block in the same container it takes the view box's 100 x 50 as its size in
// pixels.
TEST(SvgRoot, WithoutASizeTakesTheContainerWidthInlineOrTheViewBoxAsABlock) {
  TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0;width:500px'><svg viewBox='0 0 100 50'></svg>");
  auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
  EXPECT_EQ(svg->InnerWidth, 500);
  EXPECT_EQ(svg->InnerHeight, 250);
  EXPECT_DOUBLE_EQ(svg->VXRatio, 5);
  TOwned<THtDocument> b =
      SvgDocument(u"<body style='margin:0;width:500px'><svg viewBox='0 0 100 50' style='display:block'></svg>");
  auto* block = FirstOf<TSVGElement>(b.get(), u"svg");
  EXPECT_EQ(block->InnerWidth, 100);
  EXPECT_EQ(block->InnerHeight, 50);
}

TEST(SvgRoot, MeetCentresVertically) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg viewBox='0 0 100 50' width=200 height=200><rect width=10 height=10 /></svg>");
  // The scale is min(200 / 100, 200 / 50) = 2, so the drawing is 100 high in a viewport of 200.
  // Half of the 100 left over is the 50 in the matrix.
  const std::string log = ProbeLines(PaintDocument(d.get()), {"FillRectangle"});
  EXPECT_EQ(log, "FillRectangle brush=FF000000 r=(0,0,10,10) m=[2 0 0 2 0 50]");
}

TEST(SvgRoot, ViewBoxOriginSitsAtTheContentBoxCorner) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><div style='height:30px'></div>"
      u"<svg viewBox='0 -60 512 452' width=512 height=452 style='padding:4px'>"
      u"<rect x=0 y=-60 width=10 height=10 /></svg>");
  // The content box starts at (4, 30 + 4) = (4, 34). User y = -60 has to land there, so the matrix
  // moves by 34 + 60 = 94 vertically and by 4 horizontally.
  const std::string log = ProbeLines(PaintDocument(d.get()), {"FillRectangle"});
  EXPECT_EQ(log, "FillRectangle brush=FF000000 r=(0,-60,10,-50) m=[1 0 0 1 4 94]");
  auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
  // The way back, changing p in place: the content corner at y = 34 gives 34 - 94 = -60, the
  // origin of the view box.
  TPointF p{4, 34};
  svg->TransformPoint(p);
  EXPECT_FLOAT_EQ(p.X, 0);
  EXPECT_FLOAT_EQ(p.Y, -60);
}

TEST(SvgRoot, TextDirectlyInsideIsNotInTheTree) {
  TOwned<THtDocument> d = SvgDocument(u"<svg>loose text<rect width=1 height=1 /></svg>");
  auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
  ASSERT_EQ(svg->Count(), 1);
  EXPECT_EQ(svg->GetChild(0)->FTag, u"rect");
}

TEST(SvgRoot, NothingInsideIsStyledOrBoxedBeforeTheFirstPaint) {
  TOwned<THtDocument> d = SvgDocument(u"<svg><circle cx=5 cy=5 r=4 fill=red /></svg>");
  auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
  auto* c = FirstOf<TSVGCircleElement>(d.get(), u"circle");
  // These checks must come before PaintDocument, which styles the children and works out their
  // geometry. Until then the radius is 0 although the markup says r=4.
  EXPECT_FALSE(svg->ChildrenPrepared);
  EXPECT_EQ(c->SVGStyle()->PropertySet.Count(), 0);
  EXPECT_EQ(c->Rx, 0);
  PaintDocument(d.get());
  EXPECT_TRUE(svg->ChildrenPrepared);
  EXPECT_EQ(c->SVGStyle()->Fill, 0xFFFF0000u);
  EXPECT_EQ(c->Rx, 4);
}

TEST(SvgRoot, NestedSvgIsPlacedByItsXAndY) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg width=200 height=200><svg x=50 y=60 width=20 height=20>"
      u"<rect width=5 height=5 /></svg></svg>");
  // Without a view box the nested drawing adds a move and no scale: the rect keeps its own
  // coordinates and x and y appear in the matrix.
  const std::string log = ProbeLines(PaintDocument(d.get()), {"FillRectangle"});
  EXPECT_EQ(log, "FillRectangle brush=FF000000 r=(0,0,5,5) m=[1 0 0 1 50 60]");
}

// The boxes the children get on the first paint must not move the drawing:
// its size in the line is its viewport's, whatever it holds.
TEST(SvgRoot, FirstPaintLeavesTheLayoutAsItWas) {
  const char16_t* cases[] = {
      // Wider than its 256 px container, holding a nested drawing.
      u"<svg><svg width=16 height=16><path d='M0 0h4v4z'/></svg></svg>",
      u"<svg><path d='M0 0h4v4z'/></svg>",
      u"<svg width=20 height=20><svg width=16 height=16><path d='M0 0h4v4z'/></svg></svg>",
      u"<svg viewBox='0 0 10 5' style='display:inline-block'><rect width=400 height=9 /></svg>",
      u"<p>ab <svg width=8 height=8><text>wide wide wide text</text></svg> cd</p>",
  };
  for (const char16_t* html : cases) {
    SCOPED_TRACE(StringToUTF8(html));
    TOwned<THtDocument> d = SvgDocument(String(u"<body style='margin:0'>") + html, 256, 256);
    auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
    // Not a true rectangle: Right and Bottom hold the width and the height. It has to be filled
    // before the first paint, the step whose effect on the layout is tested.
    const TRectF before{svg->RealLeft(), svg->RealTop(), svg->OuterRect.Width(), svg->OuterRect.Height()};
    const std::string first = PaintDocument(d.get());
    // A layout changed by the first paint would show up as a different second recording.
    EXPECT_EQ(PaintDocument(d.get()), first);
    EXPECT_EQ(svg->RealLeft(), before.Left);
    EXPECT_EQ(svg->RealTop(), before.Top);
    EXPECT_EQ(svg->OuterRect.Width(), before.Right);
    EXPECT_EQ(svg->OuterRect.Height(), before.Bottom);
  }
  // The 300 x 150 default stands in its line at that size, over the edge.
  TOwned<THtDocument> d =
      SvgDocument(u"<body style='margin:0'><svg><svg width=16 height=16><path d='M0 0h4v4z'/></svg></svg>", 256, 256);
  EXPECT_NE(BoxDump(d.get()).find("line 0 y=0 h=150 asc=150 w=300"), std::string::npos) << BoxDump(d.get());
}

}  // namespace
}  // namespace ht::test
