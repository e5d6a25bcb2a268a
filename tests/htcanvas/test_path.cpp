/*
 * Builds paths record by record and checks the result, mostly as the text ProbePath makes of them,
 * otherwise by reading single records through GetRec. Tolerances are used where coordinates come
 * out of trigonometry or curve arithmetic. Later tests put paths through a canvas to check drawing
 * and point tests, and a small THtPath subclass covers paths that keep their records in an inner
 * custom path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "htcanvas/htcanvas.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::ProbePath;
using test::TProbeCanvas;

TEST(Path, MergingRulesOfMovesAndLines) {
  struct {
    const char* name;
    void (*build)(THtCustomPath&);
    const char* records;
  } cases[] = {
      {"consecutive moves merge", [](THtCustomPath& p) { p.MoveTo(0, 0); p.MoveTo(5, 5); },
       "M 5,5"},
      {"vertical run extends",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(0, 10); p.LineTo(0, 20); },
       "M 0,0 L 0,20"},
      {"horizontal run extends",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(30, 0); },
       "M 0,0 L 30,0"},
      // A run that turns back keeps its far end, so the stroke still covers 0..10.
      {"run turning back is kept",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(0, 10); p.LineTo(0, 5); },
       "M 0,0 L 0,10 L 0,5"},
      {"line to the end point adds nothing",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(3, 4); p.LineTo(3, 4); },
       "M 0,0 L 3,4"},
      {"line after close starts a figure",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(1, 1); p.CloseFigure(); p.LineTo(3, 4); },
       "M 0,0 L 1,1 Z M 3,4"},
      {"move to the current point adds nothing",
       [](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(2, 3); p.MoveTo(2, 3); },
       "M 0,0 L 2,3"},
      {"move after close is kept",
       [](THtCustomPath& p) { p.AddRectangle(0, 0, 4, 4); p.MoveTo(0, 0); },
       "M 0,0 L 4,0 L 4,4 L 0,4 Z M 0,0"},
      {"rectangles are not merged",
       [](THtCustomPath& p) { p.AddRectangle(0, 0, 10, 0); },
       "M 0,0 L 10,0 L 10,0 L 0,0 Z"},
  };
  for (const auto& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(ProbePath(&p), c.records) << c.name;
  }
}

TEST(Path, Bounds) {
  THtCustomPath p;
  // Filled with ones so that the zeros below prove GetBounds writes R for an empty path instead of
  // leaving it alone.
  TRectF r{1, 1, 1, 1};
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, (TRectF{0, 0, 0, 0}));
  p.MoveTo(5, 7);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, (TRectF{5, 7, 5, 7}));
  p.AddArc(10, 10, 20, 10, 0, 90, 1);
  // Control points count in full: -3 and 50 belong to control points the curve itself doesn't
  // reach. The top stays 7 from the move, and the right edge is the arc's box, 10 + 20 = 30.
  p.AddBeziers({{-3, 8}, {4, 50}, {6, 9}});
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, (TRectF{-3, 7, 30, 50}));
  // Scale by 2, then shift X by 1: left -3 x 2 + 1 = -5, top 7 x 2 = 14, right 30 x 2 + 1 = 61,
  // bottom 50 x 2 = 100.
  THtMatrixData m = THtMatrixData::Make(2, 0, 0, 2, 1, 0);
  p.GetBounds(r, &m);
  EXPECT_EQ(r, (TRectF{-5, 14, 61, 100}));
}

TEST(Path, IsRectAndHasCurves) {
  THtCustomPath p;
  p.AddRectangle(0, 0, 10, 5);
  EXPECT_TRUE(p.IsRect());
  EXPECT_FALSE(p.HasCurves());
  THtCustomPath l;
  l.MoveTo(0, 0);
  l.LineTo(10, 0);
  l.LineTo(10, 5);
  l.LineTo(0, 5);
  EXPECT_TRUE(l.IsRect());
  l.LineTo(5, 9);  // a diagonal
  EXPECT_FALSE(l.IsRect());
  THtCustomPath a;
  a.MoveTo(0, 0);
  a.AddArc(0, 0, 5, 5, 0, 90, 1);
  EXPECT_TRUE(a.HasCurves());
  EXPECT_FALSE(a.IsRect());
}

TEST(Path, QuadraticBeziersBecomeCubic) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  // Two points are taken as control and end, starting from the current point. Each cubic control
  // lies two thirds of the way from an end to the quadratic control: 0 + 2/3 x 3 = 2 and 6 - 2/3 x
  // 3 = 4.
  p.AddQBeziers({{3, 3}, {6, 0}});
  EXPECT_EQ(ProbePath(&p), "M 0,0 C 2,2 4,2 6,0");
  // A start point, then (control, end) pairs; a trailing point is ignored.
  THtCustomPath q;
  q.MoveTo(0, 0);
  q.AddQBeziers({{0, 6}, {3, 9}, {6, 6}, {9, 3}, {12, 6}, {99, 99}});
  EXPECT_EQ(ProbePath(&q), "M 0,0 L 0,6 C 2,8 4,8 6,6 C 8,4 10,4 12,6");
  THtCustomPath none;
  none.AddQBeziers({{1, 1}});
  EXPECT_TRUE(none.Empty());
}

TEST(Path, CubicReturningToItsStartCollapsesToALine) {
  THtCustomPath p;
  p.MoveTo(1, 1);
  // The first three points lead back to (1,1), so the loop is reduced to a line, kept although it
  // has no length. The two points left over don't fill a triple and are dropped.
  p.AddBeziers({{5, 5}, {9, 1}, {1, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(ProbePath(&p), "M 1,1 L 1,1");
}

TEST(Path, FlattenOfACubic) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{30, 40}, {70, 40}, {100, 0}});
  THtCustomPath res;
  p.Flatten(1, &res);
  // One move and ten lines. Steps are even in the curve's parameter, so record 5 is the halfway
  // point: X = (0 + 3 x 30 + 3 x 70 + 100) / 8 = 50, Y = (3 x 40 + 3 x 40) / 8 = 30.
  ASSERT_EQ(res.Count(), 11);
  EXPECT_EQ(res.GetRec(0)->Kind, prMoveTo);
  for (int i = 1; i < res.Count(); ++i) EXPECT_EQ(res.GetRec(i)->Kind, prLineTo);
  EXPECT_EQ(res.GetRec(10)->Point, (TPointF{100, 0}));
  EXPECT_NEAR(res.GetRec(5)->Point.X, 50, 1e-4);
  EXPECT_NEAR(res.GetRec(5)->Point.Y, 30, 1e-4);
  // Short chords take at least 3 steps; tiny lines merge into the last point.
  THtCustomPath s;
  s.MoveTo(0, 0);
  s.AddBeziers({{0, 1}, {1, 1}, {1, 0}});
  // Just .01 beyond the curve's end, so it moves the last flattened point instead of adding one. A
  // move and three steps make the count 4; the arc that follows adds no record here.
  s.LineTo(1.01f, 0);
  s.AddArc(0, 0, 10, 10, 0, 90, 1);
  THtCustomPath sr;
  s.Flatten(1, &sr);
  EXPECT_EQ(sr.Count(), 4);
  EXPECT_EQ(sr.GetRec(3)->Point, (TPointF{1.01f, 0}));
}

TEST(Path, TransformMapsRecordsAndTurnsArcsIntoCurves) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.AddArc(0, 0, 20, 20, 0, 90, 1);  // starts at (20, 10), not at (10, 0)
  p.AddEllipse(1, 1, 4, 4);
  p.Transform(THtMatrixData::Make(1, 0, 0, 1, 100, 0));
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.GetRec(1)->Point, (TPointF{110, 0}));
  // The arc's start is joined by a line; the curve holds whole segments.
  EXPECT_EQ(p.GetRec(2)->Kind, prLineTo);
  // The arc's box has its centre at (10,10) and radius 10: angle 0 gives (20,10) and 90 gives
  // (10,20), both then shifted by 100.
  EXPECT_NEAR(p.GetRec(2)->Point.X, 120, 1e-3);
  EXPECT_NEAR(p.GetRec(2)->Point.Y, 10, 1e-3);
  EXPECT_EQ(p.GetRec(3)->Kind, prCurveTo);
  ASSERT_EQ(p.GetRec(3)->Points.size(), 3u);
  EXPECT_NEAR(p.GetRec(3)->Points[2].X, 110, 1e-3);
  EXPECT_NEAR(p.GetRec(3)->Points[2].Y, 20, 1e-3);
  // An ellipse stays an ellipse under a shift: its first point is the corner and moves, the second
  // is the size and must not.
  EXPECT_EQ(p.GetRec(4)->Points[0], (TPointF{101, 1}));
  EXPECT_EQ(p.GetRec(4)->Points[1], (TPointF{4, 4}));
}

TEST(Path, LastPointTranslateCloneAndAppend) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddArc(0, 0, 20, 10, 0, 90, 1);
  p.CloseFigure();
  // Closing doesn't send LastPoint back to the figure's start: it is still the arc's end, the
  // centre (10,5) plus half the height, 5, at 90 degrees.
  TPointF lp = p.LastPoint();
  EXPECT_NEAR(lp.X, 10, 1e-4);
  EXPECT_NEAR(lp.Y, 10, 1e-4);
  // Unlike Transform, Translate keeps the arc as an arc; the corner moves while size and angles
  // stay.
  p.Translate(1, 2);
  EXPECT_EQ(ProbePath(&p), "M 1,2 A 1,2 20,10 0,90 Z");
  std::unique_ptr<THtPath> c(p.Clone());
  EXPECT_TRUE(c->Is<THtCustomPath>());
  EXPECT_EQ(ProbePath(c.get()), ProbePath(&p));
  p.AddPath(&p);  // a path appended to itself
  EXPECT_EQ(p.Count(), 6);
}

// Record slots are reused after Clear and moved when Transform inserts a
// record: each record keeps exactly its own points, whether it holds a few
// (kept in the record) or a long list (a whole turn becomes 4 segments).
TEST(Path, RecordsKeepTheirOwnPointsWhenReusedCopiedAndMoved) {
  THtCustomPath p;
  p.AddArc(0, 0, 20, 20, 0, 360, 1);
  p.AddArc(100, 0, 20, 20, 0, 90, 1);
  p.AddEllipse(1, 2, 3, 4);
  // Even the identity matrix turns the arcs into curves, which makes the list grow and pushes the
  // ellipse from slot 2 to slot 4.
  p.Transform(THtMatrixData::Make(1, 0, 0, 1, 0, 0));
  // Each arc is led by a move or a line to its start.
  ASSERT_EQ(p.Count(), 5);
  struct {
    int rec;
    THtPathRecKind kind;
    size_t points;
    TPointF last;
  } const transformed[] = {
      {0, prMoveTo, 0, {}},
      {1, prCurveTo, 12, {20, 10}},
      {2, prLineTo, 0, {}},
      {3, prCurveTo, 3, {110, 20}},
      {4, prEllipse, 2, {3, 4}},
  };
  for (const auto& c : transformed) {
    const THtPathRec* r = p.GetRec(c.rec);
    EXPECT_EQ(r->Kind, c.kind) << c.rec;
    ASSERT_EQ(r->Points.size(), c.points) << c.rec;
    // The unsigned count minus 1 would wrap round and index far outside the list.
    if (c.points == 0) continue;
    EXPECT_NEAR(r->Points[c.points - 1].X, c.last.X, 1e-3) << c.rec;
    EXPECT_NEAR(r->Points[c.points - 1].Y, c.last.Y, 1e-3) << c.rec;
  }
  // Copies hold the same records, long lists and short ones.
  std::unique_ptr<THtPath> copy(p.Clone());
  EXPECT_EQ(ProbePath(copy.get()), ProbePath(&p));
  p.AddPath(&p);
  ASSERT_EQ(p.Count(), 10);
  EXPECT_EQ(p.GetRec(6)->Points.size(), 12u);
  EXPECT_EQ(p.GetRec(6)->Points[11], p.GetRec(1)->Points[11]);
  // Slots that held long lists take short records and the reverse.
  p.Clear();
  p.AddArc(5, 6, 7, 8, 9, 10, 1);
  p.AddEllipse(1, 1, 2, 2);
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(ProbePath(&p), "A 5,6 7,8 9,10 E 1,1 2,2");
  ASSERT_EQ(p.GetRec(0)->Points.size(), 3u);
  EXPECT_EQ(p.GetRec(0)->Points[2], (TPointF{9, 10}));
  // Slot 1 held twelve points before Clear and now takes the ellipse's two; a size of 12 would
  // mean the old list had survived.
  ASSERT_EQ(p.GetRec(1)->Points.size(), 2u);
  EXPECT_EQ(p.GetRec(1)->Points[1], (TPointF{2, 2}));
}

// A backend-style path: keeps a device-independent copy and mirrors into it.
class TMirrorPath : public THtPath {
  HT_CLASS(TMirrorPath, THtPathClass)
 public:
  explicit TMirrorPath(bool AForClip) : THtPath(AForClip) { FCustomPath = new THtCustomPath(AForClip); }
  void Clear() override { FCustomPath->Clear(); }
  THtPath* Clone() const override { return new TMirrorPath(false); }
  void AddArc(float X, float Y, float w, float h, float S, float W, float Wd) override {
    FCustomPath->AddArc(X, Y, w, h, S, W, Wd);
  }
  void AddPath(const THtPath* APath) override { FCustomPath->AddPath(APath); }
  void GetBounds(TRectF& R, const THtMatrixData* M) const override { FCustomPath->GetBounds(R, M); }
  void Transform(const THtMatrixData& M) override { FCustomPath->Transform(M); }
  void MoveTo(float X, float Y) override { FCustomPath->MoveTo(X, Y); }
  void LineTo(float X, float Y) override { FCustomPath->LineTo(X, Y); }
};
HT_IMPLEMENT_CLASS(TMirrorPath, THtPathClassOf<TMirrorPath>, THtPath)

TEST(Path, BackendPathsGoThroughTheirCustomCopy) {
  TMirrorPath m(false);
  // AddRoundRect isn't overridden, so the inherited version must still fill the inner path. Radius
  // 10 gives corner boxes of 20 x 20 and sides that stop 10 short, such as 10 to 90 along the top.
  m.AddRoundRect(0, 0, 100, 50, 10, 10);
  EXPECT_EQ(ProbePath(&m),
            "M 10,0 L 90,0 A 80,0 20,20 270,90 L 100,40 A 80,30 20,20 360,90 L 10,50 "
            "A 0,30 20,20 90,90 L 0,10 A 0,0 20,20 180,90");
  EXPECT_FALSE(m.Empty());
  THtCustomPath target;
  // A custom path can't append a wrapping path directly; callers must pass its CustomPath instead.
  EXPECT_THROW(target.AddPath(&m), EInvalidCast);
  target.AddPath(m.CustomPath());
  EXPECT_EQ(target.Count(), m.CustomPath()->Count());
}

TEST(Path, DrawPathThroughTheCanvasPrimitives) {
  TProbeCanvas canvas;
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 100, 100}, nullptr);
  canvas.BeginScene(scene);
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.AddEllipse(1, 2, 3, 4);
  std::unique_ptr<THtPen> pen(canvas.PenClass()->Create(0xFF112233, 2));
  // Each figure reaches the canvas as a separate DrawPath, and the ellipse goes out as a closed
  // arc of 360 degrees.
  p.DrawPath(&canvas, pen.get());
  EXPECT_EQ(canvas.Text(),
            "DrawPath pen=FF112233/2 m=[1 0 0 1 0 0] M 0,0 L 10,0\n"
            "DrawPath pen=FF112233/2 m=[1 0 0 1 0 0] A 1,2 3,4 0,360 Z");
}

TEST(Path, ArcHelpers) {
  TPointFArray pts;
  // Takes radii, not box sizes, and angles in radians. A quarter turn fits one segment: the start
  // point, two controls and the end.
  THtPath::ArctoBezier(0, 0, 10, 10, 0, 3.14159265358979 / 2, pts);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_NEAR(pts[0].X, 10, 1e-4);
  EXPECT_NEAR(pts[0].Y, 0, 1e-4);
  EXPECT_NEAR(pts[3].X, 0, 1e-4);
  EXPECT_NEAR(pts[3].Y, 10, 1e-4);
  TPointFArray unchanged{{1, 1}};
  THtPath::ArctoBezier(0, 0, 10, 10, 0, 0, unchanged);
  EXPECT_EQ(unchanged.size(), 1u);
  // Here the angle is in degrees: at 90 the point is (5, 5 + 3), using the second radius.
  TPointF q = THtPath::GetPositionForAngle(90, TPointF{5, 5}, 2, 3);
  EXPECT_NEAR(q.X, 5, 1e-5);
  EXPECT_NEAR(q.Y, 8, 1e-5);
  // A circle's parametric and polar angles agree.
  EXPECT_NEAR(THtPath::StaticClass()->XEllipse(1.0f, 4, 4), 1.0f, 1e-5);
  EXPECT_NEAR(THtPath::XCircle(1.0f, 4, 4), 1.0f, 1e-5);
}

// Point tests answer from the path's geometry on every surface: inside by
// the fill rule of the path, on the outline within half the width.
TEST(Path, PointInPathAndOnPath) {
  TProbeCanvas canvas;
  THtCustomPath star(false);
  // The strokes cross so that the middle is wound round twice and each tip once. Twice counts as
  // inside by the winding rule, but as an even number it is outside when that rule is off.
  star.Parse(u"M100 10 L160 190 L10 75 L190 75 L40 190 Z");
  star.SetFillModeWinding(true);
  EXPECT_TRUE(canvas.PointInPath(100, 110, &star));
  EXPECT_TRUE(canvas.PointInPath(100, 30, &star));
  EXPECT_FALSE(canvas.PointInPath(5, 5, &star));
  star.SetFillModeWinding(false);
  EXPECT_FALSE(canvas.PointInPath(100, 110, &star));
  EXPECT_TRUE(canvas.PointInPath(100, 30, &star));
  // An open figure fills as if closed; its outline has no closing side.
  THtCustomPath open(false);
  open.Parse(u"M0 0 L10 0 L10 10");
  EXPECT_TRUE(canvas.PointInPath(8, 2, &open));
  // Width 2 reaches 1 to each side of x = 10, so 10.9 hits and 12 misses. (5,5) lies right on the
  // implied closing side, which fills but isn't stroked.
  EXPECT_TRUE(canvas.PointOnPath(10.9f, 5, &open, 2));
  EXPECT_FALSE(canvas.PointOnPath(12, 5, &open, 2));
  EXPECT_FALSE(canvas.PointOnPath(5, 5, &open, 2));
  // Curves are tested on their flattened outline.
  THtCustomPath circle(false);
  circle.Parse(u"M0 10 A10 10 0 1 0 20 10 A10 10 0 1 0 0 10 Z");
  EXPECT_TRUE(canvas.PointInPath(10, 10, &circle));
  EXPECT_TRUE(canvas.PointOnPath(10, 0.5f, &circle, 2));
  EXPECT_FALSE(canvas.PointOnPath(10, 10, &circle, 2));
  EXPECT_FALSE(canvas.PointInPath(NAN, 10, &circle));
}

}  // namespace
}  // namespace ht
