/*
 * Stores a drawing path as a list of typed records and measures, transforms, draws and flattens
 * it. THtPath composes larger shapes from moves, lines, arcs and cubic curves, while THtCustomPath
 * turns those calls into records. Only the first FCount slots of FRecs are live; slots beyond them
 * are kept for reuse, so loops and copies must stop at FCount. A line or curve record holds no
 * start point: it begins where the record before it ends, which makes record order significant.
 * Transform replaces arcs by cubic curves, and Flatten replaces cubic curves by short lines.
 */
#include "htcanvas/path.h"

#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtPath, THtPathClass, TObject)
HT_IMPLEMENT_CLASS(THtCustomPath, THtPathClassOf<THtCustomPath>, THtPath)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// These two kinds keep their coordinate in Point; the other drawing kinds use Points.
bool IsPointRec(THtPathRecKind K) { return K == prMoveTo || K == prLineTo; }

// A record slot made ready for reuse, keeping the room a long point list
// had.
void Reset(THtPathRec& R) {
  R.Kind = prMoveTo;
  R.Point = TPointF{};
  R.Points.clear();
}

// End point of a record as the next curve segment starts from it.
TPointF RecEnd(const THtPathRec& R) {
  if (IsPointRec(R.Kind)) return R.Point;
  if ((R.Kind == prCurveTo || R.Kind == prQCurveto || R.Kind == prPolyline) && !R.Points.empty())
    return R.Points.back();
  // Arcs, ellipses and figure markers give the origin here. LastPoint, by contrast, works out
  // where an arc ends.
  return TPointF{};
}

}  // namespace

// Does not return, so abstract methods with a result can end in this call without a return
// statement.
void AbstractError() { throw EAbstractError(SAbstractError); }

// --- THtPathClass -----------------------------------------------------------

THtPath* THtPathClass::Create(bool AForClip) const {
  (void)AForClip;
  AbstractError();
}

// Angles are in radians. The input is shifted by one turn at most, so it should lie within a turn
// of the 0 to 2 pi range; the result is brought into that range.
float THtPathClass::XEllipse(float Angle, float Rx, float Ry) const {
  const double twoPi = 2 * kPi;
  double a = Angle;
  if (a < 0)
    a += twoPi;
  else if (a > twoPi)
    a -= twoPi;
  // The tangent repeats every half turn, so this sign tells atan2 which half is meant. With Rx 2
  // and Ry 1, pi/4 gives atan2(1, 2), about 0.46, while 3 pi/4 gives atan2(1, -2), about 2.68.
  const double s = (a < kPi / 2 || a > 3 * kPi / 2) ? 1.0 : -1.0;
  double r = std::atan2(s * std::tan(a), s * static_cast<double>(Rx) / Ry);
  while (r < 0) r += twoPi;
  while (r > twoPi) r -= twoPi;
  return static_cast<float>(r);
}

// --- THtPath ----------------------------------------------------------------

THtPath::THtPath(bool AForClip) : FForClip(AForClip) {}

THtPath::~THtPath() {
  // A THtCustomPath points FCustomPath at itself; without this test its destructor would delete
  // the same object again.
  if (FCustomPath != this) delete FCustomPath;
}

