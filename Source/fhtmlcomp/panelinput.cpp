// THtPanel: the scroll model, smooth scrolling, zoom, and pointer, wheel,
// key and gesture input.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fhtmlcomp/htpanel.h"
#include "htmlani/animators.h"
#include "htmlani/animthread.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Turns keys, wheel steps, pointer moves and gestures into new scroll offsets, a new content scale
// or calls on the document. Immediate scrolls go through Scroll, which clamps the step and sets
// the viewport position; ViewportPositionChange then hands the negated, unscaled offsets to the
// document and either shifts the window's picture or lets the scroll box repaint. Wheel steps only
// set a target, which the clock and the paint timer work towards. Input reaches the document with
// FInDocEvent set, so a rebuild asked for by a handler waits, and FDoc is tested again after calls
// that can run handlers.
float Finite(float V) { return std::isfinite(V) ? V : 0.0f; }

}  // namespace

// --- the scroll model ---

void THtPanel::Scroll(float DX, float DY, bool AUpdateScrollBars) {
  (void)AUpdateScrollBars;
  if (!FDoc) return;
  // A NaN or infinite step counts as 0, since one such value would stay in the offsets and spoil
  // every later sum.
  DX = Finite(DX);
  DY = Finite(DY);
  const float contentH = static_cast<float>(GetContentHeight());
  const float contentW = GetContentWidth();
  // An axis whose content fits the view does not move: a 500 pixel page in a 600 pixel view drops
  // DY.
  if (VisibleHeight() >= contentH) DY = 0;
  if (ClientWidth() >= FDoc->ContentWidth * FContentScale) DX = 0;
  if (DX == 0 && DY == 0) return;
  float x = OffsetX + DX;
  float y = OffsetY + DY;
  // The far limit comes first and zero last, so content narrower than the view ends at 0 and not
  // at a negative offset. With contentH 1000, a visible height of 400 and y 630, 400 exceeds 370
  // and y becomes 600.
  if (ClientWidth() > contentW - x) x = contentW - ClientWidth();
  if (VisibleHeight() > contentH - y) y = contentH - VisibleHeight();
  x = std::max(x, 0.0f);
  y = std::max(y, 0.0f);
  // Stored here as well as by ViewportPositionChange, which leaves them alone while ScrollLocked
  // is set or for a direction that is not enabled.
  OffsetX = x;
  OffsetY = y;
  // Only under this flag may ScrollWindowPicture move the window's pixels; it is cleared on a
  // throw too, so that a later scroll from elsewhere is not taken for one of these.
  FInScroll = true;
  try {
    SetViewportPosition(TPointD{x, y});
  } catch (...) {
    FInScroll = false;
    throw;
  }
  FInScroll = false;
  if (!Opaque()) Repaint();
}

// A page step is the panel's full height, with no overlap kept; Scroll shortens it at the end of
// the page.
void THtPanel::PageDown() { Scroll(0, static_cast<float>(RoundEven(Height())), true); }
void THtPanel::PageUp() { Scroll(0, static_cast<float>(-RoundEven(Height())), true); }

void THtPanel::ViewportPositionChange(const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                                      bool ContentSizeChanged) {
  // During a pinch the offsets belong to SetScaleAt, so the framework's position must not
  // overwrite them.
  if (!ScrollLocked) {
    if (ScrollingDirections.Contains(hsdHorizontal)) OffsetX = static_cast<float>(NewViewportPosition.X);
    if (ScrollingDirections.Contains(hsdVertical)) OffsetY = static_cast<float>(NewViewportPosition.Y);
  }
  const bool doc = FDoc && !FDoc->Destroying();
  if (doc) {
    // The document counts in unscaled units and in the opposite direction: OffsetY 200 at scale 2
    // becomes -100.
    FDoc->FDocOffsetX = -OffsetX / FContentScale;
    FDoc->FDocOffsetY = -OffsetY / FContentScale;
  }
  // The damage is known once the document stands at its new offsets.
  if (!ScrollWindowPicture()) {
    // The view is painted whole: the window did not move its picture.
    FWindowPictureY = std::numeric_limits<float>::quiet_NaN();
    TScrollBox::ViewportPositionChange(OldViewportPosition, NewViewportPosition, ContentSizeChanged);
  }
  // The page's scroll event and then the host's handler run last, when offsets and damage are
  // settled. FDoc is tested again because the scroll box's handling ran in between.
  if (doc && FDoc) FDoc->RunImmediateEvent(u"scroll");
  if (OnViewportPositionChange) OnViewportPositionChange(this, OldViewportPosition, NewViewportPosition, ContentSizeChanged);
}

