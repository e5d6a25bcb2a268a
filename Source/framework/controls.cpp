/*
 * Keeps the tree of controls and carries layout, repaint requests, painting and hit testing
 * through it. Positions are relative to the parent, so work going up the tree adds offsets and
 * work going down subtracts or translates by them. Changes to geometry or visibility invalidate
 * the affected area through the form found by Root, and realign the parent where its layout
 * depends on them. The order of FChildren is shared state: it sets the stacking order for painting
 * and hit testing, and the order in which controls of equal alignment are placed.
 */
#include "framework/controls.h"

#include <algorithm>
#include <cmath>

#include "framework/canvas.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TControl, TComponent)

namespace {
bool Finite(float V) { return std::isfinite(V); }
}  // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

void TControl::BeforeDestruction() {
  // The form and the platform are told first, while the parent links still lead to the form.
  if (TCustomForm* f = Root(); f && f != this) {
    f->ControlRemoved(this);
    Platform().ControlRemoved(this);
  }
  // Children nobody owns go with their parent; owned ones only leave it
  // (their owner frees them). No realigning on the way.
  ++FUpdating;
  // SetParent(nullptr) takes the child out of FChildren, so the list shrinks on each round and the
  // loop ends.
  while (!FChildren.empty()) {
    TControl* c = FChildren.back();
    c->SetParent(nullptr);
    if (!c->Owner()) FreeObject(c);
  }
  SetParent(nullptr);
  TComponent::BeforeDestruction();
}

// The topmost control gives the answer. A plain control without a parent returns nil, so a tree
// that is not on a form has no root.
TCustomForm* TControl::Root() {
  TControl* c = this;
  while (c->FParent) c = c->FParent;
  return c == this ? nullptr : c->Root();
}

// Moves the control between parents; the current parent or the control itself is ignored. Each
// parent gets ChildrenChanged only after its list and FParent are updated, so an override sees the
// finished state.
void TControl::SetParent(TControl* AParent) {
  if (AParent == FParent || AParent == this) return;
  if (FParent) {
    // This must come before the unlinking, since afterwards the control no longer leads to its old
    // form.
    if (TCustomForm* f = FParent->Root()) {
      f->ControlRemoved(this);
      Platform().ControlRemoved(this);
    }
    TControl* old = FParent;
    // From the back: children leave last first when a parent empties.
    auto& ch = old->FChildren;
    // A reverse iterator's base() points one element further on, so next(it).base() is the forward
    // iterator to the element that was found.
    if (auto it = std::find(ch.rbegin(), ch.rend(), this); it != ch.rend()) ch.erase(std::next(it).base());
    FParent = nullptr;
    old->ChildrenChanged();
    old->Realign();
    old->Repaint();
  }
  if (AParent) {
    FParent = AParent;
    AParent->FChildren.push_back(this);
    AParent->ChildrenChanged();
    AParent->Realign();
    Repaint();
  }
  if (Root()) Platform().ControlChanged(this);
}

// The last child is painted last and hit first. The new order also affects alignment among
// siblings with the same Align, but only at the parent's next Realign.
void TControl::BringToFront() {
  if (!FParent) return;
  auto& ch = FParent->FChildren;
  ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
  ch.push_back(this);
  Repaint();
}

void TControl::SetPosition(float AX, float AY) { SetBounds(AX, AY, FWidth, FHeight); }