void THtPath::AddLine(float x1, float y1, float x2, float y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRectangle(float X, float Y, float w, float h) {
  // The outline is closed by a fourth line back to the corner, not by a close record as in
  // THtCustomPath::AddRectangle.
  AddLine(X, Y, X + w, Y);
  LineTo(X + w, Y + h);
  LineTo(X, Y + h);
  LineTo(X, Y);
}

void THtPath::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  // Arcs take the size of the whole ellipse, hence the doubled radius, limited to the side of the
  // rectangle. With w 100 and RadiusX 10 the top edge runs from X + 10 to X + 90 and the right
  // corner's box starts at X + 80.
  const float dx = std::min(2 * RadiusX, w);
  const float dy = std::min(2 * RadiusY, h);
  AddLine(X + RadiusX, Y, X + w - RadiusX, Y);
  // Y grows downward, so 270 degrees is the top, 360 the right, 90 the bottom and 180 the left.
  // Each corner therefore sweeps 90 degrees onward from the edge just drawn, and the edges and
  // corners must stay in this order.
  AddArc(X + w - dx, Y, dx, dy, 270, 90, 1.0f);
  LineTo(X + w, Y + h - RadiusY);
  AddArc(X + w - dx, Y + h - dy, dx, dy, 360, 90, 1.0f);
  LineTo(X + RadiusX, Y + h);
  AddArc(X, Y + h - dy, dx, dy, 90, 90, 1.0f);
  LineTo(X, Y + RadiusY);
  AddArc(X, Y, dx, dy, 180, 90, 1.0f);
}

void THtPath::AddQBeziers(const TPointFArray& Points) {
  const int n = static_cast<int>(Points.size());
  if (n < 2) return;
  // Rewrites a quadratic curve as the identical cubic by placing each control point two thirds of
  // the way from an end to q. For X values 0, 3 and 6 it outputs 2, 4 and 6. The start s is not
  // output, because AddBeziers takes it from the path.
  auto elevate = [](const TPointF& s, const TPointF& q, const TPointF& e, TPointFArray& out) {
    out.push_back(TPointF{(s.X + 2 * q.X) / 3, (s.Y + 2 * q.Y) / 3});
    out.push_back(TPointF{(2 * q.X + e.X) / 3, (2 * q.Y + e.Y) / 3});
    out.push_back(e);
  };
  TPointFArray cubic;
  if (n == 2) {
    // Two points are a control point and an end point, so the curve starts at the path's current
    // end, or at the origin without a custom path.
    const TPointF s = FCustomPath ? FCustomPath->LastPoint() : TPointF{};
    elevate(s, Points[0], Points[1], cubic);
  } else {
    // With three or more points the first is the start, joined to the path by a line. Five points
    // make two curves; six also make two.
    LineTo(Points[0].X, Points[0].Y);
    TPointF s = Points[0];
    // The first pair, then (n - 3) div 2 further pairs; a trailing unpaired
    // point is ignored.
    const int pairs = 1 + (n - 3) / 2;
    for (int k = 0; k < pairs; ++k) {
      const TPointF& q = Points[static_cast<size_t>(1 + 2 * k)];
      const TPointF& e = Points[static_cast<size_t>(2 + 2 * k)];
      elevate(s, q, e, cubic);
      s = e;
    }
  }
  AddBeziers(cubic);
}

void THtPath::AddEllipse(float X, float Y, float w, float h) {
  // The sweep stops a tenth of a degree short of a full turn, so the arc keeps a start and an end
  // that differ.
  AddArc(X, Y, w, h, 0, 359.9f, 1.0f);
}

String THtPath::AsString() const {
  // The second test keeps a path that is its own custom path from calling itself without end.
  if (!FCustomPath || FCustomPath == this) return String();
  return FCustomPath->AsString();
}

TPointF THtPath::GetPositionForAngle(double Angle, const TPointF& Center, float RadiusX,
                                     float RadiusY) {
  // Takes degrees, unlike XEllipse and ArctoBezier, which take radians. An angle of 90 gives the
  // point RadiusY below the centre.
  const double a = Angle * kDegToRad;
  return TPointF{static_cast<float>(Center.X + RadiusX * std::cos(a)),
                 static_cast<float>(Center.Y + RadiusY * std::sin(a))};
}

float THtPath::XCircle(float Angle, float Rx, float Ry) {
  // The polar-to-parametric direction is the parametric-to-polar conversion
  // with the radii exchanged.
  return THtPath::StaticClass()->XEllipse(Angle, Ry, Rx);
}

