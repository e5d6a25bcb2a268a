/*
 * Turns the back end's events into calls on a form's controls, and changes of forms and timers
 * into calls on the one current platform. Mouse presses, moves and releases go to the captured
 * control, or else to the one under the point; keys go to the focused control, or else to the form
 * itself. The form remembers these controls as plain pointers, which ControlRemoved clears.
 * Invalidate gathers damage until PaintOn takes it over and paints.
 */
#include "framework/forms.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/actions.h"
#include "base/exceptions.h"
#include "framework/canvas.h"
#include "framework/caret.h"
#include "framework/headless.h"
#include "framework/inputstate.h"
#include "framework/menus.h"
#include "framework/stdctrls.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TTimer, TComponent)
HT_IMPLEMENT_SIMPLE_CLASS(TCustomForm, TControl)

namespace {
// Not owned. Null until a platform is set or first asked for.
TPlatform* currentPlatform = nullptr;
}  // namespace

TPlatform& Platform() {
  if (!currentPlatform) currentPlatform = &HeadlessPlatform();
  return *currentPlatform;
}

// Null makes the next Platform() call fall back to the headless one. Forms and timers already
// announced to the former platform are not announced again.
void SetPlatform(TPlatform* APlatform) { currentPlatform = APlatform; }

TApplication& Application() {
  static TApplication app;
  return app;
}

// A framework Exception shows its own class name and message; any other standard exception appears
// as "Exception" with its what() text read as UTF-8.
void TApplication::HandleException(const std::exception& E) {
  TShownException shown;
  if (const auto* e = dynamic_cast<const Exception*>(&E)) {
    shown.ClassName = String(e->ClassName());
    shown.Message = e->Message();
  } else {
    shown.ClassName = u"Exception";
    shown.Message = UTF8ToString(E.what());
  }
  // Recorded before the platform is asked to show it, so the list holds the error even if showing
  // it fails.
  ShownExceptions.push_back(shown);
  Platform().ShowException(shown.ClassName, shown.Message);
}

// --- TTimer ---

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { Platform().TimerChanged(this); }

TTimer::~TTimer() {
  // A timer deleted without FreeObject still leaves the back end.
  if (FEnabled) {
    FEnabled = false;
    Platform().TimerChanged(this);
  }
}

// Tells the back end even when the timer was already disabled. With FEnabled cleared, the
// destructor does not report it a second time.
void TTimer::BeforeDestruction() {
  FEnabled = false;
  Platform().TimerChanged(this);
  TComponent::BeforeDestruction();
}

// A negative interval is taken as 0. Setting the same value again does not reach the back end, so
// it cannot serve to restart the timer.
void TTimer::SetInterval(int Value) {
  if (Value < 0) Value = 0;
  if (FInterval == Value) return;
  FInterval = Value;
  Platform().TimerChanged(this);
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Platform().TimerChanged(this);
}

// The check of FEnabled drops a tick that still arrives after the timer was disabled.
void TTimer::DoOnTimer() {
  if (FEnabled && OnTimer) OnTimer(this);
}

// --- TStopwatch ---

TStopwatch TStopwatch::StartNew() {
  TStopwatch s;
  s.Start();
  return s;
}

// Starting a running stopwatch keeps the first start time, so no time is lost.
void TStopwatch::Start() {
  if (FRunning) return;
  FStart = Platform().NowMs();
  FRunning = true;
}

// Spans add up over several runs: running from 100 to 150 and again from 200 to 230 gives 80 ms.
// Reset alone discards them.
void TStopwatch::Stop() {
  if (!FRunning) return;
  FElapsed += Platform().NowMs() - FStart;
  FRunning = false;
}

void TStopwatch::Reset() {
  FElapsed = 0;
  FRunning = false;
}

int64_t TStopwatch::ElapsedMilliseconds() const {
  return FElapsed + (FRunning ? Platform().NowMs() - FStart : 0);
}

// --- TCustomForm ---

TCustomForm::TCustomForm(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
}

