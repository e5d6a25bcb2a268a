#include "fhtmlcomp/htpanel.h"

#include <algorithm>
#include <limits>
#include <chrono>
#include <cmath>
#include <memory>

#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/hints.h"
#include "framework/menus.h"
#include "framework/stdctrls.h"
#include "htcanvas/canvas.h"
#include "htmlani/animators.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/replaced/imageloader.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/outgrowprobe.h"
#include "htmldraw/layout/wholepixels.h"
#include "htinet/inetclient.h"
#include "htinet/sharedclient.h"
#include "htplatform/clipboard.h"
#include "htplatform/panelmenu.h"
#include "htplatform/panelrequests.h"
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
  // A menu that outlives the panel keeps neither its handler nor the page's
  // entries, which call the panel.
  if (PopupMenu && FPopupMenuHooked) {
    PopupMenu->OnPopup = FPopupMenuSave;
    while (PopupMenu->Count() > 0 && PopupMenu->Items(PopupMenu->Count() - 1)->Tag == PageMenuItemTag)
      PopupMenu->Delete(PopupMenu->Count() - 1);
  }
  FreeAndNil(FPaintTimer);
  FreeAndNil(FScrollThread);
  delete std::exchange(fHTML, nullptr);
  FreeDocument();
  delete std::exchange(fStyles, nullptr);
  delete std::exchange(FScript, nullptr);
  delete std::exchange(fInetClient, nullptr);  // cancels a running request and waits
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
  FreeDocument();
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
  if (PopupMenu && !PopupMenu->OnPopup) {
    FPopupMenuSave = PopupMenu->OnPopup;
    PopupMenu->OnPopup = [this](TObject* Sender) { PopupMenuPopup(Sender); };
    FPopupMenuHooked = true;
  }
  if (FDoc && FDoc->BackgroundImageLoading) EnsurePaintTimer(200);
}

