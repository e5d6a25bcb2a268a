// TElement: borders, column rules, page-break markers, outlines, box
// shadows and the two rounded-rectangle paths the other painters use.
//
// The geometry of a border side (its mitred trapezoid, its centre line, the
// clip polygon and the stroke of a rounded side) is computed apart from the
// surface calls, one column of the side table at a time, so that the four
// sides read as one table and a side works out only the column it draws.
// Square uniform borders cost one rectangle; square mixed sides are small
// polygons or single lines with smoothing off (crisp pixel edges); only
// rounded corners clip and anti-alias. The surface's smoothing
// is always on again when a border is done, also when painting raises.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/borderrecord.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmlcss/shadows.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htutils/colors.h"

namespace ht {

namespace {

using namespace boxrules;

// Hostile widths and radii are kept inside any surface's range.
constexpr float kMaxExtent = 1e6f;

float Finite(float V) { return std::isfinite(V) ? std::clamp(V, -kMaxExtent, kMaxExtent) : 0.0f; }

// A side width as whole pixels: 0 stays 0, a hair (at most half a pixel)
// becomes 1, any other width is truncated.
float BorderPixelWidth(float W) {
  W = Finite(W);
  if (W <= 0) return 0;
  if (W <= 0.5f) return 1;
  return std::trunc(W);
}

TRectF FiniteRect(const TRectF& R) {
  return TRectF{Finite(R.Left), Finite(R.Top), Finite(R.Right), Finite(R.Bottom)};
}

THtPenStyle PenStyleOf(TLineStyle S) {
  switch (S) {
    case lsDotted: return hpsDot;
    case lsDashed: return hpsDash;
    // Groove, ridge, inset and outset have no rendering of their own;
    // double is drawn as two solid lines.
    default: return hpsSolid;
  }
}

bool Transparent(uint32_t C) { return C == 0x1FFFFFFFu || (C >> 24) == 0; }

std::unique_ptr<THtPath> NewPath(THtCanvas* S, bool ForClip = false) {
  std::unique_ptr<THtPath> p(S->PathClass()->Create(ForClip));
  p->SetFillModeWinding(true);
  return p;
}

enum TSide { sdTop, sdRight, sdBottom, sdLeft };

// The paths borders and shadows are built in, kept between boxes so that
// painting a box makes and frees none: one per use and thread, for the
// path class of the surface last painted on (a path belongs to its class,
// not to one surface). A use whose path is lent already (a border painted
// from inside another) gets a path of its own for the call.
enum TPathUse { puSide, puClip, puShadow, puCount };

struct TPathStore {
  const THtPathClass* Class = nullptr;
  std::unique_ptr<THtPath> Paths[puCount];
  bool Lent[puCount] = {};
};
thread_local TPathStore tPaths;

class TKeptPath {
 public:
  TKeptPath(THtCanvas* S, TPathUse Use) : FUse(Use) {
    TPathStore& st = tPaths;
    const THtPathClass* cls = S->PathClass();
    if (st.Class != cls && std::none_of(std::begin(st.Lent), std::end(st.Lent), [](bool L) { return L; })) {
      for (auto& p : st.Paths) p.reset();
      st.Class = cls;
    }
    if (st.Class != cls || st.Lent[Use]) {
      FOwn = NewPath(S, Use == puClip);
      FPath = FOwn.get();
      return;
    }
    std::unique_ptr<THtPath>& kept = st.Paths[Use];
    if (kept)
      kept->Clear();
    else
      kept = NewPath(S, Use == puClip);
    st.Lent[Use] = true;
    FPath = kept.get();
  }
  ~TKeptPath() {
    if (!FOwn) tPaths.Lent[FUse] = false;
  }
  TKeptPath(const TKeptPath&) = delete;
  TKeptPath& operator=(const TKeptPath&) = delete;
  THtPath* get() const { return FPath; }
  THtPath* operator->() const { return FPath; }

 private:
  TPathUse FUse;
  THtPath* FPath = nullptr;
  std::unique_ptr<THtPath> FOwn;
};

// The paths a box's sides are built in: borrowed when a side first needs
// one (many boxes need none) and emptied for every side that takes it.
struct TSidePaths {
  THtCanvas* Surface = nullptr;
  std::optional<TKeptPath> Side, Clip;

  THtPath* SidePath() { return Fresh(Side, puSide); }
  THtPath* ClipPath() { return Fresh(Clip, puClip); }

 private:
  THtPath* Fresh(std::optional<TKeptPath>& P, TPathUse Use) {
    if (P)
      P->get()->Clear();
    else
      P.emplace(Surface, Use);
    return P->get();
  }
};

// The painting state of one DrawBorder call.
struct TBorderPaint {
  TElement* E = nullptr;
  TBorderRecord* Border = nullptr;  // the box's border, read once
  THtCanvas* Surface = nullptr;
  TRectF R;
  float TopW = 0, RightW = 0, BottomW = 0, LeftW = 0;
  float MaxRadius = 0;
  THtPen* Pen = nullptr;
  TSidePaths* Paths = nullptr;
  // The corners of the side painted, set by PrepareBorderSide before any
  // side is drawn (left unset here: the state is made for every box).
  float R1X, R1Y, R2X, R2Y;
  float D1X, D1Y, D2X, D2Y;

