/*
 * Mirrors brushes, pens, paths and bitmaps into framework objects, converting conventions on the
 * way: gradient angles become points relative to the filled shape, dash offsets become multiples
 * of the line width, and radial stops are counted from the edge. The brush and pen setters call
 * the base class first, which matters for dashes because UpdateCustomDash reads the stored
 * pattern, offset and width. Path building writes each figure to the framework path and to the
 * device-independent records, so the two must be edited together. FrameworkPathOf turns paths of
 * other classes into framework paths by replaying their records.
 */
#include "htcanvasfmx/attributesfmx.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "framework/canvas.h"

namespace ht {

// The path alone has a hand-written class reference, because its Create takes AForClip and it
// overrides XEllipse; the others use the generic templates.
HT_IMPLEMENT_CLASS(THtBrushFMX, THtBrushClassOf<THtBrushFMX>, THtBrush)
HT_IMPLEMENT_CLASS(THtPenFMX, THtPenClassOf<THtPenFMX>, THtPen)
HT_IMPLEMENT_CLASS(THtPathFMX, THtPathFMXClass, THtPath)
HT_IMPLEMENT_CLASS(THtBitmapFMX, THtBitmapClassOf<THtBitmapFMX>, THtBitmap)

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// A relative position that is not a number (a box of no width) counts as 0.
double Relative(double V) { return std::isfinite(V) ? V : 0; }

}  // namespace

// --- Brush --------------------------------------------------------------------

THtBrushFMX::THtBrushFMX(uint32_t AColor)
    : THtBrush(AColor), Brush(std::make_unique<TBrush>(bkSolid, AColor)) {}

// Chooses between three readings of R: an empty R leaves the angle to decide, an R equal to the
// fill rectangle gives a line through the centre, and any other R supplies the two end points
// itself. Positions are fractions of the filled shape, 0 to 1 from left to right and from top to
// bottom.
THtBrushFMX::THtBrushFMX(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
                         const TRectF& AFillRect)
    : THtBrush(R, StartColor, EndColor, AAngle, AFillRect),
      Brush(std::make_unique<TBrush>(bkGradient, StartColor)) {
  TBrushGradient& g = Brush->Gradient;
  g.Style = gsLinear;
  const TRectF& F = FillRect;
  // The angle turns clockwise from straight up and Y grows downwards, so the direction is (sin a,
  // -cos a): 90 degrees gives (1, 0).
  const double a = static_cast<double>(Angle) * kDegToRad;
  if (R.Left == R.Right && R.Top == R.Bottom) {
    // A gradient given by its angle alone runs across the whole shape from
    // the corner the angle points away from: 0 bottom to top, 90 left to
    // right, 180 top to bottom, 270 right to left.
    const float deg = Angle;
    // At 90 degrees the start is (0, 1) and the stop (1, 1); at 270 the start is (1, 0) and the
    // stop (0, 0).
    g.StartPosition = TPointD{deg <= 180 ? 0.0 : 1.0, deg > 90 && deg <= 270 ? 0.0 : 1.0};
    g.StopPosition =
        TPointD{g.StartPosition.X + std::sin(a), g.StartPosition.Y - std::cos(a)};
  } else if (R == F) {
    // A CSS gradient: the gradient line through the centre in the angle's
    // direction, as long as the box's extent along it.
    const double dx = std::sin(a), dy = -std::cos(a);
    // Half the line's length in the unit square. At 90 degrees it is 0.5, so the line runs from
    // (0, 0.5) to (1, 0.5); at 45 it is about 0.707, which takes it exactly from corner (0, 1) to
    // corner (1, 0).
    const double half = (std::fabs(dx) + std::fabs(dy)) / 2;
    g.StartPosition = TPointD{0.5 - dx * half, 0.5 - dy * half};
    g.StopPosition = TPointD{0.5 + dx * half, 0.5 + dy * half};
  } else {
    // With F from 0 to 200 and R.Left at 50 the start is at 0.25. A width or height of zero makes
    // the division infinite or not a number, which Relative turns into 0. The angle plays no part
    // in this case.
    const double w = F.Width(), h = F.Height();
    g.StartPosition = TPointD{Relative((R.Left - F.Left) / w), Relative((R.Top - F.Top) / h)};
    g.StopPosition = TPointD{Relative((R.Right - F.Left) / w), Relative((R.Bottom - F.Top) / h)};
  }
}