void THtPanel::FreeDocument() {
  THtDocument* d = std::exchange(FDoc, nullptr);
  FPopupMenuOrigin = nullptr;
  if (!d) return;
  THtSharedInetClient* client = InetClient();
  client->Refuse(d);
  client->CancelFor(d);
  try {
    FreeObject(d);
  } catch (...) {
    client->Refuse(nullptr);
    throw;
  }
  client->Refuse(nullptr);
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
  // The HTTP session starts here on the main thread rather than on the
  // image loader's thread, whose TLS start-up state would outlive it.
  if (WebLoading) {
    try {
      InetSessionStartup();
    } catch (const EOSError&) {
      // The requests fail on their own and show the page without them.
    }
  }
  FDoc = DocumentClass(FCanvasClass, false);
  ++FDocumentsMade;
  FDoc->OnGetUrl = [this](THtDocument* S, const String& U, TElement* E) { return DoGetURL(S, U, E); };
  FDoc->OnGetImage = [this](THtDocument* S, const String& U, TElement* E) { return DoGetImage(S, U, E); };
  FDoc->OnGetImageObject = [this](THtDocument* S, const String& U, TElement* E) {
    return DoGetImageObject(S, U, E);
  };
  FDoc->OnRepaint = [this](TObject* S) { DoRepaint(S); };
  FDoc->OnURLEnter = [this](TElement* E) { DoUrlEnter(E); };
  FDoc->OnURLExit = [this](TElement* E) { DoUrlExit(E); };
  FDoc->OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  FDoc->OnElementExit = [this](TElement* E) { DoElementExit(E); };
  FDoc->OnSizeChanged = [this](TObject*) {
    if (fInRecalc) return;
    // The page's extent changed under a layout still running (an edit's,
    // in place): the bars follow it now, but a width their change asks for
    // waits for the paint, as a whole layout here would free the lines
    // that layout's caller still holds.
    fInSizeNotice = true;
    try {
      RealignContent();
    } catch (...) {
      fInSizeNotice = false;
      throw;
    }
    fInSizeNotice = false;
    if (FDoc && ContentLayoutWidth() != fLastLayoutWidth) DoRepaint(this);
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
  // Within the document's own layout (its size notice) a layout would do
  // nothing or free what that layout holds: the page is laid out on the
  // next call outside it, the widths it was laid out in kept till then.
  const bool canLayOut = !fInSizeNotice && !FDoc->Calculating;
  const float w = VScrollBar() ? ContentLayoutWidth() : Width();
  if (canLayOut && (Width() != fLastFullWidth || ClientWidth() != fLastClientWidth || w != fLastLayoutWidth ||
                    (AdaptiveZoom && fLastScale != FContentScale && !fInGesture))) {
    SetSurfaceScale(FContentScale);
    fLastClientWidth = ClientWidth();
    fLastFullWidth = Width();
    fLastScale = FContentScale;
    LayOutPageBesideBar(w);
  }
  if (canLayOut && FDoc && VScrollBar()) FitPageToBar();
  if (!FDoc) return TScrollBox::DoCalcContentBounds();
  FDoc->FDocOffsetX = -OffsetX / FContentScale;
  FDoc->FDocOffsetY = -OffsetY / FContentScale;
  return TRectD{0, 0, FDoc->DocumentWidth * FContentScale - 1.0,
                static_cast<double>(GetContentHeight()) + VirtualKeyboardOffset};
}

void THtPanel::FitPageToBar() {
  // The vertical bar shows where the page is taller than the view (the
  // bounds given back decide it) and takes its width from every block: a
  // page that grew past the view or shrank into it is laid out whole in
  // the width the bar leaves, or its lines would run under the bar (and a
  // needless horizontal bar appear) or leave a gap where the bar was.
  const auto widthLeft = [this] {
    const bool bar = static_cast<double>(GetContentHeight()) + VirtualKeyboardOffset > Height() + 0.5;
    return std::max(0.0f, Width() - (bar ? ScrollBarSize : 0.0f));
  };
  const float fit = widthLeft();
  if (fit == fLastLayoutWidth) return;
  const float was = fLastLayoutWidth;
  LayOutPage(fit);
  // A page whose height grows with its width (a picture of the full width)
  // may overflow only in the wider width: it keeps the narrower layout,
  // which leaves the bar's room, rather than turn the bar on and off.
  if (FDoc && widthLeft() != fit && fit > was) LayOutPage(was);
  if (FDoc) FDoc->PaintBandsWhole = true;
}

void THtPanel::LayOutPageBesideBar(float W) {
  // Whether the page outgrows the view is known only from a layout: in the
  // whole width that layout was thrown away whenever it did (every load of
  // a page longer than the view laid it out twice). It stops as soon as the
  // page's body outgrows the view, whose height FitPageToBar compares with.
  const float s = SurfaceScale();
  const float narrow = std::max(0.0f, Width() - ScrollBarSize);
  if (!VScrollBar() || W != Width() || narrow == W || !(s > 0) || FDoc->AdaptiveZoom || FDoc->Paged) {
    LayOutPage(W);
    return;
  }
  bool outgrew = false;
  try {
    // FitPageToBar's test, GetContentHeight() + VirtualKeyboardOffset >
    // Height() + 0.5, holds for any page of that height: the extent is the
    // content's height scaled and cut to whole pixels, its noise allowed.
    TOutgrowProbe probe(FDoc, (std::floor(Height() + 0.5f - VirtualKeyboardOffset) + 1 - kPixelNoise) / s);
    LayOutPage(W);
  } catch (const EPageOutgrows&) {
    outgrew = true;
  }
  if (!outgrew || !FDoc) return;
  LayOutPage(narrow);
  FDoc->PaintBandsWhole = true;
}

void THtPanel::LayOutPage(float W) {
  const TRect viewport{0, 0, static_cast<int32_t>(std::trunc(W)), GetViewHeight()};
  fLastLayoutWidth = W;
  FDoc->ClientWidth = RoundEven(W);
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

namespace {

// Whole pixels of a page's extent (cut as TruncPixels cuts, so that its
// noise gives no pixel less): a page whose boxes reach past what an int
// holds (a height of 1e22px) stops at the int's limit.
int WholePixels(float V) {
  if (!(V > -2147483648.0f)) return V < 0 ? std::numeric_limits<int>::min() : 0;
  if (V >= 2147483648.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(TruncPixels(V));
}

}  // namespace

int THtPanel::GetContentHeight() {
  if (!FDoc) return 0;
  const float s = SurfaceScale();
  if (FDoc->AdaptiveZoom) return WholePixels(std::max<float>(FDoc->DocumentHeight, FDoc->ContentHeight * s));
  return WholePixels(std::max(FDoc->CalcHeight(), FDoc->ContentHeight) * s);
}

float THtPanel::GetContentWidth() {
  if (!FDoc) return 0;
  const float s = SurfaceScale();
  if (FDoc->AdaptiveZoom)
    return TruncPixels(std::max<float>(FDoc->DocumentWidth, FDoc->ContentWidth * s));
  return TruncPixels(std::max(FDoc->CalcWidth(), FDoc->ContentWidth) * s);
}

int THtPanel::GetViewHeight() { return RoundEven(ClientHeight()); }

bool THtPanel::ChildClipRect(TRectD& R) {
  R = TRectD{0, 0, ClientWidth(), static_cast<double>(GetViewHeight())};
  return true;
}
int THtPanel::InnerHeight() const { return RoundEven(ClientHeight()); }
int THtPanel::InnerWidth() const { return RoundEven(ClientWidth()); }

void THtPanel::Resize() {
  TScrollBox::Resize();
  AdjustSize();
}

void THtPanel::AdjustSize() {
  TScrollBox::AdjustSize();
  if (Loading() || FInResize || !FDoc) return;
  // A resize to the size the page was last laid out in (a realign, a
  // repeated resize) leaves its layout as it is: a whole layout of a long
  // page costs more than a frame.
  const bool laidOut = !FAutoHeight && Width() == fLastFullWidth && ClientWidth() == fLastClientWidth &&
                       fLastScale == FContentScale && FDoc->Scene.ViewPort.Height() == GetViewHeight() &&
                       FDoc->DeviceWidth == RoundEven(TScreen::Size().X);
  if (!laidOut) FDoc->NeedRecalc = true;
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
  // The page's viewport stops at a vertical bar, as its layout does: a
  // relayout while painting must not widen the page under the bar.
  const auto viewportNow = [this] {
    const float pageWidth = VScrollBar() ? ContentLayoutWidth() : ClientWidth();
    return TRect{0, 0, static_cast<int32_t>(std::ceil(pageWidth)), static_cast<int32_t>(std::ceil(ClientHeight()))};
  };
  const float opacity = AbsoluteOpacity();
  if (NearlyEqual(opacity, 0)) return;
  if (FScreenshotMode && FScreenshot) {
    const TRect viewport = viewportNow();
    c->DrawBitmap(*FScreenshot, TRectD{0, 0, double(FScreenshot->Width()), double(FScreenshot->Height())},
                  TRectD{0, 0, double(viewport.Right), double(viewport.Bottom)}, opacity, false);
    return;
  }
  // A page that grew or shrank since the bars were last placed (in a
  // layout that told no one, such as the last paint's) moves the bar's
  // range and may bring or take the bar; a bar that came or went gives the
  // page another width: it is laid out in it before it shows, and the
  // viewport is measured after that, as the document takes its width from
  // the viewport it is drawn in.
  if (VScrollBar()->Max() != static_cast<double>(GetContentHeight()) + VirtualKeyboardOffset ||
      ContentLayoutWidth() != fLastLayoutWidth)
    RealignContent();
  const TRect viewport = viewportNow();
  const TRectD vp{0, 0, double(viewport.Right), double(viewport.Bottom)};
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
    FDoc->Draw(c, viewport, viewport, -OffsetX / FContentScale, -OffsetY / FContentScale, 0);
    FWindowPictureY = OffsetY;
    FWindowScrolled = false;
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

void THtPanel::Repaint() {
  // The document's picture outside the bands stands: only they change on
  // the screen (a band off the view changes nothing).
  if (FDoc && !FDoc->Painting) {
    const std::vector<TRect> bands = FDoc->PendingBandRects(FWindowScrolled && FWindowPictureY == OffsetY);
    if (!bands.empty()) {
      InvalidateBands(bands);
      return;
    }
  }
  TScrollBox::Repaint();
}

void THtPanel::InvalidateBands(const std::vector<TRect>& Bands) {
  // The page's rows under a bar stay hidden by it whatever the bands paint
  // there: the bar is no part of the damage (it would be painted again, and
  // the window's copy of the page would take its rows too).
  const TRectD page{0, 0, ContentLayoutWidth(), ContentLayoutHeight()};
  for (const TRect& b : Bands) {
    const TRectD r{std::max<double>(b.Left, page.Left), std::max<double>(b.Top, page.Top),
                   std::min<double>(b.Right, page.Right), std::min<double>(b.Bottom, page.Bottom)};
    if (r.Right > r.Left && r.Bottom > r.Top) InvalidateRect(r);
  }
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
  if (FPaintTimer && FDoc->AllImagesLoaded() && !FDoc->LazyImageLoading && !FInSmoothScroll)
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
    const TRect r{0, 0, w, h};
    FDoc->Draw(c, r, r, -OffsetX / FContentScale, -FScreenshotTop / FContentScale, 0);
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

void THtPanel::SetTouchEnabled(bool Value) {
  if (FTouchEnabled == Value) return;
  FTouchEnabled = Value;
  if (!FDoc) return;
  FDoc->TouchEnabled = Value;
  // The handles appear or go at the next paint.
  Repaint();
}

void THtPanel::SetAutoHeight(bool Value) {
  FAutoHeight = Value;
  AdjustSize();
}

// --- document handlers ---

THtPanelRequest THtPanel::MakeRequest(THtDocument* Sender, const String& Url) {
  THtPanelRequest r;
  r.Url = Url;
  r.Base = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : CurrentFile;
  r.WebLoading = WebLoading && !ControlIsDesigning(this);
  r.Owner = Sender;
  return r;
}

THtSharedInetClient* THtPanel::InetClient() {
  TLockGuard guard(FInetLock);
  if (!fInetClient) fInetClient = new THtSharedInetClient();
  return fInetClient;
}

String THtPanel::DoGetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  if (OnGetURL) return OnGetURL(Sender, Url, Element);
  const THtPanelRequest request = MakeRequest(Sender, Url);
  THtPanelRequests r;
  r.ServiceGetURL = [Sender](const String& U) { return GetHtGlobal()->GetURL(Sender, U, nullptr); };
  if (IsWebURL(request.Url) || IsWebURL(request.Base)) r.Client = InetClient();
  return r.GetURL(request);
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
  if (FPopupMenuOrigin == Sender) FPopupMenuOrigin = nullptr;
  for (size_t i = fUrlClickList.size(); i-- > 0;)
    if (fUrlClickList[i] == Sender) fUrlClickList.erase(fUrlClickList.begin() + static_cast<ptrdiff_t>(i));
}

THtBytes THtPanel::DoGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  if (!OnGetImage) return DefaultGetImage(Sender, Url, Element);
  // The handler is the host's code and expects the main thread: a
  // background load waits for it there, and gets nothing when the
  // document is withdrawn meanwhile.
  auto bytes = std::make_shared<THtBytes>();
  auto handler = [this, Sender, Url, Element, bytes] {
    if (OnGetImage) *bytes = OnGetImage(Sender, Url, Element);
  };
  if (!RunOnMainThreadForLoad(Sender, handler)) return THtBytes();
  return std::move(*bytes);
}

THtBytes THtPanel::DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  (void)Element;
  try {
    // The request's base (CurrentFile), the image list and the owner's
    // image controls belong to the main thread; a background load reads
    // them there, and reads files and the web where it runs.
    struct TLookup {
      THtPanelRequest Request;
      THtBytes Bytes;
      bool Answered = false;
    };
    auto found = std::make_shared<TLookup>();
    auto lookup = [this, Sender, Url, found] {
      found->Request = MakeRequest(Sender, Url);
      THtPanelRequests r;
      TImageList* images = Images;
      if (images && Sender) {
        r.ImageCount = [images] { return images->Count(); };
        r.ImageListItem = [images, Sender](int Index) { return Sender->ImageListItemtoBytes(images, Index); };
      }
      r.FormImage = [this](const String& Name) {
        TComponent* owner = Owner();
        auto* control = owner ? ObjectAs<TImageControl>(owner->FindComponent(Name)) : nullptr;
        return control ? control->Bitmap().SaveToPngBytes() : THtBytes();
      };
      found->Answered = r.LookupImage(found->Request, found->Bytes);
    };
    if (!RunOnMainThreadForLoad(Sender, lookup)) return THtBytes();
    if (found->Answered) return found->Bytes;
    const THtPanelRequest& request = found->Request;
    THtPanelRequests r;
    r.ImageFileBytes = [](const String& FileName) { return THtDocument::ImageFiletoBytes(FileName); };
    if (IsWebURL(request.Url) || IsWebURL(request.Base)) r.Client = InetClient();
    return r.FetchImage(request);
  } catch (...) {
    // The image shows as missing.
  }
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
  if (!Sender || !ShowHint) return;
  const String title = Sender->GetAttribute(u"title");
  if (title.empty()) return;
  if (!FHintWindow) {
    TCustomForm* form = Root();
    if (!form) return;
    FHintWindow = new THint(form);
  }
  FHintWindow->SetText(title);
  FHintWindow->SetEnabled(true);
}

void THtPanel::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(Sender);
  if (FHintWindow && Sender && !Sender->GetAttribute(u"title").empty()) FHintWindow->SetEnabled(false);
}

void THtPanel::CopySelectiontoClipboard() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->IsEmpty()) return;
  THtClipboard::SetHTML(FDoc->GetSelectedHTML(), FDoc->GetSelectedText(), Location());
}

