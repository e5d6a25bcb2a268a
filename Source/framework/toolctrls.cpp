/*
 * Draws and drives small tool controls: a button that can follow an action, a bar that lays its
 * children in a row, a colour chooser, a captioned frame and a number box with arrow-key steps.
 * Setters that redraw return early when the value is unchanged; otherwise they store it and then
 * repaint, and the button and the colour chooser also tell the platform through NativeChanged.
 * Captions are measured and drawn with the same face and size, so computed widths match what
 * appears. The registration at the end gives the reflection system access through those same
 * setters where there are any.
 */
#include "framework/toolctrls.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/numconv.h"
#include "base/reflection.h"
#include "framework/actions.h"
#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/forms.h"
#include "framework/imagelist.h"
#include "framework/text.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TSpeedButton, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TToolBar, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TColorComboBox, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TGroupBox, TControl)
HT_IMPLEMENT_SIMPLE_CLASS(TSpinBox, TNumberBox)

namespace {

// Caption text in the controls' face at a pixel size, its baseline at Y.
void DrawCaption(TCanvas& C, const String& Text, double X, double Y, double Opacity) {
  if (Text.empty()) return;
  TTextFont font(TFontRequest{u"DejaVu Sans"}, 12);
  std::vector<TGlyphRun> runs;
  font.Shape(Text, 0, static_cast<int>(Text.size()), false, runs);
  font.Draw(C, Text, runs, X, Y, 0xFF000000, Opacity, 0);
}

double CaptionWidth(const String& Text) {
  if (Text.empty()) return 0;
  TTextFont font(TFontRequest{u"DejaVu Sans"}, 12);
  // Measure answers in 1/64 pixel, so 640 becomes 10 pixels.
  return font.Measure(Text, 0, static_cast<int>(Text.size())) / 64.0;
}

void NativeChanged(TControl* C) {
  C->Repaint();
  // A control that has no root yet is only repainted; the platform hears of changes once there is
  // one.
  if (C->Root()) Platform().ControlChanged(C);
}

}  // namespace

// --- TSpeedButton ---------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner) { SetSize(23, 22); }

void TSpeedButton::BeforeDestruction() {
  // Dropped while the button is still whole: SetImages withdraws the free notification and calls
  // Changed, both of which need a live control.
  SetImages(nullptr);
  TControl::BeforeDestruction();
}

void TSpeedButton::Changed() { NativeChanged(this); }

void TSpeedButton::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed();
}

String TSpeedButton::Hint() const {
  // The button's own hint wins; the action's is read at each call, so a later change to it shows
  // without being copied here.
  if (!FHint.empty()) return FHint;
  const TAction* a = Action();
  return a ? a->Hint() : String();
}

void TSpeedButton::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  Changed();
}

void TSpeedButton::SetStaysPressed(bool Value) {
  if (FStaysPressed == Value) return;
  FStaysPressed = Value;
  Changed();
}

void TSpeedButton::SetIsPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Changed();
}

void TSpeedButton::SetImages(TImageList* Value) {
  if (FImages == Value) return;
  // The old list is released before the pointer is overwritten, and the new one is asked to
  // announce its end, which Notification relies on to clear FImages.
  if (FImages) RemoveFreeNotification(FImages);
  FImages = Value;
  if (FImages) FreeNotification(FImages);
  Changed();
}

void TSpeedButton::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed();
}

void TSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    // Cleared directly and not through SetImages, which would call back into the list that is
    // going away.
    FImages = nullptr;
    Changed();
  }
}

TBitmap* TSpeedButton::Glyph() const {
  // Null when there is no list or no source for the index; Paint then falls back to the caption.
  if (!FImages) return nullptr;
  TMultiResBitmap* source = FImages->Source(FImageIndex);
  return source ? source->ItemByScale(1, false) : nullptr;
}

TAction* TSpeedButton::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TSpeedButton::SetAction(TAction* Value) {
  // The link is made at the first assignment and reused afterwards. The action calls back through
  // it, so later changes to the action reach ActionChanged.
  if (!FActionLink) FActionLink = std::make_shared<TActionLink>([this] { ActionChanged(); });
  FActionLink->SetAction(Value);
  ActionChanged();
}