// The offsets and the centre go to the base class; the framework gradient is built from the focal
// point, the radius and the matrix. No colours are passed in, they come through SetGradientColors.
THtBrushFMX::THtBrushFMX(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX,
                         float AFY, float ARadius, const THtMatrixData& AMatrix)
    : THtBrush(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix),
      Brush(std::make_unique<TBrush>(bkGradient, 0)) {
  TBrushGradient& g = Brush->Gradient;
  g.Style = gsRadial;
  // The circle of ARadius around the focal point, scaled about its centre
  // and moved by the matrix.
  g.RadialCenter = TPointD{AFX, AFY};
  g.RadialRadius = ARadius;
  if (AMatrix.Flags != mfIdentity) {
    // The translation is added to the focal point while the scale goes to RadialScale, so with a31
    // at 10 and AFX at 5 the centre lies at 15 whatever a11 is.
    g.RadialCenter = TPointD{AMatrix.a31() + AFX, AMatrix.a32() + AFY};
    g.RadialScale = TPointD{AMatrix.a11(), AMatrix.a22()};
  }
}

void THtBrushFMX::SetColor(uint32_t Value) {
  THtBrush::SetColor(Value);
  // GetColor answers from this copy, not from the base's.
  Brush->Color = Value;
}

void THtBrushFMX::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  THtBrush::SetGradientColors(Positions, Colors);
  // Positions and colours are paired up to the shorter array, so surplus entries of the longer one
  // are ignored.
  const size_t n = std::min(Positions.size(), Colors.size());
  std::vector<TGradientPoint>& points = Brush->Gradient.Points;
  if (points.size() < n) points.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Walking the stops backwards keeps the mirrored positions ascending: 0, 0.3, 1 become 0, 0.7,
    // 1.
    if (Kind == hbRadial) {
      // Radial points count from the edge: the stops are mirrored with
      // their colours, so a stop at 0.3 stays 0.3 of the radius from the
      // centre.
      points[i] = TGradientPoint{Colors[n - 1 - i], 1.0 - Positions[n - 1 - i]};
    } else {
      points[i] = TGradientPoint{Colors[i], Positions[i]};
    }
  }
}

// --- Pen ----------------------------------------------------------------------

THtPenFMX::THtPenFMX(uint32_t AColor, float AWidth)
    : THtPen(AColor, AWidth), Pen(std::make_unique<TStrokeBrush>(bkSolid, AColor)) {
  // GetWidth and GetDashOffset read the thickness from here, so it must be set along with the
  // base's width.
  Pen->Thickness = AWidth;
}

// Reads the style from the framework pen, so the answer reflects the dash that is stroked.
THtPenStyle THtPenFMX::GetStyle() const {
  switch (Pen->Dash) {
    case sdSolid:
      return hpsSolid;
    case sdDash:
      return hpsDash;
    case sdDot:
      return hpsDot;
    case sdDashDot:
      return hpsDashDot;
    case sdDashDotDot:
      return hpsDashDotDot;
    // A custom pattern matches none of the named dashes and is reported as hpsClear.
    case sdCustom:
      return hpsClear;
  }
  return hpsSolid;
}

THtLineJoin THtPenFMX::GetLineJoin() const {
  switch (Pen->Join) {
    case sjMiter:
      return ljMiter;
    case sjBevel:
      return ljBevel;
    case sjRound:
      return ljRound;
  }
  return ljMiter;
}

float THtPenFMX::GetDashOffset() const {
  return static_cast<float>(Pen->DashOffset * (Pen->Thickness > 0 ? Pen->Thickness : 1.0));
}

void THtPenFMX::SetColor(uint32_t Value) {
  THtPen::SetColor(Value);
  Pen->Color = Value;
}

void THtPenFMX::SetWidth(float Value) {
  THtPen::SetWidth(Value);
  Pen->Thickness = Value;
}

void THtPenFMX::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  // The other styles have no framework dash of their own: the dash stays.
  if (Value == hpsSolid)
    Pen->Dash = sdSolid;
  else if (Value == hpsDash)
    Pen->Dash = sdDash;
  else if (Value == hpsDot)
    Pen->Dash = sdDot;
}

void THtPenFMX::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  // A join other than bevel or round is stroked as a miter.
  Pen->Join = Value == ljBevel ? sjBevel : Value == ljRound ? sjRound : sjMiter;
}

// Needs the base's pattern, offset and width to be stored already. An offset of 6 at width 3 is
// handed over as 2; a width of zero counts as 1 to avoid dividing by zero.
void THtPenFMX::UpdateCustomDash() {
  // The framework keeps the offset in line widths, like the pattern.
  const double w = FWidth > 0 ? FWidth : 1.0;
  Pen->SetCustomDash(std::vector<double>(Dashes.begin(), Dashes.end()), FDashOffset / w);
}