TCustomForm::~TCustomForm() = default;

// OnDestroy runs first, while the children still exist, and is moved out beforehand so that it
// cannot run twice.
void TCustomForm::BeforeDestruction() {
  if (OnDestroy) {
    TNotifyEvent destroy = std::move(OnDestroy);
    destroy(this);
  }
  FShown = false;
  // Also for a form never shown: the back end may hold a surface for it.
  Platform().FormHidden(this);
  TControl::BeforeDestruction();
  FFocused = FCaptured = FHovered = FGestureTarget = nullptr;
}

// While the form is loading the control is only remembered; Loaded focuses it, so its enter event
// does not fire on a half-built form.
void TCustomForm::SetActiveControl(TControl* Value) {
  if (Loading()) {
    FLoadingActive = Value;
    return;
  }
  SetFocused(Value);
}

void TCustomForm::Loaded() {
  TControl::Loaded();
  if (TControl* active = std::exchange(FLoadingActive, nullptr)) SetFocused(active);
  if (OnCreate) {
    // Runs after the focus is set. The copy lets the handler replace or clear OnCreate while it is
    // running.
    TNotifyEvent create = OnCreate;
    // A failing handler leaves a usable window: the error goes to the
    // default exception display, as one from any other event would.
    try {
      create(this);
    } catch (const std::exception& E) {
      Application().HandleException(E);
    }
  }
}

void TCustomForm::Show() {
  if (FShown) return;
  // Centred before FShown is set, so the platform gets no separate bounds change and FormShown
  // finds the final bounds. On a display 1920 wide starting at 0, a form 801 wide gets Left =
  // floor(1119 / 2) = 559.
  if (FormPosition == poScreenCenter) {
    const TRectD d = Platform().DisplayFromPoint(TPointD{});
    SetFormBounds(d.Left + std::floor((d.Width() - Width()) / 2), d.Top + std::floor((d.Height() - Height()) / 2),
                  Width(), Height());
  }
  FShown = true;
  Platform().FormShown(this);
  Invalidate(LocalRect());
  DoShow();
}

void TCustomForm::Hide() {
  if (!FShown) return;
  FShown = false;
  Platform().FormHidden(this);
  if (OnHide) OnHide(this);
}

// Returns when the platform's modal loop ends, and hides the form on both the normal and the
// failing path. A nested call on a form already modal answers mrNone at once.
TModalResult TCustomForm::ShowModal() {
  if (FModal) return mrNone;
  FModalResult = mrNone;
  Show();
  FModal = true;
  try {
    Platform().RunModal(this);
  } catch (...) {
    FModal = false;
    Hide();
    throw;
  }
  FModal = false;
  // A loop that ended without a result counts as cancelled, so mrNone is left to mean the refused
  // nested call.
  if (FModalResult == mrNone) FModalResult = mrCancel;
  Hide();
  return FModalResult;
}

// Any result but mrNone ends a running modal loop; outside one the value is only stored. ShowModal
// does the hiding after the loop.
void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (FModal && Value != mrNone) Platform().EndModal(this);
}

void TCustomForm::SetFormBounds(double ALeft, double ATop, float AWidth, float AHeight) {
  SetBoundsF(ALeft, ATop, AWidth, AHeight);
}

// A coordinate that is not finite leaves that side of the position as it was; the size is applied
// regardless.
void TCustomForm::SetBoundsF(double ALeft, double ATop, float AWidth, float AHeight) {
  if (std::isfinite(ALeft)) Left = ALeft;
  if (std::isfinite(ATop)) Top = ATop;
  SetSize(AWidth, AHeight);
  if (FShown && !FBoundsFromPlatform) Platform().FormBoundsChanged(this);
}

