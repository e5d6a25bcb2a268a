// The framework's control tree: TControl with parent and children in
// z-order (the last child on top), float bounds in logical pixels, the
// paint protocol and the input virtuals the core routes to. The routing
// itself (hit testing, capture, wheel bubbling, focus, double clicks) lives
// in the form (framework/forms.h); back ends only translate into it.
#pragma once

#include <functional>
#include <vector>

#include "base/classes.h"
#include "framework/controltypes.h"
#include "framework/graphtypes.h"

namespace ht {

class TCanvas;
class TCustomForm;
class TPopupMenu;
class IVirtualKeyboardControl;
class IReadOnly;
class ITextActions;
class ITextInput;
class ICaret;

using TGestureEvent =
    std::function<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;

// Drag and drop from other programs: what a drag carries (file names,
// text, HTML) and what the target would do with it.
HT_ENUM(TDragOperation, uint8_t, doNone, doCopy, doMove, doLink)
struct TDragObject {
  std::vector<String> Files;
  String Text;
  String HTML;
};
using TDragOverEvent =
    std::function<void(TObject* Sender, const TDragObject& Data, const TPointD& Point, TDragOperation& Operation)>;
using TDragDropEvent = std::function<void(TObject* Sender, const TDragObject& Data, const TPointD& Point)>;

// What closed a modal form (the operating system's numbers).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

struct TTouchManager {
  TInteractiveGestures InteractiveGestures;
};

class TControl : public TComponent {
  HT_SIMPLE_CLASS(TControl)
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  // Leaves the form's focus, capture and hover, frees the children nobody
  // owns, and leaves the parent.
  void BeforeDestruction() override;

  // --- tree ---
  TControl* Parent() const { return FParent; }
  // Appends to the new parent's children (on top) and realigns it.
  void SetParent(TControl* AParent);
  int ChildrenCount() const { return static_cast<int>(FChildren.size()); }
  TControl* Children(int Index) const { return FChildren[static_cast<size_t>(Index)]; }
  void BringToFront();
  // The form at the root of the tree; nil for a detached control.
  virtual TCustomForm* Root();

  // --- bounds (logical pixels, relative to the parent) ---
  float X() const { return FX; }
  float Y() const { return FY; }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  virtual float ClientWidth() const { return FWidth; }
  virtual float ClientHeight() const { return FHeight; }
  void SetPosition(float AX, float AY);
  // A size change runs Resize, realigns the children and repaints.
  void SetBounds(float AX, float AY, float AWidth, float AHeight);
  void SetSize(float AWidth, float AHeight) { SetBounds(FX, FY, AWidth, AHeight); }
  void SetWidth(float Value) { SetBounds(FX, FY, Value, FHeight); }
  void SetHeight(float Value) { SetBounds(FX, FY, FWidth, Value); }
  TRectD LocalRect() const { return TRectD{0, 0, FWidth, FHeight}; }
  TAlignLayout Align() const { return FAlign; }
  void SetAlign(TAlignLayout Value);
  // Places the children by their Align in the client area.
  void Realign();

  // Form coordinates and screen coordinates of a local point, and back.
  TPointD LocalToAbsolute(const TPointD& P) const;
  TPointD AbsoluteToLocal(const TPointD& P) const;
  TPointD LocalToScreen(const TPointD& P) const;
  TPointD ScreenToLocal(const TPointD& P) const;

  // --- state ---
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Visible together with every parent.
  bool ParentedVisible() const;
  // Lies wholly inside the child area of every parent that limits one (see
  // ChildClipRect): a native widget is shown only then, so that it never
  // covers what its parent draws beside that area.
  bool InsideParentClips() const;
  // The part of the control (local coordinates) its children's native
  // widgets may cover; false: no limit.
  virtual bool ChildClipRect(TRectD& R) { (void)R; return false; }
  // What the control paints in R (local coordinates) is what its form
  // shows there: R lies inside every parent, the control and its parents
  // are shown unfaded, and no other control paints over a part of it (a
  // child of the control, or a later sibling of it or of a parent).
  bool ShowsUncovered(const TRectD& R) const;
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  // The product of the opacities up to the root.
  float AbsoluteOpacity() const;
  bool CanFocus() const { return FCanFocus; }
  void SetCanFocus(bool Value) { FCanFocus = Value; }
  // A disabled control takes no focus and no edits (the back ends grey it).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Whether Tab focus traversal stops at the control.
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  bool IsFocused() const;
  void SetFocus();
  // Takes part in hit testing; a control without it lets the pointer
  // through to what lies below.
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool Value) { FHitTest = Value; }
  bool AutoCapture() const { return FAutoCapture; }
  void SetAutoCapture(bool Value) { FAutoCapture = Value; }
  void Capture();
  void ReleaseCapture();
  bool Captured() const;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TTouchManager& Touch() { return FTouch; }