void THtPath::ArctoBezier(float CX, float CY, float RX, float RY, double StartAngle,
                          double SweepAngle, TPointFArray& Pts) {
  // Pts is left untouched here. Transform passes an empty array and takes one that is still empty
  // to mean a zero sweep.
  if (SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  // One cubic covers at most a quarter turn. A sweep of 200 degrees needs three segments and so 10
  // points: the start, then two controls and an end for each. The sign of the sweep carries over
  // into seg, so negative sweeps run backwards.
  const int n = static_cast<int>(std::ceil(std::fabs(SweepAngle) / (kPi / 2)));
  Pts.assign(static_cast<size_t>(3 * n + 1), TPointF{});
  const double seg = SweepAngle / n;
  const double h = seg / 2;
  const double ch = std::cos(h), sh = std::sin(h);
  // Each segment is first laid out on the unit circle, symmetric about the x axis, from -h to h.
  // The control points lie on the tangents at its ends, which fixes y1 once x1 is chosen; the
  // small addend keeps the division finite when a positive sweep is tiny. For a quarter turn x1 is
  // about 1.098 and y1 about 0.317.
  const double k = 4.0 / 3.0 * (1 - ch);
  const double x1 = ch + k;
  const double y1 = sh - k * ch / (sh + 0.0001);
  // Rotates by the segment's middle angle first and scales by the radii afterwards, so angles are
  // parametric ones on the ellipse.
  auto place = [&](double x, double y, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    return TPointF{static_cast<float>(CX + RX * (x * c - y * s)),
                   static_cast<float>(CY + RY * (x * s + y * c))};
  };
  Pts[0] = place(ch, -sh, StartAngle + h);
  for (int i = 0; i < n; ++i) {
    const double theta = StartAngle + i * seg + h;
    Pts[static_cast<size_t>(3 * i + 1)] = place(x1, -y1, theta);
    Pts[static_cast<size_t>(3 * i + 2)] = place(x1, y1, theta);
    Pts[static_cast<size_t>(3 * i + 3)] = place(ch, sh, theta);
  }
}

// --- THtCustomPath ----------------------------------------------------------

THtCustomPath::THtCustomPath(bool AForClip) : THtPath(AForClip) { FCustomPath = this; }

namespace {

// Room for Need records and a few more, out of line: a kept path seldom
// grows, and the record makers stay short.
[[gnu::noinline]] void Grow(std::vector<THtPathRec>& Recs, size_t Need) { Recs.resize(Need + 4); }

}  // namespace

// The returned pointer holds only until the next call that may enlarge FRecs, since growing can
// move the records. Slots are reused after Clear, hence the Reset.
PHtPathRec THtCustomPath::Add() {
  ++FCount;
  // Growing leaves four spare slots: the first Add on a new path makes five, the sixth makes ten.
  if (static_cast<size_t>(FCount) > FRecs.size()) Grow(FRecs, static_cast<size_t>(FCount));
  THtPathRec& r = FRecs[static_cast<size_t>(FCount - 1)];
  Reset(r);
  return &r;
}

PHtPathRec THtCustomPath::GetRec(int Index) {
  // Checked against FCount, not the vector's size, because slots past FCount exist but hold stale
  // records.
  if (Index < 0 || Index >= FCount) ListIndexError(Index);
  return &FRecs[static_cast<size_t>(Index)];
}

const THtPathRec* THtCustomPath::GetRec(int Index) const {
  if (Index < 0 || Index >= FCount) ListIndexError(Index);
  return &FRecs[static_cast<size_t>(Index)];
}

void THtCustomPath::Clear() {
  // Emptying the lists without dropping the records keeps their memory for the next path built
  // here.
  for (int i = 0; i < FCount; ++i) FRecs[static_cast<size_t>(i)].Points.clear();
  FCount = 0;
}

// Creating through the metaclass gives the copy the same class as this path. The clip flag is not
// carried over, and the fill mode is set separately because Assign copies records only. The caller
// owns the result.
THtPath* THtCustomPath::Clone() const {
  THtPath* p = MetaClass()->Create(false);
  if (auto* cp = ObjectAs<THtCustomPath>(p)) {
    cp->Assign(this);
  } else if (p->CustomPath()) {
    p->CustomPath()->Assign(this);
  }
  p->SetFillModeWinding(GetFillModeWinding());
  return p;
}

void THtCustomPath::StartFigure() { Add()->Kind = prStartFigure; }

void THtCustomPath::CloseFigure() { Add()->Kind = prCloseFigure; }

void THtCustomPath::AddArc(float X, float Y, float w, float h, float StartAngle,
                           float SweepAngle, float Width) {
  (void)Width;
  PHtPathRec r = Add();
  r->Kind = prArc;
  // Three pairs: corner of the ellipse's box, its size, then start and sweep in degrees. Only the
  // first pair is a position, which Translate and GetBounds rely on.
  r->Points = {TPointF{X, Y}, TPointF{w, h}, TPointF{StartAngle, SweepAngle}};
}

void THtCustomPath::AddRectangle(float X, float Y, float w, float h) {
  // Makes room for all five records at once, as the slots are then indexed directly without Add.
  // Going past MoveTo and LineTo also means no record is merged, so even an empty rectangle yields
  // a move, three lines and a close.
  const size_t need = static_cast<size_t>(FCount) + 5;
  if (FRecs.size() < need) Grow(FRecs, need);
  const TPointF pts[4] = {{X, Y}, {X + w, Y}, {X + w, Y + h}, {X, Y + h}};
  for (int i = 0; i < 4; ++i) {
    THtPathRec& r = FRecs[static_cast<size_t>(FCount++)];
    Reset(r);
    r.Kind = i == 0 ? prMoveTo : prLineTo;
    r.Point = pts[i];
  }
  THtPathRec& c = FRecs[static_cast<size_t>(FCount++)];
  Reset(c);
  c.Kind = prCloseFigure;
}

void THtCustomPath::AddBeziers(const TPointFArray& Points) {
  if (Points.size() < 3) return;
  TPointF a = LastPoint();
  // Points come in threes, two controls and an end; with seven points the last is ignored.
  const size_t groups = Points.size() / 3;
  for (size_t g = 0; g < groups; ++g) {
    const TPointF& c1 = Points[3 * g];
    const TPointF& c2 = Points[3 * g + 1];
    const TPointF& e = Points[3 * g + 2];
    // The comparison is with the end of the previous group, or the path's last point for the first
    // group.
    if (std::fabs(e.X - a.X) <= Tolerance && std::fabs(e.Y - a.Y) <= Tolerance) {
      // A curve that returns to its start point collapses to a line.
      LineTo(e.X, e.Y);
    } else {
      PHtPathRec r = Add();
      r->Kind = prCurveTo;
      r->Points = {c1, c2, e};
    }
    a = e;
  }
}

void THtCustomPath::AddPath(const THtPath* APath) {
  const auto* src = ObjectAs<THtCustomPath>(APath);
  // Only a path that is itself a THtCustomPath can be appended.
  if (!src) throw EInvalidCast(SInvalidCast);
  // Copy first: a path may be appended to itself.
  const int n = src->FCount;
  std::vector<THtPathRec> recs(src->FRecs.begin(), src->FRecs.begin() + n);
  for (THtPathRec& r : recs) *Add() = std::move(r);
}

// Curves contribute their control points and arcs their whole ellipse, so the box encloses the
// path but may be larger than the drawn shape. An empty path gives a zero rectangle, even with a
// matrix.
void THtCustomPath::GetBounds(TRectF& R, const THtMatrixData* M) const {
  if (FCount == 0) {
    R = TRectF{};
    return;
  }
  constexpr float kStartMin = 2147483648.0f, kStartMax = -2147483648.0f;
  float l = kStartMin, t = kStartMin, r = kStartMax, b = kStartMax;
  auto include = [&](const TPointF& p) {
    l = std::min(l, p.X);
    t = std::min(t, p.Y);
    r = std::max(r, p.X);
    b = std::max(b, p.Y);
  };
  for (int i = 0; i < FCount; ++i) {
    const THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    if (IsPointRec(rec.Kind)) {
      include(rec.Point);
    } else if (rec.Kind == prArc || rec.Kind == prEllipse) {
      if (rec.Points.size() >= 2) {
        include(rec.Points[0]);
        // Including both corners also handles a negative width or height.
        include(TPointF{rec.Points[0].X + rec.Points[1].X, rec.Points[0].Y + rec.Points[1].Y});
      }
    } else {
      for (const TPointF& p : rec.Points) include(p);
    }
  }
  // A side still at its starting value met no point. A path of figure markers alone thus gives
  // zeros instead of huge limits.
  if (l == kStartMin) l = 0;
  if (t == kStartMin) t = 0;
  if (r == kStartMax) r = 0;
  if (b == kStartMax) b = 0;
  R = TRectF{l, t, r, b};
  // The matrix is applied to the finished box, not to each point.
  if (M) R = M->TransformRect(R);
}

void THtCustomPath::Transform(const THtMatrixData& M) {
  for (int i = 0; i < FCount; ++i) {
    THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    switch (rec.Kind) {
      case prMoveTo:
      case prLineTo:
        rec.Point = M.TransformPoint(rec.Point);
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& p : rec.Points) p = M.TransformPoint(p);
        break;
      case prEllipse:
        if (!rec.Points.empty()) rec.Points[0] = M.TransformPoint(rec.Points[0]);
        break;
      case prArc: {
        // A corner, a size and two angles cannot describe a rotated or skewed arc, so it is
        // converted to cubic curves before the matrix is applied.
        if (rec.Points.size() < 3) break;
        const TPointF o = rec.Points[0], sz = rec.Points[1], ang = rec.Points[2];
        TPointFArray pts;
        ArctoBezier(o.X + sz.X / 2, o.Y + sz.Y / 2, sz.X / 2, sz.Y / 2, ang.X * kDegToRad,
                    ang.Y * kDegToRad, pts);
        for (TPointF& p : pts) p = M.TransformPoint(p);
        // A curve record holds whole segments that start at the previous
        // end: the arc's own start point is joined by a line (or starts the
        // figure with a move), and a zero sweep leaves only that point.
        const TPointF start =
            pts.empty() ? M.TransformPoint(GetPositionForAngle(ang.X, TPointF{o.X + sz.X / 2, o.Y + sz.Y / 2}, sz.X / 2, sz.Y / 2))
                        : pts[0];
        if (!pts.empty()) pts.erase(pts.begin());
        const bool first = i == 0 || FRecs[static_cast<size_t>(i - 1)].Kind == prCloseFigure;
        // Earlier records have already been transformed, so both points are compared in the new
        // coordinates.
        TPointF prevEnd = i > 0 ? RecEnd(FRecs[static_cast<size_t>(i - 1)]) : TPointF{};
        const bool joined = !first && std::fabs(prevEnd.X - start.X) <= Tolerance &&
                            std::fabs(prevEnd.Y - start.Y) <= Tolerance;
        if (pts.empty()) {
          rec.Kind = first ? prMoveTo : prLineTo;
          rec.Point = start;
          rec.Points.clear();
          break;
        }
        // The curve must be complete before Add below, which may move the records and leave rec
        // dangling.
        rec.Kind = prCurveTo;
        rec.Points = std::move(pts);
        if (!joined) {
          THtPathRec lead;
          lead.Kind = first ? prMoveTo : prLineTo;
          lead.Point = start;
          Add();  // room for one more record
          // Shifts the tail from the end so nothing is overwritten. With a move at 0 and an arc at
          // 1, the curve goes to 2, the joining line goes to 1, and i steps to 2. The loop tests
          // the enlarged FCount, so later records are still reached.
          for (int k = FCount - 1; k > i; --k)
            FRecs[static_cast<size_t>(k)] = std::move(FRecs[static_cast<size_t>(k - 1)]);
          FRecs[static_cast<size_t>(i)] = std::move(lead);
          ++i;  // skip the curve just moved up
        }
        break;
      }
      default:
        break;
    }
  }
}

