// TSVGBaseElement, the group and link elements: presentation attributes,
// fill and stroke, clip paths, transforms and the hit-test gate shared by
// every element inside an "svg".
#include <algorithm>
#include <cmath>

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svghelpers.h"
#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/transforms.h"
#include "htmldraw/dom/document.h"
#include "fhtsvg/svgscopes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TSVGBaseElement, THtNodeClassOf<TSVGBaseElement>, TElement)
HT_IMPLEMENT_CLASS(TSVGAElement, THtNodeClassOf<TSVGAElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGGElement, THtNodeClassOf<TSVGGElement>, TSVGBaseElement)

namespace {

using namespace svg;

bool Hittable(const TElement* E) {
  return E->Flags.Contains(efDrawn) && E->Flags.Contains(efVisible) && !E->Flags.Contains(efDragMoved);
}

}  // namespace

TSVGBaseElement::~TSVGBaseElement() = default;

const THtNodeClass* TSVGBaseElement::GetElementClass(StringView ATag, THtNode* ARoot) {
  if (ATag == u"a") return TSVGAElement::StaticClass();
  return TElement::GetElementClass(ATag, ARoot);
}

const TBaseElementStyleClass* TSVGBaseElement::ComputedStyleClass() { return TSVGElementStyle::StaticClass(); }

TSVGElementStyle* TSVGBaseElement::SVGStyle() const { return ObjectAs<TSVGElementStyle>(FStyle); }

THtCanvas* TSVGBaseElement::Surface() const { return Document ? Document->Surface : nullptr; }

TElement* TSVGBaseElement::SVGRoot() const {
  // The container is the nearest "svg" once styled; asked on every draw and
  // hit test, a walk up would make deep drawings cost the cube of their depth.
  if (auto* c = ObjectAs<TSVGElement>(Container)) return c;
  for (TElement* p = Parent(); p; p = p->Parent())
    if (ObjectAs<TSVGElement>(p)) return p;
  return nullptr;
}

void TSVGBaseElement::FindContainer() {
  TStyledHTMLNode* c = SVGRoot();
  if (!c) c = Document;
  if (c != Container) {
    Container = c;
    CalcFontSize();
  }
}

void TSVGBaseElement::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (IsOneOf(Param, {u"display", u"fill", u"fill-opacity", u"fill-rule", u"font-size", u"opacity", u"stroke",
                      u"stroke-width", u"stroke-opacity", u"stop-color", u"stop-opacity", u"stroke-dasharray",
                      u"stroke-linejoin", u"stroke-linecap", u"shape-rendering", u"transform", u"text-anchor"})) {
    AddVirtualCSS2(Param, Value);
  } else if (Param == u"font-family") {
    AddVirtualCSS2(Param, u"'" + String(Value) + u"'");
  } else if (!s) {
    return;
  } else if (Param == u"x") {
    s->X.Parse(Value);
  } else if (Param == u"y") {
    s->Y.Parse(Value);
  } else if (Param == u"dx") {
    s->DX.Parse(Value);
  } else if (Param == u"dy") {
    s->DY.Parse(Value);
  } else if (Param == u"offset") {
    s->StopOffset.Parse(Value);
  } else if (Param == u"clip-path") {
    String v(Value);
    const size_t hash = v.find(u'#');
    v = hash == String::npos ? String() : v.substr(hash + 1);
    const size_t close = v.find(u')');
    if (close != String::npos) v.resize(close);
    ClipPathId = v;
  }
}

bool TSVGBaseElement::ApplyTransform(float CX, float CY) {
  bool result = true;
  TSVGElementStyle* s = SVGStyle();
  if (s && s->Transitions) result = CalcTransformMatrix(CX, CY);
  if (M.Flags == mfIdentity) return result;
  const float a11 = M.Data[0], a12 = M.Data[1], a21 = M.Data[2], a22 = M.Data[3];
  // A zero row (scale(0)) leaves nothing to draw.
  if (std::fabs(a11) + std::fabs(a12) == 0 || std::fabs(a21) + std::fabs(a22) == 0) return false;
  if (THtCanvas* c = Surface()) {
    c->SaveState();
    c->MatrixTransform(M, true);
  }
  return result;
}

