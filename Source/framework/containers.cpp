/*
 * Paints simple shapes and a tab strip, and turns mouse input into layout changes for splitters
 * and tab pages. The painting methods get their canvas from Canvas(), which is null unless the
 * form is painting, so they return early then. A splitter drag is a press that records the start,
 * moves that resize the neighbour from that start, and a release that ends it. The tab control
 * keeps one active page, and PlaceTabs applies that choice to the pages after a change of
 * selection, children or size.
 */
#include "framework/containers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/brush.h"
#include "framework/canvas.h"
#include "framework/text.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TPanel, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TShape, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TRectangle, TShape)
HT_IMPLEMENT_SIMPLE_CLASS(TRoundRect, TShape)
HT_IMPLEMENT_SIMPLE_CLASS(TSplitter, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TTabControl, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TFrame, TControl)

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) { SetSize(120, 100); }

// --- shapes ---

TShape::TShape(TComponent* AOwner) : TControl(AOwner) { SetSize(50, 50); }

// The rectangle is inset by half the stroke so that a line centred on its edge stays within the
// bounds. A 50 by 50 shape with a stroke of 4 gives 2..48 on both axes and a radius capped at 23.
// A zero StrokeColor or a thickness of 0 or less means no inset and no outline.
void TShape::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  const double o = AbsoluteOpacity();
  const double half = StrokeColor && StrokeThickness > 0 ? StrokeThickness / 2.0 : 0;
  // The stroke lies inside the bounds, as the fill does.
  const TRectD r{half, half, std::max(half, Width() - half), std::max(half, Height() - half)};
  const double rad = std::max(0.0, std::min(Radius(), std::min(r.Width(), r.Height()) / 2));
  if (FillColor) c->FillRect(r, rad, rad, AllCorners, o, TBrush(bkSolid, FillColor));
  if (half > 0) {
    TStrokeBrush s(bkSolid, StrokeColor);
    s.Thickness = StrokeThickness;
    c->DrawRect(r, rad, rad, AllCorners, o, s);
  }
}

TRectangle::TRectangle(TComponent* AOwner) : TShape(AOwner) {}

TRoundRect::TRoundRect(TComponent* AOwner) : TShape(AOwner) {}

// A negative CornerRadius selects half the shorter side: 120 by 40 gives 20. Paint then caps it to
// the inset rectangle, so with a stroke of 1 it becomes 19.5.
double TRoundRect::Radius() const {
  return CornerRadius >= 0 ? CornerRadius : std::min(Width(), Height()) / 2.0;
}

// --- splitter ---

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
  SetSize(8, 8);
  SetCursor(crHSplit);
  SetAutoCapture(true);
}

// Searches the siblings before the splitter and keeps the last visible one with the same
// alignment. With children A, B, splitter, all alLeft, the result is B. Child order therefore
// decides which control is resized.
TControl* TSplitter::Neighbour() const {
  TControl* p = Parent();
  if (!p || Align() == alNone || Align() == alClient) return nullptr;
  TControl* found = nullptr;
  for (int i = 0; i < p->ChildrenCount(); ++i) {
    TControl* c = p->Children(i);
    if (c == this) break;
    if (c != this && c->Align() == Align() && c->Visible()) found = c;
  }
  return found;
}

void TSplitter::Paint() {
  if (TCanvas* c = Canvas()) c->FillRect(LocalRect(), 0, 0, AllCorners, AbsoluteOpacity(), TBrush(bkSolid, 0xFFD8D8D8));
}

namespace {

bool Horizontal(TAlignLayout A) { return A == alLeft || A == alRight; }

}  // namespace

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseDown(Button, Shift, AX, AY);
  TControl* n = Neighbour();
  if (Button != mbLeft || !n) return;
  // The drag is measured in absolute coordinates because the splitter itself moves as its
  // neighbour changes size, which would shift local coordinates under the pointer.
  const TPointD a = LocalToAbsolute(TPointD{AX, AY});
  FDragging = true;
  FStart = Horizontal(Align()) ? a.X : a.Y;
  FStartSize = Horizontal(Align()) ? n->Width() : n->Height();
}

void TSplitter::MouseMove(TShiftState Shift, float AX, float AY) {
  TControl::MouseMove(Shift, AX, AY);
  SetCursor(Horizontal(Align()) ? crHSplit : crVSplit);
  TControl* n = Neighbour();
  if (!FDragging || !n || !Parent()) return;
  const TPointD a = LocalToAbsolute(TPointD{AX, AY});
  const bool h = Horizontal(Align());
  double delta = (h ? a.X : a.Y) - FStart;
  // A right or bottom neighbour grows as the splitter moves towards it.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  // With a client width of 300, a splitter of 8 and MinSize 20, the neighbour may be 20 to 292
  // wide. The inner max keeps the upper limit from falling below MinSize in a small parent, as
  // std::clamp requires.
  const double room = h ? Parent()->ClientWidth() - Width() : Parent()->ClientHeight() - Height();
  double size = std::clamp(FStartSize + delta, double(MinSize), std::max(double(MinSize), room));
  // A NaN passes through std::clamp unchanged, so it is stopped here.
  if (!std::isfinite(size)) return;
  if (h) n->SetWidth(float(size));
  else n->SetHeight(float(size));
  Parent()->Realign();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  if (Button == mbLeft) FDragging = false;
}

