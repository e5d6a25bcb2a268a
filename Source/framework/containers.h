// Containers and shapes the core draws itself: a plain panel, filled and
// stroked rectangles, a splitter that resizes its neighbour, a tab control
// whose strip of tabs sits on top, and a frame (a control that owns the
// components of its definition, built in code or read from component
// text).
#pragma once

#include <functional>

#include "framework/choicectrls.h"
#include "framework/controls.h"

namespace ht {

// A container without a face of its own.
class TPanel : public TControl {
  HT_SIMPLE_CLASS(TPanel)
 public:
  explicit TPanel(TComponent* AOwner = nullptr);
  // Names a look of the host's style book; the core draws none.
  String StyleLookup;
};

// A shape filled with Fill and outlined with Stroke (0: none) of
// StrokeThickness, with rounded corners of CornerRadius.
class TShape : public TControl {
  HT_SIMPLE_CLASS(TShape)
 public:
  explicit TShape(TComponent* AOwner = nullptr);
  TAlphaColor FillColor = 0xFFE0E0E0;
  TAlphaColor StrokeColor = 0xFF000000;
  float StrokeThickness = 1;
  void Paint() override;

 protected:
  virtual double Radius() const { return 0; }
};

class TRectangle : public TShape {
  HT_SIMPLE_CLASS(TRectangle)
 public:
  explicit TRectangle(TComponent* AOwner = nullptr);
  float XRadius = 0;

 protected:
  double Radius() const override { return XRadius; }
};

// A rectangle whose short sides are half circles, unless CornerRadius
// (when not negative) says otherwise.
class TRoundRect : public TShape {
  HT_SIMPLE_CLASS(TRoundRect)
 public:
  explicit TRoundRect(TComponent* AOwner = nullptr);
  float CornerRadius = -1;

 protected:
  double Radius() const override;
};

// A bar between two aligned siblings: dragging it resizes the sibling on
// its aligned side (the one placed just before it with the same
// alignment), never below MinSize nor past the parent's client area.
class TSplitter : public TControl {
  HT_SIMPLE_CLASS(TSplitter)
 public:
  explicit TSplitter(TComponent* AOwner = nullptr);
  float MinSize = 20;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  // The sibling the splitter resizes; nil when none.
  TControl* Neighbour() const;

 private:
  bool FDragging = false;
  double FStart = 0;
  float FStartSize = 0;
};

// Tab items (framework/choicectrls.h) as pages under a strip of tabs (TabHeight high, one tab per
// item in child order). A press on a tab activates it; OnChange follows
// every change of the active tab.
class TTabControl : public TControl {
  HT_SIMPLE_CLASS(TTabControl)
 public:
  explicit TTabControl(TComponent* AOwner = nullptr);
  int TabCount() const;
  TTabItem* Tabs(int Index) const;
  TTabItem* ActiveTab() const { return FActive; }
  // A tab of this control (or nil for none).
  void SetActiveTab(TTabItem* Value);
  int TabIndex() const;
  void SetTabIndex(int Value);
  // The tab whose strip cell holds the local point; nil when none.
  TTabItem* TabAt(float AX, float AY) const;

  float TabHeight = 24;
  float TabWidth = 90;
  TNotifyEvent OnChange;

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void Resize() override;

 protected:
  void ChildrenChanged() override;

 private:
  void PlaceTabs();
  TTabItem* FActive = nullptr;
};

// A control holding the components of one definition.
class TFrame : public TControl {
  HT_SIMPLE_CLASS(TFrame)
 public:
  explicit TFrame(TComponent* AOwner = nullptr);
};

}  // namespace ht