// Compares the offset the window still shows with the new one, asks the document which rectangles
// the scroll uncovers, and has the form shift the rest. Each refusal comes before anything is
// changed, so the caller can fall back to a full repaint.
bool THtPanel::ScrollWindowPicture() {
  TCustomForm* form = Root();
  if (!FInScroll || !FDoc || FDoc->Destroying() || FDoc->Painting || !form || FScreenshotMode || IsUpdating() ||
      !std::isfinite(FWindowPictureY) || OffsetY == FWindowPictureY || !NearlyEqual(FContentScale, SurfaceScale()))
    return false;
  // Whole device pixels before and after, as the paint places the page.
  const double ss = form->SceneScale();
  // At a scene scale of 1.5 an offset of 2 lands on device pixel 3 and passes, while 1 lands on
  // 1.5 and fails. The tolerance absorbs rounding in the product.
  const auto whole = [ss](double V) { return std::fabs(V * ss - std::nearbyint(V * ss)) < 1e-6; };
  // Negative when scrolling down: a picture at 100 and an offset of 140 give -40, so the pixels
  // move up.
  const double dy = static_cast<double>(FWindowPictureY) - OffsetY;
  if (!whole(FWindowPictureY) || !whole(OffsetY)) return false;
  // The page's rows between the bars: a bar stays where it is.
  const double pageWidth = std::ceil(VScrollBar() ? ContentLayoutWidth() : ClientWidth());
  const TRectD view{0, 0, std::min<double>(pageWidth, ContentLayoutWidth()),
                    std::min<double>(GetViewHeight(), ContentLayoutHeight())};
  // A shift of the whole view height or more leaves no row that could be kept.
  if (!(view.Width() > 0 && view.Height() > 0) || std::fabs(dy) >= view.Height() || !ShowsUncovered(view)) return false;
  const std::vector<TRect> rects = FDoc->PendingBandRects(true);
  // No rectangles means that the next paint will not be a band paint, so moved pixels could not be
  // completed.
  if (rects.empty()) return false;
  const TPointD at = LocalToAbsolute(TPointD{0, 0});
  if (!form->ScrollArea(TRectD{at.X, at.Y, at.X + view.Right, at.Y + view.Bottom}, dy)) return false;
  // Recorded only after the form has moved the pixels; the next scroll measures its shift from
  // here.
  FWindowPictureY = OffsetY;
  FWindowScrolled = true;
  InvalidateBands(rects);
  return true;
}

void THtPanel::HScrollChange() {
  // The bar's value becomes the offset before the scroll box handles the change, except while a
  // pinch holds the offsets.
  if (!ScrollLocked && ScrollingDirections.Contains(hsdHorizontal))
    OffsetX = static_cast<float>(HScrollBar()->Value());
  TScrollBox::HScrollChange();
}

void THtPanel::VScrollChange() {
  if (!ScrollLocked && ScrollingDirections.Contains(hsdVertical) && VScrollBar())
    OffsetY = static_cast<float>(VScrollBar()->Value());
  TScrollBox::VScrollChange();
}

TScrollCalculations* THtPanel::CreateAniCalculations() { return NewObject<THtScrollCalculations>(this); }

void THtPanel::DoUpdateAniCalculations(TScrollCalculations* AAniCalculations) {
  TScrollBox::DoUpdateAniCalculations(AAniCalculations);
  // While the document drags an element the finger must move that element, so the box may not
  // track touches in either direction.
  if (FDoc && FDoc->DragElement) AAniCalculations->TouchTracking.Clear();
}

void THtPanel::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  // Key goes by reference, so the switch below sees whatever value the scroll box left in it. With
  // fDisableKeyboard set, the box still gets the key but the panel adds nothing.
  TScrollBox::KeyDown(Key, KeyChar, Shift);
  if (fDisableKeyboard) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case vkPrior: PageUp(); break;
    case vkNext: PageDown(); break;
    case vkEnd:
      // A step far beyond the page's length; Scroll cuts it to the last position.
      if (ctrl) ScrollY(1073741824);
      break;
    case vkHome:
      if (ctrl) ScrollY(static_cast<float>(RoundEven(-OffsetY)));
      break;
    case vkLeft: ScrollX(-10); break;
    case vkRight: ScrollX(10); break;
    case vkUp: ScrollY(-10); break;
    case vkDown: ScrollY(10); break;
    case vkInsert:
      if (ctrl) CopySelectiontoClipboard();
      break;
    case vkC:
      // Windows reports AltGr as Ctrl+Alt, so a character typed with AltGr+C does not copy.
      if (ctrl && !Shift.Contains(ssAlt)) CopySelectiontoClipboard();
      break;
    default: break;
  }
}