// Takes over bounds the platform reports. The flag keeps SetBoundsF from sending them back, and it
// is reset on an exception too, or later changes by the program would no longer reach the
// platform.
void TCustomForm::PlatformBoundsChanged(double ALeft, double ATop, float AWidth, float AHeight) {
  FBoundsFromPlatform = true;
  try {
    SetBoundsF(ALeft, ATop, AWidth, AHeight);
  } catch (...) {
    FBoundsFromPlatform = false;
    throw;
  }
  FBoundsFromPlatform = false;
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (!CloseQuery()) return;
  // A modal form is not hidden here: ending the loop lets ShowModal hide it and return the result.
  // A result set earlier is kept.
  if (FModal) SetModalResult(FModalResult != mrNone ? FModalResult : mrCancel);
  else Hide();
}

// Zero, negative and non-finite scales are ignored, and so is the present value, which saves a
// repaint.
void TCustomForm::SetSceneScale(double Value) {
  if (!std::isfinite(Value) || Value <= 0 || Value == FSceneScale) return;
  FSceneScale = Value;
  Invalidate(LocalRect());
}

// A nested call while painting returns at once. The canvas is made on the first paint and later
// only bound to the new context.
void TCustomForm::PaintOn(_cairo* Cr) {
  if (FInPaint || !Cr) return;
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(Cr);
  else FCanvas->SetContext(Cr);
  FInPaint = true;
  // The damage is cleared before painting, so whatever a control invalidates while it paints is
  // kept for the next paint.
  FInvalid = false;
  FInvalidRects.clear();
  try {
    FCanvas->BeginScene();
    PaintTo(*FCanvas);
    PaintCarets(*this, *FCanvas);
    FCanvas->EndScene();
  } catch (...) {
    while (FCanvas->BeginSceneCount() > 0) FCanvas->EndScene();
    // The guard must fall on failure as well, or every later paint would return at once. The
    // scenes still open have been closed above.
    FInPaint = false;
    throw;
  }
  FInPaint = false;
}

// Keeps the damage twice: as up to eight rectangles, and as the single bounds of them all in
// FInvalidRect. The negated test turns away empty rectangles and those with NaN sizes alike.
void TCustomForm::Invalidate(const TRectD& R) {
  if (!(R.Width() > 0 && R.Height() > 0)) return;
  // Beyond this many rectangles the damage is their union.
  constexpr size_t kMaxRects = 8;
  TRectD add = R;
  // Pieces that touch become their bounds where these cover no more than
  // the two (a band beside the scroll bar that runs the view's height
  // stays apart from it); pieces that overlap where the bounds cover at
  // most half again as much (a caret across the strip a scroll uncovered
  // stays apart from it rather than damage the view's width). The clip is
  // the pieces' union, so an overlap is painted once either way.
  auto joins = [](const TRectD& A, const TRectD& B) {
    if (!(A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom)) return false;
    const bool overlap = A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
    const double bounds =
        (std::max(A.Right, B.Right) - std::min(A.Left, B.Left)) * (std::max(A.Bottom, B.Bottom) - std::min(A.Top, B.Top));
    // Two 10x10 squares side by side have bounds of 200, equal to their sum, and join. A 100x4
    // strip crossed by a 2x20 caret has bounds of 2000 against (400 + 40) * 1.5 = 660, and the two
    // stay apart.
    return bounds <= (A.Width() * A.Height() + B.Width() * B.Height()) * (overlap ? 1.5 : 1.0);
  };
  for (size_t i = 0; i < FInvalidRects.size();) {
    const TRectD& o = FInvalidRects[i];
    if (joins(o, add)) {
      add = TRectD{std::min(add.Left, o.Left), std::min(add.Top, o.Top), std::max(add.Right, o.Right),
                   std::max(add.Bottom, o.Bottom)};
      FInvalidRects.erase(FInvalidRects.begin() + static_cast<std::ptrdiff_t>(i));
      // The grown rectangle may now join one passed over before, so the search starts again. It
      // ends because each join removes an entry.
      i = 0;
    } else {
      ++i;
    }
  }
  FInvalidRects.push_back(add);
  // The ninth rectangle folds the whole list into one.
  if (FInvalidRects.size() > kMaxRects) {
    for (const TRectD& o : FInvalidRects)
      add = TRectD{std::min(add.Left, o.Left), std::min(add.Top, o.Top), std::max(add.Right, o.Right),
                   std::max(add.Bottom, o.Bottom)};
    FInvalidRects.assign(1, add);
  }
  if (FInvalid) {
    FInvalidRect.Left = std::min(FInvalidRect.Left, R.Left);
    FInvalidRect.Top = std::min(FInvalidRect.Top, R.Top);
    FInvalidRect.Right = std::max(FInvalidRect.Right, R.Right);
    FInvalidRect.Bottom = std::max(FInvalidRect.Bottom, R.Bottom);
  } else {
    FInvalidRect = R;
    FInvalid = true;
  }
  // The platform gets the rectangle as passed in, not the joined one; a form not shown only
  // records it.
  if (FShown) Platform().InvalidateForm(this, R);
}