  float Width(TSide S) const {
    switch (S) {
      case sdTop: return TopW;
      case sdRight: return RightW;
      case sdBottom: return BottomW;
      default: return LeftW;
    }
  }
};

struct TArc {
  float X, Y, W, H, Start;
};

// The columns of the side table, each worked out only for the side that
// uses it: a square side is a mitred polygon or a centre line, a rounded
// one a clip polygon and a stroke (the whole rounded rectangle when both
// corners match, an open stroke when they do not).

// The filled polygon of a square side.
std::array<TPointF, 5> SideTrapezoid(const TBorderPaint& P, TSide S) {
  const float L = P.R.Left, T = P.R.Top, R = P.R.Right, B = P.R.Bottom;
  const float TopW = P.TopW, RightW = P.RightW, BottomW = P.BottomW, LeftW = P.LeftW;
  switch (S) {
    case sdTop: return {{{L, T - 0.5f}, {R, T - 0.5f}, {R - RightW, T + TopW}, {L + LeftW, T + TopW}, {L, T}}};
    case sdRight: return {{{R, T}, {R, B}, {R - RightW, B - BottomW}, {R - RightW, T + TopW}, {R, T}}};
    case sdBottom:
      return {{{L, B + 0.5f}, {L + LeftW, B - BottomW}, {R - RightW, B - BottomW}, {R, B + 0.5f}, {L, B + 0.5f}}};
    default: return {{{L, T - 0.5f}, {L + LeftW, T + TopW}, {L + LeftW, B - BottomW}, {L, B + 0.5f}, {L, T - 0.5f}}};
  }
}

// The centre line of a thin or lonely square side.
struct TSideLine {
  TPointF From, To;
  bool Smoothing;
};

TSideLine SideLine(const TBorderPaint& P, TSide S) {
  const float L = P.R.Left, T = P.R.Top, R = P.R.Right, B = P.R.Bottom;
  const float TopW = P.TopW, RightW = P.RightW, BottomW = P.BottomW, LeftW = P.LeftW;
  switch (S) {
    case sdTop: return {{L + LeftW / 2, T + TopW / 2}, {R - RightW / 2, T + TopW / 2}, false};
    case sdRight: return {{R - RightW / 2, T + TopW / 2}, {R - RightW / 2, B - BottomW / 2}, false};
    case sdBottom:
      return {{L + LeftW / 2, B - BottomW / 2}, {R - RightW / 2, B - BottomW / 2}, LeftW != 0 || RightW != 0};
    default: return {{L + LeftW / 2, T + TopW / 2}, {L + LeftW / 2, B - BottomW / 2}, false};
  }
}

// The mitre point of a horizontal side at the corner on the vertical edge
// EdgeX (Inward: +1 left edge, -1 right edge), next to a side of width Wn.
TPointF HorizontalMitre(const TBorderPaint& P, float SideW, float EdgeX, float Inward, float Wn, float SideEdgeY,
                        float Down) {
  const TRectF& r = P.R;
  const float w = r.Width(), h = r.Height();
  const float midY = r.Top + h / 2;
  if (Wn == 0 || SideW == 0) return {EdgeX, midY};
  const float e = Wn / SideW;
  if (w > h * e) return {EdgeX + Inward * h * e / 2, midY};
  return {r.Left + w / 2, SideEdgeY + Down * w / (2 * e)};
}

// The mitre point of a vertical side at the corner on the horizontal edge
// EdgeY (Down: +1 top edge, -1 bottom edge), next to a side of width Wn.
TPointF VerticalMitre(const TBorderPaint& P, float SideW, float SideEdgeX, float Inward, float Wn, float EdgeY,
                      float Down) {
  const float d = std::min(2 * (SideW + P.R1X), P.R.Width() / 2);
  const float along = Wn == 0 || SideW == 0 ? 0 : d * Wn / SideW;
  return {SideEdgeX + Inward * d, EdgeY + Down * along};
}

TPointF Moved(TPointF P, float DX, float DY) { return {P.X + DX, P.Y + DY}; }

// The clip polygon of a rounded side (its part of the box, to the mitres).
struct TSideClip {
  std::array<TPointF, 6> Points;
  size_t Count = 5;
};

TSideClip SideClip(const TBorderPaint& P, TSide S) {
  const float L = P.R.Left, T = P.R.Top, R = P.R.Right, B = P.R.Bottom;
  const float H = P.R.Height();
  const float TopW = P.TopW, RightW = P.RightW, BottomW = P.BottomW, LeftW = P.LeftW;
  TSideClip c;
  switch (S) {
    case sdTop: {
      const float pw = P.Pen ? P.Pen->Width() : 0;
      const TPointF left = HorizontalMitre(P, TopW, L, 1, LeftW, T, 1);
      const TPointF right = HorizontalMitre(P, TopW, R, -1, RightW, T, 1);
      c.Points = {{{L, T}, {R + pw / 2, T}, Moved(right, pw / 2, 0), left, {L, T}}};
      break;
    }
    case sdRight: {
      const TPointF top = VerticalMitre(P, RightW, R, -1, TopW, T, 1);
      const TPointF bottom = VerticalMitre(P, RightW, R, -1, BottomW, B, -1);
      c.Points = {{{R + 1, T - 1}, {R + 1, B + 1}, Moved(bottom, 0, 1), Moved(top, 0, 1), {R + 1, T - 1}}};
      break;
    }
    case sdBottom: {
      const TPointF left = HorizontalMitre(P, BottomW, L, 1, LeftW, B, -1);
      const TPointF right = RightW == 0 ? TPointF{R, T + H / 2} : HorizontalMitre(P, BottomW, R, -1, RightW, B, -1);
      c.Points = {{{R + 1, B + 1}, {L - 1, B + 1}, left, right, {R + 1, B + 1}, {L - 1, B - 1}}};
      c.Count = 6;
      break;
    }
    default: {
      const TPointF top = VerticalMitre(P, LeftW, L, 1, TopW, T, 1);
      const TPointF bottom = VerticalMitre(P, LeftW, L, 1, BottomW, B, -1);
      c.Points = {{{L - 1, B + 1}, {L - 1, T - 1}, Moved(top, 0, -1), Moved(bottom, 0, 1), {L - 1, B + 1}}};
      break;
    }
  }
  return c;
}

// The rounded rectangle a side with two like corners strokes (clipped to
// the side).
TRectF SideRounded(const TBorderPaint& P, TSide S) {
  const float L = P.R.Left, T = P.R.Top, R = P.R.Right, B = P.R.Bottom;
  const float TopW = P.TopW, RightW = P.RightW, BottomW = P.BottomW, LeftW = P.LeftW;
  const float m = P.Width(S) / 2;
  switch (S) {
    case sdTop: return {L - LeftW + m, T, R + RightW - m, B - BottomW + TopW};
    case sdRight: return {L, T, R, B};
    case sdBottom: return {L - LeftW + m, T + TopW - m, R + RightW - BottomW, B};
    default: return {L, T, R - RightW + m, B - BottomW + LeftW};
  }
}

// The open stroke of a side with unlike corners: the first corner's arc
// (or a move when it is square), a line, the second corner's arc.
struct TSideStroke {
  TArc FirstArc, SecondArc;
  TPointF Move, LineEnd;
};

TSideStroke SideStroke(const TBorderPaint& P, TSide S) {
  const float L = P.R.Left, T = P.R.Top, R = P.R.Right, B = P.R.Bottom;
  const float LeftW = P.LeftW;
  const float D1X = P.D1X, D1Y = P.D1Y, D2X = P.D2X, D2Y = P.D2Y;
  const float m = P.Width(S) / 2;
  switch (S) {
    case sdTop:
      return {{L + m, T + m, D1X - m, D1Y - m, 180}, {R - D2X - m, T + m, D2X, D2Y, 270}, {L, T + m},
              {R - D2X - m, T + m}};
    case sdRight:
      return {{R - D1X - m, T + m, D1X - m, D1Y - m, 270}, {R - D2X, B - D2Y, D2X - m, D2Y - m, 0}, {R - m, T},
              {R - m, B - P.R2Y - m / 2}};
    case sdBottom:
      return {{R - D1X - m, B - D1Y - m, D1X, D1Y, 0}, {L + m, B - D2Y, D2X - m, D2Y - m, 90}, {R, B - m},
              {L + P.R2X + LeftW / 2, B - m}};
    default:
      return {{L + m, B - D1Y, D1X - m, D1Y - m, 90}, {L + m, T + m, D2X - m, D2Y - m, 180}, {L + m, B},
              {L + m, T + P.R2Y + m / 2}};
  }
}

void AddPolygon(THtPath* Path, const TPointF* Points, size_t Count) {
  if (Count == 0) return;
  Path->MoveTo(Points[0].X, Points[0].Y);
  for (size_t i = 1; i < Count; ++i) Path->LineTo(Points[i].X, Points[i].Y);
}

void AddArc(THtPath* Path, const TArc& A) {
  if (A.W > 0 && A.H > 0) Path->AddArc(A.X, A.Y, A.W, A.H, A.Start, 90, 1.0f);
}

// Each side's two corners, in the side's corner order.
struct TSideCorners {
  TCSSProperty First, Second;
};

const TSideCorners& CornersOf(TSide S) {
  static const TSideCorners corners[] = {
      {cspBorderTopLeftRadius, cspBorderTopRightRadius},
      {cspBorderTopRightRadius, cspBorderBottomRightRadius},
      {cspBorderBottomRightRadius, cspBorderBottomLeftRadius},
      {cspBorderBottomLeftRadius, cspBorderTopLeftRadius},
  };
  return corners[S];
}

float RawSideWidth(const TElement* E, TSide S) {
  switch (S) {
    case sdTop: return E->BorderTop;
    case sdRight: return E->BorderRight;
    case sdBottom: return E->BorderBottom;
    default: return E->BorderLeft;
  }
}

bool RadiiDeclared(TBaseElementStyle* St) {
  const TCSSproperties& ps = St->PropertySet;
  return ps.Contains(cspBorderRadius) || ps.Contains(cspBorderTopLeftRadius) ||
         ps.Contains(cspBorderTopRightRadius) || ps.Contains(cspBorderBottomLeftRadius) ||
         ps.Contains(cspBorderBottomRightRadius);
}

// Sets the pen and the corner radii for side S; False when the side is not
// painted (no colour, or a transparent one).
bool PrepareBorderSide(TBorderPaint& P, TSide S) {
  TBaseElementStyle* st = P.E->FStyle;
  const uint32_t color = P.Border->SideColor(S);
  if (Transparent(color)) return false;
  P.Pen->SetColor(ApplyOpacity(color, st->CalculatedOpacity));
  const bool lonely = (S == sdTop || S == sdBottom) ? P.LeftW == 0 && P.RightW == 0 : P.TopW == 0 && P.BottomW == 0;
  P.Pen->SetLineCap(lonely ? lcFlat : lcSquare);
  P.Pen->SetWidth(std::max(0.0f, Finite(RawSideWidth(P.E, S))));
  P.Pen->SetStyle(PenStyleOf(P.Border->SideStyle(S)));
  P.R1X = P.R1Y = P.R2X = P.R2Y = 0;
  if (RadiiDeclared(st)) {
    const TSideCorners& corners = CornersOf(S);
    float x, y;
    P.Border->CornerPixels(corners.First, x, y);
    P.R1X = Finite(x);
    P.R1Y = Finite(y);
    P.Border->CornerPixels(corners.Second, x, y);
    P.R2X = Finite(x);
    P.R2Y = Finite(y);
    P.R1X = std::clamp(P.R1X, 0.0f, P.MaxRadius);
    P.R2X = std::clamp(P.R2X, 0.0f, P.MaxRadius);
    if (P.R1Y < 0) P.R1Y = P.R1X;
    if (P.R2Y < 0) P.R2Y = P.R2X;
    P.R1Y = std::min(P.R1Y, P.MaxRadius);
    P.R2Y = std::min(P.R2Y, P.MaxRadius);
  }
  P.D1X = 2 * P.R1X;
  P.D1Y = 2 * P.R1Y;
  P.D2X = 2 * P.R2X;
  P.D2Y = 2 * P.R2Y;
  return true;
}

// A rounded side: its stroke clipped to its part of the box. Out of line,
// as the square sides are the hot path.
[[gnu::noinline]] void DrawRoundedSide(TBorderPaint& P, TSide S) {
  THtCanvas* surface = P.Surface;
  TSavedState state(surface);
  THtPath* clip = P.Paths->ClipPath();
  const TSideClip shape = SideClip(P, S);
  AddPolygon(clip, shape.Points.data(), shape.Count);
  surface->IntersectClip(clip);
  if (P.R1X == P.R2X) {
    surface->RoundRect(P.Pen, SideRounded(P, S), P.R1X, P.R1Y);
    return;
  }
  const TSideStroke stroke = SideStroke(P, S);
  THtPath* path = P.Paths->SidePath();
  if (P.R1X > 0)
    AddArc(path, stroke.FirstArc);
  else
    path->MoveTo(stroke.Move.X, stroke.Move.Y);
  path->LineTo(stroke.LineEnd.X, stroke.LineEnd.Y);
  if (P.R2X > 0) AddArc(path, stroke.SecondArc);
  surface->DrawPath(P.Pen, path);
}

// Paints one side: a mitred polygon or a centre line with square corners,
// a clipped stroke with rounded ones.
void DrawSide(TBorderPaint& P, TSide S) {
  if (P.R1X != 0 || P.R1Y != 0 || P.R2X != 0 || P.R2Y != 0) {
    DrawRoundedSide(P, S);
    return;
  }
  THtCanvas* surface = P.Surface;
  const bool vertical = S == sdRight || S == sdLeft;
  const float n1 = vertical ? P.TopW : P.LeftW, n2 = vertical ? P.BottomW : P.RightW;
  if (P.Width(S) >= 2 && (n1 != 0 || n2 != 0)) {
    surface->SetSmoothingMode(true);
    THtPath* path = P.Paths->SidePath();
    const std::array<TPointF, 5> trapezoid = SideTrapezoid(P, S);
    AddPolygon(path, trapezoid.data(), trapezoid.size());
    path->EndPath();
    surface->FillPath(surface->GetBrush(P.Pen->Color()), path);
    return;
  }
  const TSideLine line = SideLine(P, S);
  surface->SetSmoothingMode(line.Smoothing);
  surface->DrawLine(P.Pen, line.From.X, line.From.Y, line.To.X, line.To.Y);
}

// A double line's two lines are each a third of its width, whole pixels,
// the gap the rest; below 3 px it is one solid line.
float DoubleLineWidth(float W) { return W >= 3 ? std::max(1.0f, std::nearbyint(W / 3)) : 0; }

// A square double side: its outer and its inner third, each painted as a
// side of its own (the sides around it scaled alike, so the corners stay
// mitred).
[[gnu::noinline]] void DrawDoubleSide(TBorderPaint& P, TSide S) {
  const float w = P.Width(S), line = DoubleLineWidth(w);
  const float k = line / w, in = 1 - k;
  const float pen = P.Pen->Width();
  P.Pen->SetWidth(pen * k);
  TBorderPaint outer = P;
  outer.TopW *= k;
  outer.RightW *= k;
  outer.BottomW *= k;
  outer.LeftW *= k;
  DrawSide(outer, S);
  TBorderPaint inner = outer;
  inner.R = TRectF{P.R.Left + P.LeftW * in, P.R.Top + P.TopW * in, P.R.Right - P.RightW * in,
                   P.R.Bottom - P.BottomW * in};
  DrawSide(inner, S);
  P.Pen->SetWidth(pen);
}

void DrawStyledSide(TBorderPaint& P, TSide S) {
  const bool square = P.R1X == 0 && P.R1Y == 0 && P.R2X == 0 && P.R2Y == 0;
  if (square && DoubleLineWidth(P.Width(S)) > 0 && P.Border->SideStyle(S) == lsDouble)
    DrawDoubleSide(P, S);
  else
    DrawSide(P, S);
}

void DrawTopBorder(TBorderPaint& P) { DrawStyledSide(P, sdTop); }
void DrawRightBorder(TBorderPaint& P) { DrawStyledSide(P, sdRight); }
void DrawBottomBorder(TBorderPaint& P) { DrawStyledSide(P, sdBottom); }
void DrawLeftBorder(TBorderPaint& P) { DrawStyledSide(P, sdLeft); }

// The sides of P with a width and a colour, in the order top, right,
// bottom, left.
void DrawSides(TBorderPaint& P) {
  TSidePaths paths;
  paths.Surface = P.Surface;
  P.Paths = &paths;
  if (P.TopW > 0 && PrepareBorderSide(P, sdTop)) DrawTopBorder(P);
  if (P.RightW > 0 && PrepareBorderSide(P, sdRight)) DrawRightBorder(P);
  if (P.BottomW > 0 && PrepareBorderSide(P, sdBottom)) DrawBottomBorder(P);
  if (P.LeftW > 0 && PrepareBorderSide(P, sdLeft)) DrawLeftBorder(P);
  P.Paths = nullptr;
}

void SetWidths(TBorderPaint& P) {
  P.TopW = BorderPixelWidth(P.E->BorderTop);
  P.RightW = BorderPixelWidth(P.E->BorderRight);
  P.BottomW = BorderPixelWidth(P.E->BorderBottom);
  P.LeftW = BorderPixelWidth(P.E->BorderLeft);
}

// An inline box over several lines: the left side on the part that opens
// it, the right side on the one that closes it (on paper a page may hold
// neither).
[[gnu::noinline]] void DrawInlineBorders(TBorderPaint& P, const THtDrawInfo& DI, const TElement::TLineParts& Parts) {
  THtCanvas* surface = P.Surface;
  surface->SetSmoothingMode(false);
  const std::vector<TRectF> parts = P.E->LineRects(Parts.Count);
  for (int line = 0; line < Parts.Count; ++line) {
    P.R = FiniteRect(Shifted(parts[static_cast<size_t>(line)], DI.CX, DI.CY));
    P.MaxRadius = std::max(0.0f, std::min(P.R.Width(), P.R.Height()) / 2);
    SetWidths(P);
    if (line != 0 || !Parts.Opens) P.LeftW = 0;
    if (line != Parts.Count - 1 || !Parts.Closes) P.RightW = 0;
    DrawSides(P);
  }
  surface->SetSmoothingMode(true);
}

[[gnu::noinline, gnu::cold]] void DrawColumnRules(TElement* E, const THtDrawInfo& DI, int Count) {
  TBaseElementStyle* st = E->FStyle;
  THtCanvas* surface = E->Document->Surface;
  const TCSSColumnRule rule = st->ColumnRule();
  if (rule.Style == lsNone) return;
  THtPen* pen = surface->GetPen(ApplyOpacity(rule.Color, st->CalculatedOpacity), Finite(rule.Width.ToPixels()));
  pen->SetStyle(PenStyleOf(rule.Style));
  const TRectF r = FiniteRect(Shifted(E->Rects(0), DI.CX, DI.CY));
  const float gap = std::max(0.0f, Finite(st->ColumnGap().ToPixels()));
  const float columnWidth = std::nearbyint((r.Width() - gap * static_cast<float>(Count - 1)) / static_cast<float>(Count));
  for (int k = 1; k < Count; ++k) {
    const float x = r.Left + static_cast<float>(k) * columnWidth + static_cast<float>(k - 1) * std::nearbyint(gap) +
                    std::nearbyint(gap / 2) - 0.5f;
    surface->DrawLine(pen, x, r.Top, x, r.Bottom);
  }
  pen->SetStyle(hpsSolid);
}

bool BlockLikeDisplay(TDisplayStyle D) {
  switch (D) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// In paged mode an in-flow box is cut to the page's content area.
bool CutToPage(TElement* E) {
  return E->Document && E->Document->Paged && !PositionedOut(PositionOf(E)) && !Floated(E);
}

// The page-break marker the editor shows above or below a box that breaks
// the page (not on paper).
[[gnu::noinline, gnu::cold]] void DrawPageBreakMarker(TElement* E, THtCanvas* Surface) {
  TBaseElementStyle* st = E->FStyle;
  const bool before = st->PageBreakBefore() == pbAlways;
  if (!before && st->PageBreakAfter() != pbAlways) return;
  THtPen* pen = Surface->GetPen(0xFF909090u, 1);
  pen->SetStyle(hpsDash);
  if (before) {
    const float y = E->SurfaceTop() + E->OuterRect.Top;
    Surface->DrawLine(pen, 0.5f, y - 1, 10000, y);
  } else {
    const float y = E->SurfaceTop() + E->OuterRect.Bottom;
    Surface->DrawLine(pen, 0.5f, y + 1, 10000, y);
  }
  pen->SetStyle(hpsSolid);
}

// A one-style border that is no single rectangle: a double line's two
// rectangles, an ellipse, a rounded rectangle.
[[gnu::noinline]] void DrawOneStyleRare(TBorderPaint& P) {
  THtCanvas* surface = P.Surface;
  const TRectF& r = P.R;
  if (P.R1X == 0 && P.R1Y == 0) {
    // Two rectangles, the outer and the inner third of the border.
    const float w = P.Pen->Width(), line = DoubleLineWidth(P.TopW), in = w - w * line / P.TopW;
    P.Pen->SetWidth(w * line / P.TopW);
    surface->DrawRectangle(P.Pen, r.Left, r.Top, r.Width(), r.Height());
    surface->DrawRectangle(P.Pen, r.Left + in, r.Top + in, r.Width() - 2 * in, r.Height() - 2 * in);
    P.Pen->SetWidth(w);
  } else if (std::nearbyint(2 * P.R1X) >= std::nearbyint(std::max(r.Width(), r.Height())))
    surface->DrawEllipse(P.Pen, r.Left, r.Top, r.Width(), r.Height());
  else
    surface->RoundRect(P.Pen, r, P.R1X, P.R1Y);
}

// The border box R with the box's rounded corners, added to P.
void AddRadiusShape(TElement* E, THtPath* p, const TRectF& R) {
  const TRectF r = FiniteRect(R);
  const float w = r.Width(), h = r.Height();
  if (!(w > 0) || !(h > 0)) return;
  const float half = std::min(w, h) / 2;
  if (!E->FStyle) {
    p->AddRectangle(r);
    return;
  }
  TFreshBorderRecord fresh;
  TBorderRecord& border = TBorderRecord::Kept(E->FStyle, fresh);
  if (border.OneRadius(0, 0, half)) {
    p->AddRectangle(r);
    return;
  }
  float mx = 0, my = 0;
  border.MaxRadiusXY(mx, my);
  const float rx = std::clamp(Finite(mx), 0.0f, half), ry = std::clamp(Finite(my), 0.0f, half);
  if (border.OneRadius(rx, ry, half)) {
    p->AddRoundRect(r.Left, r.Top, w, h, rx, ry);
    return;
  }
  auto radius = [&](TCSSProperty Corner) {
    float x, y;
    border.CornerPixels(Corner, x, y);
    return std::clamp(Finite(x), 0.0f, half);
  };
  const float tl = radius(cspBorderTopLeftRadius);
  const float tr = radius(cspBorderTopRightRadius);
  const float br = radius(cspBorderBottomRightRadius);
  const float bl = radius(cspBorderBottomLeftRadius);
  const float L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
  p->StartFigure();
  p->AddLine(L + tl, T, Rt - tr, T);
  if (tr > 0) p->AddArc(Rt - 2 * tr, T, 2 * tr, 2 * tr, 270, 90, 1.0f);
  p->LineTo(Rt, B - br);
  if (br > 0) p->AddArc(Rt - 2 * br, B - 2 * br, 2 * br, 2 * br, 0, 90, 1.0f);
  p->LineTo(L + bl, B);
  if (bl > 0) p->AddArc(L, B - 2 * bl, 2 * bl, 2 * bl, 90, 90, 1.0f);
  p->LineTo(L, T + tl);
  if (tl > 0) p->AddArc(L, T, 2 * tl, 2 * tl, 180, 90, 1.0f);
  p->CloseFigure();
}

}  // namespace

// --- borders -------------------------------------------------------------------------------------

void TElement::DrawBorder(const THtDrawInfo& DI) {
  TBaseElementStyle* st = FStyle;
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!st || !surface) return;
  THtDocument* doc = Document;
  if (!doc->Paged && doc->ShowPageBreaks) DrawPageBreakMarker(this, surface);
  // Rules are drawn from a column-rule declaration alone: without one the
  // columns are not counted.
  if (st->PropertySet.Contains(cspColumnRule)) {
    const int columns = ColumnCount();
    if (columns > 1) DrawColumnRules(this, DI, columns);
  }
  TFreshBorderRecord fresh;
  TBorderRecord& border = TBorderRecord::Kept(st, fresh);
  if (!border.Present() || st->Opacity() == 0) return;
  const bool oneStyle = border.OneStyle();
  if (oneStyle && (Transparent(border.SideColor(sdTop)) || BorderTop == 0)) return;