void THtCustomPath::MoveTo(float CX, float CY) {
  if (FCount > 0) {
    THtPathRec& last = FRecs[static_cast<size_t>(FCount - 1)];
    if (last.Kind == prMoveTo) {
      // Of several moves in a row only the last counts, so the record is overwritten.
      last.Point = TPointF{CX, CY};
      return;
    }
    const TPointF cur = last.Kind == prLineTo ? last.Point : LastPoint();
    // A move to the current point is dropped to keep the figure connected: lines added from (0, 0)
    // to (10, 0) and from (10, 0) to (10, 5) become one move and two lines. After a close the move
    // is kept, since a new figure begins.
    if (last.Kind != prCloseFigure && HtSameValue(cur.X, CX) && HtSameValue(cur.Y, CY)) return;
  }
  PHtPathRec r = Add();
  r->Kind = prMoveTo;
  r->Point = TPointF{CX, CY};
}

void THtCustomPath::LineTo(float X, float Y) {
  if (FCount >= 2) {
    THtPathRec& last = FRecs[static_cast<size_t>(FCount - 1)];
    const THtPathRec& prev = FRecs[static_cast<size_t>(FCount - 2)];
    // Merging needs two point records at the end, as the direction of the last line is taken from
    // both.
    if (last.Kind == prLineTo && IsPointRec(prev.Kind)) {
      const TPointF L = last.Point, P = prev.Point;
      auto same = [this](float a, float b) { return std::fabs(a - b) <= Tolerance; };
      if (same(X, L.X) && same(Y, L.Y)) return;
      // A straight run is extended in place only while it goes on in the
      // same direction: a run that turns back keeps its far end, or the
      // stroke would lose the part it retraces.
      if (same(X, L.X) && same(X, P.X) && (L.Y - P.Y) * (Y - L.Y) > 0) {
        // After a line from (0, 0) to (0, 5), a line to (0, 9) gives 5 * 4 > 0 and stretches it. A
        // line to (0, 2) gives 5 * -3 and becomes a record of its own.
        last.Point.Y = Y;
        return;
      }
      if (same(Y, L.Y) && same(Y, P.Y) && (L.X - P.X) * (X - L.X) > 0) {
        last.Point.X = X;
        return;
      }
    }
  }
  // A line straight after a close is stored as a move, so its point becomes the start of the next
  // figure.
  const bool afterClose = FCount > 0 && FRecs[static_cast<size_t>(FCount - 1)].Kind == prCloseFigure;
  PHtPathRec r = Add();
  r->Kind = afterClose ? prMoveTo : prLineTo;
  r->Point = TPointF{X, Y};
}