void TSVGBaseElement::GetTransformOrigin(float& OX, float& OY, float, float, const TTransform& T) {
  UserSpaceOrigin(this, OX, OY, T);
}

void svg::UserSpaceOrigin(TElement* E, float& OX, float& OY, const TTransform& T) {
  const TRectF& OuterRect = E->OuterRect;
  const float w = std::round(OuterRect.Width()), h = std::round(OuterRect.Height());
  const TMeasureFlags& fx = T.OriginX.Flags;
  const TMeasureFlags& fy = T.OriginY.Flags;
  auto pixels = [](TMeasure m, const float& base) {
    m.Parent = &base;
    return m.ToPixels();
  };
  if (fx.Contains(mfLeft))
    OX = OuterRect.Left;
  else if (fx.Contains(mfRight))
    OX = OuterRect.Right;
  else if (fx.Contains(mfCenter))
    OX = OuterRect.Left + OuterRect.Width() / 2;
  else
    OX = pixels(T.OriginX, w);
  if (fy.Contains(mfTop))
    OY = OuterRect.Top;
  else if (fy.Contains(mfBottom))
    OY = OuterRect.Bottom;
  else if (fy.Contains(mfCenter))
    OY = OuterRect.Top + OuterRect.Height() / 2;
  else
    OY = pixels(T.OriginY, h);
}

bool svg::DrawsInDrawing(const TElement* E) {
  return ObjectAs<TSVGBaseElement>(E) || ObjectAs<TSVGElement>(E) || ObjectAs<TSVGForeignObject>(E);
}

void TSVGBaseElement::DrawChildren(TFlow* Flow, const THtDrawInfo& DI) {
  TFlow* f = SelfFlow ? SelfFlow : Flow;
  for (int i = 0; i < Count(); ++i) {
    auto* c = ObjectAs<TElement>(GetChild(i));
    if (!c || c->IsText() || DisplayOf(c) == dsNone || !DrawsInDrawing(c)) continue;
    c->Draw(f, DI);
  }
}

void TSVGBaseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* c = Surface();
  if (!c) return;
  TSVGStateGuard clip(c);
  if (ApplyClipPath()) clip.Adopt();
  TSVGStateGuard drag(c);
  if (Flags.Contains(efDrag) && Document) {
    drag.Save();
    c->TranslateTransform(Document->DragX, Document->DragY);
  }
  DrawChildren(Flow, DI);
}

void TSVGBaseElement::NormalizeStyle() {
  TElement::NormalizeStyle();
  if (!FStyle || !OwnsStyle()) return;
  // SVG elements never form stacking layers of their own: they paint in
  // their drawing's layer, which a positioned drawing (or one inside a
  // positioned box) has above the page's.
  TStyledHTMLNode* c = Container;
  FStyle->ZIndex = c && c != this && c->FStyle ? c->FStyle->ZIndex : 0;
  // In a drawing display only hides or shows: a shape said to be a block
  // (or floated or positioned into one) still draws as a shape.
  if (FStyle->fDisplay != dsNone && !ObjectAs<TSVGImageElement>(this)) FStyle->fDisplay = dsInline;
}

void TSVGBaseElement::CalcDocumentStyle() {
  if (auto* c = ObjectAs<TElement>(Container); c && c != this) c->CalcDocumentStyle();
}

void TSVGBaseElement::UpdateStyleFlags() {
  TElement::UpdateStyleFlags();
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  if (s->HasTransform()) {
    CalcTransformMatrix(0, 0);
    if (M.Flags != mfIdentity) {
      InheritJointMatrix();
      MJoint->Matrix.Multiply(M);
    }
  } else {
    M.Reset();
  }
  const float w = s->StrokeWidth().ToPixels();
  s->FStrokeWidth = std::isfinite(w) ? std::clamp(w, 0.0f, 1e6f) : 0;
  s->FStrokeOpacity = s->StrokeOpacity();
  if (auto* p = ObjectAs<TSVGPathElement>(this)) p->ClearHitCache();
}