// --- into view ---

namespace {

// E's box on its first line in document coordinates.
TRectF FirstLineRect(TElement* E) {
  TRectF r = E->Rects(0);
  const float x = E->RealLeft(), y = E->RealTop();
  return TRectF{r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
}

}  // namespace

void THtPanel::ScrollIntoView(TElement* E) {
  if (!FDoc || !E) return;
  const TRectF r = FirstLineRect(E);
  // The document offset is the negative of the scroll position, so adding it to a page coordinate
  // gives the distance from the view's top.
  const float oy = static_cast<float>(FDoc->DocOffsetY());
  // What lies under a band docked over the view's lower edge is not in view.
  const float visible = static_cast<float>(ClientHeight() - (THtPanel::GetViewHeight() - GetViewHeight()));
  // Scrolls by the least amount needed, the top edge having priority. At scale 1 with 400 visible,
  // oy -100 and a bottom of 550, the bottom stands at 450 and the page scrolls by 50.
  if (r.Top + oy < 0) Scroll(0, static_cast<float>(RoundEven((r.Top + oy) * FContentScale)), true);
  else if (visible < oy + r.Bottom)
    Scroll(0, static_cast<float>(RoundEven((r.Bottom + oy - visible) * FContentScale)), true);
}

void THtPanel::ScrollIntoTop(TElement* E) {
  if (!FDoc || !E) return;
  const TRectF r = FirstLineRect(E);
  // Scrolls even when the element is already in view. With its top at 300, an offset of -100 and
  // scale 2 the step is 400; near the page's end Scroll stops short.
  Scroll(0, static_cast<float>(RoundEven((r.Top + FDoc->DocOffsetY()) * FContentScale)), true);
}

void THtPanel::ScrollSelectionIntoView() {
  TDocSelection* sel = FDoc ? FDoc->Selection : nullptr;
  if (!sel || sel->IsEmpty() || !sel->RealStartElement() || !sel->RealEndElement()) return;
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  TPointF topLeft, bottomRight;
  // In a text element the exact character counts, as the element may run over many lines; other
  // elements use their first line's box.
  if (auto* t = ObjectAs<TTextElement>(start)) {
    topLeft = t->CharPoint(sel->RealStartPos(), false);
  } else {
    const TRectF r = FirstLineRect(start);
    topLeft = TPointF{r.Left, r.Top};
  }
  if (auto* t = ObjectAs<TTextElement>(end)) {
    bottomRight = t->CharPoint(sel->RealEndPos(), false);
    // Moves the point down by one line height, so that the last line is brought into view whole
    // and not just its upper edge.
    bottomRight.Y += std::ceil(t->LineHeight());
  } else {
    const TRectF r = FirstLineRect(end);
    bottomRight = TPointF{r.Right, r.Bottom};
  }
  // A selection over several lines can end left of where it starts, say from X 300 to X 40, which
  // would put the right edge left of the left one. The right edge of the start element's first
  // line is used instead.
  if (topLeft.X > bottomRight.X) bottomRight.X = FirstLineRect(start).Right;
  ScrollRectIntoView(TRect{RoundEven(topLeft.X), RoundEven(topLeft.Y), RoundEven(bottomRight.X),
                           RoundEven(bottomRight.Y)});
}

void THtPanel::ScrollSelectionIntoCenter() {
  TDocSelection* sel = FDoc ? FDoc->Selection : nullptr;
  if (!sel || sel->IsEmpty() || !sel->RealStartElement() || !sel->RealEndElement()) return;
  // Gives null for an element that is not text; its page position then serves in place of the
  // line's rectangle.
  auto lineBlock = [](TElement* E, int Pos) -> THtLineBlock* {
    auto* t = ObjectAs<TTextElement>(E);
    return t ? t->CharBlock(Pos) : nullptr;
  };
  THtLineBlock* first = lineBlock(sel->RealStartElement(), sel->RealStartPos());
  THtLineBlock* last = lineBlock(sel->RealEndElement(), sel->RealEndPos());
  const float top = first ? first->RealRect().Top : static_cast<float>(sel->RealStartElement()->PageY());
  const float bottom = last ? last->RealRect().Bottom : static_cast<float>(sel->RealEndElement()->PageY());
  const float s = SurfaceScale();
  // The middle, scaled, less half the panel's height is the wanted offset; taking off OffsetY
  // makes it a step. For lines from 1000 to 1040 at scale 1 in a 600 pixel panel the target is
  // 720, and from offset 500 the step is 220.
  Scroll(0, static_cast<float>(RoundEven((top + (bottom - top) / 2) * s - Height() / 2)) - OffsetY, true);
}

void THtPanel::ScrollRectIntoView(const TRect& R) {
  if (!FDoc) return;
  const float s = SurfaceScale();
  const float oy = static_cast<float>(FDoc->DocOffsetY());
  const float ox = static_cast<float>(FDoc->DocOffsetX());
  // A view that docks a band over its lower edge (the editor's tool bar)
  // reports a shorter view height: what lies under the band is not in view.
  // Nor is what lies under the horizontal bar.
  const float visible = VisibleHeight() - static_cast<float>(THtPanel::GetViewHeight() - GetViewHeight()) -
                        (Height() - ContentLayoutHeight());
  // R is in document units and visible in scaled pixels, hence the division for the test. At scale
  // 2 with 400 visible, oy -50 and a bottom of 300, 250 exceeds 200 and the step is 500 - 400 =
  // 100.
  if (R.Top + oy < 0) Scroll(0, static_cast<float>(RoundEven((R.Top + oy) * s)), true);
  else if (oy + R.Bottom > visible / s)
    Scroll(0, static_cast<float>(RoundEven((oy + R.Bottom) * s - visible)), true);
  if (R.Left + ox < 0) ScrollX(static_cast<float>(RoundEven((R.Left + ox) * s)));
  else if (ox + R.Right > ClientWidth() / s)
    Scroll(static_cast<float>(RoundEven((ox + R.Right) * s - ClientWidth())), 0, true);
}

TPoint THtPanel::Screen2Doc(int X, int Y) {
  if (!FDoc) return TPoint{};
  const TPointD p = ScreenToLocal(TPointD{double(X), double(Y)});
  const float s = SurfaceScale();
  // The offset is in scaled pixels, so it is added before the division: a local X of 110 at offset
  // 90 and scale 2 is document X 100.
  return TPoint{RoundEven((p.X + OffsetX) / s), RoundEven((p.Y + OffsetY) / s)};
}

// --- smooth scrolling ---

void THtPanel::SetTargetPosition(float TargetX, float TargetY) {
  // Moves nothing itself: it records start and target for each axis and gets the clock and the
  // timer running. One value that is not finite rejects the whole request.
  if (!std::isfinite(TargetX) || !std::isfinite(TargetY)) return;
  const float contentH = static_cast<float>(GetContentHeight());
  const float contentW = GetContentWidth();
  auto axis = [this](float Target, float Content, float Client, float Offset, float& FTarget, float& FInitial) {
    // Targets are kept between 0 and the last position: content 1000 in a 400 view turns 900 into
    // 600. Zooming from the centre can leave a negative offset, and then a negative target such as
    // -30 is kept, so the page does not jump to 0.
    if (!(ScaleFromCenter && Offset < 0)) Target = std::max(0.0f, std::min(Target, Content - Client));
    else Target = std::min(Target, std::max(0.0f, Content - Client));
    // Already there: start and target both become the offset, so that no older target is left on
    // this axis.
    if (NearlyEqual(Target, Offset)) {
      FTarget = FInitial = Offset;
      return;
    }
    // Asking again for the running target must not restart the time, or repeated requests would
    // hold the scroll at its start.
    if (FInSmoothScroll && NearlyEqual(FTarget, Target)) return;
    // A new target starts from where the page stands now with the time at zero. The counter serves
    // both axes.
    FInitial = Offset;
    FScrollTimeCounter = 0;
    FLastScrollCounter = 0;
    FTarget = Target;
    if (!FInSmoothScroll) StartSmoothScroll();
    // The flag keeps the panel from subscribing a second time while its clock is still on the
    // ticker.
    if (!FSubscribedtoAnimation) {
      AnimationThread()->Subscribe(AnimationProc<&THtPanel::SmoothScrollClock>(this));
      FSubscribedtoAnimation = true;
    }
  };
  axis(TargetY, contentH, ClientHeight(), OffsetY, FTargetYOffset, FInitialYOffset);
  axis(TargetX, contentW, ClientWidth(), OffsetX, FTargetXOffset, FInitialXOffset);
  // If neither axis had to move, this sets the paint timer back to its idle state.
  if (!FInSmoothScroll) StopSmoothScroll();
}

void THtPanel::StartSmoothScroll() {
  EnsurePaintTimer(5);
  FInSmoothScroll = true;
}

void THtPanel::StopSmoothScroll() {
  FInSmoothScroll = false;
  if (!FPaintTimer) return;
  // The timer also drives image-loading repaints, so while images are outstanding it is slowed
  // down and not switched off.
  if (FDoc && (!FDoc->AllImagesLoaded() || FDoc->LazyImageLoading)) FPaintTimer->SetInterval(200);
  else FPaintTimer->SetEnabled(false);
}

void THtPanel::SmoothScrollClock(int Milliseconds) {
  if (!FInSmoothScroll) return;
  // The time is added before the flag is set, so a thread that sees the flag also sees this step's
  // time.
  FScrollTimeCounter += Milliseconds;
  FScrollPaint = true;
}

// --- zoom ---

void THtPanel::SetContentScale(float Value) { SetScaleAt(Value, TPointD{0, 0}); }

void THtPanel::SetScaleAt(float Scale, const TPointD& FocalPoint) {
  if (!std::isfinite(Scale) || !std::isfinite(FocalPoint.X) || !std::isfinite(FocalPoint.Y)) return;
  // The upper limit is raised to the lower one if they are crossed, because std::clamp is
  // undefined for reversed limits.
  const float s = std::clamp(Scale, FScaleMin, std::max(FScaleMin, FScaleMax));
  if (!FDoc) return;
  const float o = SurfaceScale();
  // The surface keeps the scale of the last paint: a change back to it
  // before the next paint is still a change.
  if (NearlyEqual(s, FContentScale) || !(o > 0)) return;
  // The focal point as a fraction of the client area; an empty area gives 0 and avoids a division
  // by zero.
  const float rx = ClientWidth() > 0 ? static_cast<float>(FocalPoint.X / ClientWidth()) : 0;
  const float ry = ClientHeight() > 0 ? static_cast<float>(FocalPoint.Y / ClientHeight()) : 0;
  if (ScaleFromCenter) {
    const float ih = static_cast<float>(InnerHeight());
    OffsetY = static_cast<float>(RoundEven((OffsetY + o * ih * ry) * s / o - o * ih * ry));
  } else {
    // Here the view's top left corner is what stays in place and the focal point plays no part:
    // going from scale 1 to 2, offset 100 becomes 200.
    OffsetX = std::max(0.0f, static_cast<float>(RoundEven(OffsetX * s / o)));
    OffsetY = std::max(0.0f, static_cast<float>(RoundEven(OffsetY * s / o)));
  }
  // Keeps the content under the focal point still. With offset 100, a client width of 400 and rx
  // 0.5, going from 1 to 2 gives (100 + 200) * 2 - 200 = 400: the content at 300 moves to 600 and
  // still shows at 200.
  if (ScaleFromCenter && !FDoc->AdaptiveZoom)
    OffsetX = static_cast<float>(RoundEven((OffsetX + ClientWidth() * rx) * s / o - ClientWidth() * rx));
  SetViewportPosition(TPointD{OffsetX, OffsetY});
  FContentScale = s;
  RealignContent();
  if (FAutoHeight) AdjustSize();
  Repaint();
}

// --- wheel ---

void THtPanel::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  if (!FDoc) return;
  if (Shift.Contains(ssCtrl) && AllowScaling) {
    FContentScale += (WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0) * FContentScale / 20;
    if (WheelDelta < 0 && FContentScale < 0.2f) FContentScale = 0.2f;
    SetContentScale(FContentScale);
    return;
  }
  bool h = Handled;
  // A handler that sets h stops only the panel's own scrolling; the document still gets the wheel.
  // It may also free the document, hence the test that follows.
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, h);
  if (!FDoc) {
    Handled = true;
    return;
  }
  if (!h) {
    // During a running scroll the step adds to the target, so quick notches add up. With target
    // 240 and offset 150, a delta of -120 leads to 360 and not to 270.
    const float target = (FSubscribedtoAnimation && FInSmoothScroll ? FTargetYOffset : OffsetY) - WheelDelta;
    if (!FDoc->DragElement && !FDoc->SizingElement) SetTargetPosition(OffsetX, target);
  }
  const TPointD m = TScreen::MousePos();
  InDocEvent([&] { FDoc->OnMouseWheel(Shift, WheelDelta / 3, TPoint{RoundEven(m.X), RoundEven(m.Y)}); });
  Handled = true;
}

