/*
 * Builds a path as a flat list of tagged points, answers geometric questions about it and replays
 * it into cairo. Points given to the drawing methods are clamped, and a NaN among them marks the
 * whole path invalid until Clear. FFigureStart tells whether a line, curve or arc continues a
 * figure or must start one first, so code that begins or ends a figure has to keep it in step with
 * the list. Hit tests replay the path into a cairo context kept for each thread and let cairo
 * decide.
 */
#include "framework/pathdata.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Infinities become the limit itself. NaN would pass through std::clamp unchanged, which is why
// Checked replaces it beforehand.
double ClampCoordinate(double V) {
  return std::clamp(V, -kMaxPathCoordinate, kMaxPathCoordinate);
}

bool Finite(const TPointD& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

// A context for point tests: tests run in the path's own coordinates on a
// one-pixel surface, one context per thread.
cairo_t* ScratchContext() {
  struct TScratch {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* Cr = cairo_create(S);
    ~TScratch() {
      cairo_destroy(Cr);
      cairo_surface_destroy(S);
    }
  };
  static thread_local TScratch scratch;
  // The context is reused by every test on this thread, so a path left in it is dropped. Fill
  // rule, line width and join survive from earlier tests; each test sets those it depends on.
  cairo_new_path(scratch.Cr);
  cairo_identity_matrix(scratch.Cr);
  return scratch.Cr;
}

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(TPathData, TObject)

TMatrix TMatrix::operator*(const TMatrix& M) const {
  // Points are row vectors, so the product applies this matrix first and M second: (A *
  // B).Apply(P) equals B.Apply(A.Apply(P)), rounding aside.
  return TMatrix{m11 * M.m11 + m12 * M.m21,
                 m11 * M.m12 + m12 * M.m22,
                 m21 * M.m11 + m22 * M.m21,
                 m21 * M.m12 + m22 * M.m22,
                 m31 * M.m11 + m32 * M.m21 + M.m31,
                 m31 * M.m12 + m32 * M.m22 + M.m32};
}

TPointD TMatrix::Apply(const TPointD& P) const {
  return TPointD{P.X * m11 + P.Y * m21 + m31, P.X * m12 + P.Y * m22 + m32};
}

bool TMatrix::Usable() const {
  TMatrix inv;
  return Invert(inv);
}

// Divides the adjugate by the determinant. Scaling by 2 with an X offset of 10 has determinant 4
// and inverts to a scale of 0.5 with an offset of -5. Res is written while this matrix is still
// being read, so the two must be distinct objects.
bool TMatrix::Invert(TMatrix& Res) const {
  const double e[6] = {m11, m12, m21, m22, m31, m32};
  for (double v : e)
    if (!std::isfinite(v)) return false;
  const double det = m11 * m22 - m12 * m21;
  if (!std::isfinite(det) || det == 0) return false;
  Res.m11 = m22 / det;
  Res.m12 = -m12 / det;
  Res.m21 = -m21 / det;
  Res.m22 = m11 / det;
  Res.m31 = (m21 * m32 - m22 * m31) / det;
  Res.m32 = (m12 * m31 - m11 * m32) / det;
  // A tiny determinant passes the test for zero but can still overflow the quotients. Res has
  // already been overwritten when this check fails.
  const double r[6] = {Res.m11, Res.m12, Res.m21, Res.m22, Res.m31, Res.m32};
  for (double v : r)
    if (!std::isfinite(v)) return false;
  return true;
}

TRectD MapRect(const TMatrix& M, const TRectD& R) {
  const TPointD p[4] = {M.Apply({R.Left, R.Top}), M.Apply({R.Right, R.Top}),
                        M.Apply({R.Left, R.Bottom}), M.Apply({R.Right, R.Bottom})};
  // Minima and maxima over all four corners keep the result ordered under mirroring and make it
  // enclose a rotated rectangle.
  TRectD res{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TPointD& q : p) {
    res.Left = std::min(res.Left, q.X);
    res.Top = std::min(res.Top, q.Y);
    res.Right = std::max(res.Right, q.X);
    res.Bottom = std::max(res.Bottom, q.Y);
  }
  return res;
}

// --- TPathData ----------------------------------------------------------------

TPointD TPathData::Checked(const TPointD& P) {
  // A NaN is stored as 0, so the list holds only numbers and GetBounds can compare them; FValid
  // remembers that the path is spoilt.
  if (std::isnan(P.X) || std::isnan(P.Y)) FValid = false;
  return TPointD{std::isnan(P.X) ? 0 : ClampCoordinate(P.X),
                 std::isnan(P.Y) ? 0 : ClampCoordinate(P.Y)};
}

void TPathData::Add(TPathPointKind Kind, const TPointD& P) {
  FPoints.push_back(TPathPoint{Kind, Checked(P)});
}

bool TPathData::HasOpenFigure() const { return FFigureStart >= 0; }

void TPathData::MoveTo(const TPointD& P) {
  // Taken before the point is added, when Count() is still the index the move will get.
  FFigureStart = Count();
  Add(ppMoveTo, P);
}

void TPathData::LineTo(const TPointD& P) {
  if (!HasOpenFigure()) {
    // A line after a close (or on an empty path) starts where the pen is.
    const TPointD from = LastPoint();
    MoveTo(from);
  }
  Add(ppLineTo, P);
}

void TPathData::CurveTo(const TPointD& C1, const TPointD& C2, const TPointD& P) {
  // After a close, LastPoint is the closed figure's first point, so the new figure begins there.
  // The three entries that follow must stay adjacent, as AppendTo reads them as one curve.
  if (!HasOpenFigure()) MoveTo(LastPoint());
  Add(ppCurveTo, C1);
  Add(ppCurveTo, C2);
  Add(ppCurveTo, P);
}

void TPathData::ClosePath() {
  if (!HasOpenFigure()) return;
  const TPointD start = FPoints[static_cast<size_t>(FFigureStart)].Point;
  // The close entry repeats the figure's first point, so that LastPoint gives the pen position
  // after closing. It needs no check, having passed one when it was added.
  FPoints.push_back(TPathPoint{ppClose, start});
  FFigureStart = -1;
}

void TPathData::AddArc(const TPointD& Center, const TPointD& Radius, double StartAngle,
                       double SweepAngle) {
  if (!Finite(Center) || !Finite(Radius) || !std::isfinite(StartAngle) ||
      !std::isfinite(SweepAngle)) {
    // Such an arc adds no points but still invalidates the path.
    FValid = false;
    return;
  }
  SweepAngle = std::clamp(SweepAngle, -360.0, 360.0);
  // fmod keeps the sign: 450 becomes 90, and -90 stays as it is.
  StartAngle = std::fmod(StartAngle, 360.0);
  const double a0 = StartAngle * kPi / 180, sweep = SweepAngle * kPi / 180;
  auto at = [&](double A) {
    return TPointD{Center.X + Radius.X * std::cos(A), Center.Y + Radius.Y * std::sin(A)};
  };
  const TPointD start = at(a0);
  if (HasOpenFigure()) {
    // Skips a line of zero length when the pen is already at the arc's start.
    if (!(LastPoint() == start)) LineTo(start);
  } else {
    MoveTo(start);
  }
  // Each curve spans at most a quarter turn: 360 degrees give 4 pieces, 100 degrees give 2 of 50.
  // The small subtraction keeps rounding noise from adding a piece, and the lower bound of 1
  // avoids dividing by zero for an empty sweep.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / segments;
  // Length of the control handles on a unit circle, about 0.5523 for a quarter turn. A negative
  // sweep makes it negative, which turns the handles round to match.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < segments; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    CurveTo(TPointD{Center.X + Radius.X * (ca - k * sa), Center.Y + Radius.Y * (sa + k * ca)},
            TPointD{Center.X + Radius.X * (cb + k * sb), Center.Y + Radius.Y * (sb - k * cb)},
            at(b));
    a = b;
  }
}