void THtPenFMX::SetDashOffset(float Value) {
  THtPen::SetDashOffset(Value);
  // An offset alone makes no dash: it waits for a pattern.
  if (!Dashes.empty())
    UpdateCustomDash();
  else
    Pen->DashOffset = Value / (FWidth > 0 ? FWidth : 1.0f);
}

void THtPenFMX::SetDashes(const TSingleArray& ADashes) {
  THtPen::SetDashes(ADashes);
  // An offset set before the pattern takes effect here, as the update reads it from the base's
  // state.
  UpdateCustomDash();
}

// --- Path ---------------------------------------------------------------------

THtPath* THtPathFMXClass::Create(bool AForClip) const { return NewObject<THtPathFMX>(AForClip); }

float THtPathFMXClass::XEllipse(float Angle, float Rx, float Ry) const {
  (void)Rx;
  (void)Ry;
  return Angle;
}

THtPathFMX::THtPathFMX(bool AForClip) : THtPath(AForClip) {
  // The methods below use the records without a null check, so they must exist from construction
  // on.
  FCustomPath = new THtCustomPath(AForClip);
}

void THtPathFMX::SetFillModeWinding(bool Value) {
  FFillModeWinding = Value;
  // The two flags are opposites: winding on means EvenOdd off.
  Path.EvenOdd = !Value;
}

void THtPathFMX::BeginPath() { FCustomPath->BeginPath(); }

// BeginPath leaves the framework path untouched; the end of the path closes its last figure.
void THtPathFMX::EndPath() {
  Path.ClosePath();
  FCustomPath->EndPath();
}

void THtPathFMX::Clear() {
  Path.Clear();
  // Set again so that the fill rule outlives the clearing, whatever Path.Clear does with the flag.
  Path.EvenOdd = !FFillModeWinding;
  FCustomPath->Clear();
}

// The caller owns the result. The constructor gives the clone its own records, which are then
// filled from this path; copying the pointer instead would leave two paths editing the same
// records.
THtPath* THtPathFMX::Clone() const {
  auto* p = new THtPathFMX(FForClip);
  p->Path = Path;
  p->FFillModeWinding = FFillModeWinding;
  p->FCustomPath->Assign(FCustomPath);
  return p;
}

void THtPathFMX::CloseFigure() {
  // A figure of one point, or one just closed, is left alone in both paths.
  if (Path.Count() < 2 || Path.Points().back().Kind == ppClose) return;
  Path.ClosePath();
  FCustomPath->CloseFigure();
}

void THtPathFMX::AddLine(float x1, float y1, float x2, float y2) {
  const TPointD from{x1, y1};
  // A line starting exactly where the path ends continues the figure: (0,0)-(10,0) followed by
  // (10,0)-(10,5) needs one move. Any other start opens a new figure. The emptiness test comes
  // first, before the last point is asked for.
  if (Path.IsEmpty() || !(Path.LastPoint() == from)) Path.MoveTo(from);
  Path.LineTo(TPointD{x2, y2});
  FCustomPath->AddLine(x1, y1, x2, y2);
}

void THtPathFMX::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle,
                        float Width) {
  // The framework wants a centre and radii instead of a box: X 10 with w 20 becomes centre 20 and
  // radius 10. Width goes to the records alone.
  Path.AddArc(TPointD{X + w / 2.0, Y + h / 2.0}, TPointD{w / 2.0, h / 2.0}, StartAngle,
              SweepAngle);
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
}

void THtPathFMX::AddRectangle(float X, float Y, float w, float h) {
  // The sums are made in double, so adding a small size to a large coordinate is not rounded to
  // float.
  Path.AddRectangle(TRectD{X, Y, X + static_cast<double>(w), Y + static_cast<double>(h)}, 0, 0,
                    AllCorners, ctBevel);
  FCustomPath->AddRectangle(X, Y, w, h);
}

void THtPathFMX::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  Path.AddRectangle(TRectD{X, Y, X + static_cast<double>(w), Y + static_cast<double>(h)}, RadiusX,
                    RadiusY, AllCorners, ctRound);
  FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
}

void THtPathFMX::AddBeziers(const TPointFArray& Points) {
  // Each curve takes two control points and an end point, starting from the path's current point.
  // Seven points give two curves, and the seventh adds nothing to the framework path.
  for (size_t i = 0; i + 3 <= Points.size(); i += 3)
    Path.CurveTo(TPointD{Points[i].X, Points[i].Y}, TPointD{Points[i + 1].X, Points[i + 1].Y},
                 TPointD{Points[i + 2].X, Points[i + 2].Y});
  FCustomPath->AddBeziers(Points);
}

