// Shapes on the recording probe: which surface operations they use, with
// which brush, pen and matrix.
#include <gtest/gtest.h>

#include "fhtsvg/svg_fixture.h"

namespace ht::test {
namespace {

// Filter for ProbeLines. A short name keeps a family of operations: "Fill" covers FillRectangle,
// FillEllipse and FillPath, and "SetSmoothing" covers SetSmoothingMode. RoundRect needs its own
// entry because the outline operation has no "Draw" in its name. Operations missing here never
// reach the expected logs.
const std::initializer_list<const char*> kDrawing = {"Fill", "Draw", "RoundRect", "IntersectClip", "SaveState",
                                                      "RestoreState", "SetSmoothing"};

// The drawing lines of a 200 x 200 "svg" at the page's corner.
std::string PaintSvg(const String& Inner, const String& Attrs = u"width=200 height=200") {
  // The zero margin puts the drawing at the page's corner, and the default size has no view box,
  // so the matrix in a log is the identity unless the markup adds a transform. The document is
  // gone on return; the log is a copy that outlives it.
  TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0'><svg " + Attrs + u">" + Inner + u"</svg>");
  return ProbeLines(PaintDocument(d.get()), kDrawing);
}

// One entry of the table below: Svg goes inside the "svg" element, and Log is the complete
// filtered recording, its lines separated by a newline with none at the end. An empty Log means
// that nothing may be drawn.
struct TPaintCase {
  const char* Name;
  const char16_t* Svg;
  const char* Log;
};

// (An outline's rectangle is the shape's grown by half the pen width: the
// surfaces stroke rectangles inside them, SVG strokes are centred.)
TEST(SvgShapes, DrawWithTheSurfaceOperationsOfTheirShape) {
  // A rect at (10,20) of 30 x 40 with a pen of 1 is outlined at (9.5,19.5,40.5,60.5); a pen of 4
  // around (0,0,30,40) gives (-2,-2,32,42), and a corner radius of 5 becomes 5.5. Ellipses and
  // circles are not grown: fill and outline share one rectangle. Opacity ends up in the brush's
  // alpha byte: 0.5 * 255 rounds to 128, hex 80, and a group's 0.5 times the shape's 0.5 gives 64,
  // hex 40.
  const TPaintCase cases[] = {
      {"rect fill and outline", u"<rect x=10 y=20 width=30 height=40 stroke=red />",
       "FillRectangle brush=FF000000 r=(10,20,40,60) m=[1 0 0 1 0 0]\n"
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(9.5,19.5,40.5,60.5)"},
      {"outline left out under a brush of the pen's colour", u"<rect width=30 height=40 stroke=black />",
       "FillRectangle brush=FF000000 r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"rx 5 rounds", u"<rect width=30 height=40 rx=5 fill=blue stroke=red />",
       "FillRoundRect brush=FF0000FF r=(0,0,30,40) radius=5,5 m=[1 0 0 1 0 0]\n"
       "RoundRect pen=FFFF0000/1/hpsSolid r=(-.5,-.5,30.5,40.5) radius=5.5,5.5"},
      {"rx 5px does not", u"<rect width=30 height=40 rx=5px fill=blue />",
       "FillRectangle brush=FF0000FF r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"fill none has no brush", u"<rect width=30 height=40 fill=none stroke=red />",
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(-.5,-.5,30.5,40.5)"},
      {"stroke-opacity 0 hides the stroke", u"<rect width=30 height=40 stroke=red stroke-opacity=0 />",
       "FillRectangle brush=FF000000 r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"fill-opacity above 1 counts as 1", u"<rect width=30 height=40 fill=blue fill-opacity=3 />",
       "FillRectangle brush=FF0000FF r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"fill-opacity weakens", u"<rect width=30 height=40 fill=blue fill-opacity=0.5 />",
       "FillRectangle brush=800000FF r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"opacity weakens once", u"<rect width=30 height=40 fill=blue opacity=0.5 />",
       "FillRectangle brush=800000FF r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"opacities of groups multiply", u"<g opacity=0.5><rect width=30 height=40 fill=blue opacity=0.5 /></g>",
       "FillRectangle brush=400000FF r=(0,0,30,40) m=[1 0 0 1 0 0]"},
      {"display block still draws a shape", u"<g display=block><path d='M0 0 L9 0 L0 9 Z' display=block /></g>",
       "SetSmoothingMode on\nFillPath brush=FF000000 m=[1 0 0 1 0 0] M 0,0 L 9,0 L 0,9 Z"},
      {"stroke-width 0 strokes with 1 pixel", u"<rect width=30 height=40 fill=none stroke=red stroke-width=0 />",
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(-.5,-.5,30.5,40.5)"},
      {"stroke-width", u"<rect width=30 height=40 fill=none stroke=red stroke-width=4 />",
       "DrawRectangle pen=FFFF0000/4/hpsSolid r=(-2,-2,32,42)"},
      {"polyline without points draws nothing", u"<polyline stroke=red />", ""},
      {"polyline open", u"<polyline points='0,0 10,0 10,10' fill=none stroke=red />",
       "SetSmoothingMode on\n"
       "DrawPath pen=FFFF0000/1 m=[1 0 0 1 0 0] M 0,0 L 10,0 L 10,10"},
      {"polygon closed", u"<polygon points='0,0 10,0 10,10' fill=none stroke=red />",
       "SetSmoothingMode on\n"
       "DrawPath pen=FFFF0000/1 m=[1 0 0 1 0 0] M 0,0 L 10,0 L 10,10 Z"},
      {"axis-parallel rectangle path", u"<path d='M10 10 H50 V30 H10 Z' stroke=red />",
       "SetSmoothingMode on\nFillRectangle brush=FF000000 r=(10,10,50,30) m=[1 0 0 1 0 0]\n"
       "DrawRectangle pen=FFFF0000/1/hpsSolid r=(9.5,9.5,50.5,30.5)"},
      {"general path", u"<path d='M10 10 L50 10 L30 40 Z' fill=green />",
       "SetSmoothingMode on\n"
       "FillPath brush=FF008000 m=[1 0 0 1 0 0] M 10,10 L 50,10 L 30,40 Z"},
      {"circle", u"<circle cx=50 cy=60 r=10 stroke=red />",
       "FillEllipse brush=FF000000 r=(40,50,60,70) m=[1 0 0 1 0 0]\n"
       "DrawEllipse pen=FFFF0000/1/hpsSolid r=(40,50,60,70)"},
      {"dashed circle is a 359 degree arc", u"<circle cx=50 cy=60 r=10 fill=none stroke=red stroke-dasharray='4 2' />",
       "DrawArc pen=FFFF0000/1/hpsSolid r=(40,50,60,70) angles=0,359"},
      {"ellipse", u"<ellipse cx=50 cy=60 rx=20 ry=10 fill=red />",
       "FillEllipse brush=FFFF0000 r=(30,50,70,70) m=[1 0 0 1 0 0]"},
      {"line", u"<line x1=1 y1=2 x2=30 y2=40 stroke=red stroke-width=3 />",
       "DrawLine pen=FFFF0000/3/hpsSolid (1,2)-(30,40)"},
      {"line without stroke", u"<line x1=1 y1=2 x2=30 y2=40 />", ""},
      {"crispEdges switches smoothing off for the path only", u"<path d='M0 0 L9 0 L0 9 Z' shape-rendering=crispEdges />",
       "SetSmoothingMode off\nFillPath brush=FF000000 m=[1 0 0 1 0 0] M 0,0 L 9,0 L 0,9 Z\nSetSmoothingMode on"},
      {"scale(0) hides", u"<rect width=30 height=40 transform='scale(0)' />", ""},
      {"transform", u"<rect width=30 height=40 transform='translate(5,6)' />",
       "SaveState\nFillRectangle brush=FF000000 r=(0,0,30,40) m=[1 0 0 1 5 6]\nRestoreState"},
      {"transform list", u"<rect width=30 height=40 transform='translate(10 0) scale(2)' />",
       "SaveState\nFillRectangle brush=FF000000 r=(0,0,30,40) m=[2 0 0 2 10 0]\nRestoreState"},
      {"rotate in degrees", u"<rect width=30 height=40 transform='rotate(90)' />",
       "SaveState\nFillRectangle brush=FF000000 r=(0,0,30,40) m=[0 1 -1 0 0 0]\nRestoreState"},
      {"defs, gradients and clip paths never draw",
       u"<defs><rect width=5 height=5 /></defs><lineargradient><rect width=6 height=6 /></lineargradient>"
       u"<clippath id=c><rect width=7 height=7 /></clippath>",
       ""},
  };
  // Transforms show in the matrix, not in the coordinates. In 'translate(10 0) scale(2)' the scale
  // applies to the point first, so x becomes 10 + 2x; the opposite order would record a move of
  // 20. A transformed shape is also enclosed in SaveState and RestoreState, so that its matrix
  // does not reach the next one.
  for (const TPaintCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The whole log is compared, so an extra line or a changed order fails too: the fill has to
    // come before the outline, which would otherwise be half covered by it.
    EXPECT_EQ(PaintSvg(c.Svg), c.Log);
  }
}

TEST(SvgShapes, SmoothingTestsOnlyCrispEdges) {
  // Every path switches smoothing on for itself; only crispEdges turns it off.
  EXPECT_EQ(ProbeLines(PaintSvg(u"<path d='M0 0 L9 0 L0 9 Z' />"), {"SetSmoothing"}), "SetSmoothingMode on");
}

TEST(SvgStyle, GroupsPassFillAndStrokeButNotJoinsAndCaps) {
  // The polyline has no attributes but its points: the missing fill and the blue pen come from the
  // group, while the pen's width is 1 and not the group's 3.
  const std::string log = PaintSvg(
      u"<g fill=none stroke=blue stroke-linejoin=round stroke-linecap=round stroke-width=3>"
      u"<polyline points='0,0 10,0 10,10' /></g>");
  EXPECT_EQ(log, "SetSmoothingMode on\nDrawPath pen=FF0000FF/1 m=[1 0 0 1 0 0] M 0,0 L 10,0 L 10,10");
  TOwned<THtDocument> d = SvgDocument(
      u"<svg><g stroke-linejoin=round stroke-linecap=round text-anchor=middle>"
      u"<path id=p d='M0 0 L1 1' stroke-linejoin=bevel text-anchor=start /></g></svg>");
  // Styles are filled in by the paint, so the path's style can be read only after it.
  PaintDocument(d.get());
  auto* p = FirstOf<TSVGPathElement>(d.get(), u"path");
  ASSERT_NE(p, nullptr);
  TSVGElementStyle* s = p->SVGStyle();
  // The bevel is the path's own value. The cap is set on the group alone, and lcFlat shows that
  // the group's round did not come down to the path.
  EXPECT_EQ(s->StrokeLineJoin, ljBevel);
  EXPECT_EQ(s->StrokeLineCap, lcFlat);
  // A keyword other than "end" and "middle" keeps the inherited anchor.
  EXPECT_EQ(s->TextAnchor, taMiddle);
}

TEST(SvgStyle, ClipPathFromAttributeOrDeclaration) {
  // The clip is set between SaveState and RestoreState, so it ends with the element that asked for
  // it. The clip path's 10 x 10 rect is recorded as an outline to intersect with, not as a fill.
  const char* clipped =
      "SaveState\nIntersectClip M 0,0 L 10,0 L 10,10 L 0,10 Z\nFillRectangle brush=FF000000 r=(0,0,30,40) m=[1 0 0 1 0 0]\nRestoreState";
  const String clip = u"<clippath id=c><rect width=10 height=10 /></clippath>";
  EXPECT_EQ(PaintSvg(clip + u"<rect width=30 height=40 clip-path='url(#c)' />"), clipped);
  EXPECT_EQ(PaintSvg(clip + u"<rect width=30 height=40 style='clip-path: url(#c)' />"), clipped);
  // A reference that matches no element leaves the shape whole, with no state saved around it.
  EXPECT_EQ(PaintSvg(clip + u"<rect width=30 height=40 clip-path='url(#nothing)' />"),
            "FillRectangle brush=FF000000 r=(0,0,30,40) m=[1 0 0 1 0 0]");
  // A group clips all it holds.
  EXPECT_EQ(PaintSvg(clip + u"<g clip-path='url(#c)'><rect width=30 height=40 /></g>"), clipped);
}

TEST(SvgStyle, NoFillInsideSvgFillsBlack) {
  EXPECT_EQ(PaintSvg(u"<rect width=3 height=4 />"), "FillRectangle brush=FF000000 r=(0,0,3,4) m=[1 0 0 1 0 0]");
  // A missing fill means black, but a fill that cannot be read as a colour paints nothing. As
  // there is no stroke either, the log stays empty.
  EXPECT_EQ(PaintSvg(u"<rect width=3 height=4 fill=nonsense />"), "");
}

TEST(SvgShapes, PaintingTwiceRecordsTheSame) {
  // The markup combines what a paint could leave behind for the next one: nested transforms, a
  // gradient brush, and a circle in defs drawn through "use".
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg width=200 height=200 viewBox='0 0 100 100'>"
      u"<defs><linearGradient id=g x2='100%'><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue />"
      u"</linearGradient><circle id=c r=5 /></defs>"
      u"<g transform='translate(3,4)'><rect width=10 height=10 fill='url(#g)' /><use xlink:href='#c' x=20 y=30 />"
      u"<path d='M0 0 L10 20 L20 0 Z' transform='rotate(30)' /></g></svg>");
  const std::string first = PaintDocument(d.get());
  const std::string second = PaintDocument(d.get());
  // Equality alone would also hold for two empty logs, so the checks after it make sure that the
  // interesting parts were drawn. The ellipse can come only from "use", since shapes in defs do
  // not draw by themselves.
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("FillEllipse"), std::string::npos);
  EXPECT_NE(first.find("hbGradient"), std::string::npos);
}

TEST(SvgShapes, Statistics) {
  TOwned<THtDocument> d = SvgDocument(
      u"<svg><rect width=1 height=1 /><g><path d='M0 0 L1 1 L2 0 Z' /><polygon points='0,0 1,1 2,2' /></g>"
      u"<circle r=2 /></svg>");
  PaintDocument(d.get());
  auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
  TSVGStats st;
  // A value that cannot be right: GetStats has to overwrite the count, not add to it, or 104 would
  // come out.
  st.Primitives = 99;
  svg->GetStats(st);
  // The drawing holds four shapes, so the count of five takes in a container as well. The polygon
  // is counted under Polygons and not under Paths, which stays at 1.
  EXPECT_EQ(st.Primitives, 5);
  EXPECT_EQ(st.Paths, 1);
  EXPECT_EQ(st.Polygons, 1);
  EXPECT_EQ(st.Texts, 0);
  EXPECT_GT(st.Points, 0);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

TEST(SvgShapes, OutsideAnySvgNothingDrawsOrMoves) {
  // The path reaches 500 units down, so it would show in the recording, or push the text after it
  // away, if it took part in painting or layout.
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><p>a</p><span><path d='M0 0 L50 0 L0 500 Z' /><rect width=9 height=9 /></span>b");
  const std::string first = PaintDocument(d.get());
  EXPECT_EQ(PaintDocument(d.get()), first);
  EXPECT_EQ(ProbeLines(first, {"FillPath", "FillRectangle"}), "");
  // The point (1, 1) lies inside the triangle, as 1/50 + 1/500 is below 1, so the miss comes from
  // the path standing outside any drawing and not from its geometry.
  EXPECT_FALSE(FirstTag(d.get(), u"path")->HitTest(1, 1, false, false));
}

}  // namespace
}  // namespace ht::test