// Moves the pixels of R by DY, down when positive, and damages only what has to be drawn anew. On
// false nothing was moved or damaged here. The platform is asked last because its true answer
// means that the pixels have moved.
bool TCustomForm::ScrollArea(const TRectD& R, double DY) {
  if (!(R.Width() > 0 && R.Height() > 0) || !std::isfinite(DY) || DY == 0 || std::fabs(DY) >= R.Height() ||
      FInPaint || !Platform().ScrollForm(this, R, DY))
    return false;
  auto clipped = [&R](const TRectD& A) {
    return TRectD{std::max(A.Left, R.Left), std::max(A.Top, R.Top), std::min(A.Right, R.Right),
                  std::min(A.Bottom, R.Bottom)};
  };
  // What was to be painted in R moved with the pixels (it stays damaged
  // where it was, too).
  const std::vector<TRectD> damage = FInvalidRects;
  for (const TRectD& d : damage) {
    const TRectD in = clipped(d);
    // Clipped before and after the move: with R from 0 to 100 and DY 5, damage from 90 to 120 is
    // cut to 90 to 100, moves to 95 to 105 and ends as 95 to 100.
    if (in.Width() > 0 && in.Height() > 0) Invalidate(clipped(TRectD{in.Left, in.Top + DY, in.Right, in.Bottom + DY}));
  }
  // The strip the move uncovered: for R from 0 to 100, DY 10 damages 0 to 10 and DY -10 damages 90
  // to 100.
  Invalidate(DY > 0 ? TRectD{R.Left, R.Top, R.Right, R.Top + DY} : TRectD{R.Left, R.Bottom + DY, R.Right, R.Bottom});
  ScrollCarets(*this, R, DY);
  return true;
}

// The field changes before the events run, so DoExit already sees the new focus.
void TCustomForm::SetFocused(TControl* Value) {
  if (FFocused == Value) return;
  TControl* old = FFocused;
  FFocused = Value;
  if (old) old->DoExit();
  // DoExit may have moved the focus again.
  if (Value && FFocused == Value) Value->DoEnter();
}

// Forgets C and everything below it. The test climbs the parent links, so these must still be
// intact when it is called. No exit or leave events fire.
void TCustomForm::ControlRemoved(TControl* C) {
  auto inside = [C](TControl* X) {
    for (TControl* p = X; p; p = p->Parent())
      if (p == C) return true;
    return false;
  };
  if (inside(FFocused)) FFocused = nullptr;
  if (inside(FLoadingActive)) FLoadingActive = nullptr;
  if (inside(FCaptured)) FCaptured = nullptr;
  if (inside(FGestureTarget)) FGestureTarget = nullptr;
  if (inside(FDragTarget)) FDragTarget = nullptr;
  if (inside(FHovered)) FHovered = nullptr;
  if (inside(FReleaseTarget)) FReleaseTarget = nullptr;
}

// The nearest control from the hovered one upwards with a cursor of its own decides; crDefault
// means "ask the parent".
void TCustomForm::UpdateCursor() {
  TCursor c = crDefault;
  for (TControl* p = FHovered; p && c == crDefault; p = p->Parent()) c = p->Cursor();
  Platform().FormCursorChanged(this, c);
}

