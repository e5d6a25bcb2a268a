// The scroll bar, the kinetic-scroll calculator and the scroll box.
//
// The scroll box shows a content area of DoCalcContentBounds' size through
// a viewport whose top-left is ViewportPosition. A position the control
// sets itself is taken as it is (a zooming control may need negative
// offsets); only a bar drag is held to the bar's range.
#pragma once

#include <memory>

#include "framework/controls.h"

namespace ht {

class TTimer;
class TCustomScrollBox;

HT_ENUM(TOrientation, uint8_t, orHorizontal, orVertical)

class TScrollBar : public TControl {
  HT_SIMPLE_CLASS(TScrollBar)
 public:
  explicit TScrollBar(TComponent* AOwner = nullptr);

  TOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TOrientation Value);
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double ViewportSize() const { return FViewportSize; }
  double Value() const { return FValue; }
  double SmallChange = 10;
  // A new range; the value is held inside it without OnChange.
  void SetRange(double AMin, double AMax, double AViewportSize);
  // One end of the range or the visible extent alone (SetRange keeping
  // the other two).
  void SetMax(double Value) { SetRange(FMin, Value, FViewportSize); }
  void SetViewportSize(double Value) { SetRange(FMin, FMax, Value); }
  // Clamped to Min .. Max - ViewportSize; OnChange fires on a change.
  void SetValue(double V);
  // Sets the value without OnChange (the scroll box following its
  // viewport).
  void SetValueSilently(double V);

  TNotifyEvent OnChange;

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;

  // The thumb rectangle in local coordinates.
  TRectD ThumbRect() const;
  // The thumb as painted: its edges at whole units, so that a value that
  // moves it by less than a pixel (a line's scroll on a long page) leaves
  // the bar's picture as it was and asks for no paint.
  TRectD PaintedThumbRect() const;

 private:
  double Clamp(double V) const;
  double Length() const;

  TOrientation FOrientation = orVertical;
  double FMin = 0, FMax = 100, FViewportSize = 0, FValue = 0;
  bool FDragging = false;
  double FDragOffset = 0;
};

HT_ENUM(TTouchTrack, uint8_t, ttVertical, ttHorizontal)
using TTouchTracking = TSet<TTouchTrack, 8>;

// Kinetic scrolling: a pan moves the viewport on the tracked axes; when it
// ends, the viewport keeps moving at the pan's last velocity, which decays
// on a timer until it is below a pixel per second.
class TScrollCalculations : public TObject {
  HT_SIMPLE_CLASS(TScrollCalculations)
 public:
  explicit TScrollCalculations(TCustomScrollBox* AOwner);
  ~TScrollCalculations() override;

  TTouchTracking TouchTracking{ttVertical, ttHorizontal};
  bool Animation = true;
  // Velocity lost per second, as a fraction.
  double Deceleration = 0.95;

  // A pan: begins at P, moves, ends.
  void MouseDown(double X, double Y);
  void MouseMove(double X, double Y);
  void MouseUp(double X, double Y);
  bool Down() const { return FDown; }
  bool Moving() const { return FDown || FTimer != nullptr; }
  double VelocityX() const { return FVX; }
  double VelocityY() const { return FVY; }
  // Stops the decaying motion.
  void StopMotion();

 protected:
  // Hooks: a pan or its decaying motion starts / everything stopped.
  virtual void DoStart() {}
  virtual void DoStop() {}

  TCustomScrollBox* Owner;

 private:
  void TimerTick();
  void MoveBy(double DX, double DY);

  bool FDown = false;
  double FLastX = 0, FLastY = 0;
  int64_t FLastTime = 0;
  double FVX = 0, FVY = 0;  // pixels per second
  TTimer* FTimer = nullptr;
  int64_t FTimerLast = 0;
};

class TCustomScrollBox : public TControl {
  HT_SIMPLE_CLASS(TCustomScrollBox)
 public:
  explicit TCustomScrollBox(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  TScrollBar* HScrollBar() const { return FHScrollBar; }
  TScrollBar* VScrollBar() const { return FVScrollBar; }

  TPointD ViewportPosition() const { return FViewportPosition; }
  // Taken as it is; ViewportPositionChange follows a change.
  void SetViewportPosition(const TPointD& Value);
  TRectD ContentBounds() const { return FContentBounds; }
  // Asks DoCalcContentBounds for the content and sets the bars from it.
  void RealignContent();
  // The width content is laid out in: the client width less a visible
  // vertical bar.
  float ContentLayoutWidth() const;
  float ContentLayoutHeight() const;
  bool Opaque() const { return FOpaque; }
  void SetOpaque(bool Value) { FOpaque = Value; }

  // Made on first use.
  TScrollCalculations* AniCalculations();
  bool HasAniCalculations() const { return FAniCalculations != nullptr; }

  void Resize() override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void CMGesture(TGestureEventInfo& EventInfo) override;

 protected:
  // The client area joined with the bounds of the visible children that
  // count in the content (IsAddToContent); the bars never count.
  virtual TRectD DoCalcContentBounds();
  // Whether a child counts in the content bounds: every child by default.
  virtual bool IsAddToContent(TControl* AObject);
  virtual void ViewportPositionChange(const TPointD& OldViewportPosition,
                                      const TPointD& NewViewportPosition, bool ContentSizeChanged);
  // A drag of the horizontal / vertical bar.
  virtual void HScrollChange();
  virtual void VScrollChange();
  virtual TScrollCalculations* CreateAniCalculations();
  virtual void DoUpdateAniCalculations(TScrollCalculations* AAniCalculations);

 private:
  friend class TScrollCalculations;
  void UpdateBars();

  TScrollBar* FHScrollBar = nullptr;
  TScrollBar* FVScrollBar = nullptr;
  TPointD FViewportPosition{};
  TRectD FContentBounds{};
  bool FOpaque = false;
  bool FInUpdateBars = false;
  TOwned<TScrollCalculations> FAniCalculations;
};

class TScrollBox : public TCustomScrollBox {
  HT_SIMPLE_CLASS(TScrollBox)
 public:
  using TCustomScrollBox::TCustomScrollBox;
};

// Thickness of the core-drawn scroll bars, logical pixels: the width of a
// new bar (vertical by default; a horizontal one is given this height by
// whoever turns it).
inline constexpr float ScrollBarSize = 12;

}  // namespace ht
