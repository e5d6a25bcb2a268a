// Border, outline and corner getters of the computed style. A side's border
// may be declared in its longhands, the side shorthand, the all-sides
// shorthands and "border"; the first suitable declaration in FProps (the
// strongest) decides.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "htmlcss/borderrecord.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylegetters_impl.h"
#include "htutils/colors.h"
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
  // A word that names no colour ("currentcolor", "initial") leaves the
  // default, the text's colour.
  if (t.Color != clInvalid) Color = t.Color;
}

// --- the border record ------------------------------------------------------------------

namespace {

constexpr TSideIds kSideIds[TBorderRecord::kSides] = {TopIds, RightIds, BottomIds, LeftIds};

constexpr TCSSProperty kBorderIds[TBorderRecord::kIds] = {
    cspBorder,           cspBorderStyle,       cspBorderColor,         cspBorderWidth,
    cspBorderTop,        cspBorderRight,       cspBorderBottom,        cspBorderLeft,
    cspBorderTopColor,   cspBorderRightColor,  cspBorderBottomColor,   cspBorderLeftColor,
    cspBorderTopStyle,   cspBorderRightStyle,  cspBorderBottomStyle,   cspBorderLeftStyle,
    cspBorderTopWidth,   cspBorderRightWidth,  cspBorderBottomWidth,   cspBorderLeftWidth,
    cspBorderRadius,     cspBorderTopLeftRadius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
    cspBorderBottomRightRadius};

// The slot of each property id in a record (-1: not a border property).
struct TBorderSlots {
  int8_t Of[EnumCount<TCSSProperty>()];
  constexpr TBorderSlots() : Of{} {
    for (int8_t& s : Of) s = -1;
    for (int i = 0; i < TBorderRecord::kIds; ++i) Of[static_cast<size_t>(kBorderIds[i])] = static_cast<int8_t>(i);
  }
};
constexpr TBorderSlots kSlots;

// Where the slots of kBorderIds start: the all-sides properties come
// first, then the side shorthands, then each kind of longhand in side
// order.
constexpr int kFirstSideSlot = 4, kFirstColorSlot = 8, kFirstWidthSlot = 16;
static_assert(kBorderIds[kFirstSideSlot] == cspBorderTop && kBorderIds[kFirstColorSlot] == cspBorderTopColor &&
              kBorderIds[kFirstColorSlot + 3] == cspBorderLeftColor &&
              kBorderIds[kFirstWidthSlot] == cspBorderTopWidth && kBorderIds[kFirstWidthSlot + 3] == cspBorderLeftWidth);

int SideOf(TCSSProperty Side) {
  for (int i = 0; i < TBorderRecord::kSides; ++i)
    if (kSideIds[i].Side == Side) return i;
  return 0;
}

int CornerIndex(TCSSProperty Corner) {
  for (int i = 0; i < 4; ++i)
    if (Corners[i] == Corner) return i;
  return 0;
}

}  // namespace

TBorderRecord::TBorderRecord(TBaseElementStyle* AStyle) : S(AStyle) {}

namespace {
std::atomic<uint64_t> GStyleEpoch{1};

// The kept records of one thread (painting threads do not share them), by
// style, and the epoch they were kept in.
struct TKeptRecords {
  std::unordered_map<const TBaseElementStyle*, TBorderRecord> Records;
  uint64_t Epoch = 0;
  // The record asked for last: a box's painters (shadow, border, outline)
  // ask for it one after another.
  const TBaseElementStyle* LastStyle = nullptr;
  TBorderRecord* Last = nullptr;
};
thread_local TKeptRecords tKept;
}  // namespace

uint64_t StyleEpoch() { return GStyleEpoch.load(std::memory_order_relaxed); }
void AdvanceStyleEpoch() { GStyleEpoch.fetch_add(1, std::memory_order_relaxed); }

