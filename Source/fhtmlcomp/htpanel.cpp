#include "fhtmlcomp/htpanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "htcanvas/canvas.h"
#include "htmlani/animators.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/animationthread.h"
#include "htmldraw/scriptadapter.h"
#include "htmldraw/textelement.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtScrollCalculations, TScrollCalculations)
HT_IMPLEMENT_SIMPLE_CLASS(THtPanel, TScrollBox)

bool THtPanel::NearlyEqual(float A, float B) {
  const float eps = std::max(1e-4f, 1e-4f * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= eps;
}

// --- THtScrollCalculations ---

THtScrollCalculations::THtScrollCalculations(THtPanel* APanel) : TScrollCalculations(APanel), FPanel(APanel) {}

void THtScrollCalculations::DoStart() {
  if (FPanel->SmoothScrolling) FModeSave = FPanel->ScreenshotMode();
}

// --- construction and destruction ---

THtPanel::THtPanel(TComponent* AOwner) : TScrollBox(AOwner) {
  CurrentDPI = 96;
  TouchScroll = true;
  FContentScale = 1.0f;
  AllowScaling = true;
  ScrollingDirections = THtScrollingDirections{hsdHorizontal, hsdVertical};
  Active = true;
  SetAutoCapture(true);
  DocumentClass = DocumentClassOf<THtDocument>();
  fHTML = new TStringList();
  fStyles = new TStringList();
  FScript = new TStringList();
  for (TStringList* l : {fHTML, fStyles, FScript}) l->OnChange = [this](TObject*) { HTMLChanged(); };
  FBackground = ParseHtmlColor(u"window");
  SW = TStopwatch::StartNew();
  SetCanFocus(true);
  FScaleMin = 0.1f;
  FScaleMax = 100.0f;
}

THtPanel::~THtPanel() {
  // Plain members only; the owned objects went in BeforeDestruction.
}

void THtPanel::BeforeDestruction() {
  // The ticker must not call a panel being torn down: Unsubscribe waits for
  // a pass that is calling the clock.
  UnsubscribeClock();
  FreeAndNil(FPaintTimer);
  FreeAndNil(FScrollThread);
  delete std::exchange(fHTML, nullptr);
  THtDocument* d = std::exchange(FDoc, nullptr);
  FreeObject(d);
  delete std::exchange(fStyles, nullptr);
  delete std::exchange(FScript, nullptr);
  FreeAndNil(fInetClient);
  FreeAndNil(FHintWindow);
  fUrlClickList.clear();
  FreeAndNil(FScreenshot);
  TScrollBox::BeforeDestruction();
}

TBaseAnimationThread* THtPanel::AnimationThread() {
  return FAnimationThread ? FAnimationThread : GetAnimationThread();
}

void THtPanel::UnsubscribeClock() {
  if (!FSubscribedtoAnimation) return;
  FSubscribedtoAnimation = false;
  AnimationThread()->Unsubscribe(AnimationProc<&THtPanel::SmoothScrollClock>(this));
}

// --- the build cycle ---

float THtPanel::SurfaceScale() const { return FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f; }

void THtPanel::SetSurfaceScale(float Value) {
  if (FDoc && FDoc->Surface) FDoc->Surface->SetScaleFactor(Value);
}

void THtPanel::HTMLChanged() {
  if (Loading() || Destroying() || !fHTML || !fStyles || !FScript) return;
  const float oldScale = SurfaceScale();
  if (FInDocEvent) {
    FHTMLChanged = true;
    return;
  }
  FHTMLChanged = false;
  THtDocument* old = std::exchange(FDoc, nullptr);
  FreeObject(old);
  if (!Parent()) return;
  if (!PreservePositionOnHTMLChange) OffsetX = OffsetY = 0;
  SetViewportPosition(TPointD{OffsetX, OffsetY});
  fUrlClickList.clear();
  CreateDocument();
  SetSurfaceScale(oldScale);
  FDoc->Parse(TrimRight(fHTML->Text()), fHTML->Encoding().empty() ? heDefault : heUTF16, 0);
  if (FAutoHeight && FDoc) {
    FDoc->CalcSize(RoundEven(ClientWidth() / FContentScale), 0);
    SetHeight(FDoc->ContentHeight * FContentScale);
  }
  if (!FDoc) return;  // a handler rebuilt or dropped it meanwhile
  TCustomForm* form = Root();
  FDoc->DestCanvas = form ? form->FormCanvas() : nullptr;
  fLastFullWidth = 0;
  Resize();
  Repaint();
  // The popup menu's hook is installed by the menu support of the next
  // step (PopupMenuPopup); a panel without a popup menu has nothing to do.
  if (FDoc && FDoc->BackgroundImageLoading) EnsurePaintTimer(200);
}

void THtPanel::EnsurePaintTimer(int Interval) {
  if (!FPaintTimer) {
    FPaintTimer = new TTimer();
    FPaintTimer->OnTimer = [this](TObject* Sender) { PaintTimerTick(Sender); };
  }
  FPaintTimer->SetInterval(Interval);
  FPaintTimer->SetEnabled(true);
}

void THtPanel::CreateDocument() {
  FDoc = DocumentClass(FCanvasClass, false);
  FDoc->OnGetUrl = [this](THtDocument* S, const String& U, TElement* E) { return DoGetURL(S, U, E); };
  FDoc->OnGetImage = [this](THtDocument* S, const String& U, TElement* E) {
    return OnGetImage ? OnGetImage(S, U, E) : DefaultGetImage(S, U, E);
  };
  FDoc->OnGetImageObject = [this](THtDocument* S, const String& U, TElement* E) {
    return DoGetImageObject(S, U, E);
  };
  FDoc->OnRepaint = [this](TObject* S) { DoRepaint(S); };
  FDoc->OnURLEnter = [this](TElement* E) { DoUrlEnter(E); };
  FDoc->OnURLExit = [this](TElement* E) { DoUrlExit(E); };
  FDoc->OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  FDoc->OnElementExit = [this](TElement* E) { DoElementExit(E); };
  FDoc->OnSizeChanged = [this](TObject*) {
    if (!fInRecalc) RealignContent();
  };
  FDoc->OnClick = [this](TObject* S) { DoDocumentClick(S); };
  FDoc->CurrentFile = CurrentFile;
  FDoc->Styles->Parse(fStyles->Text(), -1);
  if (FScript->Count() > 0)
    if (THtScriptAdapter* a = FDoc->GetScriptAdapter()) a->AddScript(FScript->Text(), u"passcript");
  FDoc->Control = this;
  FDoc->DefaultBackgroundColor = FBackground;
  FDoc->FDefaultTextColor = ParseHtmlColor(u"windowtext");
  FDoc->OnElementDragEnd = [this](TElement* E, const TPoint& P) { DoElementDragEnd(E, P); };
  FDoc->OnElementResizeEnd = [this](TElement* E) { DoElementResizeEnd(E); };
  FDoc->AfterTableColumnMoved = [this](TElement* T, int O, int N) {
    if (AfterTableColumnMoved) AfterTableColumnMoved(T, O, N);
  };
  FDoc->LazyImageLoading = LazyImageLoading;
  FDoc->BackgroundImageLoading = BackgroundImageLoading;
  FDoc->TouchEnabled = FTouchEnabled;
  FDoc->EnableSelection = FEnableSelection;
  FDoc->DeviceWidth = RoundEven(TScreen::Size().X);
  FDoc->SelectHandleStyle = SelectHandleStyle;
  FDoc->OnGetParam = OnGetParam;
  FDoc->EditorMode = fEditorMode;
  FDoc->OnCreateControl = OnCreateControl;
  FDoc->AdaptiveZoom = AdaptiveZoom;
  FDoc->OnElementDeleted = [this](TElement* E) { DoElementDeleted(E); };
  FDoc->AfterControlCreated = AfterControlCreated;
  FDoc->SetQuirksModeSelector(FQuirksModeSelector);
  FDoc->ClientWidth = RoundEven(ClientWidth());
  FDoc->DeviceWidth = RoundEven(TScreen::Size().X);
  FDoc->DoubleBuffered = true;
}

void THtPanel::Loaded() {
  TScrollBox::Loaded();
  HTMLChanged();
}

// --- layout ---

TRectD THtPanel::DoCalcContentBounds() {
  if (!FDoc || !FDoc->Surface) return TScrollBox::DoCalcContentBounds();
  if (Width() != fLastFullWidth || ClientWidth() != fLastClientWidth ||
      (AdaptiveZoom && fLastScale != FContentScale && !fInGesture)) {
    const float w = VScrollBar() ? ContentLayoutWidth() : Width();
    const TRect viewport{0, 0, static_cast<int32_t>(std::trunc(w)), GetViewHeight()};
    SetSurfaceScale(FContentScale);
    fLastClientWidth = ClientWidth();
    fLastFullWidth = Width();
    fLastScale = FContentScale;
    FDoc->ClientWidth = RoundEven(w);
    FDoc->ResetCache();
    fInRecalc = true;
    try {
      FDoc->CalcSize(viewport);
    } catch (...) {
      fInRecalc = false;
      throw;
    }
    fInRecalc = false;
  }
  if (!FDoc) return TScrollBox::DoCalcContentBounds();
  FDoc->FDocOffsetX = -OffsetX / FContentScale;
  FDoc->FDocOffsetY = -OffsetY / FContentScale;
  return TRectD{0, 0, FDoc->DocumentWidth * FContentScale - 1.0,
                static_cast<double>(GetContentHeight()) + VirtualKeyboardOffset};
}

int THtPanel::GetContentHeight() {
  if (!FDoc) return 0;
  const float s = SurfaceScale();
  if (FDoc->AdaptiveZoom)
    return static_cast<int>(std::trunc(std::max<float>(FDoc->DocumentHeight, FDoc->ContentHeight * s)));
  return static_cast<int>(std::trunc(std::max(FDoc->CalcHeight(), FDoc->ContentHeight) * s));
}

float THtPanel::GetContentWidth() {
  if (!FDoc) return 0;
  const float s = SurfaceScale();
  if (FDoc->AdaptiveZoom)
    return std::trunc(std::max<float>(FDoc->DocumentWidth, FDoc->ContentWidth * s));
  return std::trunc(std::max(FDoc->CalcWidth(), FDoc->ContentWidth) * s);
}

int THtPanel::GetViewHeight() { return RoundEven(ClientHeight()); }
int THtPanel::InnerHeight() const { return RoundEven(ClientHeight()); }
int THtPanel::InnerWidth() const { return RoundEven(ClientWidth()); }

void THtPanel::Resize() {
  TScrollBox::Resize();
  AdjustSize();
}

void THtPanel::AdjustSize() {
  TScrollBox::AdjustSize();
  if (Loading() || FInResize || !FDoc) return;
  FDoc->NeedRecalc = true;
  FDoc->DeviceWidth = RoundEven(TScreen::Size().X);
  FDoc->ClientWidth = RoundEven(ClientWidth());
  if (FAutoHeight) {
    FDoc->CalcSize(RoundEven(ClientWidth()), 0);
    FInResize = true;
    try {
      const float h = std::ceil(FDoc->ContentHeight * FContentScale);
      if (Height() != h) SetHeight(h);
    } catch (...) {
      FInResize = false;
      throw;
    }
    FInResize = false;
  }
  RealignContent();
}

// --- painting ---

void THtPanel::Painting() {
  TScrollBox::Painting();
  if (Destroying() || Loading() || !ParentedVisible() || !FDoc || IsUpdating() || FDoc->Destroying()) return;
  TCanvas* c = Canvas();
  TCustomForm* form = Root();
  if (!c || !form) return;
  const auto started = std::chrono::steady_clock::now();
  const TRect viewport{0, 0, static_cast<int32_t>(std::ceil(ClientWidth())),
                       static_cast<int32_t>(std::ceil(ClientHeight()))};
  const float opacity = AbsoluteOpacity();
  if (NearlyEqual(opacity, 0)) return;
  const TRectD vp{0, 0, double(viewport.Right), double(viewport.Bottom)};
  if (FScreenshotMode && FScreenshot) {
    c->DrawBitmap(*FScreenshot, TRectD{0, 0, double(FScreenshot->Width()), double(FScreenshot->Height())}, vp,
                  opacity, false);
    return;
  }
  if (VScrollBar()->Max() < GetContentHeight()) RealignContent();
  const double ss = form->SceneScale();
  OffsetX = static_cast<float>(RoundEven(OffsetX * ss) / ss);
  OffsetY = static_cast<float>(RoundEven(OffsetY * ss) / ss);
  if (NearlyEqual(FLastPaintScale, SurfaceScale())) {
    FDoc->Scene.ScrollX = OffsetX - FLastPaintX;
    FDoc->Scene.ScrollY = OffsetY - FLastPaintY;
  } else {
    FDoc->Scene.ScrollX = 0;
    FDoc->Scene.ScrollY = 0;
  }
  FLastPaintX = OffsetX;
  FLastPaintY = OffsetY;
  FLastPaintScale = SurfaceScale();
  const TCanvasSaveState saved = c->SaveState();
  try {
    c->IntersectClipRect(vp);
    SetSurfaceScale(FContentScale);
    FDoc->Opacity = opacity;
    DocDraw(c, viewport, -OffsetX / FContentScale, -OffsetY / FContentScale);
    if (FDoc) {
      FDoc->Scene.ViewPort.Bottom = GetViewHeight();
      FDoc->Scene.ScrollX = 0;
      FDoc->Scene.ScrollY = 0;
    }
  } catch (...) {
    c->RestoreState(saved);
    throw;
  }
  c->RestoreState(saved);
  LastPaintTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  // The compositor wait of smooth scrolling is not needed: the back ends
  // paint in their own frame clock.
}

void THtPanel::DoRepaint(TObject* Sender) {
  (void)Sender;
  InvalidateRect(TRectD{0, 0, ClientWidth(), ClientHeight()});
}

void THtPanel::PaintTimerTick(TObject* Sender) {
  (void)Sender;
  if (!FDoc) {
    if (FPaintTimer) FPaintTimer->SetEnabled(false);
    return;
  }
  if (FInSmoothScroll && FScrollPaint) {
    FScrollPaint = false;
    const int t = FScrollTimeCounter;
    auto arrived = [this] {
      // Each axis stops on its own; the smooth scroll ends with the last.
      if (FTargetXOffset == FInitialXOffset && FTargetYOffset == FInitialYOffset) {
        StopSmoothScroll();
        if (!FInSmoothZoom) UnsubscribeClock();
      }
    };
    // One eased step of an axis, snapped to its target within a pixel; the
    // axis is done when it snaps.
    auto step = [t](float& Initial, float Target, bool& Done) {
      float v = AnimationEase(static_cast<float>(std::min(t, 200)), Initial, Target - Initial, 200, tmEaseOut);
      Done = std::fabs(v - Target) < 1;
      if (Done) v = Initial = Target;
      return v;
    };
    bool done = false;
    if (t - FLastScrollCounter > 10 && FTargetYOffset != FInitialYOffset) {
      const float y = step(FInitialYOffset, FTargetYOffset, done);
      FLastScrollCounter = FScrollTimeCounter;
      Scroll(0, y - OffsetY, true);
      if (done) arrived();
    }
    if (FTargetXOffset != FInitialXOffset) {
      const float x = step(FInitialXOffset, FTargetXOffset, done);
      Scroll(x - OffsetX, 0, true);
      if (done) arrived();
    }
    return;
  }
  if (FDoc->NeedRepaint) Repaint();
  if (FPaintTimer && DocAllImagesLoaded() && !FDoc->LazyImageLoading && !FInSmoothScroll)
    FPaintTimer->SetEnabled(false);
}

void THtPanel::SetScreenshotMode(bool Value) {
  if (HasAniCalculations())
    if (auto* h = ObjectAs<THtScrollCalculations>(AniCalculations())) h->FModeSave = Value;
  if (Value && !FScreenshotMode) TakeScreenshot();
  FScreenshotMode = Value;
  Repaint();
}

void THtPanel::TakeScreenshot() {
  FScreenshotTop = OffsetY;
  const int w = static_cast<int>(std::ceil(ClientWidth()));
  const int h = static_cast<int>(std::ceil(ClientHeight()));
  if (!FScreenshot) FScreenshot = new TBitmap();
  FScreenshot->SetSize(std::max(w, 0), std::max(h, 0));
  if (!FDoc || FScreenshot->IsEmpty()) return;
  TCanvas* c = FScreenshot->Canvas();
  c->BeginScene();
  try {
    if ((FDoc->DefaultBackgroundColor >> 24) == 0) c->Clear(0x00FFFFFF);
    DocDraw(c, TRect{0, 0, w, h}, -OffsetX / FContentScale, -FScreenshotTop / FContentScale);
  } catch (...) {
    c->EndScene();
    throw;
  }
  c->EndScene();
  FScreenshotLeft = OffsetX;
}

// --- setters ---

void THtPanel::SetBackgroundColor(uint32_t Value) {
  FBackground = Value;
  if (FDoc) {
    FDoc->DefaultBackgroundColor = Value;
    FDoc->RecalcStyles();
  }
}

void THtPanel::SetQuirksModeSelector(THtQuirksMode Value) {
  FQuirksModeSelector = Value;
  if (FDoc) FDoc->SetQuirksModeSelector(Value);
}

void THtPanel::SetEnableSelection(bool Value) {
  FEnableSelection = Value;
  if (Value) TouchScroll = false;
  if (FDoc) FDoc->EnableSelection = Value;
}

void THtPanel::SetAutoHeight(bool Value) {
  FAutoHeight = Value;
  AdjustSize();
}

// --- document handlers ---

String THtPanel::DoGetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  // Local and remote resolution come with the panel's URL support.
  return OnGetURL ? OnGetURL(Sender, Url, Element) : String();
}

