// THtDocument: the styling and layout entry points, in the order hosts and
// the ticker call them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/layout/layoutprep.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/outgrowprobe.h"
#include "htmldraw/layout/wholepixels.h"
#include "htmldraw/paint/positionupdates.h"
#include "htmlpars/nodepool.h"
#include "htutils/lists.h"

namespace ht {

namespace {

// To whole pixels, saturating far outside any layout.
int RoundInt(double V) { return std::isfinite(V) ? static_cast<int>(std::nearbyint(std::clamp(V, -1e9, 1e9))) : 0; }

// A declared length in pixels; false when the property is auto.
bool DeclaredPx(TStyledHTMLNode* E, TMeasure (TBaseElementStyle::*Get)(), float& Px) {
  if (!E || !E->FStyle || !E->OwnsStyle()) return false;
  TBaseElementStyle* style = E->FStyle;
  const TMeasure m = (style->*Get)();
  if (m.Auto()) return false;
  Px = m.ToPixels();
  return true;
}

// Sets a flag for the scope of a call, also when it raises.
struct TFlagScope {
  bool& A;
  bool& B;
  TFlagScope(bool& AFlag, bool& BFlag) : A(AFlag), B(BFlag) { A = B = true; }
  ~TFlagScope() { A = B = false; }
};

struct TProbeState {
  THtDocument* Doc = nullptr;
  float Height = 0;
};
thread_local TProbeState Probe;

// Whether E's border box holds its flow's content whole and starts at or
// below its container's content top: a block in its flow, laid out top to
// bottom in one column, its height and maximum height not set, its top
// margin not negative.
bool HoldsItsContent(TElement* E) {
  using namespace boxrules;
  if (E->Flags.Contains(efVertical) || E->SizeFlags.Contains(sfFixedHeight) || E->MarginTop < 0) return false;
  TBaseElementStyle* s = E->FStyle;
  if (!s) return true;
  const TCSSproperties& set = s->PropertySet;
  return DisplayOf(E) == dsBlock && (PositionOf(E) == epStatic || PositionOf(E) == epRelative) &&
         !OutOfFlowStyle(s) && (!set.Contains(cspHeight) || s->Height().Auto()) && !set.Contains(cspMaxHeight) &&
         !set.Contains(cspColumnCount) && !set.Contains(cspColumnWidth);
}

}  // namespace

TOutgrowProbe::TOutgrowProbe(THtDocument* Doc, float Height) { Probe = TProbeState{Doc, Height}; }

TOutgrowProbe::~TOutgrowProbe() { Probe = TProbeState{}; }

void NoteFlowHeight(const TElement* Owner, float FlowHeight) {
  THtDocument* d = Probe.Doc;
  if (!d || !(FlowHeight >= Probe.Height) || Owner != d->BodyElement || Owner->Document != d) return;
  // The body's flow height is the greatest line bottom so far, which later
  // lines never lower: the body and the page grow to it at least.
  if (!HoldsItsContent(d->BodyElement) || !HoldsItsContent(d)) return;
  throw EPageOutgrows{};
}

void THtDocument::PlacePositioned() { TElement::PlacePositioned(); }

float THtDocument::SurfaceScale() const {
  return Surface && Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1.0f;
}

float THtDocument::RootWidth() {
  float w = static_cast<float>(ClientWidth);
  DeclaredPx(this, &TBaseElementStyle::Width, w);
  return w;
}

TRectF THtDocument::InitialOuterRect(float W) const {
  const float scale = SurfaceScale();
  if (AdaptiveZoom) return TRectF{0, 0, std::ceil(W / scale) * Surface->DPI() / 96.0f, std::ceil(ClientHeight / scale)};
  return TRectF{0, 0, W, static_cast<float>(ClientHeight)};
}

void THtDocument::CalcSize(const TRect& AViewPort) {
  if (Calculating) return;
  // The first layout makes a run for every word, space and inline edge,
  // and a run list per text: they come from one pool, as the parsed tree's
  // nodes do, instead of a heap block each. Later layouts reuse most runs and make
  // the few new ones on the heap, so that no pool is held by a few runs of
  // an edit.
  std::optional<TNodePoolScope> firstLayoutPool;
  if (!RootFlow) firstLayoutPool.emplace();
  PositionsChangedEverywhere(this);
  TFlagScope scope(Calculating, StyleInProgress);
  LayoutFonts = TLayoutFontMemo{};
  static std::atomic<uint64_t> passes{0};
  LayoutPass = ++passes;

  Scene.ViewPort = AViewPort;
  const float k = 96.0f / static_cast<float>(FDPI);
  FViewportRect = TRectF{static_cast<float>(AViewPort.Left), static_cast<float>(AViewPort.Top),
                         AViewPort.Left + AViewPort.Width() * k, AViewPort.Top + AViewPort.Height() * k};
  ClientWidth = RoundInt(FViewportRect.Width());
  ClientHeight = RoundInt(FViewportRect.Height());
  InnerHeight = static_cast<float>(ClientHeight);
  ScaledClientWidth = ClientWidth;
  ScaledClientHeight = ClientHeight;

  const bool viewportMoved = DependOnViewport && (FViewportRect.Width() != StyledViewportW ||
                                                   FViewportRect.Height() != StyledViewportH);
  StyledViewportW = FViewportRect.Width();
  StyledViewportH = FViewportRect.Height();
  if (Styles->TestMediaSets(Media, ClientWidth, DeviceWidth) || viewportMoved)
    RecalcStyles();
  else if (Changed)
    CalcStyle(Styles);

  NeedRecalc = false;
  FloatBandsStale = false;
  NeedRebuild = false;
  NeedRepaint = true;
  // (Paged surfaces compute their page bounds here once pages exist.)
  FreeAndNil(RootFlow);
  RootFlow = NewObject<TFlow>(this);
  ContentWidth = 0;
  ContentHeight = 0;
  {
    TLockGuard lock(*StyleLock);
    if (!Paged) {
      PageWidthPixels = static_cast<float>(ClientWidth);
      PageHeightPixels = static_cast<float>(ClientHeight);
    }
    const float w = RootWidth();
    InnerWidth = w - OuterDeltaX() - InnerDeltaX();
    OuterRect = InitialOuterRect(w);

    CalcRects();
    Container = this;
    // Positioning fills the list from the layout on.
    RepaintAreas.clear();
    {
      TPrepareWhileBuilding prepare(!Paged);
      CalcBoxes(RootFlow);
      prepare.Built();
      BeforeCalcLayout();
    }
    if (THtLineBlock* r = FirstRun()) r->Left = r->Top = 0;
    CalcLayout();
    PlacePositioned();

    FitRootToContent();
  }
  ResetCache();
  NoteSizeLaidOut();
  if (FScriptAdapter && !ScriptLoaded) {
    ScriptLoaded = true;
    FScriptAdapter->OnLoad(this);
  }
}

void THtDocument::RecalcLayout() {
  // A restyle that changed what the boxes and runs are made of (a display,
  // a white-space) needs the boxes built again.
  if (NeedRebuild) {
    CalcSize(Scene.ViewPort);
    return;
  }
  ClientWidth = RoundInt(FViewportRect.Width());
  ContentWidth = 0;
  ContentHeight = 0;
  OuterRect = InitialOuterRect(RootWidth());
  CalcRects();
  RepaintAreas.clear();
  BeforeCalcLayout();
  if (THtLineBlock* r = FirstRun()) r->Left = r->Top = 0;
  CalcLayout();
  PlacePositioned();
  FitRootToContent();
  NoteSizeLaidOut(false);
}

void THtDocument::FitRootToContent() {
  const float scale = SurfaceScale();
  DocumentWidth = RoundInt(CalcWidth());
  DocumentHeight = RoundInt(CalcHeight());
  if (SelfFlow) {
    // The flow's end after lines moved in place carries other noise than a
    // whole layout's sum: it must not add a pixel to the extent.
    DocumentWidth = std::max(DocumentWidth, CeilPixels(SelfFlow->ContentWidth + InnerDeltaX() + OuterDeltaX()));
    DocumentHeight = std::max(DocumentHeight, CeilPixels(SelfFlow->ContentHeight + InnerDeltaY() + OuterDeltaY()));
    if (AdaptiveZoom) DocumentHeight = RoundInt(DocumentHeight * scale);
  }
  // The reported content is counted from the root's content edge.
  DocumentWidth = std::max(DocumentWidth, RoundInt(ContentWidth + InnerDeltaX() + OuterDeltaX()));
  float bodyH = 0, bodyW = 0;
  const bool hasBodyH = DeclaredPx(BodyElement, &TBaseElementStyle::Height, bodyH);
  const bool hasBodyW = DeclaredPx(BodyElement, &TBaseElementStyle::Width, bodyW);
  const float contentBottom = ContentHeight + InnerDeltaY() + OuterDeltaY();
  if (contentBottom > CalcHeight() && !hasBodyH) {
    OuterRect.Bottom = std::max(OuterRect.Bottom, contentBottom);
    DocumentHeight = std::max(DocumentHeight, RoundInt(CalcHeight()));
  }
  if (hasBodyH) OuterRect.Bottom = std::trunc(bodyH);
  if (hasBodyW) OuterRect.Right = std::trunc(bodyW);
  OuterRect = TRectF{0, 0, OuterRect.Right, std::max(OuterRect.Bottom, ClientHeight / scale)};
  CalcRects();
  ContentHeight += InnerDeltaY() + OuterDeltaY();
}

void THtDocument::NoteSizeLaidOut(bool Tell) {
  const bool changed = std::fabs(ContentHeight - FLaidOutContentHeight) > 1.0f ||
                       std::fabs(ContentWidth - FLaidOutContentWidth) > 1.0f;
  FLaidOutContentWidth = ContentWidth;
  FLaidOutContentHeight = ContentHeight;
  if (Tell && changed && !Painting && OnSizeChanged) OnSizeChanged(this);
}

void THtDocument::Recalc() {
  CalcSize(Scene.ViewPort);
  fCacheReady = false;
}

bool THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  if (Painting) return false;
  PictureChanged();
  if (FStyle) FStyle->fDisplay = dsBlock;
  if (!Flags.Contains(efStyleCalculated)) {
    if (RunningElements) RunningElements->Clear();
    if (FootNotes) FootNotes->Clear();
  }
  SetCounter(u"footnote", 0);
  ApplyAnimatedRestyles();
  bool changed;
  {
    TLockGuard lock(*StyleLock);
    const bool wasInProgress = StyleInProgress;
    StyleInProgress = true;
    try {
      if (AStyles) AStyles->TestMediaSets(Media, ClientWidth, DeviceWidth);
      changed = TElement::CalcStyle(AStyles);
    } catch (...) {
      StyleInProgress = wasInProgress;
      throw;
    }
    StyleInProgress = wasInProgress;
  }
  // The style pass may have moved elements (a table's implied tbody takes
  // its rows): document order and Index must agree before anyone compares
  // positions.
  if (NeedReindex) RecalcIndexes();
  Changed = false;
  return changed;
}

void THtDocument::RecalcStyles() {
  if (NeedReindex) RecalcIndexes();
  Flags.Exclude(efStyleCalculated);
  CalcStyle(Styles);
}

int64_t DocumentOrderSteps = 0;

void THtDocument::RecalcIndexes() {
  IndexCounter = 0;
  GenIndexes();
  NeedReindex = false;
}

void THtDocument::Refresh() {
  RecalcIndexes();
  RecalcStyles();
  Recalc();
  if (NeedRecalc) Recalc();
  Repaint();
}

void THtDocument::Repaint() {
  PictureChanged();
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  // Shutting down: the image loader is stopping and the host may be going.
  if (IHtGlobal* g = HtGlobalIfExists(); g && g->ImageLoaderStopping()) return;
  if (OnRepaint)
    OnRepaint(this);
  else
    PaintScene();
  NeedRepaint = false;
}

}  // namespace ht