  TBorderPaint p;
  p.E = this;
  p.Border = &border;
  p.Surface = surface;
  p.Pen = surface->GetPen(0, 1);
  p.Pen->SetAlignInset(true);
  p.Pen->SetLineJoin(ljMiter);
  TSmoothingScope smoothing(surface);
  if (IsText()) {
    // (A text's single part has no right side.)
    const int count = EndLine() - StartLine() + 1;
    DrawInlineBorders(p, DI, TLineParts{count, true, count > 1});
    return;
  }
  if (!BlockLikeDisplay(DisplayOf(this))) {
    const TLineParts parts = PaintedLineParts();
    if (parts.Count > 1 || !parts.Opens || !parts.Closes) {
      DrawInlineBorders(p, DI, parts);
      return;
    }
  }
  p.R = Shifted(Rects(0), DI.CX, DI.CY);
  if (CutToPage(this) && !InFixedBox()) {
    p.R.Top = std::max(p.R.Top, std::nearbyint(doc->MarginTop + doc->PaddingTop));
    p.R.Bottom = std::min(p.R.Bottom, doc->PageBottom);
  }
  p.R = FiniteRect(p.R);
  SetWidths(p);
  p.MaxRadius = std::max(0.0f, std::min(p.R.Width(), p.R.Height()) / 2);
  surface->SetSmoothingMode(!border.OneRadius(0, 0, p.MaxRadius));
  if (oneStyle) {
    if (!PrepareBorderSide(p, sdTop)) return;
    if (!border.OneRadius(std::nearbyint(p.R1X), std::nearbyint(p.R1Y), p.MaxRadius)) {
      DrawSides(p);
      return;
    }
    const TRectF& r = p.R;
    // The common box: one rectangle.
    if (p.R1X == 0 && p.R1Y == 0 && (DoubleLineWidth(p.TopW) == 0 || border.SideStyle(sdTop) != lsDouble))
      surface->DrawRectangle(p.Pen, r.Left, r.Top, r.Width(), r.Height());
    else
      DrawOneStyleRare(p);
    return;
  }
  DrawSides(p);
}

// --- outline -------------------------------------------------------------------------------------

void TElement::DrawOutline(const THtDrawInfo& DI) {
  TBaseElementStyle* st = FStyle;
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!st || !surface) return;
  TFreshBorderRecord fresh;
  TBorderRecord& border = TBorderRecord::Kept(st, fresh);
  const TBorderRecord::TOutline& outline = border.Outline();
  const float width = std::max(0.0f, Finite(outline.Width));
  THtPen* pen = surface->GetPen(outline.Color, width);
  pen->SetAlignInset(true);
  pen->SetLineJoin(ljMiter);
  pen->SetStyle(PenStyleOf(outline.Style));
  // The line lies outside the offset edge: the inset pen strokes a
  // rectangle grown by the offset and the line's width, its corners (the
  // border's first) rounded as far out.
  const float grow = Finite(outline.Offset) + width;
  float rx = 0, ry = 0;
  if (st->PropertySet.Contains(cspBorderRadius) || st->PropertySet.Contains(cspBorderTopLeftRadius)) {
    border.CornerPixels(cspBorderTopLeftRadius, rx, ry);
    rx = std::max(0.0f, Finite(rx));
    ry = std::max(0.0f, Finite(ry));
    if (rx > 0 && ry > 0) {
      rx = std::max(0.0f, rx + grow);
      ry = std::max(0.0f, ry + grow);
    }
  }
  auto stroke = [&](const TRectF& Box) {
    const TRectF b = Shifted(Box, DI.CX, DI.CY);
    const TRectF r = FiniteRect(TRectF{b.Left - grow, b.Top - grow, b.Right + grow, b.Bottom + grow});
    if (rx > 0 || ry > 0)
      surface->RoundRect(pen, r, rx, ry);
    else
      surface->DrawRectangle(pen, r.Left, r.Top, r.Width(), r.Height());
  };
  // An inline box is outlined around each of its line fragments (its own
  // box is no more than its place in the flow).
  if (!IsText() && !BlockLikeDisplay(DisplayOf(this))) {
    for (const TRectF& part : LineRects(PaintedLineParts().Count)) stroke(part);
  } else {
    stroke(BorderRect());
  }
  pen->SetStyle(hpsSolid);
}

