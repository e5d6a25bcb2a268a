// Top-level windows, timers, the stopwatch, the screen and the application
// main loop, over a replaceable back end (TPlatform): headless for tests
// (framework/headless.h), GTK 3 for real windows (its own library).
//
// Decisions the core owns, whatever the back end:
// - coordinates are float logical pixels; a form's scene scale is device
//   pixels per logical pixel;
// - a press of the same button within the back end's double-click time and
//   distance of the previous one carries ssDouble; the press after a double
//   one is single again;
// - a press goes to the control under the pointer; a control with
//   AutoCapture (or one that called Capture) then receives every move and
//   the release of that press;
// - a right-button release shows the popup menu of the released control
//   (or of its nearest parent that has one), after the menu's OnPopup;
// - the wheel goes to the control under the pointer and up its parents
//   until one handles it; keys go to the focused control (else the form);
// - one key press is one key-code event (Key, KeyChar 0) and then, when it
//   types text while neither Ctrl nor left Alt is held (AltGr, reported as
//   Ctrl+Alt with the right Alt key down, types), one character event per
//   UTF-16 unit (Key 0); Backspace, Tab, Enter and Escape type nothing,
//   and Ctrl+Backspace is the character U+007F alone (DispatchKeyPress);
// - Tab and Shift+Tab go to the focused control's DialogKey first; when
//   the key is still Tab afterwards the focus moves to the next (previous)
//   visible, enabled control with TabStop and CanFocus in tree order.
//   Native widgets keep their own Tab handling;
// - gestures go to the control under their location, as CMGesture.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "framework/captions.h"
#include "framework/controls.h"
#include "framework/screen.h"

struct _cairo;

