/*
 * Scrolls a viewport over a content area that can be larger than the box, by bar, wheel or pan.
 * The box holds the position: bar changes, wheel steps and the moves of the pan calculator end in
 * SetViewportPosition, which stores the position, brings the bars in line through UpdateBars and
 * then calls the change hook. RealignContent has to measure the content first, since bars, wheel
 * and pan take their limits from its bounds. The bars are set without OnChange on the way back, so
 * a new position does not return as another bar change.
 */
#include "framework/scrollbox.h"

#include <algorithm>
#include <cmath>

#include "framework/canvas.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScrollBar, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TScrollCalculations, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCustomScrollBox, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TScrollBox, TCustomScrollBox)

namespace {
bool Finite(double V) { return std::isfinite(V); }
constexpr double MinThumb = 16;
}  // namespace

// --- TScrollBar ---

TScrollBar::TScrollBar(TComponent* AOwner) : TControl(AOwner) {
  SetAutoCapture(true);
  SetSize(ScrollBarSize, 100);
}

void TScrollBar::SetOrientation(TOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Repaint();
}

// The value is the start of the visible extent, so it may go up to FMax less that extent: a range
// of 0 to 100 with 30 visible stops at 70. The max keeps the upper bound from falling below FMin
// when more is visible than the range holds, because std::clamp needs its bounds in order.
double TScrollBar::Clamp(double V) const {
  const double hi = std::max(FMin, FMax - FViewportSize);
  return std::clamp(V, FMin, hi);
}

void TScrollBar::SetRange(double AMin, double AMax, double AViewportSize) {
  // One non-finite argument leaves the whole range as it was; a NaN would spread through the thumb
  // arithmetic.
  if (!Finite(AMin) || !Finite(AMax) || !Finite(AViewportSize)) return;
  // Taken before the fields change, because the rectangle is computed from them.
  const TRectD thumb = PaintedThumbRect();
  FMin = AMin;
  // A reversed range collapses to an empty one at AMin.
  FMax = std::max(AMin, AMax);
  FViewportSize = std::max(0.0, AViewportSize);
  FValue = Clamp(FValue);
  // The bar paints its track and thumb alone: a range that leaves the
  // thumb where it was (a page that grew by a line under the other bar)
  // asks for no paint, which would join an edit's band to the bar's.
  if (!(PaintedThumbRect() == thumb)) Repaint();
}

void TScrollBar::SetValue(double V) {
  if (!Finite(V)) return;
  V = Clamp(V);
  if (V == FValue) return;
  const TRectD thumb = PaintedThumbRect();
  FValue = V;
  if (!(PaintedThumbRect() == thumb)) Repaint();
  // The handler runs last, when the new value is stored, and also for a change too small to move
  // the painted thumb.
  if (OnChange) OnChange(this);
}

void TScrollBar::SetValueSilently(double V) {
  if (!Finite(V)) return;
  const TRectD thumb = PaintedThumbRect();
  FValue = Clamp(V);
  if (!(PaintedThumbRect() == thumb)) Repaint();
}

double TScrollBar::Length() const { return FOrientation == orVertical ? Height() : Width(); }

// The thumb takes the visible share of the bar, and its travel maps the scrollable rest. On a bar
// 200 long, a range of 0 to 1000 with 250 visible gives a thumb of 50; the value 375 is half of
// the free 750, so the thumb starts at half of the remaining 150, at 75.
TRectD TScrollBar::ThumbRect() const {
  const double len = Length();
  const double range = FMax - FMin;
  double size = range > 0 ? len * std::min(1.0, FViewportSize / range) : len;
  // A thumb for a very long range is held at MinThumb, but a bar shorter than that is filled by
  // its thumb and no more.
  size = std::min(len, std::max(size, MinThumb));
  const double free = range - FViewportSize;
  const double pos = free > 0 ? (FValue - FMin) / free * (len - size) : 0;
  return FOrientation == orVertical ? TRectD{0, pos, Width(), pos + size}
                                    : TRectD{pos, 0, pos + size, Height()};
}

TRectD TScrollBar::PaintedThumbRect() const {
  const TRectD t = ThumbRect();
  return TRectD{std::nearbyint(t.Left), std::nearbyint(t.Top), std::nearbyint(t.Right), std::nearbyint(t.Bottom)};
}

