// The basic shapes: rect, ellipse, circle, line, path, polyline and
// polygon. Each paints in the user space of its root with the fill brush
// and stroke pen of the base element and answers hit tests on its shape.
#include <algorithm>
#include <cmath>

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svghelpers.h"
#include "fhtsvg/svgscopes.h"
#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htutils/strutils.h"

namespace ht {

// Geometry attributes are kept mostly as style values (X, Y, width, height, right, bottom), and
// painting, hit testing and AddToPath turn them into user-space numbers. Rectangles and lines work
// these out anew on each call, while ellipses read the radii and OuterRect that CalcBoxes left, so
// that has to run first. Paths hold a parsed BasePath, built on first need and dropped or rebuilt
// when the data, the fill rule or the joint matrix changes. The last hit answer of a path is
// cached and has to be cleared along with whatever it was computed from.
HT_IMPLEMENT_CLASS(TSVGRectElement, THtNodeClassOf<TSVGRectElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGEllipseElement, THtNodeClassOf<TSVGEllipseElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGCircleElement, THtNodeClassOf<TSVGCircleElement>, TSVGEllipseElement)
HT_IMPLEMENT_CLASS(TSVGLineElement, THtNodeClassOf<TSVGLineElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGPathElement, THtNodeClassOf<TSVGPathElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGPolyLineElement, THtNodeClassOf<TSVGPolyLineElement>, TSVGPathElement)

namespace {

using namespace svg;

// Both edges count as inside, so a rectangle of no width or height can still be hit on its line.
bool InRect(const TRectF& R, float X, float Y) { return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom; }

// A whole-string decimal number; 0 for anything else ("5px" included).
float PlainNumber(StringView V) {
  const String s = Trim(String(V));
  if (s.empty()) return 0;
  try {
    size_t used = 0;
    const std::string u = StringToUTF8(s);
    const float f = std::stof(u, &used);
    // std::stof stops at the first character it can't use, so the length it consumed is compared
    // with the whole: "5px" uses 1 of 3 characters and gives 0. Text with no number, or one out of
    // range, raises and ends in the handler.
    return used == u.size() ? Sane(f) : 0;
  } catch (...) {
    return 0;
  }
}

// The surfaces draw a rectangle's outline inside it, as CSS borders are; an
// SVG stroke is centred on the outline, so the rectangle handed over grows
// by half the pen's width on every side.
TRectF StrokeRect(const TRectF& R, const THtPen* Pen) {
  // With a pen 4 wide, an edge at 10 moves out to 8; drawn inside that, the stroke covers 8 to 12
  // and is centred on 10.
  const float p = Pen ? Pen->Width() / 2 : 0;
  return TRectF{R.Left - p, R.Top - p, R.Right + p, R.Bottom + p};
}

// Answers false when either is null, so a shape without a fill still gets its outline.
bool SolidOfColor(THtBrush* Brush, THtPen* Pen) {
  return Brush && Pen && Brush->Kind == hbSolid && Brush->Color() == Pen->Color();
}

}  // namespace

// A segment narrower or lower than Tolerance is tested by its widened box alone: (0,0) to (10,0)
// with Tolerance 4 has height 0, grows by ceil(4 / 2) = 2 above and below, and is hit for y from
// -2 to 2. Other segments keep their box and need the distance to the line as well.
bool PointNearSegment(float X1, float Y1, float X2, float Y2, float PX, float PY, float Tolerance) {
  if (!std::isfinite(Tolerance)) return false;
  TRectF box{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  // Must be taken before the box is widened, since it compares Tolerance with the segment's own
  // extent.
  const bool slanted = Tolerance < box.Width() && Tolerance < box.Height();
  // Widened in one step by what a step of 1 per side would reach.
  if (Tolerance > box.Width()) {
    const float d = std::ceil((Tolerance - box.Width()) / 2);
    box.Left -= d;
    box.Right += d;
  }
  if (Tolerance > box.Height()) {
    const float d = std::ceil((Tolerance - box.Height()) / 2);
    box.Top -= d;
    box.Bottom += d;
  }
  if (!InRect(box, PX, PY)) return false;
  if (!slanted) return true;
  const double a = Y1 - Y2, b = X2 - X1;
  const double len = std::sqrt(a * a + b * b);
  if (len == 0) return true;
  // Distance from the point to the infinite line; the box test above has already cut off what lies
  // past the ends. For (0,0) to (30,40) and the point (15,16) it is |-600 + 480| / 50 = 2.4, a hit
  // with Tolerance 4.
  const double dist = std::fabs(a * PX + b * PY + (double(X1) - X2) * Y1 + (double(Y2) - Y1) * X1) / len;
  return Tolerance > dist;
}

// --- rect ---

void TSVGRectElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"rx")
    Rx = SaneSize(PlainNumber(Value));
  else if (Param == u"ry")
    Ry = SaneSize(PlainNumber(Value));
}

