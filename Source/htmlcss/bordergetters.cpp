// Border, outline and corner getters of the computed style. A side's border
// may be declared in its longhands, the side shorthand, the all-sides
// shorthands and "border"; the first suitable declaration in FProps (the
// strongest) decides.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylegetters_impl.h"
#include "htutils/strutils.h"

namespace ht {

using namespace styleimpl;

namespace {

struct TSideIds {
  TCSSProperty Side, Color, Style, Width;
};
constexpr TSideIds TopIds{cspBorderTop, cspBorderTopColor, cspBorderTopStyle, cspBorderTopWidth};
constexpr TSideIds RightIds{cspBorderRight, cspBorderRightColor, cspBorderRightStyle, cspBorderRightWidth};
constexpr TSideIds BottomIds{cspBorderBottom, cspBorderBottomColor, cspBorderBottomStyle, cspBorderBottomWidth};
constexpr TSideIds LeftIds{cspBorderLeft, cspBorderLeftColor, cspBorderLeftStyle, cspBorderLeftWidth};

constexpr TCSSProperty Corners[] = {cspBorderTopLeftRadius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
                                    cspBorderBottomRightRadius};

bool IsLineStyle(const TCSSToken& T, TLineStyle& S) {
  return T.CType == ctIdent && StrToEnumValue<TLineStyle>(u"ls", T.Name, S);
}

// The first identifier naming a line style in a shorthand; lsNone without.
TLineStyle ShorthandStyle(const TCSSValue* V) {
  TLineStyle s;
  for (const TCSSToken& t : V->Tokens)
    if (IsLineStyle(t, s)) return s;
  return lsNone;
}

// The colour in a border or outline shorthand: line styles are skipped, a
// name that gives a colour ends the scan (other names do not), a hash or a
// function is the colour.
void ScanColor(TCSSValue* V, uint32_t& Color) {
  TCSSTokenSequence ts;
  ts.Init(&V->Tokens);
  for (; ts.T; ts.Next()) {
    TLineStyle ls;
    switch (ts.T->CType) {
      case ctIdent: {
        if (IsLineStyle(*ts.T, ls)) break;
        uint32_t c = 0;
        ts.ReadColor(c);
        if (c != 0) {
          Color = c;
          return;
        }
        break;
      }
      case ctHash:
      case ctFunction:
        ts.ReadColor(Color);
        return;
      default:
        break;
    }
    if (!ts.T) return;
  }
}

// The width in a border or outline shorthand: "none" gives none (M stays
// auto), the keywords 1, 3 and 5 px, a number or dimension itself.
void ScanWidth(TCSSValue* V, TMeasure& M) {
  TCSSTokenSequence ts;
  ts.Init(&V->Tokens);
  for (; ts.T; ts.Next()) {
    const TCSSToken& t = *ts.T;
    switch (t.CType) {
      case ctIdent:
        if (SameText(t.Name, u"none")) return;
        if (SameText(t.Name, u"thin")) return SetPx(M, 1);
        if (SameText(t.Name, u"medium")) return SetPx(M, 3);
        if (SameText(t.Name, u"thick")) return SetPx(M, 5);
        break;
      case ctNumber:
      case ctDimension:
        M.Decode(ts);
        M.Calc = nullptr;
        return;
      case ctFunction: {
        uint32_t c = 0;
        ts.ReadColor(c);  // passes over an rgb() colour
        break;
      }
      default:
        break;
    }
    if (!ts.T) return;
  }
}

}  // namespace

uint32_t TBaseElementStyle::DefaultBorderColorOf() const {
  return FElement ? FElement->DefaultBorderColor() : 0xFF808080u;
}

// The colour of a colour declaration (border-color, a colour longhand,
// outline-color); "inherit" keeps Color.
static void DeclaredColor(TBaseElementStyle* S, TCSSValue* V, uint32_t& Color) {
  if (V->Tokens.empty() || V->Inherit) return;
  const TCSSToken& t = V->Tokens[0];
  if (t.CType == ctFunction && SameText(t.Name, u"var")) {
    TCSSTokenSequence ts;
    ts.Init(&V->Tokens);
    S->ResolveVariable(ts);
    ts.ReadColor(Color);
    return;
  }
  Color = t.Color;
}

// --- sides ------------------------------------------------------------------------------

TLineStyle TBaseElementStyle::BorderSideStyle(TCSSProperty Side, TCSSProperty StyleLonghand, int Index) {
  if (!Declares(this, {cspBorder, cspBorderStyle, StyleLonghand, Side})) {
    // A cell of a table with a border attribute gets its line from layout.
    if (fDisplay != dsTableCell || !FElement) return lsNone;
    const float w = Index == 0   ? FElement->BorderTop
                    : Index == 1 ? FElement->BorderRight
                    : Index == 2 ? FElement->BorderBottom
                                 : FElement->BorderLeft;
    return w != 0 ? lsSolid : lsNone;
  }
  PCSSValue v = FirstOf(this, {StyleLonghand, cspBorderStyle, cspBorder, Side});
  if (!v || v->Tokens.empty()) return lsNone;
  const TCSSProperty id = IdOf(v);
  TLineStyle s = lsNone;
  if (id == StyleLonghand) return KeywordOf(v, s) ? s : lsNone;
  if (id == cspBorderStyle) {
    const TCSSToken& t = v->Tokens[BoxValueIndex(v->Tokens.size(), std::clamp(Index, 0, 3))];
    return IsLineStyle(t, s) ? s : lsNone;
  }
  return ShorthandStyle(v);
}

uint32_t TBaseElementStyle::BorderSideColor(TCSSProperty Side, TCSSProperty ColorLonghand,
                                            TCSSProperty StyleLonghand) {
  // "border" is listed too: a border declaration that reaches the style
  // whole carries its colour.
  if (!Declares(this, {cspBorderColor, Side, ColorLonghand, StyleLonghand, cspBorder}) &&
      fDisplay != dsTableCell)
    return 0;
  uint32_t c = 0;
  if (TransitionColor(cspBorderColor, c) || TransitionColor(ColorLonghand, c)) return c;
  c = DefaultBorderColorOf();
  PCSSValue v = FirstOf(this, {cspBorderColor, ColorLonghand, cspBorder, Side});
  if (!v) return c;
  const TCSSProperty id = IdOf(v);
  if (id == cspBorderColor || id == ColorLonghand)
    DeclaredColor(this, v, c);
  else
    ScanColor(v, c);
  return c;
}

void TBaseElementStyle::BorderSideWidth(TCSSProperty Side, TCSSProperty WidthLonghand, TMeasure& M) {
  M.Init(this);
  if (!Declares(this, {cspBorder, cspBorderWidth, WidthLonghand, Side})) return;
  if (TransitionMeasure(cspBorderWidth, M) || TransitionMeasure(WidthLonghand, M)) return;
  PCSSValue v = FirstOf(this, {cspBorderWidth, WidthLonghand, cspBorder, Side});
  if (!v) return;
  const TCSSProperty id = IdOf(v);
  if (id == cspBorderWidth || id == WidthLonghand)
    TakeValue(M, v->Measure);
  else
    ScanWidth(v, M);
}

TMeasure TBaseElementStyle::SideWidth(TCSSProperty Side, TCSSProperty WidthLonghand, TCSSProperty StyleLonghand,
                                      int Index) {
  TMeasure m;
  BorderSideWidth(Side, WidthLonghand, m);
  const TLineStyle s = BorderSideStyle(Side, StyleLonghand, Index);
  if (s == lsNone || s == lsHidden) {
    m.Init(this);
    SetPx(m, 0);
  } else if (m.Auto()) {
    SetPx(m, 3);
  }
  return m;
}

float TBaseElementStyle::SideWidthPx(TCSSProperty Side, TCSSProperty WidthLonghand, TCSSProperty StyleLonghand,
                                     int Index) {
  // A width declared without any line style draws nothing.
  if (!GeneralProps.Contains(cgBorder) || !Declares(this, {cspBorder, cspBorderStyle, StyleLonghand, Side}))
    return 0;
  return LinedWidthPx(Side, WidthLonghand, BorderSideStyle(Side, StyleLonghand, Index));
}

float TBaseElementStyle::LinedWidthPx(TCSSProperty Side, TCSSProperty WidthLonghand, TLineStyle Style) {
  if (Style == lsNone || Style == lsHidden) return 0;
  TMeasure m;
  BorderSideWidth(Side, WidthLonghand, m);
  return m.Auto() ? 3.0f : m.ToPixels();
}

uint32_t TBaseElementStyle::BorderTopColor() { return BorderSideColor(TopIds.Side, TopIds.Color, TopIds.Style); }
uint32_t TBaseElementStyle::BorderRightColor() {
  return BorderSideColor(RightIds.Side, RightIds.Color, RightIds.Style);
}
uint32_t TBaseElementStyle::BorderBottomColor() {
  return BorderSideColor(BottomIds.Side, BottomIds.Color, BottomIds.Style);
}
uint32_t TBaseElementStyle::BorderLeftColor() { return BorderSideColor(LeftIds.Side, LeftIds.Color, LeftIds.Style); }

TLineStyle TBaseElementStyle::BorderTopStyle() { return BorderSideStyle(TopIds.Side, TopIds.Style, 0); }
TLineStyle TBaseElementStyle::BorderRightStyle() { return BorderSideStyle(RightIds.Side, RightIds.Style, 1); }
TLineStyle TBaseElementStyle::BorderBottomStyle() { return BorderSideStyle(BottomIds.Side, BottomIds.Style, 2); }
TLineStyle TBaseElementStyle::BorderLeftStyle() { return BorderSideStyle(LeftIds.Side, LeftIds.Style, 3); }

TMeasure TBaseElementStyle::BorderTopWidth() { return SideWidth(TopIds.Side, TopIds.Width, TopIds.Style, 0); }
TMeasure TBaseElementStyle::BorderRightWidth() {
  return SideWidth(RightIds.Side, RightIds.Width, RightIds.Style, 1);
}
TMeasure TBaseElementStyle::BorderBottomWidth() {
  return SideWidth(BottomIds.Side, BottomIds.Width, BottomIds.Style, 2);
}
TMeasure TBaseElementStyle::BorderLeftWidth() { return SideWidth(LeftIds.Side, LeftIds.Width, LeftIds.Style, 3); }

float TBaseElementStyle::BorderTopWidthPx() { return SideWidthPx(TopIds.Side, TopIds.Width, TopIds.Style, 0); }
float TBaseElementStyle::BorderRightWidthPx() {
  return SideWidthPx(RightIds.Side, RightIds.Width, RightIds.Style, 1);
}
float TBaseElementStyle::BorderBottomWidthPx() {
  return SideWidthPx(BottomIds.Side, BottomIds.Width, BottomIds.Style, 2);
}
float TBaseElementStyle::BorderLeftWidthPx() {
  return SideWidthPx(LeftIds.Side, LeftIds.Width, LeftIds.Style, 3);
}

bool TBaseElementStyle::BorderPresent() {
  if (!GeneralProps.Contains(cgBorder)) return false;
  if (PropertySet.Contains(cspBorderTopLeftRadius)) return true;
  return BorderTopStyle() != lsNone || BorderRightStyle() != lsNone || BorderBottomStyle() != lsNone ||
         BorderLeftStyle() != lsNone;
}

bool TBaseElementStyle::BorderOneStyle() {
  if (!GeneralProps.Contains(cgBorder)) return true;
  const TLineStyle s = BorderTopStyle();
  if (BorderRightStyle() != s || BorderBottomStyle() != s || BorderLeftStyle() != s) return false;
  // One line style on every side: a side draws when a style reaches it, so
  // the widths follow from that style without looking it up again.
  if (s != lsNone && s != lsHidden) {
    const TSideIds* sides[] = {&TopIds, &RightIds, &BottomIds, &LeftIds};
    float w[4];
    for (int i = 0; i < 4; ++i) {
      const TSideIds& d = *sides[i];
      w[i] = Declares(this, {cspBorder, cspBorderStyle, d.Style, d.Side}) ? LinedWidthPx(d.Side, d.Width, s) : 0;
    }
    if (w[1] != w[0] || w[2] != w[0] || w[3] != w[0]) return false;
  }
  if (!Declares(this, {cspBorderColor, cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor,
                       cspBorderLeftColor}))
    return true;
  const uint32_t top = BorderTopColor(), right = BorderRightColor();
  const uint32_t bottom = BorderBottomColor(), left = BorderLeftColor();
  return top == right && bottom == left && top == bottom;
}

// --- corners -------------------------------------------------------------------------------

void TBaseElementStyle::CornerRadius(TCSSProperty Corner, TMeasure& RX, TMeasure& RY) {
  RX.Init(this);
  SetPx(RX, 0);
  RY.Init(this);
  SetPx(RY, 0);
  if (!Declares(this, {Corner, cspBorderRadius})) return;
  float bw = 0, bh = 0;
  if (FElement) {
    const TStyledHTMLNode& e = *FElement;
    bw = e.InnerWidth + e.FPaddingLeft + e.FPaddingRight + e.BorderLeft + e.BorderRight;
    bh = e.InnerHeight + e.PaddingTop + e.PaddingBottom + e.BorderTop + e.BorderBottom;
  }
  // The results never refer to the bases (locals here) after the call. A
  // percentage of the zoomed box is divided by the zoom, which pixel values
  // get again when they are converted.
  auto toPixels = [this](TMeasure& M, float Base) {
    if (M.Relative() || M.Calc) {
      M.Parent = &Base;
      const float px = M.ToPixels();
      SetPx(M, Zoom != 0 ? px / Zoom : px);
    }
    M.Parent = nullptr;
  };
  if (TransitionMeasure(cspBorderRadius, RX) || TransitionMeasure(Corner, RX)) {
    toPixels(RX, bw);
    RY.Assign(RX);
    return;
  }
  PCSSValue v = FirstOf(this, {cspBorderRadius, Corner});
  if (!v || v->Tokens.empty()) return;
  TakeValue(RX, v->Measure);
  if (v->Tokens.size() > 2 && IsSlash(v->Tokens[1]))
    DecodeToken(v, 2, RY);
  else
    RY.Assign(RX);
  toPixels(RX, bw);
  toPixels(RY, bh);
}

void TBaseElementStyle::BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(Corners[0], RX, RY); }
void TBaseElementStyle::BorderTopRightRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(Corners[1], RX, RY); }
void TBaseElementStyle::BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(Corners[2], RX, RY); }
void TBaseElementStyle::BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(Corners[3], RX, RY); }

