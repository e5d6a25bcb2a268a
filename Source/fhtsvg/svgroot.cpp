// TSVGElement: the "svg" element. A replaced box sized from width, height
// and viewBox that maps its user space onto its content box and draws its
// children there; its children are styled and boxed on its first paint.
#include <algorithm>
#include <cmath>

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svghelpers.h"
#include "fhtsvg/svgscopes.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htutils/stringparser.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TSVGElement, THtNodeClassOf<TSVGElement>, TElement)

namespace {

using namespace svg;

// A size in whole pixels, held inside what an integer can take.
int WholePixels(double V, bool Round) {
  if (!std::isfinite(V) || V <= 0) return 0;
  V = std::min(V, 1e7);
  return static_cast<int>(Round ? std::nearbyint(V) : std::trunc(V));
}

// A usable ratio: finite and positive, else 1.
double SaneRatio(double V) { return std::isfinite(V) && V > 1e-6 && V < 1e6 ? V : 1; }

// The innermost element of the drawing hit at P (in Parent's coordinates),
// asking the topmost child first; nil when none is hit. At is the point in
// the coordinates of the hit element's parent.
TElement* DeepestHit(TElement* Parent, TPointF P, TPointF& At, int Depth = 0) {
  if (Depth > 512) return nullptr;
  for (int i = Parent->Count() - 1; i >= 0; --i) {
    auto* c = ObjectAs<TElement>(Parent->GetChild(i));
    if (!c || c->IsText()) continue;
    const bool foreign = ObjectAs<TSVGForeignObject>(c);
    if (!foreign && !ObjectAs<TSVGBaseElement>(c) && !ObjectAs<TSVGElement>(c)) continue;
    if (auto* g = ObjectAs<TSVGGElement>(c)) {
      // A group is hit where one of its children is: one search of them
      // answers both (testing the group first searched its subtree once
      // for every group above it).
      if (!g->MayBeHit()) continue;
      TPointF q = P;
      c->TransformPoint(q);
      if (TElement* inner = DeepestHit(c, q, At, Depth + 1)) return inner;
      continue;
    }
    if (!c->HitTest(P.X, P.Y, false, false)) continue;
    At = P;
    // Foreign content is searched as HTML by the caller.
    if (foreign) return c;
    TPointF q = P;
    c->TransformPoint(q);
    TElement* inner = DeepestHit(c, q, At, Depth + 1);
    if (inner) return inner;
    At = P;
    return c;
  }
  return nullptr;
}

// E's run for hit searches: shapes take no room in a flow, so the first
// search that finds one gives it a run of its own outside every flow.
THtLineBlock* HitRun(TElement* E) {
  if (THtLineBlock* r = E->FirstRun()) return r;
  if (!E->LineBlocks) return nullptr;
  THtLineBlock* r = E->LineBlocks->CreateBlock(E);
  r->Flags.Include(trfOutofFlow);
  return r;
}

}  // namespace

TSVGElement::~TSVGElement() { delete PointMatrix; }

const THtNodeClass* TSVGElement::GetElementClass(StringView ATag, THtNode* ARoot) {
  if (ATag == u"a") return TSVGAElement::StaticClass();
  // Text directly inside "svg" is not kept.
  if (ATag.empty()) return nullptr;
  return TElement::GetElementClass(ATag, ARoot);
}

const TBaseElementStyleClass* TSVGElement::ComputedStyleClass() { return TSVGElementStyle::StaticClass(); }

float TSVGElement::GetSurfaceLeft() { return Nested ? 0 : TElement::GetSurfaceLeft(); }

float TSVGElement::GetSurfaceTop() { return Nested ? 0 : TElement::GetSurfaceTop(); }

void TSVGElement::ParseAttribute(StringView Param, StringView Value) {
  auto* s = ObjectAs<TSVGElementStyle>(FStyle);
  if (IsOneOf(Param, {u"display", u"fill", u"fill-opacity", u"font-size", u"opacity", u"shape-rendering", u"stroke",
                      u"stroke-width", u"stroke-opacity", u"stroke-linejoin", u"stroke-linecap", u"transform",
                      u"text-anchor"})) {
    AddVirtualCSS2(Param, Value);
  } else if (Param == u"font-family") {
    AddVirtualCSS(String(Param) + u": '" + String(Value) + u"'");
  } else if (Param == u"offset") {
    if (s) s->StopOffset.Parse(Value);
  } else if (Param == u"preserveaspectratio") {
    if (Value == u"none")
      PreserveAspect = paNone;
    else if (Value.size() >= 5 && Value.substr(Value.size() - 5) == u"slice")
      PreserveAspect = paSlice;
    else
      PreserveAspect = paMeet;
  } else if (Param == u"viewbox") {
    HasViewBox = true;
    TStringParser sp{String(Value)};
    double v[4] = {0, 0, 0, 0};
    for (double& n : v) {
      n = sp.ReadNum();
      if (!std::isfinite(n)) n = 0;
      n = std::clamp(n, -1e7, 1e7);
    }
    ViewBox = TRectF{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[0] + v[2]),
                     static_cast<float>(v[1] + v[3])};
  } else if (Param == u"x") {
    AddVirtualCSS2(u"left", Value);
  } else if (Param == u"y") {
    AddVirtualCSS2(u"top", Value);
  }
  TElement::ParseAttribute(Param, Value);
}