// Reads the style on each call and not OuterRect, so hit tests and clip paths work before the
// first paint and without the drag offset. An auto width or height counts as 0.
TRectF TSVGRectElement::UserRect() {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return TRectF{};
  const float x = Sane(s->X.ToPixels()), y = Sane(s->Y.ToPixels());
  const TMeasure w = s->Width(), h = s->Height();
  const float W = w.Auto() ? 0 : SaneSize(w.ToPixels()), H = h.Auto() ? 0 : SaneSize(h.ToPixels());
  return TRectF{x, y, x + W, y + H};
}

void TSVGRectElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* c = Surface();
  TSVGElementStyle* s = SVGStyle();
  if (!c || !s) return;
  OuterRect = UserRect();
  // The offset is divided by the canvas scale because the rectangle is in user units: a drag of 30
  // at scale 2 moves it by 15. OuterRect was just reset from the style, so offsets don't add up
  // from paint to paint.
  if (Flags.Contains(efDragMoved) && Document && c->CurrentScale() != 0) {
    const float k = c->CurrentScale();
    OuterRect = TRectF{OuterRect.Left + Document->DragX / k, OuterRect.Top + Document->DragY / k,
                       OuterRect.Right + Document->DragX / k, OuterRect.Bottom + Document->DragY / k};
  }
  TSVGStateGuard clip(c);
  // When this answers true a canvas state is left saved; the guard takes it over and restores it
  // on leaving, also when painting raises.
  if (ApplyClipPath()) clip.Adopt();
  THtBrush* brush = nullptr;
  THtPen* pen = nullptr;
  const float op = s->CalculatedOpacity;
  GetFillBrush(brush, op, OuterRect);
  if (brush && brush->Kind != hbSolid) brush->FillRect = OuterRect;
  GetStrokePen(pen, op);
  const TRectF& r = OuterRect;
  const bool outline = pen && !SolidOfColor(brush, pen);
  if (Rx == 0 && Ry == 0) {
    if (brush) c->FillRectangle(brush, r.Left, r.Top, r.Width(), r.Height());
    if (outline) {
      const TRectF o = StrokeRect(r, pen);
      c->DrawRectangle(pen, o.Left, o.Top, o.Width(), o.Height());
    }
  } else {
    // A radius of 0 counts as not given and takes the other's value, so rx = 5 alone rounds the
    // corners by 5 both ways.
    const float rx = Rx != 0 ? Rx : Ry, ry = Ry != 0 ? Ry : Rx;
    if (brush) c->FillRoundRect(brush, r, rx, ry);
    // The outline handed over lies half a pen further out, so its radii grow by the same amount:
    // radius 5 with a pen 2 wide becomes 6.
    const float p = pen ? pen->Width() / 2 : 0;
    if (outline) c->RoundRect(pen, StrokeRect(r, pen), rx + p, ry + p);
  }
}

bool TSVGRectElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || DisplayOf(this) == dsNone) return false;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  const bool stroke = HasStroke();
  const float d = stroke ? s->FStrokeWidth / 2 : 0;
  const TRectF o = UserRect();
  // The outer edge of the stroke, or the plain rectangle when there is no stroke.
  const TRectF r{o.Left - d, o.Top - d, o.Right + d, o.Bottom + d};
  const TPointF p = ToLocal(X, Y);
  if (!InRect(r, p.X, p.Y)) return false;
  if (HasFill(1)) return true;
  if (!stroke) return false;
  const float w = s->FStrokeWidth;
  // Without a fill only the band of the stroke is hit. For an edge from 10 to 20 and a stroke of
  // 4, the outer box is 8 to 22 and the hole 12 to 18. A stroke of 10 leaves the hole empty (15 to
  // 15), and then the whole box is hit.
  const TRectF in{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
  return !(in.Left < in.Right && in.Top < in.Bottom && InRect(in, p.X, p.Y));
}