namespace ht {

class TTimer;
class TCustomForm;
class TPopupMenu;
class TTextService;
class ITextInput;

// The buttons of a message box, and its answer: mrYes, mrNo, mrOk or
// mrCancel (mrCancel also when the box is closed otherwise).
inline constexpr TModalResult mrYes = 6, mrNo = 7;
HT_ENUM(TMsgDlgBtn, uint8_t, mbYes, mbNo, mbCancel, mbOK)
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
HT_ENUM(TMsgDlgType, uint8_t, mtConfirmation, mtInformation, mtWarning, mtError)

// The back end. Exactly one is current; the headless one is made on first
// use when none was installed.
class TPlatform {
 public:
  virtual ~TPlatform() = default;
  // Milliseconds of the back end's clock (monotonic).
  virtual int64_t NowMs() = 0;
  // A timer was enabled, disabled, given a new interval or is being freed
  // (then Timer->Enabled() is false).
  virtual void TimerChanged(TTimer* Timer) = 0;
  virtual void FormShown(TCustomForm* Form) = 0;
  virtual void FormHidden(TCustomForm* Form) = 0;
  virtual void InvalidateForm(TCustomForm* Form, const TRectD& R) = 0;
  // Moves the pixels the form's window shows in R (form units) by DY (down
  // when positive), as a window system scrolls an area of a window: the
  // rows that would leave R are dropped, those uncovered keep their old
  // pixels. False, nothing moved, where the back end cannot (the caller
  // then repaints R). Default: it cannot.
  virtual bool ScrollForm(TCustomForm* Form, const TRectD& R, double DY) {
    (void)Form;
    (void)R;
    (void)DY;
    return false;
  }
  virtual void FormCursorChanged(TCustomForm* Form, TCursor Cursor) = 0;
  // A control of a form changed bounds, visibility, parent or text (native
  // overlays follow it).
  virtual void ControlChanged(TControl* Control) { (void)Control; }
  // A control leaves its form (detached or freed).
  virtual void ControlRemoved(TControl* Control) { (void)Control; }
  // The form's hint text or enabled state changed (framework/hints.h).
  virtual void HintChanged(TCustomForm* Form, const String& Text, bool Enabled) {
    (void)Form;
    (void)Text;
    (void)Enabled;
  }
  // Shows a popup menu at a screen point over Form (nil: at the pointer)
  // after its OnPopup ran; choosing an item runs TMenuItem::Click.
  // Headless: nothing is shown.
  virtual void ShowPopupMenu(TPopupMenu* Menu, TCustomForm* Form, float ScreenX, float ScreenY) {
    (void)Menu;
    (void)Form;
    (void)ScreenX;
    (void)ScreenY;
  }
  // Shows an exception that left an event handler (the default exception
  // display). Headless: nothing is shown; the application records it.
  virtual void ShowException(const String& ClassName, const String& Message) {
    (void)ClassName;
    (void)Message;
  }
  // The caption of a standard dialog button in the user's language.
  virtual String ButtonCaption(TSystemButton Button) { return EnglishButtonCaption(Button); }
  // The theme's colour for a system colour index (0x00BBGGRR, the
  // operating system's indexes: 5 window, 8 window text, 13 highlight, 14
  // highlight text, 15 button face, 17 gray text, 18 button text). False
  // where the back end has no theme colour for it (headless: always, so
  // the fixed classic scheme stays in force).
  virtual bool SystemColor(int Index, uint32_t& Color) {
    (void)Index;
    (void)Color;
    return false;
  }
  // The bounds of the display under a screen point (the nearest one when
  // none holds it). Default: the screen's display list.
  virtual TRectD DisplayFromPoint(const TPointD& P) { return TScreen::DisplayAt(P); }
  // Asks the window system to blur what lies behind the form, tinted with
  // Color (ARGB); False when it cannot. GTK 3 has no portable request.
  virtual bool SetBlurBehind(TCustomForm* Form, uint32_t Color) {
    (void)Form;
    (void)Color;
    return false;
  }
  // A shown form's position or size was set (SetFormBounds).
  virtual void FormBoundsChanged(TCustomForm* Form) { (void)Form; }
  // Half a blink period of a text caret in milliseconds; 0 for a caret
  // that does not blink (headless).
  virtual int CaretBlinkInterval() { return 0; }
  // Milliseconds after the last change of a caret when it stops blinking
  // and stays shown; 0: it blinks on.
  virtual int CaretBlinkTimeout() { return 0; }
  // The text service of a control that takes text input (owned by the
  // control). Default: the headless service (framework/textinput.h).
  virtual TTextService* CreateTextService(TControl* Owner, ITextInput* Input);
  virtual int DoubleClickTime() = 0;
  virtual double DoubleClickDistance() = 0;
  // Runs a nested loop while Form is modal: until its ModalResult is set
  // (a button with a modal result, SetModalResult, or closing the window,
  // which answers mrCancel).
  virtual void RunModal(TCustomForm* Form) = 0;
  // The modal form's result was set: the nested loop ends.
  virtual void EndModal(TCustomForm* Form) { (void)Form; }
  // The main loop: runs timers and the main-thread queue until Terminate.
  virtual void Run() = 0;
  virtual void Terminate() = 0;
  // Handles what is pending without waiting.
  virtual void ProcessMessages() = 0;
  // A modal query of one text per prompt; False (Values unchanged) on
  // Cancel. Back ends without a dialog answer Cancel.
  virtual bool InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values) {
    (void)Caption;
    (void)Prompts;
    (void)Values;
    return false;
  }

  // A modal message box with the buttons (framework/dialogs.h); True with
  // Answer the chosen button's result, False when the back end shows none.
  virtual bool MessageBox(const String& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                          TModalResult& Answer) {
    (void)Msg;
    (void)DlgType;
    (void)Buttons;
    (void)Answer;
    return false;
  }

  // --- native dialogs and the desktop ---
  // Shows a dialog of framework/dialogs.h or framework/printer.h natively:
  // True when the back end did, with Confirmed the user's answer; False
  // leaves the dialog to answer as headless (the default).
  virtual bool ExecuteDialog(TObject* Dialog, bool& Confirmed) {
    (void)Dialog;
    (void)Confirmed;
    return false;
  }
  // Opens a URL with the desktop's default handler; False when it could
  // not (default: nothing opens).
  virtual bool OpenURL(const String& Url) {
    (void)Url;
    return false;
  }
};

TPlatform& Platform();
// The back end's input query; Values holds the preset texts, one per prompt.
bool InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values);
// Installs a back end (not owned); nil returns to the headless default.
void SetPlatform(TPlatform* APlatform);

class TTimer : public TComponent {
  HT_SIMPLE_CLASS(TTimer)
 public:
  // Enabled, with an interval of 1000 ms.
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  void BeforeDestruction() override;

  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Called by the back end when the interval has passed.
  void DoOnTimer();

  TNotifyEvent OnTimer;

 private:
  int FInterval = 1000;
  bool FEnabled = true;
};