void TSVGBaseElement::CalcBoxes(TFlow* Flow) {
  // Shapes take no room in a flow: their parents paint them directly.
  FindContainer();
  for (int i = 0; i < Count(); ++i) {
    auto* c = ObjectAs<TElement>(GetChild(i));
    if (!c || c->IsText() || DisplayOf(c) == dsNone || !DrawsInDrawing(c)) continue;
    // A "use" boxes what it draws again: a foreign object or a nested
    // drawing boxed already keeps its place, its run must not enter the
    // flow twice. (Only then: a layout pass starts a new flow, and the
    // links a run keeps from the last one would leave it out.)
    if (TUseBoxing::Depth > 0 && (ObjectAs<TSVGForeignObject>(c) || ObjectAs<TSVGElement>(c)) && Flow)
      if (THtLineBlock* r = c->FirstRun(); r && (r->NextBlock() || r->PreviousBlock() || Flow->FirstBlock == r))
        continue;
    c->CalcBoxes(Flow);
  }
}

bool TSVGBaseElement::CalcLayout() {
  if (IsReplacedElement()) return true;
  return TElement::CalcLayout();
}

void TSVGBaseElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (!SVGRoot()) return;
  TElement::Draw(Flow, DI);
}

bool TSVGBaseElement::MayBeHit() { return DisplayOf(this) != dsNone && Hittable(this) && SVGRoot(); }

bool TSVGBaseElement::HitTest(float X, float Y, bool SelfOnly, bool Outside) {
  if (!MayBeHit()) return false;
  return HitTestRuns(X, Y, 0, 0, SelfOnly, Outside);
}

bool TSVGBaseElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  Flags.Include(efHasOutOfFlowElements);
  return TElement::MouseMove(X, Y, State, Outside, DI);
}

void TSVGBaseElement::AddToPath(THtPath* Path) {
  for (int i = 0; i < Count(); ++i)
    if (auto* c = ObjectAs<TSVGBaseElement>(GetChild(i))) c->AddToPath(Path);
}

void TSVGBaseElement::GetStats(TSVGStats& Stats) {
  ++Stats.Primitives;
  for (int i = 0; i < Count(); ++i)
    if (auto* c = ObjectAs<TSVGBaseElement>(GetChild(i))) c->GetStats(Stats);
}

TPointF TSVGBaseElement::ToLocal(float X, float Y) {
  TPointF p{X, Y};
  ApplyMatrixToPoint(p);
  return p;
}

// --- fill and stroke ---

uint32_t TSVGBaseElement::GetFillColor(float Factor) {
  TSVGElementStyle* s = SVGStyle();
  if (!s || NoPaint(s->Fill)) return 0;
  // Painting passes the calculated opacity, which holds the element's own
  // already: taking it again would square it (opacity .5 drawn at .25).
  return ApplyOpacity(s->Fill, Factor * s->FillOpacity());
}

void TSVGBaseElement::GetFillBrush(THtBrush*& Brush, float Factor, const TRectF& R) {
  Brush = nullptr;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  if (!s->FillUrl.empty()) {
    if (!FillBrush) FillBrush.reset(CreateSVGPaintBrush(this, R));
    Brush = FillBrush.get();
    return;
  }
  const uint32_t c = GetFillColor(Factor);
  if ((c >> 24) != 0)
    if (THtCanvas* cv = Surface()) Brush = cv->GetBrush(c);
}

void TSVGBaseElement::GetStrokePen(THtPen*& Pen, float Factor) {
  Pen = nullptr;
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* cv = Surface();
  if (!s || !cv || NoPaint(s->Stroke)) return;
  const uint32_t c = ApplyOpacity(s->Stroke, s->FStrokeOpacity * Factor);
  if ((c >> 24) == 0) return;
  Pen = cv->GetPen(c, 1.0f);
  Pen->SetLineJoin(s->StrokeLineJoin);
  Pen->SetLineCap(s->StrokeLineCap);
  if (s->FStrokeWidth != 0) Pen->SetWidth(s->FStrokeWidth);
  const float off = s->StrokeDashOffset.ToPixels();
  Pen->SetDashOffset(std::isfinite(off) ? std::clamp(off, -1e6f, 1e6f) : 0);
  if (!s->StrokeDashArray.empty()) {
    // Dash lengths that are negative, not finite or all zero draw solid.
    TSingleArray dashes;
    float total = 0;
    bool bad = false;
    for (float d : s->StrokeDashArray) {
      if (!std::isfinite(d) || d < 0 || d > 1e6f) bad = true;
      dashes.push_back(d);
      total += d;
    }
    if (!bad && total > 0) Pen->SetDashes(dashes);
  }
}