void TScrollBar::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  c->FillRect(LocalRect(), 0, 0, AllCorners, AbsoluteOpacity(), TBrush(bkSolid, 0xFFF0F0F0));
  TRectD t = PaintedThumbRect();
  t.Left += 2;
  t.Top += 2;
  t.Right -= 2;
  t.Bottom -= 2;
  c->FillRect(t, 3, 3, AllCorners, AbsoluteOpacity(), TBrush(bkSolid, 0xFFA0A0A0));
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseDown(Button, Shift, AX, AY);
  if (Button != mbLeft) return;
  const TRectD t = ThumbRect();
  const double p = FOrientation == orVertical ? AY : AX;
  const double start = FOrientation == orVertical ? t.Top : t.Left;
  const double end = FOrientation == orVertical ? t.Bottom : t.Right;
  if (p >= start && p < end) {
    FDragging = true;
    // The grip point inside the thumb is kept, so that the drag does not start with a jump of the
    // thumb's edge to the pointer.
    FDragOffset = p - start;
  } else {
    // A press on the track pages towards the pointer.
    SetValue(FValue + (p < start ? -FViewportSize : FViewportSize));
  }
}

// The inverse of ThumbRect: with a bar of 200, a thumb of 50 and 750 free units, a thumb start of
// 75 gives 75 / 150 * 750 = 375. A thumb that fills the bar has no travel, and the test on track
// then also avoids a division by zero.
void TScrollBar::MouseMove(TShiftState Shift, float AX, float AY) {
  TControl::MouseMove(Shift, AX, AY);
  if (!FDragging) return;
  const TRectD t = ThumbRect();
  const double size = FOrientation == orVertical ? t.Height() : t.Width();
  const double track = Length() - size;
  const double p = (FOrientation == orVertical ? AY : AX) - FDragOffset;
  const double free = FMax - FMin - FViewportSize;
  if (track > 0 && free > 0) SetValue(FMin + p / track * free);
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  FDragging = false;
}

// --- TScrollCalculations ---

TScrollCalculations::TScrollCalculations(TCustomScrollBox* AOwner) : Owner(AOwner) {}

TScrollCalculations::~TScrollCalculations() { FreeAndNil(FTimer); }

void TScrollCalculations::MoveBy(double DX, double DY) {
  if (!TouchTracking.Contains(ttHorizontal)) DX = 0;
  if (!TouchTracking.Contains(ttVertical)) DY = 0;
  if (DX == 0 && DY == 0) return;
  const TPointD v = Owner->ViewportPosition();
  const TRectD b = Owner->ContentBounds();
  // The framework's own motion stays inside the content.
  auto clampAxis = [](double P, double Lo, double Hi) { return std::max(Lo, std::min(P, Hi)); };
  // An axis without movement keeps its position even if that lies outside the content; a moving
  // one is held inside. With content from 0 to 1000 and a box 300 wide, 690 moved by 20 stops at
  // 700.
  const double x = DX ? clampAxis(v.X + DX, b.Left, std::max(b.Left, b.Right - Owner->Width())) : v.X;
  const double y = DY ? clampAxis(v.Y + DY, b.Top, std::max(b.Top, b.Bottom - Owner->Height())) : v.Y;
  Owner->SetViewportPosition(TPointD{x, y});
}

void TScrollCalculations::MouseDown(double X, double Y) {
  if (!Finite(X) || !Finite(Y)) return;
  // Catches a viewport that is still gliding: its timer is freed and its DoStop comes before the
  // DoStart of this pan.
  StopMotion();
  FDown = true;
  FLastX = X;
  FLastY = Y;
  FLastTime = Platform().NowMs();
  FVX = FVY = 0;
  DoStart();
}

void TScrollCalculations::MouseMove(double X, double Y) {
  if (!FDown || !Finite(X) || !Finite(Y)) return;
  // Last minus new, because the content follows the pointer: a pan to the left raises the
  // viewport's X.
  const double dx = FLastX - X, dy = FLastY - Y;
  const int64_t now = Platform().NowMs();
  // At least one millisecond, so that two events with the same time do not divide by zero. A move
  // of 8 in 16 ms gives 500 pixels per second.
  const double dt = std::max<int64_t>(now - FLastTime, 1) / 1000.0;
  FVX = dx / dt;
  FVY = dy / dt;
  FLastX = X;
  FLastY = Y;
  FLastTime = now;
  MoveBy(dx, dy);
}