void TControl::SetBounds(float AX, float AY, float AWidth, float AHeight) {
  // A NaN or infinite value leaves the bounds as they were; negative sizes below become 0.
  if (!Finite(AX) || !Finite(AY) || !Finite(AWidth) || !Finite(AHeight)) return;
  AWidth = std::max(AWidth, 0.0f);
  AHeight = std::max(AHeight, 0.0f);
  const bool moved = AX != FX || AY != FY;
  const bool sized = AWidth != FWidth || AHeight != FHeight;
  // Leaving when nothing changed also keeps repeated layout passes from causing more resizing and
  // repainting.
  if (!moved && !sized) return;
  // The old area is invalidated before the fields change and the new area at the end, so a moved
  // control leaves no trace behind.
  Repaint();
  FX = AX;
  FY = AY;
  FWidth = AWidth;
  FHeight = AHeight;
  if (sized) {
    Resize();
    Realign();
  }
  // A new size of an aligned control shifts its siblings. When the parent's own Realign made this
  // call, FInRealign turns the nested call into a no-op.
  if (FParent && sized && FAlign != alNone) FParent->Realign();
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

void TControl::SetAlign(TAlignLayout Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

void TControl::Realign() {
  // Inside an update bracket EndUpdate realigns once.
  if (FInRealign || FUpdating > 0) return;
  // SetBounds on a child calls back into this method, and the flag stops that recursion.
  FInRealign = true;
  // r is the space still free, and each placed control cuts its strip off it. In a 200 by 100
  // client area, a top control 20 high gets 200 by 20, a left control 50 wide then gets 50 by 80
  // at y = 20, and the client control gets 150 by 80 at (50, 20).
  TRectD r{0, 0, ClientWidth(), ClientHeight()};
  // Top and bottom take the full width first, then left and right the rest
  // of the height, then the client control what remains.
  const TAlignLayout order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlignLayout a : order) {
    for (TControl* c : FChildren) {
      if (c->FAlign != a || !c->FVisible) continue;
      const double w = c->FWidth, h = c->FHeight;
      switch (a) {
        case alTop:
          c->SetBounds(float(r.Left), float(r.Top), float(r.Width()), float(h));
          r.Top += h;
          break;
        case alBottom:
          c->SetBounds(float(r.Left), float(r.Bottom - h), float(r.Width()), float(h));
          r.Bottom -= h;
          break;
        case alLeft:
          c->SetBounds(float(r.Left), float(r.Top), float(w), float(std::max(0.0, r.Height())));
          r.Left += w;
          break;
        case alRight:
          c->SetBounds(float(r.Right - w), float(r.Top), float(w), float(std::max(0.0, r.Height())));
          r.Right -= w;
          break;
        default:
          // r is not reduced here, so several alClient children all get the same rectangle and
          // overlap.
          c->SetBounds(float(r.Left), float(r.Top), float(std::max(0.0, r.Width())),
                       float(std::max(0.0, r.Height())));
          break;
      }
    }
  }
  FInRealign = false;
}

// The topmost control's own position is not added, so the result is relative to it. A point (1, 1)
// in a button at (10, 5) on a panel at (100, 50) of a form becomes (111, 56).
TPointD TControl::LocalToAbsolute(const TPointD& P) const {
  TPointD r = P;
  for (const TControl* c = this; c && c->FParent; c = c->FParent) {
    r.X += c->FX;
    r.Y += c->FY;
  }
  return r;
}

TPointD TControl::AbsoluteToLocal(const TPointD& P) const {
  // The conversion is a pure shift, so subtracting the absolute position of the local origin
  // reverses it.
  const TPointD o = LocalToAbsolute(TPointD{});
  return TPointD{P.X - o.X, P.Y - o.Y};
}

TPointD TControl::LocalToScreen(const TPointD& P) const {
  TPointD r = LocalToAbsolute(P);
  const TControl* top = this;
  while (top->FParent) top = top->FParent;
  // Without a form at the top there is no screen offset to add, and the result stays in absolute
  // coordinates.
  if (auto* f = ObjectAs<TCustomForm>(const_cast<TControl*>(top))) {
    r.X += f->Left;
    r.Y += f->Top;
  }
  return r;
}

TPointD TControl::ScreenToLocal(const TPointD& P) const {
  const TPointD o = LocalToScreen(TPointD{});
  return TPointD{P.X - o.X, P.Y - o.Y};
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // This must run before FVisible is cleared, because InvalidateRect ignores hidden controls. The
  // Repaint further down serves the opposite case, a control being shown.
  if (!Value) Repaint();
  FVisible = Value;
  if (!Value)
    if (TCustomForm* f = Root()) f->ControlRemoved(this);
  // Hidden children take no space in Realign, so the siblings move in or make room.
  if (FParent) FParent->Realign();
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

bool TControl::ParentedVisible() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

// Whether the whole control lies within the clip rectangle of each ancestor that reports one. Both
// are compared in absolute coordinates, and touching an edge still counts as inside.
bool TControl::InsideParentClips() const {
  const TPointD at = LocalToAbsolute(TPointD{});
  const TRectD own{at.X, at.Y, at.X + FWidth, at.Y + FHeight};
  for (TControl* p = FParent; p; p = p->FParent) {
    TRectD r;
    if (!p->ChildClipRect(r)) continue;
    const TPointD o = p->LocalToAbsolute(TPointD{});
    if (own.Left < o.X + r.Left || own.Top < o.Y + r.Top || own.Right > o.X + r.Right || own.Bottom > o.Y + r.Bottom)
      return false;
  }
  return true;
}

// True when R, in this control's coordinates, is shown at full opacity with no other control over
// it. The test goes by rectangles alone: a visible child or a later sibling that overlaps R makes
// it false even if it would draw nothing there. Rectangles that only share an edge do not overlap.
bool TControl::ShowsUncovered(const TRectD& R) const {
  auto meets = [](const TControl* C, const TRectD& A) {
    return C->FVisible && C->FWidth > 0 && C->FHeight > 0 && C->FX < A.Right && A.Left < C->FX + C->FWidth &&
           C->FY < A.Bottom && A.Top < C->FY + C->FHeight;
  };
  if (!ParentedVisible() || AbsoluteOpacity() != 1.0f) return false;
  for (const TControl* ch : FChildren)
    if (meets(ch, R)) return false;
  // R in each parent's coordinates, level by level up the tree.
  TRectD r = R;
  for (const TControl* c = this; c->FParent; c = c->FParent) {
    r = TRectD{r.Left + c->FX, r.Top + c->FY, r.Right + c->FX, r.Bottom + c->FY};
    const TControl* p = c->FParent;
    if ((r.Left < 0 || r.Top < 0 || r.Right > p->FWidth || r.Bottom > p->FHeight)) return false;
    const auto at = std::find(p->FChildren.begin(), p->FChildren.end(), c);
    if (at == p->FChildren.end()) return false;
    // Only siblings after c can cover it, as they are painted later.
    for (auto it = at + 1; it != p->FChildren.end(); ++it)
      if (meets(*it, r)) return false;
  }
  return true;
}

void TControl::SetOpacity(float Value) {
  // std::clamp would let a NaN through, and it would then spread to the opacity of all
  // descendants.
  if (!Finite(Value)) return;
  Value = std::clamp(Value, 0.0f, 1.0f);
  if (Value == FOpacity) return;
  FOpacity = Value;
  Repaint();
}

// Opacities multiply up the tree: 0.5 inside a parent of 0.5 gives 0.25.
float TControl::AbsoluteOpacity() const {
  float o = 1;
  for (const TControl* c = this; c; c = c->FParent) o *= c->FOpacity;
  return o;
}

bool TControl::IsFocused() const {
  TCustomForm* f = const_cast<TControl*>(this)->Root();
  return f && f->Focused() == this;
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Repaint();
  if (Root()) Platform().ControlChanged(this);
}

// The request is dropped without notice if the control cannot take focus, is disabled, has a
// hidden ancestor or is not on a form.
void TControl::SetFocus() {
  if (!FCanFocus || !FEnabled || !ParentedVisible()) return;
  if (TCustomForm* f = Root()) f->SetFocused(this);
}

void TControl::Capture() {
  if (TCustomForm* f = Root()) f->SetCaptured(this);
}

void TControl::ReleaseCapture() {
  // Only the holder can release the capture; one held by another control is left alone.
  if (TCustomForm* f = Root(); f && f->CapturedControl() == this) f->SetCaptured(nullptr);
}

bool TControl::Captured() const {
  TCustomForm* f = const_cast<TControl*>(this)->Root();
  return f && f->CapturedControl() == this;
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  if (TCustomForm* f = Root()) f->UpdateCursor();
}

void TControl::Repaint() { InvalidateRect(LocalRect()); }

void TControl::InvalidateRect(const TRectD& R) {
  if (!ParentedVisible()) return;
  TCustomForm* f = Root();
  if (!f) return;
  // A control paints inside its own bounds and its parents' alone: what
  // lies outside them needs no paint (a host control moved out of its
  // view would stretch the form's damage over the whole view).
  TRectD r = R;
  // At each level the rectangle is clipped to the control and then shifted into its parent's
  // coordinates. A control 100 wide at x = -30 in a panel 50 wide gives -30..70, which the next
  // round clips to 0..50. The topmost control is not clipped here.
  for (const TControl* c = this; c && c->FParent; c = c->FParent) {
    r = TRectD{std::max(r.Left, 0.0), std::max(r.Top, 0.0), std::min(r.Right, double(c->FWidth)),
               std::min(r.Bottom, double(c->FHeight))};
    // The negated form also drops rectangles with NaN edges, for which every comparison is false.
    if (!(r.Left < r.Right && r.Top < r.Bottom)) return;
    r = TRectD{r.Left + c->FX, r.Top + c->FY, r.Right + c->FX, r.Bottom + c->FY};
  }
  f->Invalidate(r);
}

void TControl::EndUpdate() {
  // A call without an open bracket is ignored, so the count never goes below zero here. In nested
  // brackets only the outermost one realigns and repaints.
  if (FUpdating <= 0) return;
  if (--FUpdating == 0) {
    Realign();
    Repaint();
  }
}

// Counts brackets of ancestors too, whereas Realign looks only at the control's own.
bool TControl::IsUpdating() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (c->FUpdating > 0) return true;
  return false;
}

// Nil outside the form's paint or without a form, so each painting method must check it before
// drawing.
TCanvas* TControl::Canvas() const {
  const TControl* top = this;
  while (top->FParent) top = top->FParent;
  auto* f = ObjectAs<TCustomForm>(const_cast<TControl*>(top));
  return f && f->InPaint() ? f->FormCanvas() : nullptr;
}

void TControl::PaintTo(TCanvas& C) { PaintInternal(C); }

void TControl::PaintInternal(TCanvas& C) {
  // Paint reaches the canvas through Canvas(), the one the form bound.
  (void)C;
  if (!FVisible) return;
  PrepareForPaint();
  Painting();
  Paint();
  PaintChildren();
  AfterPaint();
}

void TControl::PaintChildren() {
  TCanvas* c = Canvas();
  if (!c) return;
  // A child paints only inside its own bounds: one that misses the clip
  // (the damage being repainted, or out of this control's view, as the
  // host controls of a long document mostly are) is not painted.
  const bool culls = c->MatrixUsable();
  // The clip is compared with child positions, which are in this control's coordinates. One
  // reading serves the whole loop, because the canvas state is restored after each child.
  const TRectD clip = culls ? c->ClipBounds() : TRectD{};
  // Index walk: a paint step may add or remove controls.
  for (size_t i = 0; i < FChildren.size(); ++i) {
    TControl* ch = FChildren[i];
    if (!ch->FVisible || ch->FWidth <= 0 || ch->FHeight <= 0) continue;
    if (culls && (ch->FX >= clip.Right || ch->FY >= clip.Bottom || ch->FX + ch->FWidth <= clip.Left ||
                  ch->FY + ch->FHeight <= clip.Top))
      continue;
    // The state is restored on both the normal and the exception path. Otherwise the next sibling
    // would inherit this child's shift and clip.
    const TCanvasSaveState s = c->SaveState();
    try {
      c->MultiplyMatrix(TMatrix::Translation(ch->FX, ch->FY));
      c->IntersectClipRect(ch->LocalRect());
      ch->PaintInternal(*c);
    } catch (...) {
      c->RestoreState(s);
      throw;
    }
    c->RestoreState(s);
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// The handlers run from copies: one may free the control (and so its
// events) while it runs.
void TControl::DoEnter() {
  if (TNotifyEvent h = OnEnter) h(this);
}

void TControl::DoExit() {
  if (TNotifyEvent h = OnExit) h(this);
}

// The right and bottom edges are outside: at width 80, x = 79.9 hits and 80 does not. Children are
// tried from the last, so the one painted on top wins, and they cannot be hit outside their
// parent's bounds. A control with FHitTest off can still return a child; otherwise the point falls
// through to what lies beneath.
TControl* TControl::ObjectAtPoint(double LX, double LY) {
  if (!FVisible || !(LX >= 0 && LY >= 0 && LX < FWidth && LY < FHeight)) return nullptr;
  for (size_t i = FChildren.size(); i-- > 0;) {
    TControl* ch = FChildren[i];
    if (TControl* hit = ch->ObjectAtPoint(LX - ch->FX, LY - ch->FY)) return hit;
  }
  return FHitTest ? this : nullptr;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  // Focus moves before OnMouseDown runs, so the handler already sees the new focus if SetFocus
  // accepted it.
  if (FCanFocus && Button == mbLeft) SetFocus();
  if (OnMouseDown) OnMouseDown(this, Button, Shift, AX, AY);
}

void TControl::MouseMove(TShiftState Shift, float AX, float AY) {
  if (TMouseMoveEvent h = OnMouseMove) h(this, Shift, AX, AY);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, AX, AY);
}

void TControl::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, Handled);
}

void TControl::DoMouseEnter() {
  // The flag changes before the handler runs, so the handler reads the new state; DoMouseLeave
  // does the same.
  IsMouseOver = true;
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::DoMouseLeave() {
  IsMouseOver = false;
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
}

void TControl::DialogKey(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
}

void TControl::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  (void)Key;
  (void)KeyChar;
  (void)Shift;
}

void TControl::DragOver(const TDragObject& Data, const TPointD& Point, TDragOperation& Operation) {
  // Starts from a refusal, so without an OnDragOver handler the control accepts no drop.
  Operation = doNone;
  if (OnDragOver) OnDragOver(this, Data, Point, Operation);
}

void TControl::DragDrop(const TDragObject& Data, const TPointD& Point) {
  if (OnDragDrop) OnDragDrop(this, Data, Point);
}

void TControl::CMGesture(TGestureEventInfo& EventInfo) {
  if (OnGesture) {
    bool handled = false;
    OnGesture(this, EventInfo, handled);
  }
}

}  // namespace ht
