// THtPanel: the scroll box that shows one HTML document. It owns the
// document, rebuilds it from its HTML, Styles and Script lines whenever one
// changes, hands it size and scale, paints it at the scroll offsets, scrolls
// (keys, eased wheel steps, touch drags, bars), zooms, and turns framework
// pointer, key and gesture input into the document's pointer operations.
//
// Threads: everything runs on the main thread except SmoothScrollClock,
// which the animation ticker calls; it only adds to FScrollTimeCounter and
// sets FScrollPaint (both atomic). The 5 ms paint timer applies the steps.
// With BackgroundImageLoading, DefaultGetImage also runs on the image
// loader's thread: it reads CurrentFile, Images and the owner's components
// through a main-thread call (RunOnMainThreadForLoad), which the document's
// freeing breaks, and only files and the HTTP client (under its lock) there.
// A host's OnGetImage handler is called on the main thread the same way.
//
// Fields keep the names and order derived controls (the editor, the tile
// panel) build on; they are public as those controls reach into them.
#pragma once

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

#include "base/threads.h"
#include "framework/forms.h"
#include "framework/imagelist.h"
#include "framework/scrollbox.h"
#include "htmldraw/dom/document.h"
#include "htutils/faststringlist.h"

namespace ht {

class TBaseAnimationThread;
class TBitmap;
class THint;
class THtPanel;
class THtSharedInetClient;
struct THtPanelRequest;

// The class of the documents a panel creates: a virtual constructor taking
// the canvas class and the threaded-font-collection flag.
using THtDocumentClass = std::function<THtDocument*(const THtCanvasClass* ACanvasClass, bool AThreaded)>;
template <class T>
THtDocumentClass DocumentClassOf() {
  return [](const THtCanvasClass* C, bool Threaded) -> THtDocument* { return NewObject<T>(C, Threaded); };
}

using TElementClickEx = std::function<void(TElement* Sender, TMouseButton Button, TShiftState Shift)>;

// The panel's kinetic-scroll calculator: its start remembers the panel's
// ScreenshotMode when SmoothScrolling is set.
class THtScrollCalculations : public TScrollCalculations {
  HT_SIMPLE_CLASS(THtScrollCalculations)
 public:
  explicit THtScrollCalculations(THtPanel* APanel);
  bool FModeSave = false;

 protected:
  void DoStart() override;

 private:
  THtPanel* FPanel;
};

// A background thread replaying recorded pages into a panel; never created
// by the panel itself (the floating window's page renderer sets it).
class TScrollThread;
// Recorded pages (the recording canvas's page list).
class THtMetaList;

class THtPanel : public TScrollBox {
  HT_SIMPLE_CLASS(THtPanel)
 public:
  explicit THtPanel(TComponent* AOwner = nullptr);
  ~THtPanel() override;
  // Frees, in order: the paint timer, the scroll thread, the HTML lines,
  // the document, the Styles and Script lines, the HTTP client, the hint,
  // the click list and the screenshot, then the scroll box.
  void BeforeDestruction() override;

  // --- virtual operations added, in slot order ---
  virtual void HTMLChanged();
  virtual String DoGetURL(THtDocument* Sender, const String& Url, TElement* Element);
  virtual THtImage* DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element);
  virtual void DoElementDragEnd(TElement* Element, const TPoint& Point);
  virtual void DoElementResizeEnd(TElement* Sender);
  virtual void DoDocumentClick(TObject* Sender);
  virtual String DoGetParam(TElement* Element, const String& Param);
  virtual void SetContentScale(float Value);
  virtual void DoElementDeleted(TElement* Sender);
  virtual int GetContentHeight();
  virtual void CreateDocument();
  virtual int GetViewHeight();
  virtual void StartSmoothScroll();
  virtual void StopSmoothScroll();
  virtual THtBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  virtual void Scroll(float DX, float DY, bool AUpdateScrollBars = true);
  virtual void DoUrlEnter(TElement* Sender);
  virtual void DoUrlExit(TElement* Sender);
  virtual void DoElementEnter(TElement* Sender);
  virtual void DoElementExit(TElement* Sender);
  virtual void CopySelectiontoClipboard();
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromURL(const String& AURL);