bool TSVGElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  HasRatio = true;
  Nested = ObjectAs<TSVGBaseElement>(Parent()) || ObjectAs<TSVGElement>(Parent());
  TBaseElementStyle* s = FStyle;
  const TMeasure w = s ? s->Width() : TMeasure{}, h = s ? s->Height() : TMeasure{};
  const float zoom = s ? s->Zoom : 1.0f;
  const bool wAuto = w.Auto(), hAuto = h.Auto();
  const double wpx = wAuto ? 0 : w.ToPixels(), hpx = hAuto ? 0 : h.ToPixels();
  if (HasViewBox) {
    const double vbw = ViewBox.Width(), vbh = ViewBox.Height();
    VXRatio = vbw > 0 ? SaneRatio(wpx * zoom / vbw) : 1;
    VYRatio = vbh > 0 ? SaneRatio(hpx * zoom / vbh) : 1;
    if (wAuto && !hAuto) {
      VXRatio = VYRatio;
      Width = WholePixels(vbw * VYRatio, false);
      Height = WholePixels(hpx, true);
    } else if (hAuto && !wAuto) {
      VYRatio = VXRatio;
      Height = WholePixels(vbh * VXRatio, false);
      Width = WholePixels(wpx, true);
    } else if (wAuto && hAuto) {
      const TDisplayStyle d = DisplayOf(this);
      if (d == dsInline || d == dsInlineBlock) {
        const float inner = Container ? Container->InnerWidth : 0;
        Width = WholePixels(inner - OuterDeltaX() - InnerDeltaX(), true);
        if (vbw != 0) {
          Height = WholePixels(Width * vbh / vbw, true);
          VXRatio = VYRatio = SaneRatio(Width / vbw);
        } else {
          Height = 0;
        }
      } else {
        Width = WholePixels(vbw, false);
        Height = WholePixels(vbh, false);
        VXRatio = VYRatio = 1;
      }
    } else {
      Width = WholePixels(wpx, true);
      Height = WholePixels(hpx, true);
    }
    if (PreserveAspect == paMeet)
      VXRatio = VYRatio = std::min(VXRatio, VYRatio);
    else if (PreserveAspect == paSlice)
      VXRatio = VYRatio = std::max(VXRatio, VYRatio);
  } else {
    VXRatio = VYRatio = zoom;
    Width = wAuto ? 300 : WholePixels(wpx, true);
    Height = hAuto ? 150 : WholePixels(hpx, true);
  }
  // The drawing is replaced content: its widths are the viewport's own, never
  // those of its children, which are boxed only on the first paint.
  if (SelfFlow) SelfFlow->MinWidth = SelfFlow->MaxContentWidth = static_cast<float>(Width);
  return true;
}

void TSVGElement::CalcSizes() {
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  CalcBoxSize(dX, dY, static_cast<float>(MinWidth()), static_cast<float>(MaxWidth()));
  const TDisplayStyle d = DisplayOf(this);
  if ((d == dsInlineBlock || d == dsInlineFlex) && !SizeFlags.Contains(sfDefiniteWidth)) InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
}

void TSVGElement::CalcBoxes(TFlow* Flow) {
  TElement::CalcBoxes(Flow);
  const TDisplayStyle d = DisplayOf(this);
  if (!FStyle || !HasViewBox || d == dsInline || d == dsInlineBlock || d == dsNone) return;
  if (!FStyle->Width().Auto() || !FStyle->Height().Auto()) return;
  InnerWidth = static_cast<float>(WholePixels(ViewBox.Width(), false));
  InnerHeight = static_cast<float>(WholePixels(ViewBox.Height(), false));
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
}

bool TSVGElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  if (!ChildrenPrepared) return false;
  return TElement::CalcChildStyles(Styles);
}

void TSVGElement::CalcChildBoxes(TFlow* Flow) {
  if (!ChildrenPrepared) return;
  for (int i = 0; i < Count(); ++i) {
    auto* c = ObjectAs<TElement>(GetChild(i));
    if (!c || c->IsText() || DisplayOf(c) == dsNone) continue;
    c->CalcBoxes(Flow);
  }
}