void TSpeedButton::ActionChanged() {
  TAction* a = Action();
  // Taking the action away leaves the enabled, visible and pressed states as it last set them.
  if (!a) return;
  SetEnabled(a->Enabled());
  SetVisible(a->Visible());
  SetIsPressed(a->Checked());
  Changed();
}

void TSpeedButton::Click() {
  // With an action, the pressed state comes from its Checked and is not toggled here. The toggle
  // runs before the handler, so OnClick sees the new state.
  if (FStaysPressed && !Action()) SetIsPressed(!FPressed);
  if (OnClick) {
    // OnClick takes the place of the action: with both set, only the handler runs. It is called
    // through a copy, so a handler that assigns OnClick anew does not destroy the function it is
    // running in.
    TNotifyEvent click = OnClick;
    click(this);
  } else if (FActionLink) {
    // The link may go with the button inside the action.
    std::shared_ptr<TActionLink> link = FActionLink;
    link->Execute(this);
  }
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  // A disabled button is drawn at half opacity: frame, glyph and caption alike.
  const double o = AbsoluteOpacity() * (Enabled() ? 1 : 0.5);
  if (IsPressed()) {
    c->FillRect(LocalRect(), 2, 2, AllCorners, o, TBrush(bkSolid, 0xFFC8D8F0));
    c->DrawRect(LocalRect(), 2, 2, AllCorners, o, TStrokeBrush(bkSolid, 0xFF7090C0));
  }
  if (TBitmap* g = Glyph()) {
    const double w = g->Width(), h = g->Height();
    // Only Left and Top are used below. Rounding puts the glyph on whole pixels: a 16 by 16 glyph
    // on a 23 by 22 button goes to 4 (from 3.5) and 3.
    const TRectD dest{std::round((Width() - w) / 2), std::round((Height() - h) / 2), 0, 0};
    c->DrawBitmap(*g, TRectD{0, 0, w, h}, TRectD{dest.Left, dest.Top, dest.Left + w, dest.Top + h}, o, true);
  } else {
    // A caption wider than the button starts at 2 and runs off the right, so its beginning stays
    // readable.
    DrawCaption(*c, FText, std::max(2.0, (Width() - CaptionWidth(FText)) / 2), Height() / 2 + 4, o);
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TControl::MouseUp(Button, Shift, AX, AY);
  // Releasing outside the button does not click. The right and bottom edges count as outside: at
  // width 23, 22.9 clicks and 23 does not.
  if (Button == mbLeft && Enabled() && AX >= 0 && AY >= 0 && AX < Width() && AY < Height()) Click();
}

// --- TToolBar -------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TControl(AOwner) { SetHeight(40); }

void TToolBar::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  c->FillRect(LocalRect(), 0, 0, AllCorners, AbsoluteOpacity(), TBrush(bkSolid, 0xFFF0F0F0));
  // The half pixel centres the line on the bottom pixel row; at height 40 it lies at 39.5.
  c->DrawLine(TPointD{0, Height() - 0.5}, TPointD{Width(), Height() - 0.5}, AbsoluteOpacity(),
              TStrokeBrush(bkSolid, 0xFFC8C8C8));
}

void TToolBar::Resize() {
  TControl::Resize();
  Arrange();
}

void TToolBar::ChildrenChanged() { Arrange(); }

void TToolBar::Loaded() {
  TControl::Loaded();
  Arrange();
}

// Places the children in their order, from left to right and centred vertically. Hidden children
// and those with an alignment of their own take no room. With Spacing 4 and buttons of 23 by 22 on
// a bar 40 high, the first goes to (4, 9) and the second to (31, 9).
void TToolBar::Arrange() {
  float left = Spacing;
  for (int i = 0; i < ChildrenCount(); ++i) {
    TControl* c = Children(i);
    if (!c->Visible() || c->Align() != alNone) continue;
    c->SetPosition(left, std::round((Height() - c->Height()) / 2));
    left += c->Width() + Spacing;
  }
}

// --- TColorComboBox -------------------------------------------------------------------------------

TColorComboBox::TColorComboBox(TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
  SetSize(100, 22);
}