  // --- overrides of the framework control ---
  void Loaded() override;
  void Painting() override;
  // Where the document's next paint is a band paint, only its bands.
  void Repaint() override;
  void Resize() override;
  // Native controls over the document (form fields) show only inside the
  // document's view: not over a docked bar below it or outside the panel.
  bool ChildClipRect(TRectD& R) override;
  void AdjustSize() override;
  void PrepareForPaint() override {}
  void ApplyStyle() override { TScrollBox::ApplyStyle(); }
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void DoMouseLeave() override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void CMGesture(TGestureEventInfo& EventInfo) override;

  // --- requests, menus and output (non-virtual) ---
  // CurrentFile itself when it starts with "http:", "https:" or "file:",
  // else "file://" + CurrentFile.
  String Location() const;
  // Prints a copy of the page: the outer HTML paged on the print surface of
  // the document's canvas class, with the panel's Styles, then that
  // surface's Print. Nothing without a document.
  void Print(TObject* PrintDialog);
  // The popup menu's handler installed by the rebuild: the page's entries
  // for the element under the popup point follow the menu's own items.
  void PopupMenuPopup(TObject* Sender);
  // A page entry chosen: its "onclick" script runs on the popup's element.
  void PopupMenuItemClick(TObject* Sender);
  // The document's OnGetImage: OnGetImage when set (always called on the
  // main thread; a background load waits for it), else DefaultGetImage.
  THtBytes DoGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  // The HTTP client, made on first need (under a lock: the image loader's
  // thread asks for it too).
  THtSharedInetClient* InetClient();

  // --- other public operations ---
  TPoint Screen2Doc(int X, int Y);
  void ScrollX(float DX) { Scroll(DX, 0, true); }
  void ScrollY(float DY) { Scroll(0, DY, true); }
  void PageUp();
  void PageDown();
  void ScrollIntoView(TElement* E);
  void ScrollIntoTop(TElement* E);
  void ScrollRectIntoView(const TRect& R);
  void ScrollSelectionIntoView();
  void ScrollSelectionIntoCenter();
  void SetTargetPosition(float TargetX, float TargetY);
  void SetScaleAt(float Scale, const TPointD& FocalPoint);
  void DoRepaint(TObject* Sender);
  // Damages the window where the document's next paint repaints Bands
  // (view coordinates), less what the scroll bars cover.
  void InvalidateBands(const std::vector<TRect>& Bands);
  float GetContentWidth();
  // The paint timer's handler (smooth-scroll steps, image-loading repaints).
  void PaintTimerTick(TObject* Sender);
  // The animation ticker's clock procedure.
  void SmoothScrollClock(int Milliseconds);
  void TakeScreenshot();

  // --- properties ---
  TStrings* HTML() const { return fHTML; }
  void SetHTML(const TStrings& Value) { fHTML->Assign(Value); }
  TStrings* Styles() const { return fStyles; }
  void SetStyles(const TStrings& Value) { fStyles->Assign(Value); }
  TStrings* Script() const { return FScript; }
  void SetScript(const TStrings& Value) { FScript->Assign(Value); }
  uint32_t BackgroundColor() const { return FBackground; }
  void SetBackgroundColor(uint32_t Value);
  float ContentScale() const { return FContentScale; }
  float ScaleMin() const { return FScaleMin; }
  void SetScaleMin(float Value) { FScaleMin = Value; }
  float ScaleMax() const { return FScaleMax; }
  void SetScaleMax(float Value) { FScaleMax = Value; }
  bool EnableSelection() const { return FEnableSelection; }
  void SetEnableSelection(bool Value);
  // Touch input: selection handles are painted and a press on one drags
  // that end. Copied to the live document and to every new one.
  bool TouchEnabled() const { return FTouchEnabled; }
  void SetTouchEnabled(bool Value);
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  THtQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
  void SetQuirksModeSelector(THtQuirksMode Value);
  bool ScreenshotMode() const { return FScreenshotMode; }
  void SetScreenshotMode(bool Value);
  const THtCanvasClass* CanvasClass() const { return FCanvasClass; }
  void SetCanvasClass(const THtCanvasClass* Value) { FCanvasClass = Value; }
  THtDocument* Doc() const { return FDoc; }
  THtDocument* Document() const { return FDoc; }
  // How many documents the panel has made: a rebuild shows here even when
  // the new document lands at the old one's address.
  int DocumentsMade() const { return FDocumentsMade; }
  TBitmap* Screenshot() const { return FScreenshot; }
  int InnerHeight() const;
  int OuterHeight() const { return InnerHeight(); }
  int InnerWidth() const;
  int OuterWidth() const { return InnerWidth(); }
  // The animation ticker smooth scrolling subscribes to; the process-wide
  // one unless set (tests drive one of their own).
  TBaseAnimationThread* AnimationThread();
  void SetAnimationThread(TBaseAnimationThread* Value) { FAnimationThread = Value; }

