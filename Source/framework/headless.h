// The headless back end: no display. Forms paint into cairo image surfaces
// at their scene scale; a fake clock that tests advance fires the timers in
// time order and drains the main-thread queue after each step; tests inject
// pointer, wheel, key, gesture and mouse-leave events, which take the
// core's routing like real ones. The screen, pointer position and the
// double-click time and distance are settable.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/forms.h"

struct _cairo_surface;

namespace ht {

class TBitmap;

class THeadlessPlatform : public TPlatform {
 public:
  THeadlessPlatform();
  ~THeadlessPlatform() override;

  int64_t NowMs() override { return FNow; }
  void TimerChanged(TTimer* Timer) override;
  void FormShown(TCustomForm* Form) override;
  void FormHidden(TCustomForm* Form) override;
  void InvalidateForm(TCustomForm* Form, const TRectD& R) override;
  // Moves the rows of the form's surface in place (R and DY whole device
  // pixels); nothing to move before the form's first paint.
  bool ScrollForm(TCustomForm* Form, const TRectD& R, double DY) override;
  // Device pixels the scrolls of form areas moved, all forms together.
  int64_t ScrolledFormArea = 0;
  void FormCursorChanged(TCustomForm* Form, TCursor Cursor) override;
  int DoubleClickTime() override { return FDoubleClickTime; }
  // The caret's blink settings tests choose (0: steady, no timeout).
  int CaretBlinkInterval() override { return CaretBlinkMs; }
  int CaretBlinkTimeout() override { return CaretBlinkTimeoutMs; }
  int CaretBlinkMs = 0, CaretBlinkTimeoutMs = 0;
  double DoubleClickDistance() override { return FDoubleClickDistance; }
  // Drains the main-thread queue and fires the timers that are due, until
  // Terminate; without a due timer the loop ends (nothing can happen).
  void Run() override;
  void Terminate() override { FTerminated = true; }
  void ProcessMessages() override;
  // Calls OnModal, which plays the user (sets the form's ModalResult or
  // clicks its buttons); a form left without a result is cancelled.
  void RunModal(TCustomForm* Form) override;
  std::function<void(TCustomForm& Form)> OnModal;

  // The answer tests choose for blur-behind requests (False by default);
  // each request is counted.
  bool SetBlurBehind(TCustomForm* Form, uint32_t Color) override {
    (void)Form;
    (void)Color;
    ++BlurBehindRequests;
    return BlurBehindAnswer;
  }
  bool BlurBehindAnswer = false;
  int BlurBehindRequests = 0;

  // URLs handed to the desktop, in order; the answer is OpenURLAnswer.
  bool OpenURL(const String& Url) override {
    OpenedURLs.push_back(Url);
    return OpenURLAnswer;
  }
  std::vector<String> OpenedURLs;
  bool OpenURLAnswer = true;

  // --- the fake clock ---
  // Moves the clock by Ms: every timer due on the way fires at its time, in
  // time order (equal times in the order the timers were enabled), and the
  // main-thread queue is drained after each firing and at the end.
  void Advance(int64_t Ms);
  void SetDoubleClickTime(int Ms) { FDoubleClickTime = Ms; }
  void SetDoubleClickDistance(double Pixels) { FDoubleClickDistance = Pixels; }
  // Timers currently enabled.
  int ActiveTimerCount() const { return static_cast<int>(FTimers.size()); }

  // --- painting ---
  // Paints the form into its surface (Ceil(width x scale) by Ceil(height x
  // scale) device pixels) and returns it; nil for an empty form.
  TBitmap* PaintForm(TCustomForm* Form);
  // Paints only what was invalidated since the last paint, as a windowing
  // system repaints a window's damaged area: the rest of the surface keeps
  // its pixels. Nothing is painted when nothing was invalidated.
  TBitmap* PaintFormDamage(TCustomForm* Form);
  TBitmap* FormSurface(TCustomForm* Form);
  TCursor FormCursor(TCustomForm* Form);