void TBaseElementStyle::BorderRadius(TMeasure& RX, TMeasure& RY) {
  RX.Init(this);
  SetPx(RX, 0);
  RY.Init(this);
  SetPx(RY, 0);
  if (!Declares(this, {cspBorderRadius, cspBorderTopLeftRadius})) return;
  const float* base = nullptr;
  if (FElement) base = FElement->InnerWidth > FElement->InnerHeight ? &FElement->InnerWidth : &FElement->InnerHeight;
  RX.Parent = base;
  RY.Parent = base;
  if (TransitionMeasure(cspBorderRadius, RX) || TransitionMeasure(cspBorderTopLeftRadius, RX)) {
    RY.Assign(RX);
    return;
  }
  PCSSValue v = FirstOf(this, {cspBorderRadius, cspBorderTopLeftRadius});
  if (!v || v->Tokens.empty()) return;
  TakeValue(RX, v->Measure);
  if (IdOf(v) == cspBorderRadius && v->Tokens.size() > 2 && IsSlash(v->Tokens[1]))
    DecodeToken(v, 2, RY);
  else
    RY.Assign(RX);
}

void TBaseElementStyle::MaxBorderRadiusXY(float& RX, float& RY) {
  RX = 0;
  RY = 0;
  if (!Declares(this, {cspBorderRadius, Corners[0], Corners[1], Corners[2], Corners[3]})) return;
  for (TCSSProperty c : Corners) {
    TMeasure x, y;
    CornerRadius(c, x, y);
    RX = std::max(RX, x.ToPixels());
    RY = std::max(RY, y.ToPixels());
  }
}