TControl* TCustomForm::ControlAt(float AX, float AY) {
  if (!std::isfinite(AX) || !std::isfinite(AY)) return nullptr;
  return ObjectAtPoint(AX, AY);
}

// As with the focus, the field is set before the events, and the enter event is skipped if the
// leave handler changed the hover.
void TCustomForm::SetHovered(TControl* C) {
  if (C == FHovered) return;
  TControl* old = FHovered;
  FHovered = C;
  if (old) old->DoMouseLeave();
  if (C && FHovered == C) C->DoMouseEnter();
  UpdateCursor();
}

void TCustomForm::DispatchMouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY, int64_t TimeMs) {
  InputState().ButtonPressed(Button, Shift);
  if (!std::isfinite(AX) || !std::isfinite(AY)) return;
  // A negative time means that the back end has none, and the platform's clock is used.
  const int64_t now = TimeMs >= 0 ? TimeMs : Platform().NowMs();
  const double dist = Platform().DoubleClickDistance();
  // A press that completed a double click cannot begin another: with a limit of 500 ms, left
  // presses at 0, 200 and 400 ms on one spot are single, double, single. A time earlier than the
  // last press never counts as double.
  const bool isDouble = FHasLastPress && !FLastPressDouble && Button == FLastPressButton &&
                        now >= FLastPressTime && now - FLastPressTime <= Platform().DoubleClickTime() &&
                        std::fabs(AX - FLastPressX) <= dist && std::fabs(AY - FLastPressY) <= dist;
  FHasLastPress = true;
  FLastPressDouble = isDouble;
  FLastPressTime = now;
  FLastPressX = AX;
  FLastPressY = AY;
  FLastPressButton = Button;
  if (isDouble) Shift.Include(ssDouble);
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  TControl* target = FCaptured ? FCaptured : ControlAt(AX, AY);
  if (!target) return;
  if (!FCaptured) SetHovered(target);
  // Captured before the handler runs, so the handler can still release it.
  if (target->AutoCapture()) FCaptured = target;
  const TPointD p = target->AbsoluteToLocal(TPointD{AX, AY});
  target->MouseDown(Button, Shift, float(p.X), float(p.Y));
}

void TCustomForm::DispatchMouseMove(TShiftState Shift, float AX, float AY) {
  if (!std::isfinite(AX) || !std::isfinite(AY)) return;
  TControl* target = FCaptured;
  // The hover stays unchanged while a control holds the capture.
  if (!target) {
    target = ControlAt(AX, AY);
    SetHovered(target);
  }
  if (!target) return;
  const TPointD p = target->AbsoluteToLocal(TPointD{AX, AY});
  target->MouseMove(Shift, float(p.X), float(p.Y));
}

void TCustomForm::DispatchMouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  // Up already while the release is handled, as the hardware is.
  InputState().ButtonReleased(Button, Shift);
  if (!std::isfinite(AX) || !std::isfinite(AY)) return;
  TControl* target = FCaptured ? FCaptured : ControlAt(AX, AY);
  // The capture ends before the handler runs, so one that the handler takes anew survives; the
  // hover is then left alone below.
  FCaptured = nullptr;
  if (!target) return;
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  const TPointD p = target->AbsoluteToLocal(TPointD{AX, AY});
  FReleaseTarget = target;
  target->MouseUp(Button, Shift, float(p.X), float(p.Y));
  // The release handler may have freed the control or taken it away.
  if (Button == mbRight && FReleaseTarget == target)
    for (TControl* c = target; c; c = c->Parent())
      if (c->PopupMenu) {
        // The menu may belong to a parent, but p is local to the target, so the target must
        // convert it.
        const TPointD s = target->LocalToScreen(p);
        c->PopupMenu->Popup(float(s.X), float(s.Y), this);
        break;
      }
  FReleaseTarget = nullptr;
  // After the release the pointer may be over another control.
  if (!FCaptured) SetHovered(ControlAt(AX, AY));
}