THtImage* THtPanel::DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element) {
  return OnGetImageObject ? OnGetImageObject(Sender, Url, Element) : nullptr;
}

void THtPanel::DoElementDragEnd(TElement* Element, const TPoint& Point) {
  if (OnElementDragEnd) OnElementDragEnd(Element, Point);
}

void THtPanel::DoElementResizeEnd(TElement* Sender) {
  if (OnElementResizeEnd) OnElementResizeEnd(Sender);
}

void THtPanel::DoDocumentClick(TObject* Sender) {
  if (auto* e = ObjectAs<TElement>(Sender)) fUrlClickList.push_back(e);
}

String THtPanel::DoGetParam(TElement* Element, const String& Param) {
  return OnGetParam ? OnGetParam(Element, Param) : String();
}

void THtPanel::DoElementDeleted(TElement* Sender) {
  for (size_t i = fUrlClickList.size(); i-- > 0;)
    if (fUrlClickList[i] == Sender) fUrlClickList.erase(fUrlClickList.begin() + static_cast<ptrdiff_t>(i));
}

THtBytes THtPanel::DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  // Files, image lists and remote images come with the panel's image support.
  (void)Sender;
  (void)Url;
  (void)Element;
  return THtBytes();
}

void THtPanel::DoUrlEnter(TElement* Sender) {
  if (OnURLEnter) OnURLEnter(Sender);
}