// --- pointer ---

void THtPanel::LeaveDocEvent() {
  // Cleared first, so that the delayed rebuild no longer counts as one asked for inside a document
  // event.
  FInDocEvent = false;
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::InDocEvent(const std::function<void()>& Call) {
  // The document's handlers may change the panel's lines: the rebuild
  // waits until the document's entry point has returned.
  const bool outer = !FInDocEvent;
  FInDocEvent = true;
  try {
    Call();
  } catch (...) {
    // A nested call leaves the flag to the outermost one, which also runs the pending rebuild when
    // the handler throws.
    if (outer) LeaveDocEvent();
    throw;
  }
  if (outer) LeaveDocEvent();
}

void THtPanel::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  // Recorded for every press, even one the document never sees, because MouseMove and MouseUp rely
  // on these values.
  MouseDownPos = TPointF{AX, AY};
  fTouchScrolled = false;
  FLastDoubleClick = Shift.Contains(ssDouble);
  if (!Active || !FDoc || Button != mbLeft) {
    TScrollBox::MouseDown(Button, Shift, AX, AY);
    return;
  }
  if (FTouchEnabled) Shift.Include(ssTouch);
  const float s = SurfaceScale();
  // Subtracting the negative offset adds the scrolled distance: AY 50 at scale 2 with a document
  // offset of -100 gives 125.
  const int x = static_cast<int>(RoundHalfAway(AX / s)) - FDoc->DocOffsetX();
  const int y = static_cast<int>(RoundHalfAway(AY / s)) - FDoc->DocOffsetY();
  FInDocEvent = true;
  try {
    if (FTouchEnabled && DocSelectionAtPoint(x, y) && !Shift.Contains(ssDouble)) {
      TouchSelectionMode = true;
      FDoc->OnMouseDown(RoundEven(AX), RoundEven(AY), true, TShiftState{ssLeft, ssTouch});
    } else {
      Capture();
      FDoc->OnMouseDown(RoundEven(AX), RoundEven(AY), true, Shift);
      // Once the document drags or sizes an element, the scroll box must not start a scroll from
      // the same press. It is left out, and the host's handler is called directly.
      if (FDoc && (FDoc->DragElement || FDoc->SizingElement || TouchSelectionMode)) {
        if (OnMouseDown) OnMouseDown(this, Button, Shift, AX, AY);
      } else {
        // With touch input a press should not take the focus, so focusing is off for this one call
        // and restored on both ways out.
        const bool canFocus = CanFocus();
        if (FTouchEnabled) SetCanFocus(false);
        try {
          TScrollBox::MouseDown(Button, Shift, AX, AY);
        } catch (...) {
          SetCanFocus(canFocus);
          throw;
        }
        SetCanFocus(canFocus);
      }
    }
  } catch (...) {
    LeaveDocEvent();
    throw;
  }
  LeaveDocEvent();
}