// Goes by the pointer position even during a capture, and climbs the parents until one handles it.
bool TCustomForm::DispatchMouseWheel(TShiftState Shift, int WheelDelta, float AX, float AY) {
  if (!std::isfinite(AX) || !std::isfinite(AY)) return false;
  bool handled = false;
  for (TControl* c = ControlAt(AX, AY); c && !handled; c = c->Parent()) {
    c->MouseWheel(Shift, WheelDelta, handled);
  }
  return handled;
}

void TCustomForm::DispatchMouseLeave() { SetHovered(nullptr); }

namespace {

// The visible, enabled button of the form marked Default (else Cancel).
TButton* DialogButton(TControl* C, bool Default) {
  // Searches depth first in child order. A hidden or disabled container is skipped with everything
  // in it.
  for (int i = 0; i < C->ChildrenCount(); ++i) {
    TControl* child = C->Children(i);
    if (!child->Visible() || !child->Enabled()) continue;
    if (auto* b = ObjectAs<TButton>(child))
      if (Default ? b->Default : b->Cancel) return b;
    if (TButton* b = DialogButton(child, Default)) return b;
  }
  return nullptr;
}

}  // namespace

void TCustomForm::DispatchKeyDown(uint16_t Key, char16_t KeyChar, TShiftState Shift) {
  Key = InputState().KeyPressed(Key, Shift);
  TControl* target = FFocused ? FFocused : this;
  // The form's own handler sees a key before the focused control; one it
  // clears (key and character) goes no further.
  if (target != this && OnKeyDown) {
    OnKeyDown(this, Key, KeyChar, Shift);
    if (Key == 0 && KeyChar == 0) return;
  }
  // The action lists see key codes before the focused control (a back end
  // may deliver the key's character in the same event).
  if (Key != 0 && DispatchActionShortCut(this, Key, Shift)) return;
  // Tab moves the focus only for controls the core draws itself; for a native kind, or with Ctrl
  // or Alt, it continues as an ordinary key.
  if (Key == vkTab && KeyChar == 0 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) &&
      target->NativeKind() == nkNone) {
    target->DialogKey(Key, Shift);
    if (Key == vkTab) FocusNextControl(!Shift.Contains(ssShift));
    return;
  }
  // KeyDown may change Key, so the copy shows afterwards whether the control used it.
  const uint16_t key = Key;
  target->KeyDown(Key, KeyChar, Shift);
  // Enter and Escape the focused control left alone go to the default and
  // cancel buttons.
  if (Key == key && (key == vkReturn || key == vkEscape) && !Shift.Contains(ssCtrl) &&
      !Shift.Contains(ssAlt) && !Shift.Contains(ssShift))
    if (TButton* b = DialogButton(this, key == vkReturn)) b->Click();
}

// Splits one key press into calls of DispatchKeyDown, first the key code without a character, then
// each character without a code: B typed as "b" gives (66, 0) and (0, 'b'). Ctrl+Backspace becomes
// the character 0x7F alone.
void TCustomForm::DispatchKeyPress(uint16_t Key, TShiftState Shift, const String& Text) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  const bool altGr = alt && InputState().RightAltDown();
  if (Key == vkBack && ctrl && !alt) {
    DispatchKeyDown(0, 0x7F, Shift);
    return;
  }
  DispatchKeyDown(Key, 0, Shift);
  // These keys act through their code, so any text that comes with them is dropped.
  if (Key == vkBack || Key == vkTab || Key == vkReturn || Key == vkEscape) return;
  // Ctrl and Alt combinations type nothing, except with the right Alt key down, which some layouts
  // need for characters.
  if (!altGr && (ctrl || alt)) return;
  for (char16_t c : Text) DispatchKeyDown(0, c, Shift);
}