void THtPanel::LoadFromFile(const String& FileName) {
  if (IsWebURL(FileName)) {
    LoadFromURL(FileName);
    return;
  }
  CurrentFile = FileName;
  String encoding;
  const String text = LoadPageFile(FileName, &encoding);
  // One rebuild, with the lines' encoding set: the text is decoded already.
  fHTML->BeginUpdate();
  try {
    fHTML->SetEncoding(encoding);
    fHTML->SetText(text);
  } catch (...) {
    fHTML->EndUpdate();
    throw;
  }
  fHTML->EndUpdate();
}

void THtPanel::LoadFromURL(const String& AURL) {
  THtSharedInetClient* client = InetClient();
  CurrentFile = AURL;
  fHTML->SetText(client->Get(AURL));
}

String THtPanel::Location() const { return PanelLocation(CurrentFile); }

void THtPanel::Print(TObject* PrintDialog) {
  if (!FDoc) return;
  TOwned<THtDocument> doc(NewObject<THtDocument>(FDoc->CanvasClass()->PrintCanvasClass(), false));
  doc->OnGetUrl = FDoc->OnGetUrl;
  doc->OnGetImage = FDoc->OnGetImage;
  doc->CurrentFile = FDoc->CurrentFile;
  // Pictures load while the copy is laid out, so each page has them before
  // it is recorded.
  doc->BackgroundImageLoading = false;
  doc->LazyImageLoading = false;
  doc->Styles->Parse(fStyles->Text(), -1);
  // The outer HTML as text, whatever encoding the live page saves in.
  const THtmlEncoding saved = FDoc->Encoding;
  FDoc->Encoding = heDefault;
  String html;
  try {
    html = FDoc->GetOuterHTML();
  } catch (...) {
    FDoc->Encoding = saved;
    throw;
  }
  FDoc->Encoding = saved;
  doc->Parse(html, heDefault, 0);
  doc->GeneratePagesForPrint(0, 0, false, 0);
  doc->Surface->Print(PrintDialog, String());
}