TBorderRecord& TBorderRecord::Kept(TBaseElementStyle* AStyle, TFreshBorderRecord& Fresh) {
  if (AStyle->Transitions || AStyle->Animation) return Fresh.Make(AStyle);
  const uint64_t epoch = StyleEpoch();
  TKeptRecords& kept = tKept;
  if (kept.Epoch != epoch) {
    // Records of styles gone since are never asked for again (a style at
    // the same address comes with a new epoch): dropped now and then.
    if (kept.Records.size() > 4096) kept.Records.clear();
    kept.Epoch = epoch;
    kept.Last = nullptr;
  }
  if (kept.Last && kept.LastStyle == AStyle) {
    kept.Last->Refresh();
    return *kept.Last;
  }
  TBorderRecord& r = kept.Records.try_emplace(AStyle, AStyle).first->second;
  kept.LastStyle = AStyle;
  kept.Last = &r;
  if (r.FEpoch != epoch) {
    r = TBorderRecord(AStyle);
    r.FEpoch = epoch;
  } else {
    r.Refresh();
  }
  return r;
}

void TBorderRecord::Refresh() {
  FColorKnown &= static_cast<uint8_t>(~FColorDefault);
  FColorDefault = 0;
  // A cell without a line style of its own takes its lines from layout.
  if (S->fDisplay == dsTableCell) FStyleKnown &= FStyleDeclared;
  if (FCornerKnown) {
    float w, h;
    CornerBases(w, h);
    if (FCornerOfView || w != FCornerW || h != FCornerH || S->Zoom != FCornerZoom) FCornerKnown = 0;
  }
}

void TBorderRecord::Scan() {
  FScanned = true;
  std::fill(std::begin(FFirst), std::end(FFirst), kNone);
  const std::vector<PCSSValue>& props = S->FProps;
  if (props.size() >= kNone) {
    FLong = true;
    return;
  }
  for (size_t i = 0; i < props.size(); ++i) {
    const int slot = kSlots.Of[static_cast<size_t>(IdOf(props[i]))];
    if (slot >= 0 && FFirst[slot] == kNone) FFirst[slot] = static_cast<uint16_t>(i);
  }
}

TCSSValue* TBorderRecord::FirstOf(std::initializer_list<TCSSProperty> IDs) {
  if (!FScanned) Scan();
  if (FLong) return styleimpl::FirstOf(S, IDs);
  uint16_t best = kNone;
  for (TCSSProperty id : IDs) {
    const int slot = kSlots.Of[static_cast<size_t>(id)];
    if (slot < 0) return styleimpl::FirstOf(S, IDs);
    best = std::min(best, FFirst[slot]);
  }
  return best == kNone ? nullptr : S->FProps[best];
}

TLineStyle TBorderRecord::SideStyle(int Side) {
  Side = std::clamp(Side, 0, kSides - 1);
  if (FStyleKnown >> Side & 1) return FStyles[Side];
  const TSideIds& d = kSideIds[Side];
  TLineStyle s = lsNone;
  if (Declares(S, {cspBorder, cspBorderStyle, d.Style, d.Side})) FStyleDeclared |= static_cast<uint8_t>(1 << Side);
  if (!(FStyleDeclared >> Side & 1)) {
    // A cell of a table with a border attribute gets its line from layout.
    if (S->fDisplay == dsTableCell && S->FElement) {
      const TStyledHTMLNode& e = *S->FElement;
      const float w = Side == 0 ? e.BorderTop : Side == 1 ? e.BorderRight : Side == 2 ? e.BorderBottom : e.BorderLeft;
      if (w != 0) s = lsSolid;
    }
  } else if (PCSSValue v = FirstOf({d.Style, cspBorderStyle, cspBorder, d.Side}); v && !v->Tokens.empty()) {
    const TCSSProperty id = IdOf(v);
    if (id == d.Style) {
      if (!KeywordOf(v, s)) s = lsNone;
    } else if (id == cspBorderStyle) {
      if (!IsLineStyle(v->Tokens[BoxValueIndex(v->Tokens.size(), Side)], s)) s = lsNone;
    } else {
      s = ShorthandStyle(v);
    }
  }
  FStyles[Side] = s;
  FStyleKnown |= static_cast<uint8_t>(1 << Side);
  return s;
}