void THtCustomPath::AddEllipse(float X, float Y, float w, float h) {
  PHtPathRec r = Add();
  r->Kind = prEllipse;
  // Kept as one record of corner and size, where the base class would add an arc.
  r->Points = {TPointF{X, Y}, TPointF{w, h}};
}

void THtCustomPath::Translate(float dx, float dy) {
  for (int i = 0; i < FCount; ++i) {
    THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    switch (rec.Kind) {
      case prMoveTo:
      case prLineTo:
        rec.Point.X += dx;
        rec.Point.Y += dy;
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& p : rec.Points) {
          p.X += dx;
          p.Y += dy;
        }
        break;
      case prArc:
      case prEllipse:
        // The other entries are a size and, for arcs, angles, which a shift must not change.
        if (!rec.Points.empty()) {
          rec.Points[0].X += dx;
          rec.Points[0].Y += dy;
        }
        break;
      default:
        break;
    }
  }
}

void THtCustomPath::DrawPath(THtCanvas* Canvas, THtPen* Pen) const {
  TPointF cur;
  for (int i = 0; i < FCount; ++i) {
    const THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    switch (rec.Kind) {
      case prMoveTo:
        cur = rec.Point;
        break;
      case prLineTo:
        Canvas->DrawLine(Pen, cur.X, cur.Y, rec.Point.X, rec.Point.Y);
        cur = rec.Point;
        break;
      case prArc:
        if (rec.Points.size() >= 3) {
          const TPointF o = rec.Points[0], sz = rec.Points[1], ang = rec.Points[2];
          Canvas->DrawArc(Pen, o.X, o.Y, sz.X, sz.Y, ang.X, ang.Y);
          // The next line starts where the arc ends: start 180 and sweep 90 lead to 270, the top
          // of the ellipse.
          cur = GetPositionForAngle(static_cast<double>(ang.X) + ang.Y,
                                    TPointF{o.X + sz.X / 2, o.Y + sz.Y / 2}, sz.X / 2, sz.Y / 2);
        }
        break;
      case prEllipse:
        if (rec.Points.size() >= 2)
          Canvas->DrawEllipse(Pen, rec.Points[0].X, rec.Points[0].Y, rec.Points[1].X,
                              rec.Points[1].Y);
        break;
      default:
        break;
    }
  }
}