void THtPanel::DoUrlExit(TElement* Sender) {
  if (OnURLExit) OnURLExit(Sender);
}

void THtPanel::DoElementEnter(TElement* Sender) {
  if (OnElementEnter) OnElementEnter(Sender);
}

void THtPanel::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(Sender);
}

// The clipboard and loading come with the panel's output support.
void THtPanel::CopySelectiontoClipboard() {}
void THtPanel::LoadFromFile(const String& FileName) { (void)FileName; }
void THtPanel::LoadFromURL(const String& AURL) { (void)AURL; }

// --- the document's entry points ---

// The document's entry points are reached through these helpers: each calls
// the operation when the document engine offers it with the expected
// signature and answers false otherwise (SEAM: the engine is still being
// built; once every operation exists the helpers collapse into plain calls).
namespace {

template <class D>
bool DocumentDraw(D* Doc, TObject* Canvas, const TRect& R, float X, float Y) {
  if constexpr (requires { Doc->Draw(Canvas, R, R, X, Y, uintptr_t(0)); }) {
    Doc->Draw(Canvas, R, R, X, Y, uintptr_t(0));
    return true;
  } else {
    return false;
  }
}

template <class D>
bool DocumentMouseDown(D* Doc, int X, int Y, bool Down, TShiftState Shift) {
  if constexpr (requires { Doc->OnMouseDown(X, Y, Down, Shift); }) {
    Doc->OnMouseDown(X, Y, Down, Shift);
    return true;
  } else {
    return false;
  }
}

template <class D>
bool DocumentMouseMove(D* Doc, int X, int Y, TShiftState Shift) {
  if constexpr (requires { Doc->OnMouseMove(X, Y, Shift); }) {
    Doc->OnMouseMove(X, Y, Shift);
    return true;
  } else {
    return false;
  }
}

template <class D>
bool DocumentMouseWheel(D* Doc, TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if constexpr (requires { Doc->OnMouseWheel(Shift, WheelDelta, MousePos); }) {
    Doc->OnMouseWheel(Shift, WheelDelta, MousePos);
    return true;
  } else {
    return false;
  }
}

template <class S>
bool SelectionAtPoint(S* Sel, int X, int Y, bool& At) {
  if constexpr (requires { At = Sel->AtPoint(X, Y); }) {
    At = Sel->AtPoint(X, Y);
    return true;
  } else {
    return false;
  }
}

template <class D>
bool DocumentImagesLoaded(D* Doc, bool& Loaded) {
  if constexpr (requires { Loaded = Doc->AllImagesLoaded(); }) {
    Loaded = Doc->AllImagesLoaded();
    return true;
  } else {
    return false;
  }
}

}  // namespace

