/*
 * Builds small paths from single steps, rectangles and arcs, then checks the stored points, the
 * bounds and what the fill and stroke hit tests say about chosen coordinates. Each test makes its
 * own paths, so no state passes between them. The last test leaves paths aside and checks
 * matrices: mapping, order of multiplication and inversion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/framework.h"

namespace ht {
namespace {

TEST(FrameworkPath, FiguresCloseOnceAndLinesContinueTheOpenFigure) {
  TPathData p;
  p.MoveTo({0, 0});
  p.LineTo({10, 0});
  p.ClosePath();
  p.ClosePath();
  EXPECT_EQ(p.Count(), 3);
  EXPECT_EQ(p.LastPoint(), (TPointD{0, 0}));
  // A line after a close starts a figure where the pen is.
  p.LineTo({5, 5});
  // The line adds two points, an implied move at index 3 and its own end: 3 + 2 = 5.
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.Points()[3].Kind, ppMoveTo);
  p.Clear();
  EXPECT_TRUE(p.IsEmpty());
  p.MoveTo({std::nan(""), 0});
  EXPECT_FALSE(p.Valid());
}

TEST(FrameworkPath, RectangleCornersAreRoundOrBevelledAndRadiiAreCut) {
  TPathData round, bevel;
  round.AddRectangle(TRectD{0, 0, 40, 20}, 50, 50, AllCorners, ctRound);
  bevel.AddRectangle(TRectD{0, 0, 40, 40}, 10, 10, AllCorners, ctBevel);
  EXPECT_EQ(round.GetBounds(), (TRectD{0, 0, 40, 20}));
  // Radii cut to 20 x 10 make an ellipse: its middle top is on the outline,
  // a point near the corner is outside.
  EXPECT_TRUE(PathContainsPoint(round, {20, 0.5}));
  EXPECT_FALSE(PathContainsPoint(round, {2, 2}));
  // The bevel runs from (10, 0) to (0, 10), the line x + y = 10: 4.5 + 4.5 = 9 falls outside, 5.5
  // + 5.5 = 11 inside. A round corner would contain both points.
  EXPECT_FALSE(PathContainsPoint(bevel, {4.5, 4.5}));
  EXPECT_TRUE(PathContainsPoint(bevel, {5.5, 5.5}));
  for (const TPathPoint& pt : bevel.Points()) EXPECT_NE(pt.Kind, ppCurveTo);
}

TEST(FrameworkPath, ArcsAreCurvesThroughTheirEndPoints) {
  TPathData p;
  p.AddArc({50, 50}, {10, 20}, 0, 90);
  ASSERT_EQ(p.Count(), 4);
  EXPECT_NEAR(p.Points()[0].Point.X, 60, 1e-9);
  EXPECT_NEAR(p.LastPoint().X, 50, 1e-9);
  EXPECT_NEAR(p.LastPoint().Y, 70, 1e-9);
  TPathData full;
  full.AddArc({0, 0}, {1, 1}, 0, 1e9);
  // The huge sweep is cut to one turn: a start point and four curves of three points each.
  EXPECT_EQ(full.Count(), 1 + 4 * 3);
}

TEST(FrameworkPath, FillRuleDecidesOverlappingFigures) {
  TPathData p;
  p.AddRectangle(TRectD{0, 0, 20, 20}, 0, 0, 0, ctRound);
  p.AddRectangle(TRectD{5, 5, 15, 15}, 0, 0, 0, ctRound);
  EXPECT_TRUE(PathContainsPoint(p, {10, 10}));
  p.EvenOdd = true;
  EXPECT_FALSE(PathContainsPoint(p, {10, 10}));
  EXPECT_TRUE(PathContainsPoint(p, {2, 2}));
}

TEST(FrameworkPath, StrokeTestReachesHalfTheWidthOfAStraightLine) {
  TPathData line;
  line.MoveTo({0, 10});
  line.LineTo({100, 10});
  // A width of 6 reaches 3 to each side: y = 12 is 2 away, y = 14 is 4 away.
  EXPECT_TRUE(PathStrokeContainsPoint(line, {50, 12}, 6));
  EXPECT_FALSE(PathStrokeContainsPoint(line, {50, 14}, 6));
  EXPECT_FALSE(PathStrokeContainsPoint(line, {50, 12}, std::nan("")));
  EXPECT_FALSE(PathStrokeContainsPoint(TPathData(), {0, 0}, 6));
}

TEST(FrameworkPath, MatrixMapsPointsAndRectangleBoxes) {
  const TMatrix rot{0, 1, -1, 0, 0, 0};  // 90 degrees
  EXPECT_EQ(MapRect(rot, TRectD{0, 0, 10, 20}), (TRectD{-20, 0, 0, 10}));
  // The left factor applies first: (1, 1) scales to (2, 3), then moves to (3, 4). The other order
  // would give (4, 6).
  const TMatrix m = TMatrix::Scale(2, 3) * TMatrix::Translation(1, 1);
  EXPECT_EQ(m.Apply({1, 1}), (TPointD{3, 4}));
  TMatrix inv;
  EXPECT_FALSE(TMatrix::Scale(0, 1).Invert(inv));
  EXPECT_TRUE(m.Invert(inv));
  EXPECT_EQ(inv.Apply({3, 4}), (TPointD{1, 1}));
}

}  // namespace
}  // namespace ht