int TBaseElementStyle::MaxBorderRadius() {
  float x, y;
  MaxBorderRadiusXY(x, y);
  return RoundToInt(std::max(x, y));
}

bool TBaseElementStyle::BorderOneRadius(float RX, float RY, float MaxRadius) {
  const bool declared = Declares(this, {cspBorderRadius, Corners[0], Corners[1], Corners[2], Corners[3]});
  if (RX == 0 && RY == 0 && !declared) return true;
  for (TCSSProperty c : Corners) {
    TMeasure x, y;
    CornerRadius(c, x, y);
    if (std::fabs(std::min(x.ToPixels(), MaxRadius) - RX) > 1) return false;
    if (std::fabs(std::min(y.ToPixels(), MaxRadius) - RY) > 1) return false;
  }
  return true;
}

// --- outline -------------------------------------------------------------------------------

TLineStyle TBaseElementStyle::OutlineStyle() {
  if (!Declares(this, {cspOutline, cspOutlineStyle})) return lsNone;
  PCSSValue v = FirstOf(this, {cspOutline, cspOutlineStyle});
  if (!v) return lsNone;
  TLineStyle s;
  if (IdOf(v) == cspOutlineStyle) return KeywordOf(v, s) ? s : lsNone;
  return ShorthandStyle(v);
}

float TBaseElementStyle::OutlineWidthPx() {
  if (!Declares(this, {cspOutline, cspOutlineWidth})) return 0;
  float n;
  if (TransitionNumber(cspOutlineWidth, n)) return n;
  PCSSValue v = FirstOf(this, {cspOutline, cspOutlineWidth});
  if (!v) return 0;
  TMeasure m;
  m.Init(this);
  if (IdOf(v) == cspOutlineWidth)
    TakeValue(m, v->Measure);
  else
    ScanWidth(v, m);
  return m.ToPixels();
}

uint32_t TBaseElementStyle::OutlineColor() {
  if (!Declares(this, {cspOutline, cspOutlineColor})) return 0;
  uint32_t c = 0;
  if (TransitionColor(cspOutlineColor, c)) return c;
  c = DefaultBorderColorOf();
  PCSSValue v = FirstOf(this, {cspOutline, cspOutlineColor});
  if (!v) return c;
  if (IdOf(v) == cspOutlineColor)
    DeclaredColor(this, v, c);
  else
    ScanColor(v, c);
  return c;
}

}  // namespace ht