  bool Active = true;
  bool TouchScroll = true;
  bool AdaptiveZoom = false;
  bool WebLoading = false;
  TImageList* Images = nullptr;
  String CurrentFile;
  THtScrollingDirections ScrollingDirections{hsdHorizontal, hsdVertical};
  bool BackgroundImageLoading = false, LazyImageLoading = false;
  bool PreservePositionOnHTMLChange = false;
  bool AllowScaling = true;
  bool SmoothScrolling = false;
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  bool ShowHint = false;

  TGetUrlEvent OnGetURL;
  // After the panel's own handling of a scroll (by the user, a smooth
  // scroll or a content size change).
  std::function<void(TObject* Sender, const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                     bool ContentSizeChanged)>
      OnViewportPositionChange;
  TGetImageEvent OnGetImage;
  TGetImageObject OnGetImageObject;
  TNotifyEvent OnUrlClick, OnURLEnter, OnURLExit;
  TElementNotifyEvent OnElementEnter, OnElementExit, OnElementClick;
  TElementClickEx OnElementClickEx;
  THtDragEndEvent OnElementDragEnd;
  TNotifyEvent OnElementResizeEnd;
  THtTableColumnMoveEvent AfterTableColumnMoved;
  THtGetParamEvent OnGetParam;
  THtCreateControlEvent OnCreateControl;
  TAfterControlCreated AfterControlCreated;

  // --- fields (Part order) ---
  THtDocument* FDoc = nullptr;
  int FDocumentsMade = 0;
  THtDocumentClass DocumentClass;
  const THtCanvasClass* FCanvasClass = nullptr;
  TStringList* fHTML = nullptr;
  TStringList* fStyles = nullptr;
  TStringList* FScript = nullptr;
  uint32_t FBackground = 0;
  float FContentScale = 1.0f;
  float FScaleMin = 0.1f, FScaleMax = 100.0f;
  float OffsetX = 0, OffsetY = 0;
  float FLastPaintX = 0, FLastPaintY = 0, FLastPaintScale = 0;
  float fLastClientWidth = 0, fLastFullWidth = 0, fLastScale = 0;
  float fLastLayoutWidth = 0;  // the width the page was laid out in
  bool fInRecalc = false, FInResize = false;
  bool fInSizeNotice = false;  // realigning in the document's size notice
  bool FInDocEvent = false, FHTMLChanged = false;
  TTimer* FPaintTimer = nullptr;
  THtSharedInetClient* fInetClient = nullptr;  // owned; made on first remote request
  std::vector<TElement*> fUrlClickList;  // does not own
  THint* FHintWindow = nullptr;   // owned
  TBitmap* FScreenshot = nullptr;   // owned
  float FScreenshotTop = 0, FScreenshotLeft = 0;
  bool FScreenshotMode = false;
  TNotifyEvent FPopupMenuSave;
  TElement* FPopupMenuOrigin = nullptr;
  int CurrentDPI = 96;
  int VirtualKeyboardOffset = 0;
  int64_t LastPaintTime = 0;
  bool ScaleFromCenter = false;
  TStopwatch SW;
  bool fEditorMode = false, FTouchEnabled = false, fDisableKeyboard = false;
  TObject* FScrollThread = nullptr;  // owned when set
  THtMetaList* FMetaDoc = nullptr;