// --- box shadow ----------------------------------------------------------------------------------

void TElement::DrawBoxShadow(const THtDrawInfo& DI, const TElementShadow& Shadow) {
  TBaseElementStyle* st = FStyle;
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  // Shadow is this style's box shadow, decoded by the caller.
  if (!st || !surface || !st->PropertySet.Contains(cspBoxShadow) || st->Opacity() == 0 || Shadow.IsEmpty()) return;
  THtDocument* doc = Document;
  TRectF r = Shifted(doc->BodyElement == this ? doc->BorderRect() : BorderRect(), DI.CX, DI.CY);
  if (!doc->DoubleBuffered && Container == this)
    r = TRectF{0, 0, std::nearbyint(doc->FViewportRect.Width()), std::nearbyint(doc->FViewportRect.Height())};
  r = FiniteRect(r);
  if (!(r.Width() >= 2) || !(r.Height() >= 2)) return;
  if (CutToPage(this)) r.Top = std::max(r.Top, std::nearbyint(doc->TopDelta()));
  THtShadowProps props;
  props.R = r;
  props.HOffset = Finite(Shadow.OffsetX.ToPixels());
  props.VOffset = Finite(Shadow.OffsetY.ToPixels());
  props.Blur = std::max(0.0f, Finite(Shadow.Blur.ToPixels()));
  TFreshBorderRecord fresh;
  TBorderRecord& border = TBorderRecord::Kept(st, fresh);
  const float maxRadius = static_cast<float>(border.MaxRadius());
  props.MaxBorderRadius = std::min({maxRadius, r.Height() / 2, r.Width() / 2});
  props.MaxBorderRadius = std::max(0.0f, props.MaxBorderRadius);
  props.OneBorderRadius = border.OneRadius(std::nearbyint(maxRadius), std::nearbyint(maxRadius), 1000);
  props.Color = Shadow.Color;
  const float opacity = std::clamp(Shadow.Opacity * st->CalculatedOpacity, 0.0f, 1.0f);
  props.Opacity = static_cast<uint8_t>(std::lround(opacity * 255));
  props.Inset = Shadow.Inset;
  const uint32_t background = st->BackgroundColor();
  props.BackgroundColor = ApplyOpacity(background, st->CalculatedOpacity);
  props.HasBackground = Flags.Contains(efHasBackground) && (background >> 24) == 0xFF && st->CalculatedOpacity == 1;
  if (props.OneBorderRadius) {
    surface->DrawShadow(nullptr, props);
    return;
  }
  TKeptPath path(surface, puShadow);
  AddRadiusShape(this, path.get(), r);
  surface->DrawShadow(path.get(), props);
}