void TSVGElement::PrepareChildren(TFlow* Flow) {
  if (ChildrenPrepared) return;
  ChildrenPrepared = true;
  if (Count() == 0 || !Document) return;
  if (Document->Styles) CalcChildStyles(Document->Styles);
  if (!SelfFlow) CreateSelfFlow();
  CalcChildBoxes(SelfFlow ? SelfFlow : Flow);
  // The first paint shows the content laid out as every later one does
  // (foreign objects, and HTML the parser put into the drawing).
  CalcLayout();
}

void TSVGElement::LayoutForeignObjects() {
  if (!SelfFlow) return;
  for (THtLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock()) {
    if (!b->E || b->E == this) continue;
    if (b->E->ClassType() == TSVGForeignObject::StaticClass()) {
      // Every layout starts where the first did, at the origin: from the
      // place the last one gave, a foreign object laid out its content
      // (another foreign object in it) shifted by its own offset.
      b->Left = b->Top = 0;
      b->E->BeforeCalcLayout();
      b->E->CalcLayout();
      b->E->PlacePositioned();
    } else if (ObjectAs<TSVGElement>(b->E)) {
      // A replaced box lays out no flow, so a nested drawing is laid out
      // here or never: a relayout reboxes its foreign objects, and without
      // this they would keep no lines.
      b->E->CalcLayout();
    }
  }
}

bool TSVGElement::CalcLayout() {
  const TRectF outer = OuterRect;
  const bool r = TElement::CalcLayout();
  OuterRect = outer;
  CalcRects();
  if (SelfFlow) SelfFlow->ContentRect = TRectF{0, 0, OuterRect.Width(), OuterRect.Height()};
  if (ChildrenPrepared) LayoutForeignObjects();
  return r;
}

void TSVGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (!FStyle || DI.ZIndex != FStyle->ZIndex) return;
  THtDrawInfo di = DI;
  CalcContainingRect(di);
  const bool paged = Document && Document->Paged;
  if (!paged && !Nested && !BoxInView(di.CX, di.CY)) return;
  PrepareChildren(Flow);
  TElement::Draw(Flow, DI);
}

void TSVGElement::CentringOffsets(float& DX, float& DY) {
  DX = DY = 0;
  if (!HasViewBox) return;
  const double w = ViewBox.Width() * VXRatio, h = ViewBox.Height() * VYRatio;
  if (InnerWidth > w) DX = static_cast<float>((InnerWidth - w) / 2);
  if (InnerHeight > h) DY = static_cast<float>((InnerHeight - h) / 2);
}

void TSVGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  THtCanvas* c = Document ? Document->Surface : nullptr;
  if (!c) return;
  if (Nested && FStyle) {
    // A nested viewport stands at its x and y in the outer user space.
    const float w = OuterRect.Width(), h = OuterRect.Height();
    TMeasure m;
    if (FStyle->FindProp(cspLeft, false)) {
      FStyle->GetMeasure(cspLeft, m, Container ? &Container->InnerWidth : nullptr, false, false);
      const float l = m.ToPixels();
      if (std::isfinite(l)) OuterRect.Left = l;
    }
    if (FStyle->FindProp(cspTop, false)) {
      FStyle->GetMeasure(cspTop, m, Container ? &Container->InnerHeight : nullptr, false, false);
      const float t = m.ToPixels();
      if (std::isfinite(t)) OuterRect.Top = t;
    }
    OuterRect.Right = OuterRect.Left + w;
    OuterRect.Bottom = OuterRect.Top + h;
    CalcRects();
  }
  THtMatrixData m;
  float cx = 0, cy = 0;
  if (HasViewBox) {
    CentringOffsets(cx, cy);
    m.Translate(-ViewBox.Left, -ViewBox.Top);
  }
  if (VXRatio != 1 || VYRatio != 1) m.Scale(static_cast<float>(VXRatio), static_cast<float>(VYRatio));
  const TRectF inner = InnerRect();
  m.Translate(DI.CX + inner.Left + cx, DI.CY + inner.Top + cy);
  m.UpdateFlags();
  FUserMatrix = m;
  TSVGStateGuard state(c);
  if (m.Flags != mfIdentity) {
    state.Save();
    c->MatrixTransform(m, true);
    InheritJointMatrix();
    MJoint->Matrix.Multiply(m);
  }
  THtDrawInfo di = DI;
  AddOffsets(di.CX, di.CY);
  if (Count() == 0) return;
  if (!SelfFlow) CreateSelfFlow();
  for (int i = 0; i < Count(); ++i) {
    auto* e = ObjectAs<TElement>(GetChild(i));
    if (!e || e->IsText() || DisplayOf(e) == dsNone || !DrawsInDrawing(e)) continue;
    e->Draw(SelfFlow, di);
  }
}