  // --- painting ---
  // Invalidates the whole control; a control that knows which part of it
  // changed may invalidate less.
  virtual void Repaint();
  void InvalidateRect(const TRectD& R);
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  // Inside a BeginUpdate bracket of this control or a parent.
  bool IsUpdating() const;
  // The canvas bound while the control's form paints; nil otherwise.
  TCanvas* Canvas() const;
  // Paints this control and its children on C (current matrix = the
  // control's local coordinates).
  void PaintTo(TCanvas& C);

  // The native widget a back end shows for the control.
  virtual TNativeKind NativeKind() const { return nkNone; }

  // --- the text-control interfaces the control implements (nil: none;
  // framework/textinput.h) ---
  virtual IVirtualKeyboardControl* AsVirtualKeyboardControl() { return nullptr; }
  virtual IReadOnly* AsReadOnly() { return nullptr; }
  virtual ITextActions* AsTextActions() { return nullptr; }
  virtual ITextInput* AsTextInput() { return nullptr; }
  virtual ICaret* AsCaret() { return nullptr; }

  // --- the control's own virtuals ---
  virtual void Painting() {}
  virtual void Paint() {}
  // Each visible child clipped to its bounds and translated to its origin.
  virtual void PaintChildren();
  virtual void AfterPaint() {}
  virtual void Resize();
  virtual void AdjustSize() {}
  // No style engine: the two style steps are empty.
  virtual void ApplyStyle() {}
  virtual void PrepareForPaint() {}
  virtual void DoEnter();
  virtual void DoExit();
  // The deepest visible hit-testing control under the local point (this
  // control included); nil when the point is outside.
  virtual TControl* ObjectAtPoint(double LX, double LY);

  // --- input (local coordinates) ---
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY);
  virtual void MouseMove(TShiftState Shift, float AX, float AY);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY);
  virtual void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled);
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  // Tab and Shift+Tab are offered here before the form moves the focus
  // with them; a control that uses the key sets it to 0. Default: nothing.
  virtual void DialogKey(uint16_t& Key, TShiftState Shift);
  virtual void CMGesture(TGestureEventInfo& EventInfo);
  // A drag from another program over the control (local coordinates):
  // OnDragOver decides the operation (none without a handler); a drop
  // fires OnDragDrop; DragEnd follows a drop or the drag leaving.
  virtual void DragOver(const TDragObject& Data, const TPointD& Point, TDragOperation& Operation);
  virtual void DragDrop(const TDragObject& Data, const TPointD& Point);
  virtual void DragEnd() {}

  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown;
  TGestureEvent OnGesture;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TNotifyEvent OnEnter, OnExit, OnResize, OnMouseEnter, OnMouseLeave;

  // The pointer is over the control (set by the form's routing).
  bool IsMouseOver = false;
  // Shown by the form on a right-button release over the control; not
  // owned.
  TPopupMenu* PopupMenu = nullptr;
  // The scale a host applies to the control (a document's surface scale).
  float ScaleX = 1, ScaleY = 1;

 protected:
  // A child was added or removed.
  virtual void ChildrenChanged() {}

 private:
  void PaintInternal(TCanvas& C);

  TControl* FParent = nullptr;
  std::vector<TControl*> FChildren;
  float FX = 0, FY = 0, FWidth = 0, FHeight = 0;
  TAlignLayout FAlign = alNone;
  bool FVisible = true;
  float FOpacity = 1;
  bool FCanFocus = false;
  bool FEnabled = true;
  bool FTabStop = true;
  bool FHitTest = true;
  bool FAutoCapture = false;
  TCursor FCursor = crDefault;
  TTouchManager FTouch;
  int FUpdating = 0;
  bool FInRealign = false;
};

}  // namespace ht
