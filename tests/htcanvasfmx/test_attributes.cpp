/*
 * Checks how brushes, pens and paths of the screen canvas translate into the framework's own
 * objects. Gradient tests compare the computed start, stop and offsets, and then paint into a
 * scene bitmap to see that the pixels agree. Pen tests read the stroke brush behind the pen, and
 * path tests look at the framework path and the custom path that each path object keeps side by
 * side.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fmx_test_util.h"

namespace ht {
namespace {

using test::TBitmapScene;

// The two colours are passed as 0 because the geometry rows ignore them and the painting test sets
// its own stops afterwards.
std::unique_ptr<THtBrushFMX> Linear(const TRectF& R, float Angle, const TRectF& F) {
  return std::make_unique<THtBrushFMX>(R, 0, 0, Angle, F);
}

void ExpectPoint(const TPointD& P, double X, double Y, const char* Name) {
  EXPECT_NEAR(P.X, X, 1e-6) << Name;
  EXPECT_NEAR(P.Y, Y, 1e-6) << Name;
}

// Positions are fractions of the fill box F, which is 100 by 50 here. In the "corners" row, x runs
// from (35-10)/100 = 0.25 to (60-10)/100 = 0.5 and y from 0 to (45-20)/50 = 0.5; the angle of 30
// plays no part. "css 45" comes out as the diagonal of the unit box, although the box in pixels
// isn't square.
TEST(ScreenBrush, LinearGradientGeometry) {
  const TRectF f{10, 20, 110, 70};
  struct TCase {
    const char* Name;
    TRectF R;
    float Angle;
    TPointD Start, Stop;
  };
  // Without any extent the rectangle gives no line, so only the angle decides.
  const TRectF point{5, 5, 5, 5};
  const TCase cases[] = {
      // An angle alone: the stop stays inside the unit box for every angle.
      {"point -90", point, -90, {1, 0}, {0, 0}},
      {"point 0", point, 0, {0, 1}, {0, 0}},
      {"point 90", point, 90, {0, 1}, {1, 1}},
      {"point 180", point, 180, {0, 0}, {0, 1}},
      {"point 270", point, 270, {1, 0}, {0, 0}},
      // The fill box itself: the CSS gradient line through the centre.
      {"css to right", f, 90, {0, 0.5}, {1, 0.5}},
      {"css to bottom", f, 180, {0.5, 0}, {0.5, 1}},
      {"css 45", f, 45, {0, 1}, {1, 0}},
      // Any other rectangle: its corners relative to the fill box.
      {"corners", TRectF{35, 20, 60, 45}, 30, {0.25, 0}, {0.5, 0.5}},
  };
  for (const TCase& tc : cases) {
    auto b = Linear(tc.R, tc.Angle, f);
    ASSERT_EQ(b->Brush->Kind, bkGradient);
    ExpectPoint(b->Brush->Gradient.StartPosition, tc.Start.X, tc.Start.Y, tc.Name);
    ExpectPoint(b->Brush->Gradient.StopPosition, tc.Stop.X, tc.Stop.Y, tc.Name);
  }
}

TEST(ScreenBrush, CssGradientToRightRunsFromTheLeftEdgeToTheRightEdge) {
  TBitmapScene t(100, 10);
  t.Begin();
  const TRectF f{0, 0, 100, 10};
  auto b = Linear(f, 90, f);
  b->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  t.C->FillRectangle(b.get(), 0, 0, 100, 10);
  t.End();
  EXPECT_GT((t.At(0, 5) >> 16) & 0xFF, 0xF0u);
  EXPECT_GT(t.At(99, 5) & 0xFF, 0xF0u);
  // The centre of pixel 50 lies at 0.505 of the width, so red is about half of 255.
  EXPECT_NEAR(double((t.At(50, 2) >> 16) & 0xFF), 127, 4);
  EXPECT_EQ(t.At(50, 2) & 0xFF, t.At(50, 8) & 0xFF);
}

TEST(ScreenBrush, RadialStopsKeepTheirDistanceFromTheCentre) {
  THtMatrixData id;
  THtBrushFMX b(0, 0, 50, 50, 50, 50, 40, id);
  const uint32_t A = 0xFFFF0000, B = 0xFF00FF00, C = 0xFF0000FF;
  b.SetGradientColors({0, 0.3f, 1}, {A, B, C});
  const auto& pts = b.Brush->Gradient.Points;
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].Color, C);
  EXPECT_NEAR(pts[0].Offset, 0, 1e-6);
  EXPECT_EQ(pts[1].Color, B);
  EXPECT_NEAR(pts[1].Offset, 0.7, 1e-6);
  EXPECT_EQ(pts[2].Color, A);
  EXPECT_NEAR(pts[2].Offset, 1, 1e-6);

  TBitmapScene t(100, 100);
  t.Begin();
  t.C->FillRectangle(&b, 0, 0, 100, 100);
  t.End();
  // B lies 0.3 of the radius (12 pixels) from the centre.
  EXPECT_GT((t.At(50 + 12, 50) >> 8) & 0xFF, 0xF0u);
  // The bound is looser here because the pixel's centre is about 0.7 from the gradient's centre,
  // already a small step towards B, which leaves red near 240.
  EXPECT_GT((t.At(50, 50) >> 16) & 0xFF, 0xE0u);

  // A matrix moves the circle and scales it about its centre.
  THtBrushFMX m(0, 0, 0, 0, 10, 10, 5, THtMatrixData::Make(2, 0, 0, 3, 100, 200));
  // The centre moves by the translation alone, 10 + 100 and 10 + 200; the scale goes into
  // RadialScale and does not multiply the centre.
  ExpectPoint(m.Brush->Gradient.RadialCenter, 110, 210, "moved");
  ExpectPoint(m.Brush->Gradient.RadialScale, 2, 3, "scaled");
}

TEST(ScreenPen, StylesJoinsAndDashesMapToTheStrokeBrush) {
  THtPenFMX p(0xFF000000, 2);
  p.SetStyle(hpsDash);
  EXPECT_EQ(p.Pen->Dash, sdDash);
  EXPECT_EQ(p.Style(), hpsDash);
  // The dash-dot styles have no framework dash: the dash stays.
  p.SetStyle(hpsDashDot);
  EXPECT_EQ(p.Pen->Dash, sdDash);
  EXPECT_EQ(p.Style(), hpsDash);
  p.SetStyle(hpsDot);
  EXPECT_EQ(p.Style(), hpsDot);
  p.SetLineJoin(ljRound);
  EXPECT_EQ(p.Pen->Join, sjRound);
  EXPECT_EQ(p.LineJoin(), ljRound);
  p.SetDashes({4, 2});
  EXPECT_EQ(p.Pen->Dash, sdCustom);
  // Dash lengths are given in pixels but stored in units of the pen width: 4 and 2 at width 2
  // become 2 and 1.
  EXPECT_EQ(p.Pen->CustomDash, (std::vector<double>{2, 1}));
  // A custom dash matches none of the named styles and reads back as hpsClear.
  EXPECT_EQ(p.Style(), hpsClear);
  p.SetDashOffset(3);
  EXPECT_FLOAT_EQ(p.DashOffset(), 3);
  p.SetWidth(5);
  p.SetColor(0xFF00FF00);
  EXPECT_EQ(p.Pen->Thickness, 5);
  EXPECT_EQ(p.Color(), 0xFF00FF00u);
}

TEST(ScreenPath, FiguresGoToBothPaths) {
  THtPathFMX p(false);
  p.AddLine(0, 0, 10, 0);
  p.AddLine(10, 0, 10, 10);  // from where the figure ended: no move
  // One move and two lines: the second line starts where the first ended.
  ASSERT_EQ(p.Path.Count(), 3);
  EXPECT_EQ(p.Path.Points()[2].Kind, ppLineTo);
  p.AddLine(20, 20, 30, 30);
  EXPECT_EQ(p.Path.Points()[3].Kind, ppMoveTo);
  p.CloseFigure();
  const int n = p.Path.Count();
  const int m = p.CustomPath()->Count();
  p.CloseFigure();  // right after a close
  EXPECT_EQ(p.Path.Count(), n);
  EXPECT_EQ(p.CustomPath()->Count(), m);

  THtPathFMX one(false);
  one.MoveTo(1, 1);
  one.CloseFigure();
  // A figure of a single point has nothing to close, so neither path gains an entry.
  EXPECT_EQ(one.Path.Count(), 1);
  EXPECT_EQ(one.CustomPath()->Count(), 1);

  std::unique_ptr<THtPath> c(p.Clone());
  auto* clone = ObjectAs<THtPathFMX>(c.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Path.Points(), p.Path.Points());
  EXPECT_EQ(clone->AsString(), p.AsString());
  EXPECT_EQ(THtPathFMX::StaticClass()->XEllipse(1.25f, 3, 7), 1.25f);
}

// A quarter turn sends (x, y) to (-y, x), so the 10 by 20 box ends up 20 wide and 10 high, to the
// left of the origin.
TEST(ScreenPath, BoundsUnderAMatrixAreTheBoxOfTheFourCorners) {
  THtPathFMX p(false);
  p.AddRectangle(0, 0, 10, 20);
  THtMatrixData rot;
  rot.CreateRotation(90);
  TRectF r;
  p.GetBounds(r, &rot);
  EXPECT_NEAR(r.Left, -20, 1e-4);
  EXPECT_NEAR(r.Top, 0, 1e-4);
  EXPECT_NEAR(r.Right, 0, 1e-4);
  EXPECT_NEAR(r.Bottom, 10, 1e-4);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, (TRectF{0, 0, 10, 20}));
}

TEST(ScreenPath, ParsedPathDataFillsByItsRule) {
  TBitmapScene t(30, 30);
  auto p = test::NewPath(t.C.get());
  // Both squares run clockwise. By winding, the inner one counts 2 and is filled; by even-odd, its
  // two crossings make it a hole.
  p->Parse(u"M0 0 H30 V30 H0 Z M10 10 H20 V20 H10 Z");
  EXPECT_TRUE(t.C->PointInPath(15, 15, p.get()));
  p->SetFillModeWinding(false);
  EXPECT_FALSE(t.C->PointInPath(15, 15, p.get()));
  t.Begin();
  t.C->FillPath(t.Brush(0xFF000000), p.get());
  t.End();
  EXPECT_EQ(t.At(5, 5), 0xFF000000u);
  EXPECT_EQ(t.At(15, 15), 0u);
}

}  // namespace
}  // namespace ht