// Elapsed time on the back end's clock.
class TStopwatch {
 public:
  static TStopwatch StartNew();
  void Start();
  void Stop();
  void Reset();
  int64_t ElapsedMilliseconds() const;
  bool IsRunning() const { return FRunning; }

 private:
  int64_t FStart = 0;
  int64_t FElapsed = 0;
  bool FRunning = false;
};

// bsNone: a window without frame, caption or border icons.
HT_ENUM(TFormBorderStyle, uint8_t, bsSizeable, bsNone)
// Where Show and ShowModal place the form: where it is, or centred on the
// primary display.
HT_ENUM(TFormPosition, uint8_t, poDesigned, poScreenCenter)

// fstPopup: a borderless window that the window manager neither decorates
// nor lists (menus, tooltips, floating toolbars).
HT_ENUM(TFormStyle, uint8_t, fstNormal, fstPopup)
// fkNone: the form paints no background of its own.
HT_ENUM(TFormFillKind, uint8_t, fkSolid, fkNone)

class TCustomForm : public TControl {
  HT_SIMPLE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;
  void BeforeDestruction() override;

  TCustomForm* Root() override { return this; }

  void Show();
  // Fires OnHide once the back end hid the window.
  void Hide();
  bool Shown() const { return FShown; }
  // Shows the form and runs the back end's modal loop until a result is
  // set; hides it again and answers the result.
  TModalResult ShowModal();
  bool Modal() const { return FModal; }
  TModalResult ModalResult() const { return FModalResult; }
  // A result other than mrNone ends a running ShowModal.
  void SetModalResult(TModalResult Value);
  // Position of the client area on the screen and its size; a shown form's
  // window follows.
  void SetFormBounds(double ALeft, double ATop, float AWidth, float AHeight);

  // Set before Show: the kind of window the back end makes.
  TFormStyle FormStyle = fstNormal;
  // The window has an alpha channel: what the form leaves transparent shows
  // the screen behind it.
  bool Transparency = false;
  TFormFillKind FillKind = fkSolid;
  TFormBorderStyle BorderStyle = bsSizeable;
  TFormPosition FormPosition = poDesigned;
  uint32_t FillColor = 0;
  TNotifyEvent OnHide;

  // --- closing and bounds hooks ---
  // Asked before the form closes (Close or the window's close button);
  // CanClose starts True.
  TCloseQueryEvent OnCloseQuery;
  // OnCloseQuery's answer; True without a handler.
  virtual bool CloseQuery();
  // Closes when CloseQuery allows: a modal form ends with mrCancel unless a
  // result is set, another form hides.
  void Close();
  // Every change of position or size, by code (SetFormBounds) or by the
  // window system (PlatformBoundsChanged); overrides call the inherited one
  // first.
  virtual void SetBoundsF(double ALeft, double ATop, float AWidth, float AHeight);
  // Back ends: the user or the window manager moved or resized the shown
  // window (the back end is not told again).
  void PlatformBoundsChanged(double ALeft, double ATop, float AWidth, float AHeight);
  // Runs once the back end has shown the window (Show, ShowModal).
  virtual void DoShow() {}

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  // Position of the client area on the screen.
  double Left = 0, Top = 0;
  void SetClientSize(float AWidth, float AHeight) { SetSize(AWidth, AHeight); }

  // The back end's window object.
  void* Handle = nullptr;
  // Device pixels per logical pixel of the window.
  double SceneScale() const { return FSceneScale; }
  void SetSceneScale(double Value);
  // The one framework canvas of the form, drawing on whatever target the
  // back end bound; nil before the first paint.
  TCanvas* FormCanvas() const { return FCanvas.get(); }
  bool InPaint() const { return FInPaint; }
  // Back ends: binds the canvas to Cr (already scaled to logical pixels)
  // and paints the whole tree.
  void PaintOn(_cairo* Cr);
  // Union of the areas invalidated since the last paint.
  bool HasInvalidRect() const { return FInvalid; }
  TRectD InvalidRect() const { return FInvalidRect; }
  // The same areas as a few disjoint rectangles (overlapping ones merged),
  // so that a band and a scroll bar apart do not damage all between them.
  const std::vector<TRectD>& InvalidRects() const { return FInvalidRects; }
  void Invalidate(const TRectD& R);
  // The window's picture of R moves by DY (form units, down when
  // positive) where the back end can move its pixels: the damage inside R
  // moves along, and the strip uncovered and the carets' old pixels the
  // move took along are invalidated. False, nothing done, where it cannot.
  bool ScrollArea(const TRectD& R, double DY);