const std::vector<TColorComboBox::TNamedColor>& TColorComboBox::NamedColors() {
  // The position in this table is the index that ItemIndex answers and Choose takes, so inserting
  // or reordering entries changes what stored indices mean.
  static const std::vector<TNamedColor> colors = {
      {u"Black", 0xFF000000},   {u"Maroon", 0xFF800000},  {u"Green", 0xFF008000},
      {u"Olive", 0xFF808000},   {u"Navy", 0xFF000080},    {u"Purple", 0xFF800080},
      {u"Teal", 0xFF008080},    {u"Gray", 0xFF808080},    {u"Silver", 0xFFC0C0C0},
      {u"Red", 0xFFFF0000},     {u"Lime", 0xFF00FF00},    {u"Yellow", 0xFFFFFF00},
      {u"Blue", 0xFF0000FF},    {u"Fuchsia", 0xFFFF00FF}, {u"Aqua", 0xFF00FFFF},
      {u"White", 0xFFFFFFFF},   {u"Orange", 0xFFFFA500},  {u"Brown", 0xFFA52A2A},
      {u"Pink", 0xFFFFC0CB},    {u"Gold", 0xFFFFD700},    {u"Skyblue", 0xFF87CEEB},
      {u"Darkgreen", 0xFF006400}, {u"Indigo", 0xFF4B0082}, {u"Lightgray", 0xFFD3D3D3},
  };
  return colors;
}

int TColorComboBox::ItemIndex() const {
  const auto& colors = NamedColors();
  // The whole value is compared, alpha included: 0xFFFF0000 is found as Red, while 0x80FF0000
  // matches nothing and gives -1.
  for (size_t i = 0; i < colors.size(); ++i)
    if (colors[i].Color == FColor) return static_cast<int>(i);
  return -1;
}

// Setting the colour from code does not call OnChange; only Choose does.
void TColorComboBox::SetColor(TAlphaColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  NativeChanged(this);
}

void TColorComboBox::Choose(int Index) {
  const auto& colors = NamedColors();
  if (Index < 0 || Index >= static_cast<int>(colors.size())) return;
  // Compared before SetColor, which overwrites FColor and would make the two always equal.
  const bool changed = colors[static_cast<size_t>(Index)].Color != FColor;
  SetColor(colors[static_cast<size_t>(Index)].Color);
  if (changed && OnChange) {
    TNotifyEvent change = OnChange;
    change(this);
  }
  // Fires for a choice of the current colour too, unlike OnChange. An index outside the table has
  // already returned and fires neither.
  if (OnClick) {
    TNotifyEvent click = OnClick;
    click(this);
  }
}

String TColorComboBox::ColorText() const {
  const int i = ItemIndex();
  if (i >= 0) return NamedColors()[static_cast<size_t>(i)].Name;
  // The name is tried first, then the alpha: 0x00FFFFFF reads "Transparent", 0xFF123456 reads
  // "#123456" and 0x80123456 keeps its alpha as "#80123456".
  if ((FColor >> 24) == 0) return u"Transparent";
  return u"#" + ((FColor >> 24) == 0xFF ? IntToHex(FColor & 0xFFFFFF, 6) : IntToHex(FColor, 8));
}

void TColorComboBox::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  const double o = AbsoluteOpacity();
  c->FillRect(LocalRect(), 2, 2, AllCorners, o, TBrush(bkSolid, 0xFFFFFFFF));
  c->DrawRect(LocalRect(), 2, 2, AllCorners, o, TStrokeBrush(bkSolid, 0xFF808080));
  // Every colour shows its swatch; one that is not opaque lies over a
  // chequer board, so that a transparent one reads as "no colour".
  const TRectD swatch{4, 4, 4 + std::round((Height() - 8) * 1.5), Height() - 4};
  if ((FColor >> 24) != 0xFF) {
    constexpr double kCell = 4;
    const TBrush grey(bkSolid, 0xFFC8C8C8);
    // Cells are counted from the swatch's corner and cut off at its edges. At height 22 the swatch
    // is 21 by 14, so the last column is 1 pixel wide and the last row 2 high. Every other cell
    // stays the white of the background.
    for (double y = swatch.Top; y < swatch.Bottom; y += kCell)
      for (double x = swatch.Left; x < swatch.Right; x += kCell)
        if (static_cast<int>((x - swatch.Left + y - swatch.Top) / kCell) % 2 == 1)
          c->FillRect(TRectD{x, y, std::min(x + kCell, swatch.Right), std::min(y + kCell, swatch.Bottom)}, 0, 0,
                      AllCorners, o, grey);
  }
  // Drawn after the board, so that a translucent colour blends with the cells and a fully
  // transparent one leaves them bare.
  c->FillRect(swatch, 0, 0, AllCorners, o, TBrush(bkSolid, FColor));
  c->DrawRect(swatch, 0, 0, AllCorners, o, TStrokeBrush(bkSolid, 0xFF404040));
  DrawCaption(*c, ColorText(), swatch.Right + 4, Height() / 2 + 4, o);
}