void THtPanel::PopupMenuPopup(TObject* Sender) {
  auto* menu = ObjectAs<TPopupMenu>(Sender);
  if (!menu) return;
  FPopupMenuOrigin = nullptr;
  if (FDoc) {
    const TPointD p = ScreenToLocal(TPointD{menu->PopupX, menu->PopupY});
    if (std::isfinite(p.X) && std::isfinite(p.Y))
      FPopupMenuOrigin = FDoc->GetElementAt(RoundEven(p.X), RoundEven(p.Y), u"*", String());
  }
  AddPageMenuItems(*menu, FPopupMenuOrigin, [this](TObject* S) { PopupMenuItemClick(S); });
}

void THtPanel::PopupMenuItemClick(TObject* Sender) {
  auto* item = ObjectAs<TMenuItem>(Sender);
  if (!item || !FDoc) return;
  RunPageMenuItem(FDoc->GetScriptAdapter(), FPopupMenuOrigin, *item);
}

// --- the document's entry points ---

bool THtPanel::DocSelectionAtPoint(int X, int Y) {
  bool left = false;
  return FDoc && FDoc->Selection && FDoc->Selection->AtPoint(X, Y, left);
}

bool THtPanel::SelectionStartsInText() {
  return FDoc && FDoc->Selection && FDoc->Selection->StartElement &&
         FDoc->Selection->StartElement->Is<TTextElement>();
}

}  // namespace ht