uint32_t TBorderRecord::SideColor(int Side) {
  Side = std::clamp(Side, 0, kSides - 1);
  if (FColorKnown >> Side & 1) return FColors[Side];
  const TSideIds& d = kSideIds[Side];
  uint32_t c = 0;
  // "border" is listed too: a border declaration that reaches the style
  // whole carries its colour.
  if (Declares(S, {cspBorderColor, d.Side, d.Color, d.Style, cspBorder}) || S->fDisplay == dsTableCell) {
    if (!S->Transitions || (!S->TransitionColor(cspBorderColor, c) && !S->TransitionColor(d.Color, c))) {
      // The default colour (the text colour, an inherited look-up) counts
      // only where the declaration names no colour. The declaration is read
      // over a stand-in first: every reading either sets the whole colour
      // or keeps it, so a result other than the stand-in is the answer;
      // the stand-in itself is read again over the real default.
      constexpr uint32_t kStandIn = 0x00C0FFEEu;
      PCSSValue v = FirstOf({cspBorderColor, d.Color, cspBorder, d.Side});
      auto read = [&](uint32_t& C) {
        const TCSSProperty id = IdOf(v);
        if (id == cspBorderColor || id == d.Color)
          DeclaredColor(S, v, C);
        else
          ScanColor(v, C);
      };
      c = kStandIn;
      if (v) read(c);
      if (c == kStandIn) {
        c = S->FElement ? S->FElement->DefaultBorderColor() : 0xFF808080u;
        if (v) read(c);
        FColorDefault |= static_cast<uint8_t>(1 << Side);
      }
    }
  }
  FColors[Side] = c;
  FColorKnown |= static_cast<uint8_t>(1 << Side);
  return c;
}

void TBorderRecord::SideWidth(int Side, TMeasure& M) {
  M.Init(S);
  const TSideIds& d = kSideIds[std::clamp(Side, 0, kSides - 1)];
  if (!Declares(S, {cspBorder, cspBorderWidth, d.Width, d.Side})) return;
  if (S->Transitions && (S->TransitionMeasure(cspBorderWidth, M) || S->TransitionMeasure(d.Width, M))) return;
  PCSSValue v = FirstOf({cspBorderWidth, d.Width, cspBorder, d.Side});
  if (!v) return;
  const TCSSProperty id = IdOf(v);
  if (id == cspBorderWidth || id == d.Width)
    TakeValue(M, v->Measure);
  else
    ScanWidth(v, M);
}

float TBorderRecord::LinedWidthPx(int Side, TLineStyle Style) {
  if (Style == lsNone || Style == lsHidden) return 0;
  TMeasure m;
  SideWidth(Side, m);
  return m.Auto() ? 3.0f : m.ToPixels();
}

bool TBorderRecord::Present() {
  if (!S->GeneralProps.Contains(cgBorder)) return false;
  if (S->PropertySet.Contains(cspBorderTopLeftRadius)) return true;
  return SideStyle(0) != lsNone || SideStyle(1) != lsNone || SideStyle(2) != lsNone || SideStyle(3) != lsNone;
}

bool TBorderRecord::OneWidthSource() {
  // A transition may move one side's width alone.
  if (S->Transitions || FStyleDeclared != 0xF) return false;
  const TCSSValue* v = FirstOf({cspBorderWidth, kSideIds[0].Width, cspBorder, kSideIds[0].Side});
  // Both read the same width for every side (SideWidth).
  if (!v || (IdOf(v) != cspBorder && IdOf(v) != cspBorderWidth)) return false;
  if (AllSidesRead(kFirstWidthSlot)) return true;
  for (int i = 1; i < kSides; ++i)
    if (FirstOf({cspBorderWidth, kSideIds[i].Width, cspBorder, kSideIds[i].Side}) != v) return false;
  return true;
}

bool TBorderRecord::AllSidesRead(int FirstSlot) {
  if (S->Transitions) return false;
  if (!FScanned) Scan();
  if (FLong) return false;
  const TCSSproperties& ps = S->PropertySet;
  for (int i = 0; i < kSides; ++i) {
    const int side = kFirstSideSlot + i, longhand = FirstSlot + i;
    if (FFirst[side] != kNone || FFirst[longhand] != kNone || ps.Contains(kBorderIds[side]) ||
        ps.Contains(kBorderIds[longhand]))
      return false;
  }
  return true;
}

bool TBorderRecord::OneStyle() {
  if (FOneStyle >= 0) return FOneStyle != 0;
  const bool one = SidesAgree();
  // Kept unless it compared a colour that may change without a restyle (a
  // default colour) or a cell's lines from layout.
  if (!FColorDefault && S->fDisplay != dsTableCell) FOneStyle = one ? 1 : 0;
  return one;
}