void THtPanel::MouseMove(TShiftState Shift, float AX, float AY) {
  // A repeated report of the same position is dropped, so a resting pointer causes no work.
  if (!FDoc || (AX == fLastMouseMovePos.X && AY == fLastMouseMovePos.Y) || FDoc->Destroying()) return;
  fLastMouseMovePos = TPointF{AX, AY};
  if (!(TouchSelectionMode || FDoc->DragElement || FDoc->SizingElement || ScrollLocked))
    TScrollBox::MouseMove(Shift, AX, AY);
  if (!FDoc) return;
  if (TouchScroll && !FDoc->DragElement && !FDoc->SizingElement && !Shift.Contains(ssShift) &&
      !Shift.Contains(ssCtrl) && Shift.Contains(ssLeft) && (AX != MouseDownPos.X || AY != MouseDownPos.Y)) {
    // MouseDownPos follows the pointer, so each move scrolls only by the distance since the last
    // one: from 100 to 90 scrolls down by 10.
    const int dx = RoundEven(MouseDownPos.X - AX);
    const int dy = RoundEven(MouseDownPos.Y - AY);
    Scroll(ScrollingDirections.Contains(hsdHorizontal) ? float(dx) : 0,
           ScrollingDirections.Contains(hsdVertical) ? float(dy) : 0, true);
    // Makes MouseUp treat the release as the end of a scroll and not as a click; a jitter of one
    // pixel between moves does not count.
    if (std::fabs(AX - MouseDownPos.X) > 1 || std::fabs(AY - MouseDownPos.Y) > 1) fTouchScrolled = true;
    MouseDownPos = TPointF{AX, AY};
    return;
  }
  if (TouchSelectionMode) {
    const float s = SurfaceScale();
    const int x = RoundEven(AX / s) - FDoc->DocOffsetX();
    const int y = RoundEven(AY / s - 30) - FDoc->DocOffsetY();
    TElement* e = nullptr;
    int pos = 0;
    FDoc->GetNearestElement(x, y, e, pos);
    // Nothing is redrawn while the pointer stays on the same character position.
    if (e && FDoc->Selection &&
        (e != FDoc->Selection->EndElement || pos != FDoc->Selection->EndPos)) {
      FDoc->Selection->EndPos = pos;
      FDoc->Selection->SetEndElement(e);
      FDoc->fCacheReady = false;
      DoRepaint(this);
    }
    return;
  }
  // Moves during a gesture are kept from the document unless it is sizing an element, and so are
  // those beyond the client area, where the bars lie.
  if (Active && FDoc && (!fInGesture || FDoc->SizingElement) && AX < ClientWidth() && AY < ClientHeight())
    InDocEvent([&] { FDoc->OnMouseMove(RoundEven(AX), RoundEven(AY), Shift); });
  // Selecting past the upper or lower edge scrolls by 10 pixels for each move received; a pointer
  // held still there does not scroll.
  if (FDoc && FDoc->EnableSelection && Shift.Contains(ssLeft)) {
    if (AY > Height()) Scroll(0, 10, true);
    else if (AY < 0) Scroll(0, -10, true);
  }
}