  // Smooth scrolling, touch and gestures.
  float FTargetYOffset = 0, FInitialYOffset = 0, FTargetXOffset = 0, FInitialXOffset = 0;
  std::atomic<int> FScrollTimeCounter{0};
  int FLastScrollCounter = 0;
  std::atomic<bool> FScrollPaint{false};
  bool FSubscribedtoAnimation = false;
  std::atomic<bool> FInSmoothScroll{false};
  bool FInSmoothZoom = false;
  TPointF MouseDownPos{};
  bool fTouchScrolled = false;
  bool FLastDoubleClick = false;
  int64_t DoubleClickTime = -1000000;
  bool TouchSelectionMode = false;
  bool fInGesture = false;
  int fLastGesture = 0;
  TPointF fLastMouseMovePos{-1e9f, -1e9f};
  bool ScrollLocked = false;
  float FStartScale = 1, FStartDistance = 0, StartOffsetX = 0, StartOffsetY = 0;

 protected:
  TRectD DoCalcContentBounds() override;
  // Lays the page out in the width W (the view's height stays).
  void LayOutPage(float W);
  // LayOutPage(W) for W the panel's whole width, the vertical bar hidden; a
  // page found to outgrow the view on the way is laid out in the width the
  // bar leaves instead, as it would be next.
  void LayOutPageBesideBar(float W);
  // Lays the page out again where the vertical bar its height asks for
  // leaves it another width than it was laid out in.
  void FitPageToBar();
  void ViewportPositionChange(const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                              bool ContentSizeChanged) override;
  void HScrollChange() override;
  void VScrollChange() override;
  TScrollCalculations* CreateAniCalculations() override;
  void DoUpdateAniCalculations(TScrollCalculations* AAniCalculations) override;

  // Whether a document point hits a touch selection handle. STAND-IN:
  // the selection has no touch handles yet, so nothing is hit.
  virtual bool DocSelectionAtPoint(int X, int Y);
  // The selection starts in a text node.
  bool SelectionStartsInText();
  // After a vertical scroll: where the document's next paint only adds
  // what the scroll uncovered to its kept picture, the window's picture
  // of the view moves with the scroll and only those rectangles are
  // invalidated. False, nothing done, where the view must be repainted.
  bool ScrollWindowPicture();

 private:
  // Differing by no more than the larger of 1e-4 and 1e-4 x the smaller
  // magnitude.
  static bool NearlyEqual(float A, float B);
  // The document surface's scene scale, 1 without a document.
  float SurfaceScale() const;
  void SetSurfaceScale(float Value);
  float VisibleHeight() const { return Height() - VirtualKeyboardOffset; }
  void EnsurePaintTimer(int Interval);
  void UnsubscribeClock();
  void ProcessClickList(TMouseButton Button, TShiftState Shift);
  void LeaveDocEvent();
  // Runs a document entry point with FInDocEvent set (a rebuild requested
  // meanwhile follows when the outermost one returns).
  void InDocEvent(const std::function<void()>& Call);
  // Frees the document: its HTTP requests are refused and a running one is
  // cancelled first, so no fetch outlives it.
  void FreeDocument();
  // One request of Sender as the panel's request rules see it.
  THtPanelRequest MakeRequest(THtDocument* Sender, const String& Url);

  TCriticalSection FInetLock;
  // PopupMenuPopup is installed on PopupMenu.
  bool FPopupMenuHooked = false;

  // The vertical offset the window's picture of the view shows: the last
  // paint's, moved by the window scrolls since (NaN before a paint).
  float FWindowPictureY = std::numeric_limits<float>::quiet_NaN();
  // The window moved its picture since the last paint; a scroll by Scroll
  // (keys, wheel, into view) is under way.
  bool FWindowScrolled = false, FInScroll = false;

  TBaseAnimationThread* FAnimationThread = nullptr;
  bool FEnableSelection = false;
  bool FAutoHeight = false;
  THtQuirksMode FQuirksModeSelector = qmAuto;
};

}  // namespace ht