namespace {

// A disabled parent rules out everything below it, even children that are enabled themselves.
bool TabStopsAt(TControl* C) {
  if (!C->TabStop() || !C->CanFocus() || !C->ParentedVisible()) return false;
  for (TControl* p = C; p; p = p->Parent())
    if (!p->Enabled()) return false;
  return true;
}

void CollectTabStops(TControl* C, std::vector<TControl*>& Out) {
  for (int i = 0; i < C->ChildrenCount(); ++i) {
    TControl* child = C->Children(i);
    if (TabStopsAt(child)) Out.push_back(child);
    // Descends even where the child is no stop, since a panel may hold controls that are. Parents
    // come before their children.
    CollectTabStops(child, Out);
  }
}

}  // namespace

void TCustomForm::FocusNextControl(bool Forward) {
  std::vector<TControl*> stops;
  CollectTabStops(this, stops);
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), FFocused);
  const int n = static_cast<int>(stops.size());
  int i;
  // When the focus is on no stop, forward starts at the first and backward at the last. Otherwise
  // it wraps: of three stops, backward from 0 gives (0 + 2) % 3 = 2.
  if (at == stops.end()) i = Forward ? 0 : n - 1;
  else i = (static_cast<int>(at - stops.begin()) + (Forward ? 1 : n - 1)) % n;
  stops[static_cast<size_t>(i)]->SetFocus();
}

void TCustomForm::DispatchKeyUp(uint16_t Key, char16_t KeyChar, TShiftState Shift) {
  Key = InputState().KeyReleased(Key, Shift);
  TControl* target = FFocused ? FFocused : this;
  target->KeyUp(Key, KeyChar, Shift);
}

void TCustomForm::DispatchGesture(const TGestureEventInfo& EventInfo) {
  if (!std::isfinite(EventInfo.LocationX) || !std::isfinite(EventInfo.LocationY)) return;
  // A gesture stays with the control it began on.
  TControl* target = FGestureTarget;
  if (!target || EventInfo.Flags.Contains(gfBegin))
    target = ControlAt(float(EventInfo.LocationX), float(EventInfo.LocationY));
  // Settled before the handler runs. A step that hit nothing leaves no target, so the next step
  // looks again.
  FGestureTarget = EventInfo.Flags.Contains(gfEnd) ? nullptr : target;
  if (!target) return;
  TGestureEventInfo e = EventInfo;
  const TPointD p = target->AbsoluteToLocal(TPointD{e.LocationX, e.LocationY});
  e.LocationX = p.X;
  e.LocationY = p.Y;
  target->CMGesture(e);
}

// The control the drag leaves gets DragEnd before the new one gets DragOver. The answer stays
// doNone unless the target changes it.
TDragOperation TCustomForm::DispatchDragOver(const TDragObject& Data, float AX, float AY) {
  TControl* target = ControlAt(AX, AY);
  if (FDragTarget && target != FDragTarget) {
    TControl* old = FDragTarget;
    FDragTarget = nullptr;
    old->DragEnd();
  }
  FDragTarget = target;
  TDragOperation op = doNone;
  if (!target) return op;
  target->DragOver(Data, target->AbsoluteToLocal(TPointD{AX, AY}), op);
  return op;
}

void TCustomForm::DispatchDragLeave() {
  TControl* old = FDragTarget;
  FDragTarget = nullptr;
  if (old) old->DragEnd();
}

void TCustomForm::DispatchDragDrop(const TDragObject& Data, float AX, float AY) {
  TControl* target = ControlAt(AX, AY);
  if (FDragTarget && FDragTarget != target) DispatchDragLeave();
  // Remembered even when no DragOver came before, so that DispatchDragLeave below sends DragEnd
  // after the drop.
  FDragTarget = target;
  if (target) target->DragDrop(Data, target->AbsoluteToLocal(TPointD{AX, AY}));
  // The drop may have freed the control (ControlRemoved clears the field).
  DispatchDragLeave();
}

bool InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values) {
  // Gives each prompt a value, empty where the caller passed too few; surplus values are kept.
  if (Values.size() < Prompts.size()) Values.resize(Prompts.size());
  return Platform().InputQuery(Caption, Prompts, Values);
}

}  // namespace ht