bool TBorderRecord::SidesAgree() {
  if (!S->GeneralProps.Contains(cgBorder)) return true;
  const TLineStyle s = SideStyle(0);
  if (SideStyle(1) != s || SideStyle(2) != s || SideStyle(3) != s) return false;
  // One line style on every side: a side draws when a style reaches it, so
  // the widths follow from that style without looking it up again.
  if (s != lsNone && s != lsHidden && !OneWidthSource()) {
    float w[kSides];
    for (int i = 0; i < kSides; ++i) w[i] = FStyleDeclared >> i & 1 ? LinedWidthPx(i, s) : 0;
    if (w[1] != w[0] || w[2] != w[0] || w[3] != w[0]) return false;
  }
  if (!Declares(S, {cspBorderColor, cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor,
                    cspBorderLeftColor}))
    return true;
  if (AllSidesRead(kFirstColorSlot)) {
    // Every side reads the one border-color or border declaration: the
    // top's colour is every side's.
    const uint32_t c = SideColor(0);
    std::fill(std::begin(FColors), std::end(FColors), c);
    FColorKnown = 0xF;
    FColorDefault = FColorDefault & 1 ? 0xF : 0;
    return true;
  }
  const uint32_t top = SideColor(0), right = SideColor(1), bottom = SideColor(2), left = SideColor(3);
  return top == right && bottom == left && top == bottom;
}

int TBorderRecord::KnownCorner(TCSSProperty Corner) {
  const int i = CornerIndex(Corner);
  if (!(FCornerKnown >> i & 1)) {
    if (!FCornerKnown) {
      CornerBases(FCornerW, FCornerH);
      FCornerZoom = S->Zoom;
      FCornerOfView = false;
    }
    ComputeCorner(Corners[i], FCornerX[i], FCornerY[i]);
    for (const TMeasure* m : {&FCornerX[i], &FCornerY[i]})
      if (m->FMUnit == muVW || m->FMUnit == muVH) FCornerOfView = true;
    FCornerPxX[i] = FCornerX[i].ToPixels();
    FCornerPxY[i] = FCornerY[i].ToPixels();
    FCornerKnown |= static_cast<uint8_t>(1 << i);
  }
  return i;
}

void TBorderRecord::CornerRadius(TCSSProperty Corner, TMeasure& RX, TMeasure& RY) {
  const int i = KnownCorner(Corner);
  RX = FCornerX[i];
  RY = FCornerY[i];
}

void TBorderRecord::CornerPixels(TCSSProperty Corner, float& RX, float& RY) {
  const int i = KnownCorner(Corner);
  RX = FCornerPxX[i];
  RY = FCornerPxY[i];
}

void TBorderRecord::ComputeCorner(TCSSProperty Corner, TMeasure& RX, TMeasure& RY) {
  RX.Init(S);
  SetPx(RX, 0);
  RY.Init(S);
  SetPx(RY, 0);
  if (!Declares(S, {Corner, cspBorderRadius})) return;
  float bw, bh;
  CornerBases(bw, bh);
  // The results never refer to the bases (locals here) after the call. A
  // percentage of the zoomed box is divided by the zoom, which pixel values
  // get again when they are converted.
  const float zoom = S->Zoom;
  auto toPixels = [zoom](TMeasure& M, float Base) {
    if (M.Relative() || M.Calc) {
      M.Parent = &Base;
      const float px = M.ToPixels();
      SetPx(M, zoom != 0 ? px / zoom : px);
    }
    M.Parent = nullptr;
  };
  if (S->Transitions && (S->TransitionMeasure(cspBorderRadius, RX) || S->TransitionMeasure(Corner, RX))) {
    toPixels(RX, bw);
    RY.Assign(RX);
    return;
  }
  PCSSValue v = FirstOf({cspBorderRadius, Corner});
  if (!v || v->Tokens.empty()) return;
  TakeValue(RX, v->Measure);
  if (v->Tokens.size() > 2 && IsSlash(v->Tokens[1]))
    DecodeToken(v, 2, RY);
  else
    RY.Assign(RX);
  toPixels(RX, bw);
  toPixels(RY, bh);
}