void TScrollCalculations::MouseUp(double X, double Y) {
  if (!FDown) return;
  MouseMove(X, Y);
  FDown = false;
  // A pan that stood still before it ended has no speed left.
  if (Platform().NowMs() - FLastTime > 100) FVX = FVY = 0;
  // Without animation or speed the pan is over here and DoStop follows at once; otherwise it waits
  // until StopMotion ends the glide.
  if (!Animation || (std::fabs(FVX) < 1 && std::fabs(FVY) < 1)) {
    FVX = FVY = 0;
    DoStop();
    return;
  }
  FTimer = new TTimer();
  FTimer->SetInterval(10);
  FTimer->OnTimer = [this](TObject*) { TimerTick(); };
  FTimerLast = Platform().NowMs();
}

void TScrollCalculations::TimerTick() {
  const int64_t now = Platform().NowMs();
  const double dt = std::max<int64_t>(now - FTimerLast, 1) / 1000.0;
  FTimerLast = now;
  MoveBy(FVX * dt, FVY * dt);
  // The power of the elapsed time makes the decay independent of how often the timer fires. With a
  // Deceleration of 0.95, a speed of 1000 is 50 after one second and 2.5 after two.
  const double keep = std::pow(1 - std::clamp(Deceleration, 0.0, 0.999), dt);
  FVX *= keep;
  FVY *= keep;
  if (std::fabs(FVX) < 1 && std::fabs(FVY) < 1) StopMotion();
}

void TScrollCalculations::StopMotion() {
  // Read before the timer is freed, so that DoStop reports the end of a glide and not a call that
  // found nothing moving.
  const bool moving = FTimer != nullptr;
  FreeAndNil(FTimer);
  FVX = FVY = 0;
  if (moving) DoStop();
}

// --- TCustomScrollBox ---

TCustomScrollBox::TCustomScrollBox(TComponent* AOwner) : TControl(AOwner) {
  FHScrollBar = new TScrollBar(this);
  FHScrollBar->SetOrientation(orHorizontal);
  FHScrollBar->SetSize(100, ScrollBarSize);
  FHScrollBar->SetAlign(alBottom);
  FHScrollBar->SetVisible(false);
  FHScrollBar->SetParent(this);
  FHScrollBar->OnChange = [this](TObject*) {
    if (!FInUpdateBars) HScrollChange();
  };
  FVScrollBar = new TScrollBar(this);
  FVScrollBar->SetAlign(alRight);
  FVScrollBar->SetVisible(false);
  FVScrollBar->SetParent(this);
  FVScrollBar->OnChange = [this](TObject*) {
    if (!FInUpdateBars) VScrollChange();
  };
}

void TCustomScrollBox::BeforeDestruction() {
  // The calculator goes first, since its timer would go on moving this box. The bar pointers are
  // cleared after the base class has run; UpdateBars and the layout sizes test them for null.
  FAniCalculations.reset();
  TControl::BeforeDestruction();
  FHScrollBar = FVScrollBar = nullptr;
}

void TCustomScrollBox::SetViewportPosition(const TPointD& Value) {
  if (!Finite(Value.X) || !Finite(Value.Y)) return;
  if (Value == FViewportPosition) return;
  const TPointD old = FViewportPosition;
  // Stored before UpdateBars, which reads it. A position outside the bars' range stays as given
  // here, while the bars show it clamped.
  FViewportPosition = Value;
  UpdateBars();
  ViewportPositionChange(old, Value, false);
}

// Starts from the visible area, so children can widen the bounds but not shrink them: in a box 200
// wide without a vertical bar, a child at X 150 with width 100 moves Right to 250, and one at X
// -20 moves Left to -20.
TRectD TCustomScrollBox::DoCalcContentBounds() {
  TRectD b{0, 0, ContentLayoutWidth(), Height()};
  for (int i = 0; i < ChildrenCount(); ++i) {
    TControl* c = Children(i);
    if (c == FHScrollBar || c == FVScrollBar || !c->Visible() || !IsAddToContent(c)) continue;
    b.Left = std::min(b.Left, double(c->X()));
    b.Top = std::min(b.Top, double(c->Y()));
    b.Right = std::max(b.Right, double(c->X() + c->Width()));
    b.Bottom = std::max(b.Bottom, double(c->Y() + c->Height()));
  }
  return b;
}

bool TCustomScrollBox::IsAddToContent(TControl* AObject) {
  (void)AObject;
  return true;
}