// --- tabs ---

TTabControl::TTabControl(TComponent* AOwner) : TControl(AOwner) { SetSize(200, 200); }

int TTabControl::TabCount() const {
  int n = 0;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (ObjectAs<TTabItem>(Children(i))) ++n;
  return n;
}

// Index counts tab items alone, skipping other children: with children tab, button, tab, Tabs(1)
// is the third child. An index out of range, negative ones included, gives nil.
TTabItem* TTabControl::Tabs(int Index) const {
  for (int i = 0; i < ChildrenCount(); ++i)
    if (auto* t = ObjectAs<TTabItem>(Children(i)); t && Index-- == 0) return t;
  return nullptr;
}

int TTabControl::TabIndex() const {
  for (int i = 0, n = TabCount(); i < n; ++i)
    if (Tabs(i) == FActive) return i;
  return -1;
}

void TTabControl::SetTabIndex(int Value) { SetActiveTab(Value >= 0 ? Tabs(Value) : nullptr); }

// FActive is set before PlaceTabs, which reads it to choose the visible page, and OnChange comes
// last so that the handler finds the new page in place. Nil hides every page.
void TTabControl::SetActiveTab(TTabItem* Value) {
  if (Value && Value->Parent() != this) return;
  if (Value == FActive) return;
  FActive = Value;
  PlaceTabs();
  Repaint();
  if (OnChange) OnChange(this);
}

TTabItem* TTabControl::TabAt(float AX, float AY) const {
  if (AY < 0 || AY >= TabHeight || AX < 0) return nullptr;
  // Cells are a full TabWidth wide here, including the gaps Paint leaves: at width 90, x = 95
  // falls in tab 1.
  return Tabs(int(AX / TabWidth));
}

void TTabControl::PlaceTabs() {
  const float h = std::max(0.0f, Height() - TabHeight);
  for (int i = 0, n = TabCount(); i < n; ++i) {
    TTabItem* t = Tabs(i);
    t->SetBounds(0, TabHeight, Width(), h);
    t->SetVisible(t == FActive);
    t->Realign();
  }
}

void TTabControl::ChildrenChanged() {
  // The first tab becomes active; a removed active tab hands over to the
  // first one left.
  bool present = false;
  for (int i = 0, n = TabCount(); i < n; ++i) present |= Tabs(i) == FActive;
  // This also applies when no tab was active: the next change of children activates the first tab,
  // or leaves nil if there is none.
  if (!present) FActive = Tabs(0);
  PlaceTabs();
}

void TTabControl::Resize() {
  TControl::Resize();
  PlaceTabs();
}

void TTabControl::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  const double o = AbsoluteOpacity();
  c->FillRect(TRectD{0, 0, Width(), TabHeight}, 0, 0, AllCorners, o, TBrush(bkSolid, 0xFFE4E4E4));
  // One font is shared by all tab controls and created at the first paint.
  static std::unique_ptr<TTextFont> font;
  if (!font) font = std::make_unique<TTextFont>(TFontRequest{u"DejaVu Sans"}, 12);
  for (int i = 0, n = TabCount(); i < n; ++i) {
    TTabItem* t = Tabs(i);
    const TRectD cell{i * TabWidth + 1.0, 2.0, (i + 1) * TabWidth - 1.0, double(TabHeight)};
    c->FillRect(cell, 3, 3, crTopLeft | crTopRight, o, TBrush(bkSolid, t == FActive ? 0xFFFFFFFF : 0xFFD0D0D0));
    std::vector<TGlyphRun> runs;
    font->Shape(t->Text(), 0, int(t->Text().size()), false, runs);
    int64_t w = 0;
    for (const TGlyphRun& r : runs) w += r.Width;
    // The summed run widths are divided by 64 to match the cell's units: 2560 becomes 40, which in
    // a cell 88 wide starts 24 from its left. Text too wide to centre starts 2 from the left.
    const double x = cell.Left + std::max(2.0, (cell.Width() - w / 64.0) / 2);
    font->Draw(*c, t->Text(), runs, x, TabHeight - 7.0, 0xFF202020, o, 0);
  }
}

void TTabControl::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseDown(Button, Shift, AX, AY);
  if (Button != mbLeft) return;
  if (TTabItem* t = TabAt(AX, AY)) SetActiveTab(t);
}

TFrame::TFrame(TComponent* AOwner) : TControl(AOwner) { SetSize(320, 240); }

}  // namespace ht