  // --- injected input, in form coordinates; the screen's pointer position
  // follows the pointer events ---
  void MouseDown(TCustomForm* Form, TMouseButton Button, float X, float Y, TShiftState Shift = {});
  void MouseMove(TCustomForm* Form, float X, float Y, TShiftState Shift = {});
  void MouseUp(TCustomForm* Form, TMouseButton Button, float X, float Y, TShiftState Shift = {});
  // A press and a release at one place.
  void Click(TCustomForm* Form, TMouseButton Button, float X, float Y, TShiftState Shift = {});
  bool MouseWheel(TCustomForm* Form, int WheelDelta, float X, float Y, TShiftState Shift = {});
  void MouseLeave(TCustomForm* Form);
  // A modifier key is given by its side (vkLShift ... vkRMenu, see
  // framework/inputstate.h); Shift is the set before this key, as a real
  // event carries it.
  void KeyDown(TCustomForm* Form, uint16_t Key, char16_t KeyChar = 0, TShiftState Shift = {});
  void KeyUp(TCustomForm* Form, uint16_t Key, char16_t KeyChar = 0, TShiftState Shift = {});
  // A whole key press: the modifiers of Shift are held (one that is not
  // down yet counts as its left key; those Shift lacks are released), then
  // the key-code event and the character events of Text go through the
  // form's DispatchKeyPress. For AltGr press vkRMenu first and give
  // {ssCtrl, ssAlt}.
  void KeyPress(TCustomForm* Form, uint16_t Key, TShiftState Shift = {}, const String& Text = String());
  void Gesture(TCustomForm* Form, int GestureID, TGestureFlags Flags, float X, float Y,
               int Distance = 0);
  // Drags from another program (form coordinates).
  TDragOperation DragOver(TCustomForm* Form, const TDragObject& Data, float X, float Y);
  void DragLeave(TCustomForm* Form);
  void Drop(TCustomForm* Form, const TDragObject& Data, float X, float Y);
  // Input queries answer the queued texts in order (an empty optional:
  // Cancel); without a queued answer, Cancel. The last query asked is kept.
  void QueueInputQuery(std::optional<std::vector<String>> Answers);
  bool InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values) override;
  struct TQueryAsked {
    String Caption;
    std::vector<String> Prompts, Values;
  };
  std::vector<TQueryAsked> QueriesAsked;

  // Open and save dialogs answer the queued file names in order (an empty
  // optional: Cancel); without a queued answer the dialog answers as it
  // would without a back end. The dialogs asked are counted.
  void QueueFileDialog(std::optional<String> FileName);
  bool ExecuteDialog(TObject* Dialog, bool& Confirmed) override;
  int FileDialogsShown = 0;
  size_t QueuedFileDialogs() const { return FFileAnswers.size(); }
  // Message boxes answer the queued results in order; without one, Cancel.
  // The texts asked are kept.
  void QueueMessageBox(TModalResult Answer);
  bool MessageBox(const String& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                  TModalResult& Answer) override;
  std::vector<String> MessagesAsked;

 private:
  TBitmap* PaintFormClipped(TCustomForm* Form, bool Damage);
  struct TTimerEntry {
    int64_t Due;
    uint64_t Order;
  };
  struct TFormEntry {
    std::unique_ptr<TBitmap> Surface;
    TCursor Cursor = crDefault;
  };
  // Drains the main-thread queue; then, unless Idle is False, the actions
  // update themselves as on an idle application.
  void DrainQueue(bool Idle = true);
  void PointerAt(TCustomForm* Form, float X, float Y);

  int64_t FNow = 0;
  uint64_t FOrder = 0;
  std::map<TTimer*, TTimerEntry> FTimers;
  std::map<TCustomForm*, TFormEntry> FForms;
  int FDoubleClickTime = 500;
  double FDoubleClickDistance = 4;
  bool FTerminated = false;
  std::deque<std::optional<std::vector<String>>> FQueryAnswers;
  std::deque<std::optional<String>> FFileAnswers;
  std::deque<TModalResult> FMessageAnswers;
};

// The process-wide headless back end (the default platform).
THeadlessPlatform& HeadlessPlatform();

}  // namespace ht