void TSVGRectElement::AddToPath(THtPath* Path) {
  const TRectF r = UserRect();
  if (Rx == 0 && Ry == 0)
    Path->AddRectangle(r.Left, r.Top, r.Width(), r.Height());
  else
    Path->AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), Rx != 0 ? Rx : Ry, Ry != 0 ? Ry : Rx);
}

// --- ellipse and circle ---

void TSVGEllipseElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // The centre goes into X and Y and the radii into width and height, so for an ellipse the
  // style's width is half of what is drawn.
  if (Param == u"cx")
    s->X.Parse(Value);
  else if (Param == u"cy")
    s->Y.Parse(Value);
  else if (Param == u"rx")
    AddVirtualCSS(u"width: " + String(Value));
  else if (Param == u"ry")
    AddVirtualCSS(u"height: " + String(Value));
}

// Filling both radii from "r" is all that sets a circle apart; boxing, painting and hit testing
// are the ellipse's.
void TSVGCircleElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGEllipseElement::ParseAttribute(Param, Value);
  if (Param == u"r") {
    AddVirtualCSS(u"width: " + String(Value));
    AddVirtualCSS(u"height: " + String(Value));
  }
}

// Turns centre and radii into the box that painting and hit testing read: centre 50 with radius 20
// gives 30 to 70. The inner size is rounded to whole units, but OuterRect keeps its fractions.
// Flow isn't used, so null may be passed.
void TSVGEllipseElement::CalcBoxes(TFlow*) {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  FindContainer();
  const TMeasure w = s->Width(), h = s->Height();
  Rx = w.Auto() ? 0 : SaneSize(w.ToPixels());
  Ry = h.Auto() ? 0 : SaneSize(h.ToPixels());
  InnerWidth = std::nearbyint(2 * Rx);
  InnerHeight = std::nearbyint(2 * Ry);
  const float x = Sane(s->X.ToPixels()), y = Sane(s->Y.ToPixels());
  OuterRect = TRectF{x - Rx, y - Ry, x + Rx, y + Ry};
  CalcRects();
}

void TSVGEllipseElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* c = Surface();
  TSVGElementStyle* s = SVGStyle();
  if (!c || !s || !RectInView(OuterRect)) return;
  THtBrush* brush = nullptr;
  THtPen* pen = nullptr;
  const float op = s->CalculatedOpacity;
  GetFillBrush(brush, op, OuterRect);
  if (brush && brush->Kind != hbSolid) brush->FillRect = OuterRect;
  GetStrokePen(pen, op);
  const TRectF& r = OuterRect;
  if (brush) c->FillEllipse(brush, r.Left, r.Top, r.Width(), r.Height());
  if (!pen) return;
  if (!pen->Dashes.empty())
    c->DrawArc(pen, r.Left, r.Top, r.Width(), r.Height(), 0, 359);
  else
    c->DrawEllipse(pen, r.Left, r.Top, r.Width(), r.Height());
}

bool TSVGEllipseElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || DisplayOf(this) == dsNone) return false;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  const bool stroke = HasStroke();
  const float d = stroke ? s->FStrokeWidth / 2 : 0;
  const TRectF r{OuterRect.Left - d, OuterRect.Top - d, OuterRect.Right + d, OuterRect.Bottom + d};
  const bool inside = InRect(r, X, Y);
  // A radius near zero would be divided by below, so such an ellipse is answered by its box.
  if (!inside || Rx <= 0.00001f || Ry <= 0.00001f) return inside;
  const float cx = (OuterRect.Left + OuterRect.Right) / 2, cy = (OuterRect.Top + OuterRect.Bottom) / 2;
  // The ellipse equation about the centre, with the radii passed in, so one test serves both the
  // outer and the inner edge of the stroke.
  auto within = [&](float RX, float RY) {
    const double u = (X - cx) / RX, v = (Y - cy) / RY;
    return u * u + v * v <= 1;
  };
  const bool fill = HasFill(1);
  if (fill) return within(Rx + d, Ry + d);
  if (stroke) {
    if (!within(Rx + d, Ry + d)) return false;
    // The stroke reaches the centre and leaves no hole; this also keeps the radii passed below
    // above zero. With radius 20 and stroke 6, d is 3 and the ring runs from 17 to 23.
    if (Rx <= d + 0.00001f || Ry <= d + 0.00001f) return true;
    return !within(Rx - d, Ry - d);
  }
  return inside;
}

