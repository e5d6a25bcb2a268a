// THtFloatWindow: a piece of HTML in a borderless popup window near a
// screen point. Each Show makes a popup form holding a host panel (or shows
// the last one again, when it holds the same page unchanged), sizes it
// to the content, keeps it on the display (above the point when it would
// leave the display's bottom), optionally fades it in, asks for a blurred
// translucent background where the window system has one, and hides it
// after the pointer leaves. Main thread only (framework timers).
#pragma once

#include <memory>
#include <vector>

#include "base/classes.h"
#include "htmldraw/dom/document.h"

namespace ht {

class TCustomForm;
class THtPanel;
class TTimer;

enum THtFloatWindowState { fwsHidden, fwsShowing, fwsVisible, fwsHiding };
enum THtFloatWindowAnimation { fwaNone, fwaBlend, fwaSlideUp, fwaSlideDown };

class THtFloatWindow : public TComponent {
  HT_SIMPLE_CLASS(THtFloatWindow)
 public:
  explicit THtFloatWindow(TComponent* AOwner = nullptr);
  ~THtFloatWindow() override;
  void BeforeDestruction() override;

  // Shows HTML in a new popup near (X, Y), laid out for Width; Height is
  // the height asked for when Autosize is off (below 1: the content's).
  // MainDoc, when given, lends its image handlers and tag object. Ignored
  // while a Show waits for its fade-in delay.
  void Show(int X, int Y, int Width, int Height, const String& HTML, THtDocument* MainDoc,
            THtFloatWindowAnimation Animation);
  // Forced: hides at once. Otherwise, with the pointer over the window (or
  // AutoHide off) only arms HideOnLeave; else hides 300 ms later.
  void Hide(bool Force);
  // A point of the form in screen coordinates (rounded); P without a form.
  TPoint ClienttoScreen(const TPoint& P) const;

  TCustomForm* Form() const { return F; }
  THtPanel* Panel() const { return P; }
  THtFloatWindowState State() const { return fState; }
  bool Showing() const { return fState == fwsShowing || fState == fwsVisible; }
  String HTML() const;
  // Sets the panel's HTML and places the window again, following the
  // pointer.
  void SetHTML(const String& Value);
  // 255 without a form or panel, else the panel's opacity x 255.
  int AlphaBlend() const;
  // The panel's opacity = Value / 255; fully opaque switches the form's
  // transparency off.
  void SetAlphaBlend(int Value);
  int DPI() const { return FDPI; }
  void SetDPI(int Value) { FDPI = Value > 0 ? Value : 96; }

  bool Autosize = true;
  bool WebLoading = false;
  bool BackgroundImageLoading = true;
  bool AllowFocus = true;
  bool HideOnLeave = false;
  bool AutoHide = true;
  bool Shadow = false;  // stored only
  // The blur-behind background was granted by the window system.
  bool Acrylic = false;
  TElementNotifyEvent OnUrlClick;
  TNotifyEvent OnHide;

  // The timers, for tests: the show and hide delay, the fade steps, the
  // pointer monitor (never enabled here).
  TTimer* ShowTimer() const { return ST; }
  TTimer* FadeTimer() const { return Ani; }
  TTimer* MonitorTimer() const { return MouseMon; }

  int UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;

  // The pages of windows that went, kept (at most Count, the oldest
  // dropped first) for a later window asked for the same page: a gallery
  // opened from a new toolbar shows the page an earlier toolbar's gallery
  // built, when it is unchanged since. Building it is most of the cost of
  // showing it. 0 (the default) keeps none; a smaller count drops the
  // oldest.
  static void SetPagesKept(int Count);
  static int PagesKept();
  // The page shows as built (or as last taken as built).
  bool PageAsBuilt() const;
  // The page as it shows now counts as built, to be kept and shown again:
  // for an owner whose next update sets again all it changed since.
  void TakePageAsBuilt();
  // The last Show left the page as built (it built it, or showed a kept
  // page it found unchanged): an owner updating it right after that Show
  // knows PageAsBuilt without writing the page's state out again.
  bool ShownAsBuilt() const { return FShownAsBuilt; }
  // The pages kept now.
  static int KeptPageCount();

