/*
 * Stands in for a display: forms paint into cairo bitmaps, timers run on a clock that moves only
 * through Advance, and dialogs take their answers from queues. FForms holds a surface and a cursor
 * per form, FTimers the next due time per enabled timer. An injected event goes to the form's
 * Dispatch method and then through DrainQueue, which runs what the handlers queued. Run repeatedly
 * jumps the clock to the earliest due time. Answers must be queued before the dialog that consumes
 * them opens.
 */
#include "framework/headless.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "base/threads.h"
#include "framework/actions.h"
#include "framework/bitmap.h"
#include "framework/dialogs.h"
#include "framework/inputstate.h"

namespace ht {

THeadlessPlatform& HeadlessPlatform() {
  static THeadlessPlatform* p = new THeadlessPlatform();  // lives to process exit
  return *p;
}

// Defined here, where TBitmap is complete: the header only forward-declares it, and destroying the
// unique_ptr in TFormEntry needs the full type.
THeadlessPlatform::THeadlessPlatform() = default;
THeadlessPlatform::~THeadlessPlatform() = default;

// Each call for a running timer restarts its interval from now and gives it a new Order, which
// puts it behind timers already due at the same time. At FNow 100 an interval of 50 gives Due 150.
void THeadlessPlatform::TimerChanged(TTimer* Timer) {
  if (Timer->Enabled() && Timer->Interval() > 0 && !Timer->Destroying())
    FTimers[Timer] = TTimerEntry{FNow + Timer->Interval(), FOrder++};
  else
    FTimers.erase(Timer);
}

void THeadlessPlatform::FormShown(TCustomForm* Form) { FForms[Form]; }

// Erasing the entry also destroys the form's surface, so pointers obtained from PaintForm or
// FormSurface end here.
void THeadlessPlatform::FormHidden(TCustomForm* Form) { FForms.erase(Form); }

void THeadlessPlatform::InvalidateForm(TCustomForm* Form, const TRectD& R) {
  (void)Form;
  (void)R;
}

bool THeadlessPlatform::ScrollForm(TCustomForm* Form, const TRectD& R, double DY) {
  TBitmap* b = FormSurface(Form);
  const double s = Form->SceneScale();
  // A surface of another size is painted whole by the next paint.
  if (!b || b->Width() != static_cast<int>(std::ceil(Form->Width() * s)) ||
      b->Height() != static_cast<int>(std::ceil(Form->Height() * s)))
    return false;
  // The bound of 1e9 keeps the casts to int below in range. At scale 1.5 an edge at 10 becomes 15
  // and passes, while one at 11 becomes 16.5 and fails.
  const auto whole = [](double V) { return std::isfinite(V) && std::fabs(V) < 1e9 && V == std::nearbyint(V); };
  const double l = R.Left * s, t = R.Top * s, r = R.Right * s, bt = R.Bottom * s, dy = DY * s;
  // A move as tall as R or taller would leave no row to keep, so it is refused like an R that
  // reaches outside the surface.
  if (!whole(l) || !whole(t) || !whole(r) || !whole(bt) || !whole(dy) || l < 0 || t < 0 || r > b->Width() ||
      bt > b->Height() || l >= r || std::fabs(dy) >= bt - t || dy == 0)
    return false;
  cairo_surface_t* surface = b->Surface();
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  // Cairo requires pending drawing to be flushed before the pixels are touched directly, and the
  // changed area to be marked dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const ptrdiff_t stride = cairo_image_surface_get_stride(surface);
  if (!data) return false;
  const int left = static_cast<int>(l), top = static_cast<int>(t), right = static_cast<int>(r),
            bottom = static_cast<int>(bt), move = static_cast<int>(dy);
  // Old row y lands on y + move: the rows that stay inside R.
  const int first = std::max(top, top - move), last = std::min(bottom, bottom - move);  // one past
  // Four bytes per pixel holds because of the ARGB32 check above.
  const size_t bytes = static_cast<size_t>(right - left) * 4;
  // With top 10, bottom 50 and move -5, first is 15 and last is 50: rows 15 to 49 land on 10 to
  // 44, and rows 45 to 49 keep their old pixels.
  unsigned char* from = data + first * stride + left * 4;
  // Rows that fill the stride lie end to end, so one memmove shifts the block and copes with the
  // overlap itself.
  if (bytes == static_cast<size_t>(stride)) {
    std::memmove(from + move * stride, from, bytes * static_cast<size_t>(last - first));
  } else if (move < 0) {
    // Moving up goes from the top row down, so a row is read before another lands on it.
    for (int y = first; y < last; ++y, from += stride) std::memmove(from + move * stride, from, bytes);
  } else {
    // Moving down needs the reverse order: with top 10, bottom 50 and move 5, row 44 goes to 49
    // first; starting at row 10 would overwrite row 15 before it was copied.
    for (int y = last - 1; y >= first; --y) {
      unsigned char* row = data + y * stride + left * 4;
      std::memmove(row + move * stride, row, bytes);
    }
  }
  cairo_surface_mark_dirty_rectangle(surface, left, top, right - left, bottom - top);
  ScrolledFormArea += int64_t(right - left) * (last - first);
  return true;
}

void THeadlessPlatform::FormCursorChanged(TCustomForm* Form, TCursor Cursor) {
  FForms[Form].Cursor = Cursor;
}

TCursor THeadlessPlatform::FormCursor(TCustomForm* Form) {
  auto it = FForms.find(Form);
  return it == FForms.end() ? crDefault : it->second.Cursor;
}

// The limit of 100 rounds keeps a procedure that queues itself again from holding the caller
// forever.
void THeadlessPlatform::DrainQueue(bool Idle) {
  // Procedures may queue more; each round runs what was queued before it.
  for (int round = 0; round < 100 && MainThreadQueue().ProcessQueue() > 0; ++round) {
  }
  if (Idle) UpdateActionsOnIdle();
}

// Processing pending messages is no idle moment.
void THeadlessPlatform::ProcessMessages() { DrainQueue(false); }

void THeadlessPlatform::QueueFileDialog(std::optional<String> FileName) { FFileAnswers.push_back(std::move(FileName)); }

bool THeadlessPlatform::ExecuteDialog(TObject* Dialog, bool& Confirmed) {
  auto* d = ObjectAs<TFileDialog>(Dialog);
  if (!d) return false;
  ++FileDialogsShown;
  // The dialog is counted even when no answer is queued; Confirmed is then left as the caller set
  // it.
  if (FFileAnswers.empty()) return false;
  std::optional<String> answer = std::move(FFileAnswers.front());
  FFileAnswers.pop_front();
  Confirmed = answer.has_value();
  if (Confirmed) d->FileName = *answer;
  return true;
}

void THeadlessPlatform::QueueMessageBox(TModalResult Answer) { FMessageAnswers.push_back(Answer); }

bool THeadlessPlatform::MessageBox(const String& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                                   TModalResult& Answer) {
  (void)DlgType;
  (void)Buttons;
  // The answer is not compared with Buttons, so a test can queue a result that the box does not
  // offer.
  MessagesAsked.push_back(Msg);
  Answer = mrCancel;
  if (!FMessageAnswers.empty()) {
    Answer = FMessageAnswers.front();
    FMessageAnswers.pop_front();
  }
  return true;
}

void THeadlessPlatform::RunModal(TCustomForm* Form) {
  if (OnModal) OnModal(*Form);
  DrainQueue();
}

// A timer may fire several times in one call: with an interval of 10 set at time 0, Advance(25)
// fires it at 10 and 20, then leaves the clock at 25 and the next firing due at 30. A negative Ms
// counts as 0.
void THeadlessPlatform::Advance(int64_t Ms) {
  if (Ms < 0) Ms = 0;
  const int64_t target = FNow + Ms;
  for (;;) {
    TTimer* next = nullptr;
    TTimerEntry best{};
    // The map is searched afresh for each firing because a handler may add, remove or reschedule
    // timers. Its keys are pointers, so Order, not map order, settles equal times.
    for (const auto& [t, e] : FTimers)
      if (e.Due <= target && (!next || e.Due < best.Due || (e.Due == best.Due && e.Order < best.Order))) {
        next = t;
        best = e;
      }
    if (!next) break;
    // The clock shows the timer's own due time while its handler runs, not the target.
    FNow = best.Due;
    // Rescheduled before it runs, so the handler may disable or free it;
    // it keeps its place among timers due at the same time.
    FTimers[next].Due = FNow + next->Interval();
    next->DoOnTimer();
    DrainQueue();
  }
  FNow = target;
  DrainQueue();
}

// The flag is cleared on entry, so a Terminate called before Run has no effect. One called from a
// timer handler is seen once Advance returns, after other timers due at that same time have fired.
void THeadlessPlatform::Run() {
  FTerminated = false;
  while (!FTerminated) {
    DrainQueue();
    if (FTerminated || FTimers.empty()) break;
    int64_t due = INT64_MAX;
    for (const auto& [t, e] : FTimers) due = std::min(due, e.Due);
    Advance(std::max<int64_t>(due - FNow, 0));
  }
  FTerminated = false;
}

TBitmap* THeadlessPlatform::FormSurface(TCustomForm* Form) {
  auto it = FForms.find(Form);
  return it == FForms.end() ? nullptr : it->second.Surface.get();
}

TBitmap* THeadlessPlatform::PaintForm(TCustomForm* Form) { return PaintFormClipped(Form, false); }

TBitmap* THeadlessPlatform::PaintFormDamage(TCustomForm* Form) {
  TBitmap* surface = FormSurface(Form);
  // A surface of another size holds nothing to keep.
  if (!surface || surface->Width() != static_cast<int>(std::ceil(Form->Width() * Form->SceneScale())) ||
      surface->Height() != static_cast<int>(std::ceil(Form->Height() * Form->SceneScale())))
    return PaintForm(Form);
  // Without this check an empty set of rectangles would still go through a paint with everything
  // clipped away.
  if (!Form->HasInvalidRect()) return surface;
  return PaintFormClipped(Form, true);
}

// Shared by the full and the damage paint. The form draws in its own units and the device scale
// maps them to pixels: a width of 100.5 at scale 1.5 gives a surface 151 pixels wide.
TBitmap* THeadlessPlatform::PaintFormClipped(TCustomForm* Form, bool Damage) {
  const double s = Form->SceneScale();
  const int w = static_cast<int>(std::ceil(Form->Width() * s));
  const int h = static_cast<int>(std::ceil(Form->Height() * s));
  if (w <= 0 || h <= 0) return nullptr;
  TFormEntry& e = FForms[Form];
  if (!e.Surface) e.Surface = std::make_unique<TBitmap>(w, h);
  else if (e.Surface->Width() != w || e.Surface->Height() != h) e.Surface->SetSize(w, h);
  cairo_surface_t* surface = e.Surface->Surface();
  cairo_surface_set_device_scale(surface, s, s);
  cairo_t* cr = cairo_create(surface);
  if (Damage) {
    for (const TRectD& r : Form->InvalidRects()) {
      // Rounded outwards so partly covered units are repainted whole: Left 2.3 and Right 7.1
      // become a span from 2 to 8.
      const double l = std::floor(r.Left), t = std::floor(r.Top);
      cairo_rectangle(cr, l, t, std::ceil(r.Right) - l, std::ceil(r.Bottom) - t);
    }
    cairo_clip(cr);
  }
  try {
    Form->PaintOn(cr);
  } catch (...) {
    // The scale is reset on this path too, since the bitmap outlives the paint and is otherwise
    // used in device pixels.
    cairo_destroy(cr);
    cairo_surface_set_device_scale(surface, 1, 1);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_set_device_scale(surface, 1, 1);
  return e.Surface.get();
}

// Runs before the event is dispatched, so handlers that ask the screen for the pointer already see
// the new place.
void THeadlessPlatform::PointerAt(TCustomForm* Form, float X, float Y) {
  TScreen::SetMousePos(TPointD{Form->Left + X, Form->Top + Y});
}

void THeadlessPlatform::MouseDown(TCustomForm* Form, TMouseButton Button, float X, float Y,
                                  TShiftState Shift) {
  PointerAt(Form, X, Y);
  Form->DispatchMouseDown(Button, Shift, X, Y);
  DrainQueue();
}

void THeadlessPlatform::MouseMove(TCustomForm* Form, float X, float Y, TShiftState Shift) {
  PointerAt(Form, X, Y);
  Form->DispatchMouseMove(Shift, X, Y);
  DrainQueue();
}

void THeadlessPlatform::MouseUp(TCustomForm* Form, TMouseButton Button, float X, float Y,
                                TShiftState Shift) {
  PointerAt(Form, X, Y);
  Form->DispatchMouseUp(Button, Shift, X, Y);
  DrainQueue();
}

// Form must survive the handlers of the press and the queue drained after it, because the release
// uses the same pointer.
void THeadlessPlatform::Click(TCustomForm* Form, TMouseButton Button, float X, float Y,
                              TShiftState Shift) {
  MouseDown(Form, Button, X, Y, Shift);
  MouseUp(Form, Button, X, Y, Shift);
}

bool THeadlessPlatform::MouseWheel(TCustomForm* Form, int WheelDelta, float X, float Y,
                                   TShiftState Shift) {
  PointerAt(Form, X, Y);
  const bool handled = Form->DispatchMouseWheel(Shift, WheelDelta, X, Y);
  DrainQueue();
  return handled;
}

void THeadlessPlatform::MouseLeave(TCustomForm* Form) {
  Form->DispatchMouseLeave();
  DrainQueue();
}

void THeadlessPlatform::KeyDown(TCustomForm* Form, uint16_t Key, char16_t KeyChar,
                                TShiftState Shift) {
  Form->DispatchKeyDown(Key, KeyChar, Shift);
  DrainQueue();
}

void THeadlessPlatform::KeyUp(TCustomForm* Form, uint16_t Key, char16_t KeyChar, TShiftState Shift) {
  Form->DispatchKeyUp(Key, KeyChar, Shift);
  DrainQueue();
}

void THeadlessPlatform::KeyPress(TCustomForm* Form, uint16_t Key, TShiftState Shift, const String& Text) {
  // Done before dispatch so that code asking InputState during the key event finds the modifiers
  // of Shift down.
  InputState().HoldModifiers(Shift);
  Form->DispatchKeyPress(Key, Shift, Text);
  DrainQueue();
}

void THeadlessPlatform::Gesture(TCustomForm* Form, int GestureID, TGestureFlags Flags, float X,
                                float Y, int Distance) {
  TGestureEventInfo e;
  e.GestureID = GestureID;
  e.Flags = Flags;
  e.LocationX = X;
  e.LocationY = Y;
  e.Distance = Distance;
  Form->DispatchGesture(e);
  DrainQueue();
}

TDragOperation THeadlessPlatform::DragOver(TCustomForm* Form, const TDragObject& Data, float X, float Y) {
  const TDragOperation op = Form->DispatchDragOver(Data, X, Y);
  DrainQueue();
  return op;
}

void THeadlessPlatform::DragLeave(TCustomForm* Form) {
  Form->DispatchDragLeave();
  DrainQueue();
}

void THeadlessPlatform::Drop(TCustomForm* Form, const TDragObject& Data, float X, float Y) {
  Form->DispatchDragDrop(Data, X, Y);
  DrainQueue();
}

void THeadlessPlatform::QueueInputQuery(std::optional<std::vector<String>> Answers) {
  FQueryAnswers.push_back(std::move(Answers));
}

bool THeadlessPlatform::InputQuery(const String& Caption, const std::vector<String>& Prompts,
                                   std::vector<String>& Values) {
  // Values is recorded before any answer overwrites it, so the entry shows the initial texts.
  QueriesAsked.push_back({Caption, Prompts, Values});
  if (FQueryAnswers.empty()) return false;
  std::optional<std::vector<String>> a = std::move(FQueryAnswers.front());
  FQueryAnswers.pop_front();
  if (!a) return false;
  // Surplus answers are ignored and values without one keep their text: one answer for three
  // values replaces only the first.
  for (size_t i = 0; i < a->size() && i < Values.size(); ++i) Values[i] = (*a)[i];
  return true;
}

}  // namespace ht