void TSVGEllipseElement::AddToPath(THtPath* Path) {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // An ellipse asked for its path before it was boxed has no geometry yet, so it is boxed here.
  if (OuterRect.Width() == 0 && Rx == 0) CalcBoxes(nullptr);
  Path->AddEllipse(OuterRect.Left, OuterRect.Top, 2 * Rx, 2 * Ry);
}

// --- line ---

void TSVGLineElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  if (Param == u"x1")
    s->X.Parse(Value);
  else if (Param == u"y1")
    s->Y.Parse(Value);
  else if (Param == u"x2")
    AddVirtualCSS2(u"right", Value);
  else if (Param == u"y2")
    AddVirtualCSS2(u"bottom", Value);
}

// The end point is kept in the style's right and bottom, which here are coordinates and not
// distances from an edge. They are measured against the container's inner size, and one that isn't
// set stays 0.
void TSVGLineElement::EndPoint(float& X2, float& Y2) {
  X2 = Y2 = 0;
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  TMeasure m;
  m.Init(s);
  if (s->FindProp(cspRight, false)) {
    s->GetMeasure(cspRight, m, Container ? &Container->InnerWidth : nullptr, false, false);
    X2 = Sane(m.ToPixels());
  }
  if (s->FindProp(cspBottom, false)) {
    s->GetMeasure(cspBottom, m, Container ? &Container->InnerHeight : nullptr, false, false);
    Y2 = Sane(m.ToPixels());
  }
}

// Overrides the whole Draw, where the other shapes only override DrawInline, so flags, opacity and
// transform are handled here. There is no fill, and without a stroke pen nothing is painted.
void TSVGLineElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  (void)DI;
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* c = Surface();
  if (!s || !c || !SVGRoot()) return;
  const TElement* p = Parent();
  const float v = s->Opacity() * (p && p->FStyle ? p->FStyle->CalculatedOpacity : 1.0f);
  // Opacity multiplies down the tree: 0.5 inside a parent at 0.5 gives 0.25. A product that isn't
  // finite becomes 0, as clamping would let a NaN through.
  s->CalculatedOpacity = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  const bool transformed = s->HasTransform();
  if (transformed && !ApplyTransform(DI.CX, DI.CY)) return;
  TSVGStateGuard t(c);
  // Only a matrix other than identity is taken to have left a saved state. Counting one that was
  // never saved would make the guard pop a state belonging to the caller.
  if (transformed && M.Flags != mfIdentity) t.Adopt();
  THtPen* pen = nullptr;
  GetStrokePen(pen, s->CalculatedOpacity);
  if (!pen) return;
  float x2, y2;
  EndPoint(x2, y2);
  c->DrawLine(pen, Sane(s->X.ToPixels()), Sane(s->Y.ToPixels()), x2, y2);
}

bool TSVGLineElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || DisplayOf(this) == dsNone) return false;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  float x2, y2;
  EndPoint(x2, y2);
  const TPointF p = ToLocal(X, Y);
  // Thin lines get a tolerance of at least 4 so that they can be pointed at; a stroke of 1 still
  // uses 4, a stroke of 9 uses 9.
  const float tol = std::max(4.0f, HasStroke() ? s->FStrokeWidth : 0.0f);
  return PointNearSegment(Sane(s->X.ToPixels()), Sane(s->Y.ToPixels()), x2, y2, p.X, p.Y, tol);
}

// --- path, polyline and polygon ---

TSVGPathElement::~TSVGPathElement() { FreeAndNil(BasePath); }

