/*
 * Checks path-data text in both directions: what Parse records from it, what AsString writes, and
 * whether printed text read back gives the same figure. Records are mostly compared as ProbePath
 * text, while arcs go through ExpectArc, because their centre and angles are calculated from end
 * points and radii and are only near the expected values. The error cases also pin down what the
 * path holds after Parse has raised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "htcanvas/htcanvas.h"
#include "htcanvas/pathdata.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::ProbePath;

std::string Parsed(const char16_t* Data) {
  THtCustomPath p;
  p.Parse(Data);
  return ProbePath(&p);
}

std::string Printed(const THtCustomPath& P) { return StringToUTF8(P.AsString()); }

// Worked numbers: Q 10 10 20 0 from (0,0) puts the first cubic control at 2/3 x 10 = 6.667; the
// following T mirrors (10,10) at (20,0) to (30,-10), so its control is at 20 + 2/3 x 10 = 26.667.
// After z the pen is back at (10,10), hence l 1 1 leads to (11,11), recorded as a move because a
// line after a close starts a figure.
TEST(PathData, ParseCommands) {
  struct {
    const char16_t* data;
    const char* records;
  } cases[] = {
      // Numbers after a move are lines.
      {u"M10 10 20 20", "M 10,10 L 20,20"},
      {u"m 10 10 5 0", "M 10,10 L 15,10"},
      {u"M1,2L3,4", "M 1,2 L 3,4"},
      {u"M0 0 H5 V5 h-5 v-5", "M 0,0 L 5,0 L 5,5 L 0,5 L 0,0"},
      // Closing returns to the subpath start; a following line starts there.
      {u"m 10 10 l 5 0 z l 1 1", "M 10,10 L 15,10 Z M 11,11"},
      {u"M0 0 C 10 0 20 10 20 20", "M 0,0 C 10,0 20,10 20,20"},
      // S reflects the previous segment's second control point.
      {u"M0 0 C 10 0 20 10 20 20 S 30 40 40 40", "M 0,0 C 10,0 20,10 20,20 C 20,30 30,40 40,40"},
      // After a non-cubic command the first control point is the current point.
      {u"M10 10 L20 20 S 30 30 40 40", "M 10,10 L 20,20 C 20,20 30,30 40,40"},
      {u"M0 0 c 10 0 20 10 20 20 10 10 20 0 20 0", "M 0,0 C 10,0 20,10 20,20 C 30,30 40,20 40,20"},
      {u"M0 0 s 10 10 20 0", "M 0,0 C 0,0 10,10 20,0"},
      // Quadratic segments become cubic ones; T reflects the control point.
      {u"M0 0 Q 10 10 20 0 T 40 0",
       "M 0,0 C 6.667,6.667 13.333,6.667 20,0 C 26.667,-6.667 33.333,-6.667 40,0"},
      {u"M0 0 q 10 10 20 0 10 -10 20 0",
       "M 0,0 C 6.667,6.667 13.333,6.667 20,0 C 26.667,-6.667 33.333,-6.667 40,0"},
      {u"M0 0 Q 10 10 20 0 t 20 0 20 0",
       "M 0,0 C 6.667,6.667 13.333,6.667 20,0 C 26.667,-6.667 33.333,-6.667 40,0 "
       "C 46.667,6.667 53.333,6.667 60,0"},
      // A zero radius is a straight line; an arc to the current point adds nothing.
      {u"M0 0 A0 5 0 0 1 20 0", "M 0,0 L 20,0"},
      {u"M5 5 A3 3 0 0 1 5 5 L 6 6", "M 5,5 L 6,6"},
      // Separators and signs.
      {u"M-1-2L.5.5", "M -1,-2 L .5,.5"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.data), c.records) << StringToUTF8(c.data);
}

// An arc record holds the corner of its box, the full size, then start angle and sweep in degrees,
// so centre and radii are worked out here. The ASSERT returns from this helper only; the caller
// carries on.
void ExpectArc(const THtPathRec* R, float CX, float CY, float RX, float RY, float Start,
               float Sweep) {
  ASSERT_EQ(R->Kind, prArc);
  const float rx = R->Points[1].X / 2, ry = R->Points[1].Y / 2;
  EXPECT_NEAR(R->Points[0].X + rx, CX, 1e-3);
  EXPECT_NEAR(R->Points[0].Y + ry, CY, 1e-3);
  EXPECT_NEAR(rx, RX, 1e-3);
  EXPECT_NEAR(ry, RY, 1e-3);
  // Brings a negative start into 0 to 360: -90 becomes 270. The sweep keeps its sign, which is the
  // direction.
  EXPECT_NEAR(std::fmod(R->Points[2].X + 360, 360.0), Start, 1e-2);
  EXPECT_NEAR(R->Points[2].Y, Sweep, 1e-2);
}

TEST(PathData, Arcs) {
  {
    THtCustomPath p;
    p.Parse(u"M0,0 A10 10 0 0 1 20 0");
    ASSERT_EQ(p.Count(), 2);
    // The chord of 20 equals the diameter, so the centre is its middle, (10,0), and the start lies
    // at 180 degrees.
    ExpectArc(p.GetRec(1), 10, 0, 10, 10, 180, 180);
  }
  {
    // The radius too small to reach the end is enlarged to 10.
    THtCustomPath p;
    p.Parse(u"M0 0 A5 5 0 0 1 20 0");
    ExpectArc(p.GetRec(1), 10, 0, 10, 10, 180, 180);
  }
  {
    // Large arc, counter-clockwise: three quarters of a circle round (0, 10).
    THtCustomPath p;
    p.Parse(u"M0 0 a10 10 0 1 0 10 10");
    // The start (0,0) is at 270 degrees seen from (0,10), and 270 - 270 = 0 is the direction of
    // the end (10,10).
    ExpectArc(p.GetRec(1), 0, 10, 10, 10, 270, -270);
  }
  {
    // A rotated arc is turned into curves about its centre.
    THtCustomPath p;
    p.Parse(u"M0 0 A10 5 90 0 1 0 20");
    // An arc record has no field for a rotation, hence curves. Turned by 90 degrees, the radius of
    // 10 stands upright and just spans the 20 between the ends.
    EXPECT_EQ(p.GetRec(p.Count() - 1)->Kind, prCurveTo);
    const TPointF end = p.LastPoint();
    EXPECT_NEAR(end.X, 0, 1e-3);
    EXPECT_NEAR(end.Y, 20, 1e-3);
  }
}

TEST(PathData, CalcArcCorrectsTheRadii) {
  float rx = 5, ry = 5, cx, cy, start, sweep;
  // The radii go in and come back corrected; the last four arguments are results, so they start
  // out unset.
  CalcArc(0, 0, 20, 0, rx, ry, 0, false, true, cx, cy, start, sweep);
  EXPECT_NEAR(rx, 10, 1e-4);
  EXPECT_NEAR(ry, 10, 1e-4);
  EXPECT_NEAR(cx, 10, 1e-4);
  EXPECT_NEAR(cy, 0, 1e-4);
  // Equal end points: the start is the centre and nothing sweeps.
  rx = ry = 3;
  CalcArc(4, 4, 4, 4, rx, ry, 0, false, true, cx, cy, start, sweep);
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);
  EXPECT_EQ(sweep, 0);
}

TEST(PathData, BadCommandsRaise) {
  struct {
    const char16_t* data;
    // A String, since one message ends in a zero character: with no command read yet, that is what
    // gets reported.
    String message;
    const char* kept;
  } cases[] = {
      {u"X 1 2", u"Unknown path command X", ""},
      {u"10 20", String(u"Unknown path command ") + Char(0), ""},
      {u"M1 1 L2 2 e 5", u"Unknown path command e", "M 1,1 L 2,2"},
      // A number after a close would never be consumed by reading it again.
      {u"M0 0 L5 0 z 5 5", u"Unknown path command z", "M 0,0 L 5,0 Z"},
      {u"M0 0 Z1", u"Unknown path command Z", "M 0,0 Z"},
  };
  for (const auto& c : cases) {
    THtCustomPath p;
    try {
      p.Parse(c.data);
      ADD_FAILURE() << "no error for " << StringToUTF8(c.data);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // Parse doesn't roll back: the records made before the bad command stay.
    EXPECT_EQ(ProbePath(&p), c.kept) << StringToUTF8(c.data);
  }
}

// Texts must match to the last blank. Level and upright lines come out as relative h and v, and a
// cubic is relative after a move or another cubic but absolute after an arc.
TEST(PathData, Printer) {
  struct {
    const char* name;
    void (*build)(THtCustomPath&);
    const char* text;
  } cases[] = {
      {"empty", [](THtCustomPath&) {}, ""},
      {"relative lines after a move",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 10); },
       "M0 0h10 v10 "},
      {"a last line back to the start closes",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 10); p.LineTo(0, 0); },
       "M0 0h10 v10 z"},
      {"rectangle", [](THtCustomPath& p) { p.AddRectangle(1, 2, 3, 4); }, "M1 2h3 v4 h-3 z"},
      {"relative cubic",
       [](THtCustomPath& p) {
         p.MoveTo(10, 10);
         // Each triple is printed relative to the end before it: from (30,30) the second one is
         // (0,10), (-10,20), (-20,20).
         p.AddBeziers({{20, 10}, {30, 20}, {30, 30}, {30, 40}, {20, 50}, {10, 50}});
       },
       "M10 10c10 0,20 10,20 20 0 10,-10 20,-20 20"},
      {"absolute cubic after an arc",
       [](THtCustomPath& p) {
         p.MoveTo(0, 0);
         p.AddArc(0, -10, 20, 20, 180, 180, 1);
         p.AddBeziers({{20, 5}, {25, 5}, {30, 0}});
       },
       "M0 0A10 10 0 0 1 20 0 C20 5,25 5,30 0 "},
      {"quadratic record",
       [](THtCustomPath& p) {
         p.MoveTo(0, 0);
         // Filled in by hand, because AddQBeziers would store cubic records instead.
         PHtPathRec r = p.Add();
         r->Kind = prQCurveto;
         r->Points = {{5, 5}, {10, 0}};
       },
       "M0 0Q5 5 10 0 "},
      {"polyline",
       [](THtCustomPath& p) {
         PHtPathRec r = p.Add();
         r->Kind = prPolyline;
         r->Points = {{1, 1}, {4, 1}, {4, 5}};
       },
       "L1 1h3 v4 "},
      // A path that begins with an arc gets a move to the arc's start.
      {"arc first", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 90, 90, 1); },
       "M10 20A10 10 0 0 1 0 10 "},
      // A full circle as one arc command would draw nothing: two halves.
      {"full circle", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 0, 360, 1); },
       "M20 10A10 10 0 0 1 0 10 10 10 0 0 1 20 10 "},
      {"ellipse", [](THtCustomPath& p) { p.AddEllipse(0, 0, 20, 10); },
       "M20 5A10 5 0 0 1 0 5 10 5 0 0 1 20 5 z"},
  };
  for (const auto& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(Printed(p), c.text) << c.name;
  }
}

// Reading printed path data back gives the same figure.
TEST(PathData, PrintedPathsReadBackAsTheSameFigure) {
  {
    THtCustomPath a;
    a.MoveTo(1.5f, 2);
    a.LineTo(10, 2);
    a.AddBeziers({{12, 4}, {14, 8}, {10, 12}});
    a.LineTo(1.5f, 12);
    a.CloseFigure();
    THtCustomPath b;
    b.Parse(a.AsString());
    EXPECT_EQ(ProbePath(&b), ProbePath(&a));
  }
  struct {
    const char* name;
    void (*build)(THtCustomPath&);
    TPointF start;
    // firstStart is checked on the first arc alone and totalSweep on the sum, because printing may
    // split one arc in two: a full circle reads back as 180 + 180.
    float cx, cy, rx, ry, firstStart, totalSweep;
  } cases[] = {
      {"half arc after a line",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.AddArc(0, -10, 20, 20, 180, 180, 1); },
       {0, 0}, 10, 0, 10, 10, 180, 180},
      {"full circle", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 0, 360, 1); },
       {20, 10}, 10, 10, 10, 10, 0, 360},
      {"ellipse", [](THtCustomPath& p) { p.AddEllipse(0, 0, 20, 10); },
       {20, 5}, 10, 5, 10, 5, 0, 360},
      {"three-quarter arc", [](THtCustomPath& p) { p.AddArc(0, 0, 40, 20, 0, 270, 1); },
       {40, 10}, 20, 10, 20, 10, 0, 270},
      {"counter-clockwise arc", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 90, -200, 1); },
       {10, 20}, 10, 10, 10, 10, 90, -200},
  };
  for (const auto& c : cases) {
    THtCustomPath a;
    c.build(a);
    THtCustomPath b;
    b.Parse(a.AsString());
    ASSERT_GE(b.Count(), 2) << c.name;
    ASSERT_EQ(b.GetRec(0)->Kind, prMoveTo) << c.name;
    EXPECT_NEAR(b.GetRec(0)->Point.X, c.start.X, 1e-3) << c.name;
    EXPECT_NEAR(b.GetRec(0)->Point.Y, c.start.Y, 1e-3) << c.name;
    float total = 0;
    bool first = true;
    for (int i = 1; i < b.Count(); ++i) {
      const THtPathRec* r = b.GetRec(i);
      if (r->Kind != prArc) continue;
      SCOPED_TRACE(c.name);
      // The sweep is compared with itself, and so is the start of later arcs; centre and radii are
      // what is tested here.
      ExpectArc(r, c.cx, c.cy, c.rx, c.ry, first ? c.firstStart : std::fmod(r->Points[2].X + 360, 360.0f),
                r->Points[2].Y);
      first = false;
      total += r->Points[2].Y;
    }
    // Still true if no arc was read back at all, in which case the loop checked nothing.
    EXPECT_FALSE(first) << c.name;
    EXPECT_NEAR(total, c.totalSweep, 0.05) << c.name;
  }
}

}  // namespace
}  // namespace ht