void THtPathFMX::AddPath(const THtPath* APath) {
  if (!APath) return;
  // A screen path is appended with its curves intact; a path of another class arrives flattened.
  if (auto* p = ObjectAs<THtPathFMX>(APath))
    Path.AddPath(p->Path);
  else
    Path.AddPath(FrameworkPathOf(APath));
  if (APath->CustomPath()) FCustomPath->AddPath(APath->CustomPath());
}

void THtPathFMX::GetBounds(TRectF& R, const THtMatrixData* M) const {
  TRectD b = Path.GetBounds();
  // Mapping the box rather than the outline can overstate the size: a circle with a box 2 wide,
  // turned by 45 degrees, gets one about 2.83 wide.
  if (M) b = MapRect(ToFrameworkMatrix(*M), b);
  R = TRectF{static_cast<float>(b.Left), static_cast<float>(b.Top), static_cast<float>(b.Right),
             static_cast<float>(b.Bottom)};
}

void THtPathFMX::Transform(const THtMatrixData& M) {
  Path.ApplyMatrix(ToFrameworkMatrix(M));
  FCustomPath->Transform(M);
}

void THtPathFMX::MoveTo(float CX, float CY) {
  Path.MoveTo(TPointD{CX, CY});
  FCustomPath->MoveTo(CX, CY);
}

void THtPathFMX::LineTo(float X, float Y) {
  Path.LineTo(TPointD{X, Y});
  FCustomPath->LineTo(X, Y);
}

// Returns a copy, so changing the result leaves Path alone. A null path, or one of another class
// without records, gives an empty result.
TPathData FrameworkPathOf(const THtPath* Path) {
  if (auto* p = ObjectAs<THtPathFMX>(Path)) return p->Path;
  TPathData res;
  const THtCustomPath* c = Path ? Path->CustomPath() : nullptr;
  if (!c) return res;
  THtCustomPath flat;
  // Flattening first leaves straight pieces, which is why the switch below has no curve cases.
  c->Flatten(0.25f, &flat);
  for (int i = 0; i < flat.Count(); ++i) {
    const THtPathRec* r = flat.GetRec(i);
    const TPointD p{r->Point.X, r->Point.Y};
    switch (r->Kind) {
      case prMoveTo:
        res.MoveTo(p);
        break;
      case prLineTo:
        res.LineTo(p);
        break;
      case prPolyline:
        // A polyline keeps its points in its own array, so p is not used for it.
        for (const TPointF& q : r->Points) res.LineTo(TPointD{q.X, q.Y});
        break;
      case prCloseFigure:
        res.ClosePath();
        break;
      default:
        break;
    }
  }
  // Path cannot be null here: a null one has no records and has returned above.
  res.EvenOdd = !Path->FillModeWinding();
  return res;
}

// --- Bitmap -------------------------------------------------------------------

THtBitmapFMX::THtBitmapFMX(int AWidth, int AHeight, bool DIB)
    : THtBitmap(AWidth, AHeight, DIB), Bitmap(std::make_unique<TBitmap>(AWidth, AHeight)) {}

TObject* THtBitmapFMX::GetCanvas() const { return Bitmap->Canvas(); }

void THtBitmapFMX::FillRect(const TRect& R, uint32_t Color) {
  TCanvas* c = Bitmap->Canvas();
  c->BeginScene();
  // Only an exact match takes the replacing route; a rectangle reaching beyond the bitmap is
  // filled over the old pixels like a smaller one.
  if (R.Left == 0 && R.Top == 0 && R.Right == Bitmap->Width() && R.Bottom == Bitmap->Height()) {
    c->Clear(Color);
  } else {
    c->Fill().Color = Color;
    c->FillRect(TRectD{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)}, 0, 0,
                AllCorners, 1, ctRound);
  }
  c->EndScene();
}

void THtBitmapFMX::DrawOnCanvas(TObject* Canvas, const TRectF& R, uint8_t Alpha,
                                bool AlphaBlend) {
  auto* c = ObjectAs<TCanvas>(Canvas);
  if (!c) throw EInvalidCast(u"Invalid class typecast");
  c->BeginScene();
  // A wholly opaque picture shown unfaded replaces what is under it: the
  // same pixels as drawn over it, by a plain copy of the rows.
  const bool blending = c->Blending();
  // Fading needs blending, so an Alpha below 255 leaves the canvas's mode as it is.
  if (!AlphaBlend && Alpha == 255) c->SetBlending(false);
  c->DrawBitmap(*Bitmap, TRectD{0, 0, double(Bitmap->Width()), double(Bitmap->Height())},
                ToRectD(R), Alpha / 255.0, true);
  // The canvas belongs to the caller, so its own mode is put back before the scene closes.
  c->SetBlending(blending);
  c->EndScene();
}

}  // namespace ht