void THtPanel::ProcessClickList(TMouseButton Button, TShiftState Shift) {
  // A handler may change the document: an element it deletes leaves the
  // list (DoElementDeleted), so each step checks that the element is still
  // the first one before it touches it again.
  auto stillFirst = [this](TElement* E) { return !fUrlClickList.empty() && fUrlClickList.front() == E; };
  while (!fUrlClickList.empty()) {
    TElement* e = fUrlClickList.front();
    if (Button == mbLeft && OnUrlClick && SameText(e->Tag(), u"a")) OnUrlClick(e);
    if (stillFirst(e) && OnElementClick && Button == mbLeft) OnElementClick(e);
    if (stillFirst(e) && OnElementClickEx) OnElementClickEx(e, Button, Shift);
    // If a handler had the element deleted, the front is already another one, which must keep its
    // own turn.
    if (stillFirst(e)) fUrlClickList.erase(fUrlClickList.begin());
  }
}

void THtPanel::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  ReleaseCapture();
  if (TouchSelectionMode) {
    TouchSelectionMode = false;
    if (FDoc) FDoc->ResetCache();
  }
  // The double click is known from the press, and the document is to see it on the release as
  // well.
  if (FLastDoubleClick) Shift.Include(ssDouble);
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  if (!Active || fTouchScrolled || !FDoc || FDoc->Destroying()) {
    TScrollBox::MouseUp(Button, Shift, AX, AY);
    fLastGesture = 0;
    fUrlClickList.clear();
    return;
  }
  FInDocEvent = true;
  try {
    // The release after a pan or long tap must not act as a click, but a running drag or sizing
    // still needs it to finish.
    if ((fLastGesture == igiPan || fLastGesture == igiLongTap) && !FDoc->SizingElement && !FDoc->DragElement)
      FDoc->TouchMarkerTracking = tmNone;
    else
      FDoc->OnMouseDown(RoundEven(AX), RoundEven(AY), false, Shift);
    ProcessClickList(Button, Shift);
    if (FDoc) {
      const int64_t now = SW.ElapsedMilliseconds();
      // A further release soon after a double click selects the paragraph: with the double click
      // released at 1000 ms, one at 1400 ms is within the 500 ms.
      if (now - DoubleClickTime <= 500 && SelectionStartsInText()) static_cast<TTextElement*>(FDoc->Selection->StartElement)->SelectPara();
      else if (FLastDoubleClick) DoubleClickTime = now;
      // Acts only where the double click left an empty selection, so a range that is already
      // selected is not replaced by a word.
      if (FLastDoubleClick && FDoc->Selection && FDoc->Selection->IsEmpty() && SelectionStartsInText()) {
        static_cast<TTextElement*>(FDoc->Selection->StartElement)->SelectWordAt(FDoc->Selection->StartPos);
        FDoc->NeedRepaint = true;
        FDoc->fCacheReady = false;
      }
    }
  } catch (...) {
    fUrlClickList.clear();
    fLastGesture = 0;
    LeaveDocEvent();
    throw;
  }
  // Emptied before LeaveDocEvent, because a rebuild there frees the document whose elements the
  // list points to.
  fUrlClickList.clear();
  LeaveDocEvent();
  fLastGesture = 0;
  TScrollBox::MouseUp(Button, Shift, AX, AY);
}