// --- paths ---------------------------------------------------------------------------------------

THtPath* TElement::GetRadiusPath(const TRectF& R, bool ForClip) {
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!surface) return nullptr;
  std::unique_ptr<THtPath> p = NewPath(surface, ForClip);
  AddRadiusShape(this, p.get(), R);
  return p.release();
}

THtPath* TElement::GetClipPath(const TRectF& R) {
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!surface) return nullptr;
  std::unique_ptr<THtPath> p = NewPath(surface);
  const TRectF r = FiniteRect(R);
  const float w = r.Width(), h = r.Height();
  const float half = std::max(0.0f, std::min(w, h) / 2);
  if (!FStyle) {
    p->AddRectangle(r);
    return p.release();
  }
  TFreshBorderRecord fresh;
  TBorderRecord& border = TBorderRecord::Kept(FStyle, fresh);
  if (border.OneRadius(0, 0, half)) {
    p->AddRectangle(r);
    return p.release();
  }
  struct TCorner {
    float X, Y;
  };
  auto corner = [&](TCSSProperty Corner) {
    float x, y;
    border.CornerPixels(Corner, x, y);
    return TCorner{std::clamp(Finite(x), 0.0f, std::max(0.0f, w)), std::clamp(Finite(y), 0.0f, std::max(0.0f, h))};
  };
  const TCorner tl = corner(cspBorderTopLeftRadius);
  if (border.OneRadius(tl.X, tl.Y, half)) {
    p->AddRoundRect(r, std::min(w / 2, tl.X), std::min(h / 2, tl.Y));
    return p.release();
  }
  const TCorner tr = corner(cspBorderTopRightRadius);
  const TCorner br = corner(cspBorderBottomRightRadius);
  const TCorner bl = corner(cspBorderBottomLeftRadius);
  const float L = r.Left, T = r.Top, Rt = r.Right - 1, B = r.Bottom - 1;
  p->AddLine(L + tl.X, T, Rt - tr.X, T);
  if (tr.X > 0) p->AddArc(Rt - 2 * tr.X, T, 2 * tr.X, 2 * tr.Y, 270, 90, 1.0f);
  p->LineTo(Rt, B - br.Y);
  if (br.X > 0) p->AddArc(Rt - 2 * br.X, B - 2 * br.Y, 2 * br.X, 2 * br.Y, 360, 90, 1.0f);
  p->LineTo(L + bl.X, B);
  if (bl.X > 0) p->AddArc(L, B - 2 * bl.Y, 2 * bl.X, 2 * bl.Y, 90, 90, 1.0f);
  p->LineTo(L, T + tl.Y);
  if (tl.X > 0) p->AddArc(L, T, 2 * tl.X, 2 * tl.Y, 180, 90, 1.0f);
  return p.release();
}

}  // namespace ht