// --- TGroupBox ------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TControl(AOwner) { SetSize(120, 100); }

void TGroupBox::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Repaint();
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  const double o = AbsoluteOpacity();
  // The frame runs through the middle of the caption line and leaves a
  // gap for the caption.
  const double top = 7.5, capLeft = 8, capRight = FText.empty() ? capLeft : capLeft + CaptionWidth(FText) + 6;
  const TStrokeBrush pen(bkSolid, 0xFFA0A0A0);
  const double r = Width() - 0.5, b = Height() - 0.5;
  c->DrawLine(TPointD{0.5, top}, TPointD{capLeft, top}, o, pen);
  // A caption 40 wide puts capRight at 54; the text is drawn from 11 to 51 and has 3 pixels free
  // on both sides. With no caption both ends are at 8 and the top line is unbroken.
  c->DrawLine(TPointD{capRight, top}, TPointD{r, top}, o, pen);
  c->DrawLine(TPointD{r, top}, TPointD{r, b}, o, pen);
  c->DrawLine(TPointD{r, b}, TPointD{0.5, b}, o, pen);
  c->DrawLine(TPointD{0.5, b}, TPointD{0.5, top}, o, pen);
  DrawCaption(*c, FText, capLeft + 3, 12, o);
}

// --- TSpinBox -------------------------------------------------------------------------------------

TSpinBox::TSpinBox(TComponent* AOwner) : TNumberBox(AOwner) { SetText(u"0"); }

// The text is the only store of the value and is parsed at each call. Text that is empty, not a
// number or not finite counts as Min; a number outside Min and Max is returned as it is, since
// only SetValue clamps.
double TSpinBox::Value() const {
  double v = 0;
  return TryStrToFloat(Trim(Text()), v) && std::isfinite(v) ? v : Min;
}

void TSpinBox::SetValue(double AValue) {
  // Min and Max may be given in either order; std::clamp needs the lower bound first and is
  // undefined otherwise. NaN and both infinities become the lower bound.
  const double lo = std::min(Min, Max), hi = std::max(Min, Max);
  double v = std::isfinite(AValue) ? std::clamp(AValue, lo, hi) : lo;
  if (ValueType == vtInteger) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    v = std::nearbyint(v);
    SetText(IntToStr(static_cast<int64_t>(v)));
  } else {
    String t = FloatToStrF(v, ffFixed, 15, std::clamp(DecimalDigits, 0, 15));
    // The text carries a point even where the formatting wrote a decimal comma.
    for (Char& ch : t)
      if (ch == u',') ch = u'.';
    SetText(t);
  }
}

void TSpinBox::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  if ((Key == vkUp || Key == vkDown) && !ReadOnly() && Enabled()) {
    // Steps from the parsed text, and SetValue clamps the result, so a step past a limit stops on
    // it. From unreadable text, Up gives Min plus Increment.
    SetValue(Value() + (Key == vkUp ? Increment : -Increment));
    // A zero key marks the press as used; the inherited handling is skipped, so the arrow does not
    // act a second time.
    Key = 0;
    return;
  }
  TNumberBox::KeyDown(Key, KeyChar, Shift);
}

// --- registration ---------------------------------------------------------------------------------