 private:
  struct TPending;
  struct TKeptPage;

  // The page last built and its measure, kept with its form when a forced
  // Hide hides it: a Show of the same page for the same size shows it again
  // without building it, unless the page changed since it was built.
  struct TBuilt {
    THtPanel* Panel = nullptr;  // owned by F
    THtDocument* Doc = nullptr;
    String HTML, Text, State;
    int Width = 0, Height = 0, DPI = 0;
    bool Autosize = false, WebLoading = false, BackgroundImageLoading = false;
  };
  // Place's measure of the content, laid out in UserWidth.
  struct TMeasure {
    int Width = 0, Height = 0, DocumentWidth = 0, DocumentHeight = 0;
  };

  int Scale(double V) const;
  // Sizes and places the form for the content (Placement); Measure lays
  // the content out in UserWidth first, else the last measure serves.
  void Place(bool FollowPointer, bool Measure = true);
  // True when the kept page is the one Show is asked for, unchanged.
  bool KeptPageFits(int Width, int Height, const String& HTML, THtDocument* MainDoc) const;
  // True when B, built by some window, is the page asked for, unchanged.
  bool BuiltPageFits(const TBuilt& B, int Width, int Height, const String& HTML) const;
  // Takes a page another window left that fits the Show, with its form;
  // false when none does.
  bool AdoptKeptPage(int Width, int Height, const String& HTML);
  // Gives the form and its page to the kept pages when the page is
  // unchanged; true when they went there.
  bool KeepPage();
  // The window's own handlers on its form and panel.
  void WireForm();
  void WirePanel();
  // The kept pages, the newest last.
  static std::vector<TKeptPage>& KeptPages();
  // The pointer within the form's client area enlarged by 30 pixels on
  // every side (Strict: the client area itself).
  bool PointerInside(bool Strict) const;
  void ShowTimerTick();
  void FadeTick();
  void MonitorTick();
  void PanelEnter();
  void PanelLeave();
  // Hides the form and frees it from the main-thread queue: Show may run
  // inside a handler of that form's panel.
  void RetireForm();

  TCustomForm* F = nullptr;  // owned
  THtPanel* P = nullptr;     // owned by F
  TTimer* ST = nullptr;      // owned
  TTimer* Ani = nullptr;     // owned
  TTimer* MouseMon = nullptr;  // owned
  THtFloatWindowState fState = fwsHidden;
  int fAlpha = 0;
  int FDPI = 96;
  bool fLastInWindow = false;
  // MainDoc's tag object, given to each new document of the panel.
  TObject* FTagObject = nullptr;
  // Forms hidden and waiting for the queue to free them; shared with the
  // queued procedure, which does nothing once the window is gone.
  std::shared_ptr<TPending> FPending;
  TBuilt FBuilt;
  bool FShownAsBuilt = false;
  TMeasure FMeasure;
};

// For pages kept past their window or host (built pages a later one takes
// instead of building its own): what a page shows beyond its HTML as
// written (the styles its elements were given without an attribute, their
// pointer states, the document's rules, the scroll position, a hovered
// element, a selection); equal states of one document mean it shows as it
// did.
String PanelPageState(THtPanel* P);
// The elements' style sheets PanelPageState wrote out (this thread's
// count): a sheet shared through the style cache stands by its key.
inline thread_local int64_t PageStateSheetsWritten = 0;
// The page states PanelPageState wrote (this thread's count).
inline thread_local int64_t PageStatesWritten = 0;
// Drops every handler a panel's users may have set on it, as a fresh panel
// has none: a kept page calls nobody until its next user wires it.
void DropPanelHandlers(THtPanel* P);

}  // namespace ht