void THtPanel::DoMouseLeave() {
  TScrollBox::DoMouseLeave();
  // The document's last move is now the leave: a pointer coming back at
  // the very place it left from brings the hover back.
  fLastMouseMovePos = TPointF{-10000, -10000};
  if (Active && FDoc) InDocEvent([this] { FDoc->OnMouseMove(-10000, -10000, TShiftState{}); });
}

// --- gestures ---

void THtPanel::CMGesture(TGestureEventInfo& EventInfo) {
  if (EventInfo.Flags.Contains(gfBegin)) {
    // MouseMove reads this to hold back hover moves, and MouseUp later reads fLastGesture to tell
    // a tap from a pan.
    fInGesture = true;
    fLastGesture = EventInfo.GestureID;
  }
  if (EventInfo.Flags.Contains(gfEnd)) {
    fInGesture = false;
    ScrollLocked = false;
  }
  if (FDoc && EventInfo.GestureID == igiZoom) {
    if (EventInfo.Flags.Contains(gfBegin)) {
      // Holds the offsets against the framework's own position changes, and keeps the scroll box
      // from getting the gesture, until the pinch ends.
      ScrollLocked = true;
      FStartScale = FContentScale;
      FStartDistance = static_cast<float>(EventInfo.Distance);
      StartOffsetY = OffsetY;
      StartOffsetX = OffsetX;
    } else if (EventInfo.Flags.Contains(gfEnd)) {
      ScrollLocked = false;
      FDoc->ResetCache();
      if (FDoc->AdaptiveZoom) DoCalcContentBounds();
      RealignContent();
      FStartDistance = 0;
    } else {
      // Zero means that no usable distance has been seen yet, so this step becomes the start.
      // Later steps scale from there and not from each other: scale 1.5 with the distance going
      // from 200 to 300 gives 2.25.
      if (FStartDistance == 0) {
        FStartDistance = static_cast<float>(EventInfo.Distance);
        FStartScale = FContentScale;
      }
      // A step reporting no finger distance has no scale (and as the start
      // distance it would divide by zero): it changes nothing.
      if (FStartDistance > 0 && EventInfo.Distance > 0)
        SetScaleAt(FStartScale * EventInfo.Distance / FStartDistance, TPointD{0, EventInfo.LocationY});
    }
  } else if (FDoc && EventInfo.GestureID == igiLongTap) {
    // Acts once for each long tap: the tracking set below blocks repeats until MouseUp clears it.
    if (!FDoc->TouchMarkerTracking && !FDoc->SizingElement && !FDoc->DragElement) {
      const float s = SurfaceScale();
      const int x = RoundEven(EventInfo.LocationX / s) - FDoc->DocOffsetX();
      const int y = RoundEven(EventInfo.LocationY / s) - FDoc->DocOffsetY();
      TElement* e = nullptr;
      int pos = 0;
      FDoc->GetNearestElement(x, y, e, pos);
      if (auto* t = ObjectAs<TTextElement>(e)) {
        t->SelectWordAt(pos);
        if (FDoc) {
          FDoc->TouchMarkerTracking = tmRight;
          FDoc->fCacheReady = false;
        }
        Repaint();
      }
    }
  }
  // The scroll box gets no gesture while the page is locked, a touch selection runs or an element
  // is dragged or sized, as it would scroll the page meanwhile. Sizing goes on through moves with
  // the left button reported as down.
  const bool busy = FDoc && (FDoc->SizingElement || FDoc->DragElement);
  if (!ScrollLocked && !TouchSelectionMode && !busy) TScrollBox::CMGesture(EventInfo);
  else if (FDoc && FDoc->SizingElement)
    InDocEvent([&] {
      FDoc->OnMouseMove(RoundEven(EventInfo.LocationX), RoundEven(EventInfo.LocationY), TShiftState{ssLeft});
    });
  // The host hears of a pan even when the scroll box was passed over; what it puts into handled is
  // not used.
  if (EventInfo.GestureID == igiPan && OnGesture) {
    bool handled = false;
    OnGesture(this, EventInfo, handled);
  }
}

}  // namespace ht
