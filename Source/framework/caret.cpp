/*
 * Keeps a process-wide list of live carets, which form painting and scrolling search for the
 * carets whose control sits on the given form. Setters store a value and go through Changed, which
 * restarts the blink and invalidates the caret's old and new rectangles; the form's later paint
 * then draws it through PaintCarets. Timer ticks flip the phase and take the same invalidation
 * path. FLastRect links these steps: it remembers which pixels may still show the caret.
 */
#include "framework/caret.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/canvas.h"
#include "framework/controls.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCaret, TComponent)

namespace {
// Every live caret; a form's paint picks its own.
std::vector<TCaret*>& Carets() {
  static std::vector<TCaret*> list;
  return list;
}

TRectD Intersect(const TRectD& A, const TRectD& B) {
  return TRectD{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
}

// Intersect returns an inverted rectangle when its arguments don't overlap, and this test counts
// that as empty. The negated form also makes a NaN extent empty.
bool IsEmpty(const TRectD& R) { return !(R.Width() > 0 && R.Height() > 0); }
}  // namespace

TCaret::TCaret(TComponent* AOwner) : TComponent(AOwner) { Carets().push_back(this); }

TCaret::~TCaret() {
  auto& list = Carets();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TCaret::BeforeDestruction() {
  // Leaving the list first means no later paint can draw this caret; the destructor's second
  // removal then finds nothing.
  auto& list = Carets();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Freed with its control, the control's own repaint covers it.
  const TControl* c = Control();
  if (FVisible && c && !c->Destroying()) Invalidate();
  FTimer = nullptr;  // owned: freed with the other owned components
  TComponent::BeforeDestruction();
}

TControl* TCaret::Control() const { return ObjectAs<TControl>(Owner()); }

void TCaret::SetPos(const TPointD& Value) {
  if (FPos == Value) return;
  FPos = Value;
  Changed();
}

void TCaret::SetSize(double AWidth, double AHeight) {
  // The negated comparison also catches NaN, which would pass a plain "<= 0" test.
  if (!(AWidth > 0) || !std::isfinite(AWidth)) AWidth = 0;
  if (!(AHeight > 0) || !std::isfinite(AHeight)) AHeight = 0;
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
}

void TCaret::SetColor(TAlphaColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}

void TCaret::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TCaret::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Changed();
}

void TCaret::EndUpdate() {
  // An unmatched call is ignored, so the count never goes negative.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

bool TCaret::Painted() const {
  const TControl* c = Control();
  return FVisible && FBlinkOn && c && c->ParentedVisible() && const_cast<TControl*>(c)->Root();
}

TRectD TCaret::FormRect() const {
  const TControl* c = Control();
  if (!c) return TRectD{};
  const TPointD p = c->LocalToAbsolute(FPos);
  const TRectD r{p.X, p.Y, p.X + FWidth, p.Y + FHeight};
  // Only what lies on the control is drawn; this also keeps far-off
  // positions (a caret parked off-screen) away from the drawing code.
  const TPointD o = c->LocalToAbsolute(TPointD{0, 0});
  return Intersect(r, TRectD{o.X, o.Y, o.X + c->Width(), o.Y + c->Height()});
}

void TCaret::Changed() {
  // Inside an update bracket the setters have already stored their values; only the blink restart
  // and repaint wait for the last EndUpdate.
  if (FUpdateCount > 0 || Destroying()) return;
  // A caret that moved or reappeared shows at once; the blink starts over.
  FBlinkOn = true;
  RestartBlink();
  Invalidate();
}

void TCaret::Invalidate() {
  TControl* c = Control();
  TCustomForm* f = c ? c->Root() : nullptr;
  if (!f) return;
  // The old rectangle must be invalidated before FLastRect is overwritten, or a moved caret would
  // leave its image behind. A hidden caret stores an empty rectangle, so only the old place is
  // repainted.
  if (!IsEmpty(FLastRect)) f->Invalidate(FLastRect);
  FLastRect = FVisible ? FormRect() : TRectD{};
  if (!IsEmpty(FLastRect)) f->Invalidate(FLastRect);
}

void TCaret::RestartBlink() {
  const int interval = Platform().CaretBlinkInterval();
  const bool blink = FVisible && !FReadOnly && interval > 0;
  if (!blink) {
    if (FTimer) FTimer->SetEnabled(false);
    return;
  }
  if (!FTimer) {
    FTimer = NewObject<TTimer>(this);
    FTimer->OnTimer = [this](TObject* Sender) { Blink(Sender); };
  }
  // Disabling and enabling again starts a full interval.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(interval);
  FTimer->SetEnabled(true);
  // The blinking stops after the platform's timeout without a change.
  const int timeout = Platform().CaretBlinkTimeout();
  // Counts timer ticks, not full on-off cycles: a timeout of 10000 with an interval of 500 gives
  // 20. At least one tick is kept when the timeout is shorter than the interval.
  FBlinksLeft = timeout > 0 ? std::max(1, timeout / interval) : -1;
}

bool TCaret::Blinking() const { return FTimer && FTimer->Enabled(); }

void TCaret::Blink(TObject* Sender) {
  (void)Sender;
  if (!FVisible || FReadOnly) return;
  FBlinkOn = !FBlinkOn;
  if (FBlinksLeft > 0) --FBlinksLeft;
  // Out of blinks: the caret stays in its shown phase.
  if (FBlinksLeft == 0 && FBlinkOn) FTimer->SetEnabled(false);
  Invalidate();
}

void PaintCarets(TCustomForm& Form, TCanvas& Canvas) {
  const TRectD formRect = Form.LocalRect();
  for (TCaret* caret : Carets()) {
    if (!caret->Painted() || caret->Control()->Root() != &Form) continue;
    const TRectD r = Intersect(caret->FormRect(), formRect);
    if (IsEmpty(r)) continue;
    const TCanvasSaveState s = Canvas.SaveState();
    // FormRect is already in form coordinates, so a matrix left by control painting would shift
    // the caret a second time.
    Canvas.SetMatrix(TMatrix{});
    Canvas.FillRect(r, 0, 0, AllCorners, 1, TBrush{bkSolid, caret->Color()});
    Canvas.RestoreState(s);
  }
}

void ScrollCarets(TCustomForm& Form, const TRectD& R, double DY) {
  for (TCaret* caret : Carets()) {
    TControl* c = caret->Control();
    if (!c || c->Root() != &Form) continue;
    const TRectD shown = Intersect(caret->ShownRect(), R);
    if (IsEmpty(shown)) continue;
    // With R from 0 to 100, a caret shown at 10 to 26 and DY of -15, the copied pixels land at -5
    // to 11 and are clipped to 0 to 11.
    const TRectD moved = Intersect(TRectD{shown.Left, shown.Top + DY, shown.Right, shown.Bottom + DY}, R);
    if (!IsEmpty(moved)) Form.Invalidate(moved);
    Form.Invalidate(shown);
  }
}

}  // namespace ht