TPointF THtCustomPath::LastPoint() const {
  int i = FCount - 1;
  // Figure markers have no position, so after a close this gives the last drawn point, not the
  // start of the closed figure. An empty path gives the origin, which callers cannot tell from a
  // real point there.
  while (i >= 0 && (FRecs[static_cast<size_t>(i)].Kind == prStartFigure ||
                    FRecs[static_cast<size_t>(i)].Kind == prCloseFigure))
    --i;
  if (i < 0) return TPointF{};
  const THtPathRec& rec = FRecs[static_cast<size_t>(i)];
  switch (rec.Kind) {
    case prMoveTo:
    case prLineTo:
      return rec.Point;
    case prCurveTo:
    case prPolyline:
      return rec.Points.empty() ? TPointF{} : rec.Points.back();
    case prArc:
      if (rec.Points.size() >= 3) {
        const TPointF o = rec.Points[0], sz = rec.Points[1], ang = rec.Points[2];
        return GetPositionForAngle(static_cast<double>(ang.X) + ang.Y,
                                   TPointF{o.X + sz.X / 2, o.Y + sz.Y / 2}, sz.X / 2, sz.Y / 2);
      }
      return TPointF{};
    default:
      return TPointF{};
  }
}

bool THtCustomPath::IsRect() const {
  // A cheap early exit for longer paths. Record 0 is not examined as a line; it only supplies the
  // start for record 1.
  if (FCount > 7) return false;
  int lines = 0;
  for (int i = 1; i < FCount; ++i) {
    const THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    const THtPathRec& prev = FRecs[static_cast<size_t>(i - 1)];
    switch (rec.Kind) {
      case prLineTo:
        // Each line must be exactly horizontal or vertical, with no tolerance.
        if (rec.Point.X != prev.Point.X && rec.Point.Y != prev.Point.Y) return false;
        ++lines;
        break;
      case prMoveTo:
      case prCurveTo:
      case prArc:
      case prEllipse:
      case prQCurveto:
        return false;
      default:
        break;
    }
  }
  // Three lines are enough when a close record supplies the last side, as AddRectangle stores it;
  // four occur when the outline is drawn back to its start.
  return lines == 3 || lines == 4;
}