  TControl* Focused() const { return FFocused; }
  // Fires DoExit on the old and DoEnter on the new focused control.
  void SetFocused(TControl* Value);
  // The focused control as a stored window names it: while the window is
  // loading the choice waits for Loaded.
  TControl* ActiveControl() const { return FLoadingActive ? FLoadingActive : FFocused; }
  void SetActiveControl(TControl* Value);
  // Loaded: the stored definition has been read (its components loaded
  // first): the active control takes the focus, then OnCreate fires.
  void Loaded() override;
  // OnDestroy fires when freeing begins, with every component still whole.
  TNotifyEvent OnCreate, OnDestroy;
  TControl* CapturedControl() const { return FCaptured; }
  void SetCaptured(TControl* Value) { FCaptured = Value; }
  TControl* HoveredControl() const { return FHovered; }
  // A control of the tree is going away.
  void ControlRemoved(TControl* C);
  // The cursor of the control under the pointer changed.
  void UpdateCursor();

  // --- the core's input routing; back ends call these (form coordinates) ---
  // TimeMs: when the press happened, on the window system's clock (-1: now).
  // A double press is told by the presses' own times: a busy program that
  // takes the second one in late still sees a double click.
  void DispatchMouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY, int64_t TimeMs = -1);
  void DispatchMouseMove(TShiftState Shift, float AX, float AY);
  void DispatchMouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY);
  // True when a control handled it.
  bool DispatchMouseWheel(TShiftState Shift, int WheelDelta, float AX, float AY);
  void DispatchMouseLeave();
  void DispatchKeyDown(uint16_t Key, char16_t KeyChar, TShiftState Shift);
  void DispatchKeyUp(uint16_t Key, char16_t KeyChar, TShiftState Shift);
  // One key press with the text it types, split into key-code and
  // character events as above.
  void DispatchKeyPress(uint16_t Key, TShiftState Shift, const String& Text);
  // Moves the focus to the next (Forward) or previous control Tab stops
  // at, wrapping around; nothing when no control qualifies.
  void FocusNextControl(bool Forward);
  // EventInfo's location in form coordinates.
  void DispatchGesture(const TGestureEventInfo& EventInfo);
  // A drag from another program: over a point (the operation the control
  // there accepts), leaving the form, dropped at a point.
  TDragOperation DispatchDragOver(const TDragObject& Data, float AX, float AY);
  void DispatchDragLeave();
  void DispatchDragDrop(const TDragObject& Data, float AX, float AY);

 private:
  void SetHovered(TControl* C);
  TControl* ControlAt(float AX, float AY);

  String FCaption;
  bool FBoundsFromPlatform = false;
  bool FShown = false;
  bool FModal = false;
  TModalResult FModalResult = mrNone;
  double FSceneScale = 1;
  std::unique_ptr<TCanvas> FCanvas;
  bool FInPaint = false;
  bool FInvalid = false;
  TRectD FInvalidRect;
  std::vector<TRectD> FInvalidRects;
  TControl* FFocused = nullptr;
  TControl* FLoadingActive = nullptr;
  TControl* FCaptured = nullptr;
  TControl* FHovered = nullptr;
  TControl* FGestureTarget = nullptr;
  TControl* FDragTarget = nullptr;
  // The control a release is being delivered to; cleared when it leaves
  // the form meanwhile.
  TControl* FReleaseTarget = nullptr;
  // The previous press, for double clicks.
  int64_t FLastPressTime = 0;
  float FLastPressX = 0, FLastPressY = 0;
  TMouseButton FLastPressButton = mbLeft;
  bool FHasLastPress = false;
  bool FLastPressDouble = false;
};

// An exception caught by the default exception display: its class name
// ("Exception" for one of the standard library) and its message.
struct TShownException {
  String ClassName;
  String Message;
};

// The application object: runs the main loop of the current back end.
class TApplication {
 public:
  void Run() { Platform().Run(); }
  void Terminate() { Platform().Terminate(); }
  void ProcessMessages() { Platform().ProcessMessages(); }
  // The default exception display: an exception that left an event
  // handler is recorded in ShownExceptions and shown by the back end (GTK:
  // a message box); the main loop goes on.
  void HandleException(const std::exception& E);
  std::vector<TShownException> ShownExceptions;
};
TApplication& Application();

}  // namespace ht