void THtPanel::DocDraw(TCanvas* Canvas, const TRect& ViewPort, float DocX, float DocY) {
  if (DocumentDraw(FDoc, Canvas, ViewPort, DocX, DocY)) return;
  // SEAM(document painting): until the document paints, the view shows its
  // background colour.
  uint32_t color = FDoc->DefaultBackgroundColor;
  if ((color >> 24) == 0) return;
  Canvas->FillRect(TRectD{double(ViewPort.Left), double(ViewPort.Top), double(ViewPort.Right), double(ViewPort.Bottom)},
                   0, 0, AllCorners, FDoc->Opacity, TBrush(bkSolid, color));
}

void THtPanel::DocMouseDown(int X, int Y, bool Down, TShiftState Shift) {
  // SEAM(pointer input) until the document takes presses.
  DocumentMouseDown(FDoc, X, Y, Down, Shift);
}

void THtPanel::DocMouseMove(int X, int Y, TShiftState Shift) {
  // SEAM(pointer input) until the document takes moves.
  DocumentMouseMove(FDoc, X, Y, Shift);
}

void THtPanel::DocMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  // SEAM(pointer input) until the document takes the wheel.
  DocumentMouseWheel(FDoc, Shift, WheelDelta, MousePos);
}

bool THtPanel::DocSelectionAtPoint(int X, int Y) {
  // SEAM(selection): no touch handle is hit until the selection has them.
  bool at = false;
  return FDoc->Selection && SelectionAtPoint(FDoc->Selection, X, Y, at) && at;
}

bool THtPanel::DocGetNearestElement(int X, int Y, TElement*& E, int& Pos) {
  // SEAM(hit testing): THtDocument's GetNearestElement (its signature is
  // not settled yet).
  (void)X;
  (void)Y;
  E = nullptr;
  Pos = 0;
  return false;
}

void THtPanel::DocSelectWordAt(TElement* E, int Pos) {
  if (auto* t = ObjectAs<TTextElement>(E)) t->SelectWordAt(Pos);
}

void THtPanel::DocSelectPara(TElement* E) {
  if (auto* t = ObjectAs<TTextElement>(E)) t->SelectPara();
}

bool THtPanel::DocAllImagesLoaded() {
  // SEAM(image loading): a document without the background loader has
  // nothing pending.
  bool loaded = true;
  return !FDoc || !DocumentImagesLoaded(FDoc, loaded) || loaded;
}

bool THtPanel::SelectionStartsInText() {
  return FDoc && FDoc->Selection && FDoc->Selection->StartElement &&
         FDoc->Selection->StartElement->Is<TTextElement>();
}

}  // namespace ht