bool THtCustomPath::HasCurves() const {
  for (int i = 0; i < FCount; ++i) {
    const THtPathRecKind k = FRecs[static_cast<size_t>(i)].Kind;
    if (k == prCurveTo || k == prArc || k == prEllipse || k == prQCurveto) return true;
  }
  return false;
}

void THtCustomPath::Assign(const THtCustomPath* ASource) {
  // A null source leaves the path unchanged. The self test is required because a vector may not be
  // assigned from its own range.
  if (!ASource || ASource == this) return;
  FRecs.assign(ASource->FRecs.begin(), ASource->FRecs.begin() + ASource->FCount);
  FCount = ASource->FCount;
}

// Appends to Res without clearing it first. Res must be a different path, since rec refers into
// this one's records while Res grows.
void THtCustomPath::Flatten(float ATolerance, THtCustomPath* Res) const {
  if (!Res) return;
  // The lower limit keeps the division for the step count away from zero.
  const float t = std::max(ATolerance, 0.001f);
  // The square of a quarter of the tolerance, to be compared with squared lengths: tolerance 0.4
  // gives 0.01, a step of 0.1.
  const float minStep = ATolerance * ATolerance / 16;
  auto append = [Res](THtPathRecKind K, const TPointF& P) {
    PHtPathRec r = Res->Add();
    r->Kind = K;
    r->Point = P;
  };
  for (int i = 0; i < FCount; ++i) {
    const THtPathRec& rec = FRecs[static_cast<size_t>(i)];
    switch (rec.Kind) {
      case prMoveTo:
        append(prMoveTo, rec.Point);
        break;
      case prCloseFigure:
        Res->Add()->Kind = prCloseFigure;
        break;
      case prLineTo: {
        if (i > 0 && Res->FCount > 0) {
          THtPathRec& last = Res->FRecs[static_cast<size_t>(Res->FCount - 1)];
          if (IsPointRec(last.Kind)) {
            const float dx = rec.Point.X - last.Point.X, dy = rec.Point.Y - last.Point.Y;
            if (dx * dx + dy * dy < minStep) {
              // A step that short moves the previous point instead of adding a line, so the output
              // still ends at the exact source point.
              last.Point = rec.Point;
              break;
            }
          }
        }
        append(prLineTo, rec.Point);
        break;
      }
      case prCurveTo: {
        // Read from the source path, not from Res, so that dropped or moved output points do not
        // bend the curve.
        TPointF p0 = i > 0 ? RecEnd(FRecs[static_cast<size_t>(i - 1)]) : TPointF{};
        const size_t groups = rec.Points.size() / 3;
        for (size_t g = 0; g < groups; ++g) {
          const TPointF c1 = rec.Points[3 * g], c2 = rec.Points[3 * g + 1],
                        e = rec.Points[3 * g + 2];
          const double chord = std::hypot(static_cast<double>(e.X) - p0.X,
                                          static_cast<double>(e.Y) - p0.Y);
          double nn = std::nearbyint(chord * 0.2 / t);
          // Longer chords get more lines, between 3 and 10: chord 10 with tolerance 0.5 gives 4. A
          // non-finite count falls back to 3.
          const int n = static_cast<int>(std::clamp(std::isfinite(nn) ? nn : 3.0, 3.0, 10.0));
          // Polynomial coefficients of the cubic: ((a*u + b)*u + c)*u + p0.
          const double cx = 3.0 * (c1.X - p0.X), cy = 3.0 * (c1.Y - p0.Y);
          const double bx = 3.0 * (c2.X - c1.X) - cx, by = 3.0 * (c2.Y - c1.Y) - cy;
          const double ax = e.X - p0.X - cx - bx, ay = e.Y - p0.Y - cy - by;
          for (int k = 1; k <= n; ++k) {
            // Starts at k = 1 because the start point is already in place; the last step, u = 1,
            // lands on the curve's end.
            const double u = static_cast<double>(k) / n;
            const TPointF p{static_cast<float>(((ax * u + bx) * u + cx) * u + p0.X),
                            static_cast<float>(((ay * u + by) * u + cy) * u + p0.Y)};
            // Skips points that would add a line of zero length.
            if (Res->FCount > 0 && Res->LastPoint() == p) continue;
            append(prLineTo, p);
          }
          p0 = e;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace ht