void TBorderRecord::CornerBases(float& W, float& H) const {
  W = H = 0;
  if (!S->FElement) return;
  const TStyledHTMLNode& e = *S->FElement;
  W = e.InnerWidth + e.FPaddingLeft + e.FPaddingRight + e.BorderLeft + e.BorderRight;
  H = e.InnerHeight + e.PaddingTop + e.PaddingBottom + e.BorderTop + e.BorderBottom;
}

bool TBorderRecord::OneRadius(float RX, float RY, float MaxRadius) {
  const bool declared = Declares(S, {cspBorderRadius, Corners[0], Corners[1], Corners[2], Corners[3]});
  if (RX == 0 && RY == 0 && !declared) return true;
  for (TCSSProperty c : Corners) {
    float x, y;
    CornerPixels(c, x, y);
    if (std::fabs(std::min(x, MaxRadius) - RX) > 1) return false;
    if (std::fabs(std::min(y, MaxRadius) - RY) > 1) return false;
  }
  return true;
}

void TBorderRecord::MaxRadiusXY(float& RX, float& RY) {
  RX = 0;
  RY = 0;
  if (!Declares(S, {cspBorderRadius, Corners[0], Corners[1], Corners[2], Corners[3]})) return;
  for (TCSSProperty c : Corners) {
    float x, y;
    CornerPixels(c, x, y);
    RX = std::max(RX, x);
    RY = std::max(RY, y);
  }
}

int TBorderRecord::MaxRadius() {
  float x, y;
  MaxRadiusXY(x, y);
  return RoundToInt(std::max(x, y));
}

// --- sides ------------------------------------------------------------------------------

// The side's other ids follow from the side: the record knows them.
TLineStyle TBaseElementStyle::BorderSideStyle(TCSSProperty, TCSSProperty, int Index) {
  return TBorderRecord(this).SideStyle(Index);
}

uint32_t TBaseElementStyle::BorderSideColor(TCSSProperty Side, TCSSProperty, TCSSProperty) {
  return TBorderRecord(this).SideColor(SideOf(Side));
}

void TBaseElementStyle::BorderSideWidth(TCSSProperty Side, TCSSProperty, TMeasure& M) {
  TBorderRecord(this).SideWidth(SideOf(Side), M);
}

TMeasure TBaseElementStyle::SideWidth(TCSSProperty Side, TCSSProperty, TCSSProperty, int Index) {
  TBorderRecord r(this);
  TMeasure m;
  r.SideWidth(SideOf(Side), m);
  const TLineStyle s = r.SideStyle(Index);
  if (s == lsNone || s == lsHidden) {
    m.Init(this);
    SetPx(m, 0);
  } else if (m.Auto()) {
    SetPx(m, 3);
  }
  return m;
}

float TBaseElementStyle::SideWidthPx(TCSSProperty Side, TCSSProperty, TCSSProperty StyleLonghand, int Index) {
  // A width declared without any line style draws nothing.
  if (!GeneralProps.Contains(cgBorder) || !Declares(this, {cspBorder, cspBorderStyle, StyleLonghand, Side}))
    return 0;
  TBorderRecord r(this);
  return r.LinedWidthPx(SideOf(Side), r.SideStyle(Index));
}