bool TSVGBaseElement::HasFill(float Factor) {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  return !s->FillUrl.empty() || (GetFillColor(Factor * std::min(1.0f, s->Opacity())) >> 24) != 0;
}

bool TSVGBaseElement::HasStroke() {
  TSVGElementStyle* s = SVGStyle();
  if (!s || NoPaint(s->Stroke)) return false;
  return (ApplyOpacity(s->Stroke, s->FStrokeOpacity * std::min(1.0f, s->Opacity())) >> 24) != 0 &&
         s->FStrokeWidth != 0;
}

// --- clip paths ---

TElement* TSVGBaseElement::FindClipPath() {
  if (ClipPathId.empty()) return nullptr;
  TElement* root = ObjectAs<TSVGElement>(Container) ? static_cast<TElement*>(Container) : nullptr;
  if (!root) return nullptr;
  return ObjectAs<TSVGClipPathElement>(root->FindNodebyAttr(u"clippath", u"id", ClipPathId));
}

bool TSVGBaseElement::ApplyClipPath() {
  auto* clip = static_cast<TSVGClipPathElement*>(FindClipPath());
  THtCanvas* c = Surface();
  if (!clip || !c) return false;
  c->SaveState();
  std::unique_ptr<THtPath> path(c->PathClass()->Create(true));
  clip->AddToPath(path.get());
  path->EndPath();
  c->IntersectClip(path.get());
  return true;
}

void TSVGClipPathElement::AddToPath(THtPath* Path) {
  // A clip path whose children lead back to it adds nothing the second time.
  if (FBusy) return;
  FBusy = true;
  try {
    TSVGBaseElement::AddToPath(Path);
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
}

// --- groups ---

void TSVGGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (!SVGRoot()) return;
  THtDrawInfo di = DI;
  CalcContainingRect(di);
  const bool paged = Document && Document->Paged;
  if (paged && !Flags.Contains(efDrawn)) DrawAnchors();
  Flags.Include(efDrawn);
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  if (s->Visibility == cvHidden || (s->fPosition == epRunning && !paged)) {
    if (SelfFlow) SelfFlow->FirstNonPrintedBlock = SelfFlow->LastBlocktoPrint;
    return;
  }
  if (!ApplyTransform(di.CX, di.CY)) return;
  if (paged && StartPage == -1) StartPage = Document->Page;
  const TElement* p = Parent();
  const float v = s->Opacity() * (p && p->FStyle ? p->FStyle->CalculatedOpacity : 1.0f);
  s->CalculatedOpacity = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  try {
    DrawInline(Flow, di);
  } catch (...) {
    RestoreTransform();
    throw;
  }
  RestoreTransform();
}

bool TSVGGElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  TBusyScope asked(FChildrenAsked);
  return TSVGBaseElement::MouseMove(X, Y, State, Outside, DI);
}

void TSVGGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  if (FStyle && FStyle->Visibility == cvHidden) return;
  TSVGBaseElement::DrawInnerElements(Flow, DI);
}

bool TSVGGElement::HitTestRuns(float X, float Y, float, float, bool SelfOnly, bool Outside) {
  // A group has no geometry of its own: after its children in the pointer
  // walk, none of which took the pointer, it is not hit either. (Asking
  // them again here asked every subtree once per group above it.)
  if (SelfOnly && FChildrenAsked) return false;
  // The point reaches each child in this group's own space: mapped once
  // through the group's transform; each child maps its own.
  const TPointF p = ToLocal(X, Y);
  for (int i = Count() - 1; i >= 0; --i) {
    auto* c = ObjectAs<TElement>(GetChild(i));
    if (!c || c->IsText()) continue;
    if (c->HitTest(p.X, p.Y, false, Outside)) return true;
  }
  return false;
}

}  // namespace ht