void RegisterToolControlsRtti() {
  static std::once_flag once;
  // Repeated calls, also from several threads, register the classes once; a caller that arrives
  // during the first run waits until it is complete.
  std::call_once(once, [] {
    RegisterRtti<TSpeedButton>()
        .Property(u"Text", TypeInfo<String>(), [](const TSpeedButton& B) { return B.Text(); },
                  [](TSpeedButton& B, String V) { B.SetText(V); })
        .Property(u"StaysPressed", TypeInfo<bool>(), [](const TSpeedButton& B) { return B.StaysPressed(); },
                  [](TSpeedButton& B, bool V) { B.SetStaysPressed(V); })
        .Property(u"IsPressed", TypeInfo<bool>(), [](const TSpeedButton& B) { return B.IsPressed(); },
                  [](TSpeedButton& B, bool V) { B.SetIsPressed(V); })
        .Property(u"Images", TypeInfo<TImageList*>(), [](const TSpeedButton& B) { return B.Images(); },
                  [](TSpeedButton& B, TImageList* V) { B.SetImages(V); })
        .Property(u"ImageIndex", TypeInfo<int>(), [](const TSpeedButton& B) { return B.ImageIndex(); },
                  [](TSpeedButton& B, int V) { B.SetImageIndex(V); })
        .Property(u"Action", TypeInfo<TAction*>(), [](const TSpeedButton& B) { return B.Action(); },
                  [](TSpeedButton& B, TAction* V) { B.SetAction(V); })
        .Property(u"OnClick", TypeInfo<TNotifyEvent>(), [](const TSpeedButton& B) { return B.OnClick; },
                  [](TSpeedButton& B, TNotifyEvent V) { B.OnClick = std::move(V); });
    RegisterRtti<TActionList>().Property(
        u"Images", TypeInfo<TImageList*>(), [](const TActionList& L) { return L.Images; },
        [](TActionList& L, TImageList* V) { L.Images = V; });
    // An action written inside an action list joins it.
    RegisterComponentNesting([](TComponent* Parent, TComponent* Child) {
      auto* list = ObjectAs<TActionList>(Parent);
      auto* action = ObjectAs<TAction>(Child);
      // False leaves any other pair of parent and child unclaimed by this rule.
      if (!list || !action) return false;
      action->SetActionList(list);
      return true;
    });
    RegisterRtti<TToolBar>();
    // The colour travels as a 64-bit integer because an opaque one does not fit a signed 32-bit:
    // 0xFF000000 is 4278190080.
    RegisterRtti<TColorComboBox>()
        .Property(u"Color", TypeInfo<int64_t>(), [](const TColorComboBox& C) { return int64_t(C.Color()); },
                  [](TColorComboBox& C, int64_t V) { C.SetColor(static_cast<TAlphaColor>(V)); })
        .Property(u"OnChange", TypeInfo<TNotifyEvent>(), [](const TColorComboBox& C) { return C.OnChange; },
                  [](TColorComboBox& C, TNotifyEvent V) { C.OnChange = std::move(V); })
        .Property(u"OnClick", TypeInfo<TNotifyEvent>(), [](const TColorComboBox& C) { return C.OnClick; },
                  [](TColorComboBox& C, TNotifyEvent V) { C.OnClick = std::move(V); });
    RegisterRtti<TGroupBox>().Property(
        u"Text", TypeInfo<String>(), [](const TGroupBox& G) { return G.Text(); },
        [](TGroupBox& G, String V) { G.SetText(V); });
    // Min, Max and Increment are stored without touching the text. Value is clamped to the limits
    // in force when it is set, so limits have to be assigned before it to count.
    RegisterRtti<TSpinBox>()
        .Property(u"Value", TypeInfo<double>(), [](const TSpinBox& S) { return S.Value(); },
                  [](TSpinBox& S, double V) { S.SetValue(V); })
        .Property(u"Min", TypeInfo<double>(), [](const TSpinBox& S) { return S.Min; },
                  [](TSpinBox& S, double V) { S.Min = V; })
        .Property(u"Max", TypeInfo<double>(), [](const TSpinBox& S) { return S.Max; },
                  [](TSpinBox& S, double V) { S.Max = V; })
        .Property(u"Increment", TypeInfo<double>(), [](const TSpinBox& S) { return S.Increment; },
                  [](TSpinBox& S, double V) { S.Increment = V; });
  });
}

}  // namespace ht