void TSVGPathElement::ParseAttributes(THtmlParser* HP) {
  TSVGBaseElement::ParseAttributes(HP);
  // Runs after the attributes are parsed, so a polygon may already have built its path under the
  // old rule; CalcStyle notices the difference from ParsedFillRule and rebuilds it.
  if (TSVGElementStyle* s = SVGStyle(); s && GetAttribute(u"fill-rule") == u"evenodd") s->FillRule = frEvenOdd;
}

void TSVGPathElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // New geometry is read on next need.
  if (Param == u"d" && BasePath) {
    FreeAndNil(BasePath);
    ClearHitCache();
  }
}

String TSVGPathElement::PathData() { return GetAttribute(u"d"); }

// Replaces BasePath, which this element owns, and sets OuterRect to its bounds grown by half the
// stroke: bounds 10 to 20 with a stroke of 4 give 8 to 22.
void TSVGPathElement::ParsePath(const String& APath) {
  FreeAndNil(BasePath);
  ClearHitCache();
  const THtCanvasClass* cc = Document && Document->Surface ? Document->Surface->MetaClass() : nullptr;
  // The path is made by the canvas's own path class when there is a surface, and by the plain one
  // otherwise.
  const THtPathClass* pc = cc ? cc->PathClass() : THtCustomPath::StaticClass();
  BasePath = pc->Create(false);
  TSVGElementStyle* s = SVGStyle();
  const THtFillRule rule = s ? s->FillRule : frNonZero;
  BasePath->SetFillModeWinding(rule == frNonZero);
  try {
    BasePath->Parse(APath);
  } catch (...) {
    // Data the reader refuses keeps what it read before the fault.
  }
  TRectF b;
  BasePath->GetBounds(b, nullptr);
  const float d = s ? s->FStrokeWidth / 2 : 0;
  OuterRect = TRectF{Sane(b.Left - d), Sane(b.Top - d), Sane(b.Right + d), Sane(b.Bottom + d)};
  ParsedFillRule = rule;
}

void TSVGPathElement::LoadPathData() {
  ParsePath(PathData());
  // The data is parsed a second time into a plain path, used only to ask whether it is a
  // rectangle; DrawInline then paints with rectangle calls.
  std::unique_ptr<THtCustomPath> copy(NewObject<THtCustomPath>(false));
  try {
    copy->Parse(PathData());
  } catch (...) {
  }
  PathIsRect = copy->IsRect();
}

void TSVGPolyLineElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGPathElement::ParseAttribute(Param, Value);
  // The base class only watches "d", so new points have to rebuild the path here.
  if (Param == u"points") LoadPathData();
}

String TSVGPolyLineElement::PathData() {
  const String points = GetAttribute(u"points");
  if (Trim(points).empty()) return String();
  // In path syntax, pairs following the first one after "M" are lines, so the points need no
  // further commands: "0,0 10,0 10,10" becomes "M0,0 10,0 10,10", with "z" added to close a
  // polygon.
  return FTag == u"polygon" ? u"M" + points + u"z" : u"M" + points;
}

void TSVGPolyLineElement::LoadPathData() {
  const String data = PathData();
  // Without points BasePath stays null even after EnsurePath, which is why its callers test it
  // again.
  if (data.empty()) {
    FreeAndNil(BasePath);
    ClearHitCache();
    PathIsRect = false;
    return;
  }
  ParsePath(data);
  PathIsRect = false;
}

void TSVGPathElement::EnsurePath() {
  if (!BasePath) LoadPathData();
}

bool TSVGPathElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TSVGBaseElement::CalcStyle(Styles);
  TSVGElementStyle* s = SVGStyle();
  if (s && BasePath && s->FillRule != ParsedFillRule) LoadPathData();
  // Cleared even when the path is kept, because the cached answer also depends on fill and stroke,
  // which the new style may have changed.
  ClearHitCache();
  return r;
}

void TSVGPathElement::ResetJointMatrix() {
  TSVGBaseElement::ResetJointMatrix();
  // Only a path already built is rebuilt; one not yet needed still waits for EnsurePath.
  if (BasePath) LoadPathData();
  ClearHitCache();
}

void TSVGPathElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* c = Surface();
  TSVGElementStyle* s = SVGStyle();
  if (!c || !s) return;
  EnsurePath();
  if (!BasePath || !RectInView(OuterRect)) return;
  TSVGStateGuard clip(c);
  if (ApplyClipPath()) clip.Adopt();
  const bool crisp = s->ShapeRendering == srCrispEdges;
  c->SetSmoothingMode(!crisp);
  // Turns smoothing back on however the function is left, and only if it was turned off here. It
  // is declared after the clip guard, so it runs before the clip's state is restored.
  struct TSmooth {
    THtCanvas* C;
    bool On;
    ~TSmooth() {
      if (On) C->SetSmoothingMode(true);
    }
  } smooth{c, crisp};
  THtBrush* brush = nullptr;
  const float op = s->CalculatedOpacity;
  GetFillBrush(brush, op, OuterRect);
  if (s->FillRule == frEvenOdd) BasePath->SetFillModeWinding(false);
  TRectF own;
  // The bounds without the stroke. OuterRect is already wider by half the stroke, so filling it,
  // or growing it again for the outline, would make a rectangle too large.
  BasePath->GetBounds(own, nullptr);
  if (brush) {
    if (brush->Kind != hbSolid) brush->FillRect = OuterRect;
    if (PathIsRect)
      c->FillRectangle(brush, own.Left, own.Top, own.Width(), own.Height());
    else
      c->FillPath(brush, BasePath);
  }
  THtPen* pen = nullptr;
  GetStrokePen(pen, op);
  if (pen && (pen->Color() >> 24) != 0 && !SolidOfColor(brush, pen)) {
    if (PathIsRect) {
      const TRectF o = StrokeRect(own, pen);
      c->DrawRectangle(pen, o.Left, o.Top, o.Width(), o.Height());
    }
    else
      c->DrawPath(pen, BasePath);
  }
}

bool TSVGPathElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || DisplayOf(this) == dsNone) return false;
  // Points that round to the same whole coordinates share one answer, so 9.8 and 10.2 are tested
  // once. This holds only while the cache is cleared on each change of path, style or matrix.
  if (HasLastHit && std::nearbyint(X) == std::nearbyint(LastHitX) && std::nearbyint(Y) == std::nearbyint(LastHitY))
    return LastHitResult;
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* c = Surface();
  if (!s || !c) return false;
  LastHitX = X;
  LastHitY = Y;
  const TPointF p = ToLocal(X, Y);
  EnsurePath();
  bool r = false;
  // The cheap box test comes first and spares the canvas a path search for points well outside.
  // Without a fill, the outline is given a tolerance of at least 2.
  if (BasePath && InRect(OuterRect, p.X, p.Y)) {
    if (HasFill(1))
      r = c->PointInPath(p.X, p.Y, BasePath);
    else
      r = c->PointOnPath(p.X, p.Y, BasePath, std::max(2.0f, HasStroke() ? s->FStrokeWidth : 0.0f));
  }
  LastHitResult = r;
  HasLastHit = true;
  return r;
}

void TSVGPathElement::AddToPath(THtPath* Path) {
  // A path that only serves as part of another has perhaps never been painted, so it is built here
  // if needed.
  EnsurePath();
  if (BasePath) Path->AddPath(BasePath);
}

void TSVGPathElement::GetStats(TSVGStats& Stats) {
  ++Stats.Primitives;
  if (FTag == u"path")
    ++Stats.Paths;
  else
    ++Stats.Polygons;
  // Counts from a copy of its own, so gathering statistics neither builds nor changes BasePath.
  // Data that fails to parse counts as far as it was read.
  std::unique_ptr<THtCustomPath> copy(NewObject<THtCustomPath>(false));
  try {
    copy->Parse(PathData());
  } catch (...) {
  }
  for (int i = 0; i < copy->Count(); ++i) {
    const int n = static_cast<int>(copy->GetRec(i)->Points.size());
    // A record without points still counts as one: records of 1, 3 and 0 points add 5.
    Stats.Points += n == 0 ? 1 : n;
  }
  for (int i = 0; i < Count(); ++i)
    if (auto* ch = ObjectAs<TSVGBaseElement>(GetChild(i))) ch->GetStats(Stats);
}

}  // namespace ht