float TBaseElementStyle::LinedWidthPx(TCSSProperty Side, TCSSProperty, TLineStyle Style) {
  return TBorderRecord(this).LinedWidthPx(SideOf(Side), Style);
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

int TBaseElementStyle::LeadBorderSide() {
  for (int i = 0; i < TBorderRecord::kSides - 1; ++i)
    if (BorderSideStyle(kSideIds[i].Side, kSideIds[i].Style, i) != lsNone) return i;
  return TBorderRecord::kSides - 1;
}

uint32_t TBaseElementStyle::LeadBorderColor() {
  const TSideIds& d = kSideIds[LeadBorderSide()];
  return BorderSideColor(d.Side, d.Color, d.Style);
}

TLineStyle TBaseElementStyle::LeadBorderStyle() {
  const int i = LeadBorderSide();
  return BorderSideStyle(kSideIds[i].Side, kSideIds[i].Style, i);
}

bool TBaseElementStyle::BorderPresent() { return TBorderRecord(this).Present(); }

bool TBaseElementStyle::BorderOneStyle() { return TBorderRecord(this).OneStyle(); }

// --- corners -------------------------------------------------------------------------------

void TBaseElementStyle::CornerRadius(TCSSProperty Corner, TMeasure& RX, TMeasure& RY) {
  TBorderRecord(this).CornerRadius(Corner, RX, RY);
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

void TBaseElementStyle::MaxBorderRadiusXY(float& RX, float& RY) { TBorderRecord(this).MaxRadiusXY(RX, RY); }

int TBaseElementStyle::MaxBorderRadius() { return TBorderRecord(this).MaxRadius(); }

bool TBaseElementStyle::BorderOneRadius(float RX, float RY, float MaxRadius) {
  return TBorderRecord(this).OneRadius(RX, RY, MaxRadius);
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

float OutlineReach(TBaseElementStyle* S) {
  const TCSSproperties& ps = S->PropertySet;
  if (!ps.Contains(cspOutline) && !ps.Contains(cspOutlineStyle)) return 0;
  TFreshBorderRecord fresh;
  const TBorderRecord::TOutline& o = TBorderRecord::Kept(S, fresh).Outline();
  // The whole width: a surface that ignores inset pens centres the line.
  const float reach = std::ceil(std::max(0.0f, o.Offset) + std::max(0.0f, o.Width));
  return std::min(reach, 1e6f);  // past any view
}

namespace {

// No token of V's value is a share of a box or of the view, or a function:
// its pixels follow from the declarations, the font and the zoom alone.
bool FixedLengths(const TCSSValue* V) {
  if (!V) return true;
  for (const TCSSToken& t : V->Tokens) {
    if (t.CType == ctPercentage || t.CType == ctFunction) return false;
    if (t.CType == ctDimension && (t.MUnit == muVW || t.MUnit == muVH || t.MUnit == muPercent)) return false;
  }
  return true;
}

}  // namespace

const TElementShadow& TBorderRecord::BoxShadow() {
  if (!FShadowKnown) {
    FShadow = S->BoxShadow();
    // Decoded again over a stand-in colour: kept unless the shadow takes
    // the text's colour.
    constexpr uint32_t kStandIn = 0x00C0FFEEu;
    TElementShadow probe;
    for (TMeasure* m : {&probe.OffsetX, &probe.OffsetY, &probe.Blur}) m->Init(S);
    DecodeShadow(S->FindProp(cspBoxShadow, false), probe, true, kStandIn);
    FShadowColorDefault = probe.Color == kStandIn;
    FShadowKnown = !S->Transitions;
  } else if (FShadowColorDefault) {
    FShadow.Color = S->TextColor();
  }
  return FShadow;
}

const TBorderRecord::TOutline& TBorderRecord::Outline() {
  if (FOutlineKept && FOutlineZoom == S->Zoom) {
    if (FOutlineColorDefault) FOutline.Color = S->OutlineColor();
    return FOutline;
  }
  const TCSSproperties& ps = S->PropertySet;
  FOutline.Style = S->OutlineStyle();
  FOutline.Color = S->OutlineColor();
  FOutline.Width = S->OutlineWidthPx();
  FOutline.Offset = ps.Contains(cspOutlineOffset) ? S->PropPixels(cspOutlineOffset) : 0;
  FOutlineZoom = S->Zoom;
  TCSSValue* color = FirstOf({cspOutline, cspOutlineColor});
  // Only a colour given by the declaration itself is kept: read over a
  // stand-in, it replaces it.
  constexpr uint32_t kStandIn = 0x00C0FFEEu;
  uint32_t c = kStandIn;
  if (color) {
    if (IdOf(color) == cspOutlineColor)
      DeclaredColor(S, color, c);
    else
      ScanColor(color, c);
  }
  FOutlineColorDefault = c == kStandIn;
  FOutlineKept = !S->Transitions && FixedLengths(FirstOf({cspOutline, cspOutlineWidth})) &&
                 FixedLengths(FirstOf({cspOutlineOffset}));
  return FOutline;
}

uint32_t TBaseElementStyle::OutlineColor() {
  // An outline given by its style alone is drawn in the text's colour.
  if (!Declares(this, {cspOutline, cspOutlineColor, cspOutlineStyle})) return 0;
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