void TSVGElement::AddOffsets(float& X, float& Y) {
  TElement::AddOffsets(X, Y);
  X = Y = 0;
}

void TSVGElement::TransformPoint(TPointF& P) {
  if (!PointMatrix) PointMatrix = new THtCustomMatrix();
  PointMatrix->Reset();
  const TRectF inner = InnerRect();
  float x = P.X - OriginX() - inner.Left, y = P.Y - OriginY() - inner.Top;
  if (HasViewBox) {
    float cx = 0, cy = 0;
    CentringOffsets(cx, cy);
    x -= cx;
    y -= cy;
  }
  if ((VXRatio != 1 || VYRatio != 1) && VXRatio != 0 && VYRatio != 0) {
    PointMatrix->Scale(static_cast<float>(1 / VXRatio), static_cast<float>(1 / VYRatio));
    const TPointF q = PointMatrix->Matrix.TransformPoint(TPointF{x, y});
    x = q.X;
    y = q.Y;
  }
  if (HasViewBox) {
    x += ViewBox.Left;
    y += ViewBox.Top;
  }
  P = TPointF{x, y};
}

bool TSVGElement::HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) {
  // Inside another drawing the point comes in the outer user space, where
  // the nested box stands.
  if (Nested) CX = CY = 0;
  if (Document && Document->Surface) {
    const TRectF r = TRectF{OuterRect.Left + CX, OuterRect.Top + CY, OuterRect.Right + CX, OuterRect.Bottom + CY};
    const TRectF m = Document->Surface->CurrentMatrix()->TransformRect(r);
    if (X < m.Left || X >= m.Right || Y < m.Top || Y >= m.Bottom) return false;
  }
  return TElement::HitTestRuns(X, Y, CX, CY, SelfOnly, Outside);
}

void TSVGElement::GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass,
                                 THtLineBlock*& Res, bool Outside) {
  if (Outside || !Visible() || DisplayOf(this) == dsNone || !Flags.Contains(efDrawn)) return;
  if (Res && !(Document && Document->ZOrdered)) return;
  const TRectF b = BorderRect();
  const float l = OriginX(), t = OriginY();
  if (X < b.Left + l || X >= b.Right + l || Y < b.Top + t || Y >= b.Bottom + t) return;
  TPointF p{X, Y}, at;
  TransformPoint(p);
  TElement* hit = DeepestHit(this, p, at);
  // Every element between the hit and this one can answer a filtered search.
  for (TElement* e = hit; e && e != this; e = e->Parent()) HitRun(e);
  THtLineBlock* r = nullptr;
  if (ObjectAs<TSVGForeignObject>(hit)) hit->GetLineBlockAt(at.X, at.Y, ATag, AStyleClass, r, false);
  if (!r) r = hit ? HitRun(hit) : FirstRun();
  if (r) OfferRun(r, ATag, AStyleClass, Res);
}

bool TSVGElement::BoxInView(float X, float Y) {
  THtCanvas* c = Document ? Document->Surface : nullptr;
  return c && c->DocumentRectInView(
                  TRectF{OuterRect.Left + X, OuterRect.Top + Y, OuterRect.Right + X, OuterRect.Bottom + Y});
}

bool TSVGElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const float l = OriginX(), t = OriginY();
  const TRectF r{OuterRect.Left + l, OuterRect.Top + t, OuterRect.Right + l, OuterRect.Bottom + t};
  if (X < r.Left || X >= r.Right || Y < r.Top || Y >= r.Bottom) return false;
  Flags.Include(efHasOutOfFlowElements);
  return TElement::MouseMove(X, Y, State, Outside, DI);
}

void TSVGElement::UpdatePositions() {
  if (Document && Document->EnableSelection && Document->Selection && Document->Selection->EndElement)
    TElement::UpdatePositions();
}

void TSVGElement::ApplyUserSize() {
  if (UserWidth() > 0) SetAttribute(u"width", IntToStr(UserWidth()));
  if (UserHeight() > 0) SetAttribute(u"height", IntToStr(UserHeight()));
  TElement::ApplyUserSize();
}

void TSVGElement::GetStats(TSVGStats& Stats) {
  Stats = TSVGStats{};
  for (int i = 0; i < Count(); ++i)
    if (auto* c = ObjectAs<TSVGBaseElement>(GetChild(i))) c->GetStats(Stats);
}

}  // namespace ht