void TCustomScrollBox::RealignContent() {
  if (Destroying()) return;
  TRectD b = DoCalcContentBounds();
  if (!Finite(b.Left) || !Finite(b.Top) || !Finite(b.Right) || !Finite(b.Bottom)) b = TRectD{};
  FContentBounds = b;
  UpdateBars();
}

float TCustomScrollBox::ContentLayoutWidth() const {
  return std::max(0.0f, Width() - (FVScrollBar && FVScrollBar->Visible() ? ScrollBarSize : 0.0f));
}

float TCustomScrollBox::ContentLayoutHeight() const {
  return std::max(0.0f, Height() - (FHScrollBar && FHScrollBar->Visible() ? ScrollBarSize : 0.0f));
}

void TCustomScrollBox::UpdateBars() {
  // The flag stops a nested call, should a change to a bar below lead back here.
  if (!FHScrollBar || !FVScrollBar || FInUpdateBars) return;
  FInUpdateBars = true;
  const TRectD& b = FContentBounds;
  const bool v = b.Height() > Height() + 0.5;
  // The vertical bar is decided first because it takes width from the content: in a box 200 wide
  // it leaves 188, so content 195 wide needs the horizontal bar too. The half unit keeps rounding
  // from bringing up a bar.
  const bool h = b.Width() > Width() - (v ? ScrollBarSize : 0) + 0.5;
  FVScrollBar->SetVisible(v);
  FHScrollBar->SetVisible(h);
  FVScrollBar->SetRange(b.Top, b.Bottom, Height());
  // Needs the vertical bar's visibility set above, as ContentLayoutWidth depends on it. The ranges
  // also precede the values, which are clamped to them.
  FHScrollBar->SetRange(b.Left, b.Right, ContentLayoutWidth());
  FVScrollBar->SetValueSilently(FViewportPosition.Y);
  FHScrollBar->SetValueSilently(FViewportPosition.X);
  FInUpdateBars = false;
}

void TCustomScrollBox::ViewportPositionChange(const TPointD&, const TPointD&, bool) { Repaint(); }

void TCustomScrollBox::HScrollChange() {
  SetViewportPosition(TPointD{FHScrollBar->Value(), FViewportPosition.Y});
}

void TCustomScrollBox::VScrollChange() {
  SetViewportPosition(TPointD{FViewportPosition.X, FVScrollBar->Value()});
}

TScrollCalculations* TCustomScrollBox::CreateAniCalculations() {
  return NewObject<TScrollCalculations>(this);
}

void TCustomScrollBox::DoUpdateAniCalculations(TScrollCalculations* AAniCalculations) {
  AAniCalculations->TouchTracking = TTouchTracking{ttVertical, ttHorizontal};
}

TScrollCalculations* TCustomScrollBox::AniCalculations() {
  if (!FAniCalculations) {
    FAniCalculations.reset(CreateAniCalculations());
    // Runs once, on creation, so settings made here by a derived class replace the calculator's
    // defaults.
    DoUpdateAniCalculations(FAniCalculations.get());
  }
  return FAniCalculations.get();
}

void TCustomScrollBox::Resize() {
  TControl::Resize();
  RealignContent();
}

// A positive delta scrolls up: from 50, a delta of 120 stops at the content's top, 0. The event
// counts as handled even at an end of the content, but is left alone while the vertical bar is
// hidden.
void TCustomScrollBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || !FVScrollBar->Visible()) return;
  const double hi = std::max(FContentBounds.Top, FContentBounds.Bottom - Height());
  const double y = std::clamp(FViewportPosition.Y - WheelDelta, FContentBounds.Top, hi);
  SetViewportPosition(TPointD{FViewportPosition.X, y});
  Handled = true;
}

void TCustomScrollBox::CMGesture(TGestureEventInfo& EventInfo) {
  if (EventInfo.GestureID == igiPan) {
    TScrollCalculations* a = AniCalculations();
    if (EventInfo.Flags.Contains(gfBegin)) a->MouseDown(EventInfo.LocationX, EventInfo.LocationY);
    else if (EventInfo.Flags.Contains(gfEnd)) a->MouseUp(EventInfo.LocationX, EventInfo.LocationY);
    else a->MouseMove(EventInfo.LocationX, EventInfo.LocationY);
    return;
  }
  TControl::CMGesture(EventInfo);
}

}  // namespace ht