void TPathData::AddEllipse(const TRectD& R) {
  const TPointD c{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  const TPointD r{R.Width() / 2, R.Height() / 2};
  // Forgets an open figure so that AddArc starts with a move instead of a joining line. If AddArc
  // rejects the values, ClosePath then finds no figure and adds nothing.
  FFigureStart = -1;
  AddArc(c, r, 0, 360);
  ClosePath();
}

void TPathData::AddRectangle(const TRectD& R, double XRadius, double YRadius, TCorners Corners,
                             TCornerType CornerType) {
  if (!std::isfinite(XRadius) || XRadius < 0) XRadius = 0;
  if (!std::isfinite(YRadius) || YRadius < 0) YRadius = 0;
  const double l = std::min(R.Left, R.Right), r = std::max(R.Left, R.Right);
  const double t = std::min(R.Top, R.Bottom), b = std::max(R.Top, R.Bottom);
  // Each radius is cut on its own: a 100 x 20 rectangle with radii of 15 gets rx 15 and ry 10. If
  // either ends up zero, all corners are square.
  double rx = std::min(XRadius, (r - l) / 2), ry = std::min(YRadius, (b - t) / 2);
  if (!(rx > 0) || !(ry > 0)) rx = ry = 0;
  auto has = [&](TCorner C) { return rx > 0 && (Corners & C) != 0; };
  // One corner from the point on the edge before it to the point after it.
  auto corner = [&](TCorner C, TPointD Vertex, TPointD From, TPointD To, double A0) {
    if (!has(C)) {
      LineTo(Vertex);
      return;
    }
    LineTo(From);
    if (CornerType == ctBevel) {
      LineTo(To);
      return;
    }
    // The exact comparisons work because the calls below pass l, r, t and b themselves as
    // vertices.
    const TPointD centre{Vertex.X == l ? l + rx : r - rx, Vertex.Y == t ? t + ry : b - ry};
    AddArc(centre, TPointD{rx, ry}, A0, 90);
  };
  FFigureStart = -1;
  // The outline runs clockwise on screen from the top edge. With Y pointing down, 270 degrees is
  // the top of an ellipse, where the top right corner's arc begins.
  MoveTo(TPointD{has(crTopLeft) ? l + rx : l, t});
  corner(crTopRight, {r, t}, {r - rx, t}, {r, t + ry}, 270);
  corner(crBottomRight, {r, b}, {r, b - ry}, {r - rx, b}, 0);
  corner(crBottomLeft, {l, b}, {l + rx, b}, {l, b - ry}, 90);
  corner(crTopLeft, {l, t}, {l, t + ry}, {l + rx, t}, 180);
  ClosePath();
}

void TPathData::AddPath(const TPathData& Other) {
  for (const TPathPoint& p : Other.FPoints) {
    // Follows the figures while copying, so a figure left open in Other is open here too and a
    // later LineTo continues it. EvenOdd is not taken over.
    if (p.Kind == ppMoveTo) FFigureStart = Count();
    FPoints.push_back(p);
    if (p.Kind == ppClose) FFigureStart = -1;
  }
  if (!Other.FValid) FValid = false;
}

void TPathData::Clear() {
  FPoints.clear();
  FValid = true;
  FFigureStart = -1;
}

void TPathData::ApplyMatrix(const TMatrix& M) {
  // Mapping the control points maps the curves exactly, as the transform is affine. Results are
  // clamped again, and FFigureStart holds because no index moves.
  for (TPathPoint& p : FPoints) p.Point = Checked(M.Apply(p.Point));
}

TRectD TPathData::GetBounds() const {
  if (FPoints.empty()) return TRectD{};
  // Starts from a real point, since starting from zeros would pull the origin into the box.
  TRectD r{FPoints[0].Point.X, FPoints[0].Point.Y, FPoints[0].Point.X, FPoints[0].Point.Y};
  for (const TPathPoint& p : FPoints) {
    r.Left = std::min(r.Left, p.Point.X);
    r.Top = std::min(r.Top, p.Point.Y);
    r.Right = std::max(r.Right, p.Point.X);
    r.Bottom = std::max(r.Bottom, p.Point.Y);
  }
  return r;
}

TPointD TPathData::LastPoint() const { return FPoints.empty() ? TPointD{} : FPoints.back().Point; }

void TPathData::AppendTo(_cairo* Cr) const {
  cairo_new_path(Cr);
  const size_t n = FPoints.size();
  for (size_t i = 0; i < n; ++i) {
    const TPathPoint& p = FPoints[i];
    switch (p.Kind) {
      case ppMoveTo:
        cairo_move_to(Cr, p.Point.X, p.Point.Y);
        break;
      case ppLineTo:
        cairo_line_to(Cr, p.Point.X, p.Point.Y);
        break;
      case ppCurveTo:
        // A complete curve uses three entries, so the index skips two more. A curve entry without
        // two successors of its kind is drawn as a line.
        if (i + 2 < n && FPoints[i + 1].Kind == ppCurveTo && FPoints[i + 2].Kind == ppCurveTo) {
          cairo_curve_to(Cr, p.Point.X, p.Point.Y, FPoints[i + 1].Point.X, FPoints[i + 1].Point.Y,
                         FPoints[i + 2].Point.X, FPoints[i + 2].Point.Y);
          i += 2;
        } else {
          cairo_line_to(Cr, p.Point.X, p.Point.Y);
        }
        break;
      case ppClose:
        cairo_close_path(Cr);
        break;
    }
  }
}

bool PathContainsPoint(const TPathData& Path, const TPointD& P) {
  if (!Path.Valid() || Path.IsEmpty() || !Finite(P)) return false;
  cairo_t* cr = ScratchContext();
  Path.AppendTo(cr);
  cairo_set_fill_rule(cr, Path.EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  const bool res = cairo_in_fill(cr, P.X, P.Y);
  // The context lives as long as its thread, so the path is released now and not at the next test.
  cairo_new_path(cr);
  return res;
}

bool PathStrokeContainsPoint(const TPathData& Path, const TPointD& P, double W) {
  if (!Path.Valid() || Path.IsEmpty() || !Finite(P) || !std::isfinite(W) || !(W > 0)) return false;
  // Cheap rejection by the stroke's extent: the points' box grown by what
  // a miter join can reach (the miter limit 10 gives five widths).
  TRectD b = Path.GetBounds();
  const double h = W * 5;
  if (P.X < b.Left - h || P.X > b.Right + h || P.Y < b.Top - h || P.Y > b.Bottom + h) return false;
  cairo_t* cr = ScratchContext();
  Path.AppendTo(cr);
  // Caps the width at 8,000,000, twice the coordinate limit, to keep huge widths from reaching
  // cairo.
  cairo_set_line_width(cr, std::min(W, 2 * kMaxPathCoordinate));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  const bool res = cairo_in_stroke(cr, P.X, P.Y);
  cairo_new_path(cr);
  return res;
}

}  // namespace ht
