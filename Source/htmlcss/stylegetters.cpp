// The computed style's getters: one per property, each knowing where its
// percentage base lies, whether it looks into the ancestors, what it answers
// when nothing is declared and how shorthands and running transitions feed
// it. Getters never raise: a value they cannot use gives the default.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "base/numconv.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylegetters_impl.h"
#include "htmlcss/stylednode.h"
#include "htutils/strutils.h"

namespace ht {

namespace styleimpl {

// The order of S->FProps decides, not the order of IDs: when a longhand and its shorthand are both
// present, whichever stands first in the style's list is returned. Nil when the style declares
// none of them.
PCSSValue FirstOf(const TBaseElementStyle* S, std::initializer_list<TCSSProperty> IDs) {
  // One set test per declaration: painting asks this for every side of
  // every box.
  TCSSproperties wanted;
  for (TCSSProperty id : IDs) wanted.Include(id);
  for (PCSSValue v : S->FProps)
    if (wanted.Contains(IdOf(v))) return v;
  return nullptr;
}

// Copies the value, unit, flags and calc but leaves Style and Parent of M as they are, so a
// percentage base bound before the call survives it.
void TakeValue(TMeasure& M, const TMeasure& From) {
  M.FValue = From.FValue;
  M.FMUnit = From.FMUnit;
  M.Flags = From.Flags;
  M.Calc = From.Calc;
}

// An index past the end leaves M untouched, so the caller's default stands. Callers bind the style
// and the percentage base of M before or after the call.
void DecodeToken(const TCSSValue* V, size_t Index, TMeasure& M) {
  if (!V || Index >= V->Tokens.size()) return;
  TCSSTokenSequence ts;
  ts.Init(const_cast<TCSSTokens*>(&V->Tokens));
  ts.Next(static_cast<int>(Index));
  if (!ts.T) return;
  M.Decode(ts);
  // calc() is only meaningful as a whole value, whose tokens the
  // declaration's own measure keeps; a calc() among other tokens is none.
  M.Calc = nullptr;
}

// A slash can arrive as a token type of its own or as a general delimiter named "/"; both must end
// the size part of a font shorthand.
bool IsSlash(const TCSSToken& T) {
  return T.CType == ctSlash || (T.CType == ctDelimiter && T.Name == u"/");
}

// The limits are tested while the value is still a double, because converting a double outside the
// float range is undefined. Infinities end at the same limits.
float FiniteOrZero(double V) {
  if (std::isnan(V)) return 0;
  if (V > FLT_MAX) return FLT_MAX;
  if (V < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(V);
}

// Clamps before the cast, since casting a double outside the int range is undefined. In the
// default rounding mode nearbyint takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(double V) {
  if (std::isnan(V)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(V, double(INT32_MIN), double(INT32_MAX))));
}

// Maps a side (0 top, 1 right, 2 bottom, 3 left) to its value in a shorthand of Count values. With
// two values Side & 1 pairs top with bottom and right with left; with three, left shares index 1
// with right. A count of 0 is not caught here: the caller must have ruled out an empty
// declaration.
size_t BoxValueIndex(size_t Count, int Side) {
  switch (Count) {
    case 1: return 0;
    case 2: return static_cast<size_t>(Side & 1);
    case 3: return Side == 3 ? 1 : static_cast<size_t>(Side);
    default: return static_cast<size_t>(Side);
  }
}

// Turns M into a plain pixel length but keeps its Style and Parent. The flags have to follow the
// value: mfNotAuto so that it does not read as auto, no mfInitial, and mfZero exactly when V is 0.
void SetPx(TMeasure& M, float V) {
  M.FValue = V;
  M.FMUnit = muPX;
  M.Calc = nullptr;
  M.Flags.Include(mfNotAuto);
  M.Flags.Exclude(mfInitial);
  if (V == 0)
    M.Flags.Include(mfZero);
  else
    M.Flags.Exclude(mfZero);
}

}  // namespace styleimpl

using namespace styleimpl;

namespace {

// Reads a signed decimal integer filling the whole of S, saturated to
// +-INT32_MAX.
bool TextInteger(StringView S, int& Value) {
  int64_t v;
  if (!TryDecimalToInt64(S, v)) return false;
  // The lower bound is -INT32_MAX and not INT32_MIN, so that a caller such as Page can negate the
  // result without overflow.
  Value = static_cast<int>(std::clamp<int64_t>(v, -INT32_MAX, INT32_MAX));
  return true;
}

// A property that is not inherited: its own declaration only.
template <class E>
E OwnKeyword(const TBaseElementStyle* S, TCSSProperty ID, E Default) {
  // The set test answers for an undeclared property without searching the declarations. Below it,
  // k is read only when KeywordOf has succeeded, because it starts uninitialised.
  if (!S->PropertySet.Contains(ID)) return Default;
  E k;
  return KeywordOf(S->PropByID(ID), k) ? k : Default;
}

// An inherited property: the nearest style that declares it; "inherit"
// hands the question on to the parent.
template <class E>
E ChainKeyword(const TBaseElementStyle* S, TCSSProperty ID, E Default) {
  for (S = S->DeclaringStyle(ID); S; S = S->ChainStopAbove(ID)) {
    // A stop on the chain that does not declare ID itself is passed over, not taken as an answer.
    if (!S->PropertySet.Contains(ID)) continue;
    PCSSValue v = S->PropByID(ID);
    if (v && v->Inherit) continue;
    E k;
    // The nearest declaration that is not "inherit" settles the matter: a keyword that cannot be
    // read gives the default and the search does not go on to farther ancestors.
    return KeywordOf(v, k) ? k : Default;
  }
  return Default;
}

// An own keyword whose "inherit" asks the tree parent's style, and so on up.
template <class E>
E OwnOrParentKeyword(const TBaseElementStyle* S, TCSSProperty ID, E Default) {
  // The walk goes on only while every style on the way declares ID. "box-sizing: inherit" under a
  // parent that declares no box-sizing therefore gives the default, even if a grandparent declares
  // one.
  while (S && S->PropertySet.Contains(ID)) {
    PCSSValue v = S->PropByID(ID);
    if (!v || !v->Inherit) {
      E k;
      return KeywordOf(v, k) ? k : Default;
    }
    S = S->ParentStyle();
  }
  return Default;
}

// overflow-x / overflow-y, or the overflow shorthand when it reaches the
// style whole (its keyword is read by name: the shorthand has no keyword
// table of its own).
TElementOverflow OverflowOf(const TBaseElementStyle* S, TCSSProperty Longhand) {
  if (!Declares(S, {Longhand, cspOverflow})) return eoVisible;
  PCSSValue v = FirstOf(S, {Longhand, cspOverflow});
  TElementOverflow k = eoVisible;
  if (!v || v->Tokens.empty()) return eoVisible;
  // A longhand goes through the keyword table of its property. For the shorthand, the next line
  // looks up the name of the first token alone, so both axes get the same answer from it.
  if (IdOf(v) == Longhand) return KeywordOf(v, k) ? k : eoVisible;
  return StrToEnumValue<TElementOverflow>(u"eo", v->Tokens[0].Name, k) ? k : eoVisible;
}

// A unitless 100 ... 900 is a font weight, not a size.
bool IsWeightNumber(const TCSSToken& T) {
  // Lets the font shorthand skip its weight: in "700 16px serif" the 700 is passed over and 16px
  // is the size. The comparison can be exact because these whole numbers have exact float values.
  if (T.CType != ctNumber) return false;
  for (int w = 100; w <= 900; w += 100)
    if (T.AsFloat == static_cast<float>(w)) return true;
  return false;
}

}  // namespace

// --- keywords ----------------------------------------------------------------------

TCSSJustifyContent TBaseElementStyle::JustifyContent() { return OwnKeyword(this, cspJustifyContent, jcFlexStart); }
TCSSAppearance TBaseElementStyle::Appearance() { return OwnKeyword(this, cspAppearance, caNone); }
TElementResize TBaseElementStyle::Resize() { return OwnKeyword(this, cspResize, erNone); }
TCSSTableLayout TBaseElementStyle::TableLayout() { return OwnKeyword(this, cspTableLayout, tlAuto); }
TCSSTextOverflow TBaseElementStyle::TextOverflow() { return OwnKeyword(this, cspTextOverflow, toClip); }
TCSSTextDecorationStyle TBaseElementStyle::TextDecorationStyle() {
  return OwnKeyword(this, cspTextDecorationStyle, tsSolid);
}
TBackgroundAttachment TBaseElementStyle::BackgroundAttachment() {
  return OwnKeyword(this, cspBackgroundAttachment, baScroll);
}
TBackgroundOrigin TBaseElementStyle::BackgroundOrigin() { return OwnKeyword(this, cspBackgroundOrigin, boPaddingBox); }
TBackgroundRepeat TBaseElementStyle::BackgroundRepeat() { return OwnKeyword(this, cspBackgroundRepeat, brRepeat); }
TCSSFlexDirection TBaseElementStyle::FlexDirection() { return OwnKeyword(this, cspFlexDirection, fdRow); }
TCSSFlexWrap TBaseElementStyle::FlexWrap() { return OwnKeyword(this, cspFlexWrap, fwNowrap); }
TCSSAlignItems TBaseElementStyle::AlignItems() { return OwnKeyword(this, cspAlignItems, aiNormal); }
// Undeclared gives aiInherit here, where AlignItems gives aiNormal; the two getters share a type
// but not a default.
TCSSAlignItems TBaseElementStyle::AlignSelf() { return OwnKeyword(this, cspAlignSelf, aiInherit); }
TCSSPageBreak TBaseElementStyle::PageBreakBefore() { return OwnKeyword(this, cspPageBreakBefore, pbAuto); }
TCSSPageBreak TBaseElementStyle::PageBreakAfter() { return OwnKeyword(this, cspPageBreakAfter, pbAuto); }
TCSSDraggable TBaseElementStyle::Draggable() { return OwnKeyword(this, cspDraggable, dgFalse); }
TCSSBreakAfter TBaseElementStyle::BreakAfter() { return OwnKeyword(this, cspBreakAfter, cbaAuto); }
TCSSPointerEvents TBaseElementStyle::PointerEvents() { return OwnKeyword(this, cspPointerEvents, peAuto); }
// Looks at the parent only for an explicit "inherit". A box without a declaration of its own
// answers tlNone, even under a decorated ancestor.
TCSSTextDecorationLine TBaseElementStyle::TextDecorationLine() {
  return OwnOrParentKeyword(this, cspTextDecorationLine, tlNone);
}
TBoxSizing TBaseElementStyle::BoxSizing() { return OwnOrParentKeyword(this, cspBoxSizing, bsContentbox); }
TCSSWordBreak TBaseElementStyle::WordBreak() { return ChainKeyword(this, cspWordBreak, wbNormal); }
TCSSWordWrap TBaseElementStyle::WordWrap() { return ChainKeyword(this, cspWordWrap, wwNormal); }
TCSSWritingMode TBaseElementStyle::WritingMode() { return ChainKeyword(this, cspWritingMode, wmHorizontalTB); }
TCSSHyphens TBaseElementStyle::Hyphens() { return ChainKeyword(this, cspHyphens, chNone); }
TBorderCollapse TBaseElementStyle::BorderCollapse() { return ChainKeyword(this, cspBorderCollapse, bcSeparate); }
TCSSDirection TBaseElementStyle::Direction() { return ChainKeyword(this, cspDirection, cdLTR); }
TCSSCursor TBaseElementStyle::Cursor() { return ChainKeyword(this, cspCursor, ecAuto); }
TListStyleType TBaseElementStyle::ListStyleType() { return ChainKeyword(this, cspListStyleType, lstDisk); }
TCSSListStylePosition TBaseElementStyle::ListStylePosition() {
  return ChainKeyword(this, cspListStylePosition, lspOutside);
}
TCSSTextTransform TBaseElementStyle::TextTransform() { return ChainKeyword(this, cspTextTransform, cttNone); }
// Asked through the ancestors, unlike PageBreakBefore and PageBreakAfter, which look at the
// style's own declaration alone.
TCSSPageBreak TBaseElementStyle::PageBreakInside() { return ChainKeyword(this, cspPageBreakInside, pbAuto); }
TElementOverflow TBaseElementStyle::OverflowX() { return OverflowOf(this, cspOverflowX); }
TElementOverflow TBaseElementStyle::OverflowY() { return OverflowOf(this, cspOverflowY); }

// Works in two steps: find the nearest usable keyword, or else the element's default, then turn
// the direction-dependent start and end into a physical side. The result is never thStart or
// thEnd.
THAlign TBaseElementStyle::TextAlign() {
  THAlign a = thStart;
  bool found = false, inTable = false;
  // The styles that declare text-align, nearest first; whether a table lies
  // on the way is looked at only for a centring, and each style once.
  const TBaseElementStyle* scanned = this;
  for (const TBaseElementStyle* s = DeclaringStyle(cspTextAlign); s && !found;
       s = s->ParentStyle() ? s->ParentStyle()->DeclaringStyle(cspTextAlign) : nullptr) {
    PCSSValue v = s->PropByID(cspTextAlign);
    THAlign k;
    // Here an unreadable keyword is skipped like "inherit" and the search goes on upwards, whereas
    // ChainKeyword would stop with the default.
    if (!v || v->Inherit || !KeywordOf(v, k) || k == thInherit) continue;
    // The centring of a table's align attribute reaches its cells, not the
    // blocks inside them.
    if (k == thXCenter) {
      // Scans the styles from where the last scan stopped up to and including s. Since scanned is
      // kept between rounds, a long chain with several centrings is still walked once.
      for (const TBaseElementStyle* p = s->ParentStyle(); !inTable && scanned && scanned != p;
           scanned = scanned->ParentStyle())
        inTable = scanned->fDisplay == dsTable;
      // inTable stays set once a table was met, so centrings declared farther up are passed over
      // too, while a left, right or justified alignment up there can still be taken.
      if (inTable) continue;
    }
    a = k;
    found = true;
  }
  const THAlign def = FElement ? FElement->DefaultTextAlign() : thStart;
  if (!found) a = def;
  // Start and end swap their roles with the direction. With a default of thStart and no
  // declaration, left-to-right text keeps thStart here and right-to-left text gets thRight.
  if (CalculatedDirection == cdRTL) {
    if (a == thStart)
      a = thRight;
    else if (a == thEnd)
      a = def;
  } else {
    if (a == thStart)
      a = def;
    else if (a == thEnd)
      a = thRight;
  }
  // The default put in above may itself be thStart or thEnd, so what is left of them is settled
  // here: a declared "end" in right-to-left text with a default of thStart becomes thStart above
  // and thLeft here.
  if (a == thStart) a = thLeft;
  if (a == thEnd) a = thRight;
  return a;
}

TVAlign TBaseElementStyle::VerticalAlign() {
  if (PropertySet.Contains(cspVerticalAlign)) {
    // An own declaration is followed upwards only through "inherit". The first parent that
    // declares nothing ends the loop, and the answer is the baseline.
    for (TBaseElementStyle* s = this; s && s->PropertySet.Contains(cspVerticalAlign); s = s->ParentStyle()) {
      PCSSValue v = s->PropByID(cspVerticalAlign);
      if (v && v->Inherit) continue;
      TVAlign k;
      return KeywordOf(v, k) ? k : vaBaseLine;
    }
    return vaBaseLine;
  }
  // Sub- and superscript reach the text of inline descendants. Under a
  // block (most inline elements of a paragraph), or without a declaring
  // ancestor, the answer is known without the walk.
  const TBaseElementStyle* p = ParentStyle();
  if (!p || p->fDisplay != dsInline || !p->DeclaringStyle(cspVerticalAlign)) return vaBaseLine;
  // The nearest inline ancestor that declares the property decides. Sub and super pass down to
  // this style; another value, such as middle, concerns that ancestor's own box and gives the
  // baseline here. The first ancestor that is not inline ends the search.
  for (const TBaseElementStyle* s = p; s && s->fDisplay == dsInline; s = s->ParentStyle()) {
    if (!s->PropertySet.Contains(cspVerticalAlign)) continue;
    TVAlign k;
    if (KeywordOf(s->PropByID(cspVerticalAlign), k) && (k == vaSub || k == vaSuper)) return k;
    return vaBaseLine;
  }
  return vaBaseLine;
}

// Works on a copy: CalculatedTextStyle itself keeps the underline and strike-out flags for those
// who need them.
THtFontStyles TBaseElementStyle::FontStyle() const {
  THtFontStyles r = CalculatedTextStyle;
  r.Exclude(hfsUnderline);
  r.Exclude(hfsStrikeOut);
  return r;
}

// --- numbers and colours ----------------------------------------------------------------

int TBaseElementStyle::ColumnCount() {
  float n;
  // Without a usable number the box has one column. This getter sets no bounds of its own; the
  // range from 1 to kMaxColumnCount is promised by the node's ColumnCount.
  return GetNumberProp(cspColumnCount, n, false, false) ? RoundToInt(n) : 1;
}

float TBaseElementStyle::FlexGrow() {
  float n;
  return GetNumberProp(cspFlexGrow, n, false, false) ? n : 0;
}

float TBaseElementStyle::FlexShrink() {
  float n;
  return GetNumberProp(cspFlexShrink, n, false, false) ? n : 1;
}

float TBaseElementStyle::Opacity() {
  // Painting asks several times a box: most boxes declare none.
  if (!Transitions && !PropertySet.Contains(cspOpacity)) return 1;
  float n;
  // A running transition comes before the declaration, so painting sees the value in between and
  // not the final one. The shortcut above tests Transitions as well, since a style without an
  // opacity declaration may still have one running.
  if (TransitionNumber(cspOpacity, n)) return n;
  return GetNumberProp(cspOpacity, n, false, false) ? n : 1;
}

int TBaseElementStyle::TransitionDelay() {
  if (!PropertySet.Contains(cspTransitionDelay)) return 0;
  PCSSValue v = PropByID(cspTransitionDelay);
  if (!v || v->Tokens.empty()) return 0;
  const TCSSToken& t = v->Tokens[0];
  // The result is in milliseconds: "0.5s" gives 500, while a value in any other unit is taken as
  // it stands, so "250ms" gives 250. Of a list of delays only the first token counts.
  return RoundToInt(t.MUnit == muS ? double(t.AsFloat) * 1000.0 : double(t.AsFloat));
}

uint32_t TBaseElementStyle::TextColor() {
  uint32_t c = FElement ? FElement->DefaultTextColor() : 0xFF000000u;
  // The result is not tested: c already holds the element's default colour, or opaque black
  // without an element, and that stands when no colour is found.
  GetColorProp(cspColor, c, true, true);
  return c;
}

uint32_t TBaseElementStyle::TextDecorationColor() {
  uint32_t c = 0;
  if (GetColorProp(cspTextDecorationColor, c, false, true)) return c;
  // Without a colour of its own the decoration is drawn in the text colour, which is itself looked
  // up with the element's default behind it.
  return TextColor();
}

uint32_t TBaseElementStyle::BackgroundColor() {
  // One test of the property group spares boxes without a background declaration the search. An
  // answer of 0 stands both for no background and for a colour that could not be read.
  if (!GeneralProps.Contains(cgBackground)) return 0;
  uint32_t c = 0;
  return GetColorProp(cspBackgroundColor, c, false, true) ? c : 0;
}

bool TBaseElementStyle::BackgroundPresent() {
  // The group flag matters here: BackgroundColor answers 0 for a style without a background, and 0
  // alone would pass the comparison.
  return GeneralProps.Contains(cgBackground) && BackgroundColor() != 0x1FFFFFFFu;
}

bool TBaseElementStyle::ContentEditable() {
  PCSSValue v = FindProp(cspContenteditable, true);
  // Everything but an explicit "false" means editable, including no declaration at all, so the
  // caller has to decide whether editing is allowed in general.
  return !(v && !v->Tokens.empty() && SameText(v->Tokens[0].Name, u"false"));
}

// --- declarations and texts --------------------------------------------------------------

PCSSValue TBaseElementStyle::Filter() const { return FindProp(cspFilter, false); }
PCSSValue TBaseElementStyle::BoxReflect() const { return FindProp(cspBoxReflect, false); }
PCSSValue TBaseElementStyle::TabStops() const { return FindProp(cspTabStops, false); }

String TBaseElementStyle::PageSize() const {
  PCSSValue v = FindProp(cspSize, false);
  String r;
  if (!v) return r;
  // The token names are joined by single spaces whatever spacing the sheet used. Without a
  // declaration the text is empty.
  for (const TCSSToken& t : v->Tokens) {
    if (!r.empty()) r += u' ';
    r += t.Name;
  }
  return r;
}

String TBaseElementStyle::RunningBlock() const {
  PCSSValue v = FindProp(cspPosition, false);
  // The name is the third token, so a position value with fewer than three tokens names no running
  // block and gives an empty text.
  return v && v->Tokens.size() > 2 ? v->Tokens[2].Name : String();
}

int TBaseElementStyle::Page() const {
  PCSSValue v = FindProp(cspPage, false);
  if (!v || v->Tokens.empty()) return 0;
  const String& t = v->Tokens[0].Name;
  // The named pages are answered as fixed codes that share the result with real page numbers.
  // Callers compare with these very values, so they must not be changed here alone.
  if (SameText(t, u"first")) return 1;
  if (SameText(t, u"last")) return -9991;
  if (SameText(t, u"last-")) return -9994;
  if (SameText(t, u"odd")) return -9992;
  if (SameText(t, u"even")) return -9993;
  int n = 0;
  if (!TextInteger(t, n)) n = 0;
  // A number standing alone is returned as it is, and with further tokens behind it negated: a
  // first token of 3 gives 3 or -3. Text that is no number gives 0, the same as no declaration.
  return v->Tokens.size() == 1 ? n : -n;
}

TCSSColumnRule TBaseElementStyle::ColumnRule() {
  TCSSColumnRule r;
  r.Width.Init(this);
  r.Width.Flags = {mfInitial};
  PCSSValue v = FindProp(cspColumnRule, false);
  if (!v) return r;
  // Bound only after the early return: percentages of the rule's width refer to the element's own
  // InnerWidth.
  r.Width.Parent = FElement ? &FElement->InnerWidth : nullptr;
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  // Style, width and colour may come in any order, since each token is sorted by its type. A part
  // that is given twice keeps the later value, and a comma ends the reading.
  for (; ts.T && ts.T->CType != ctComma; ts.Next()) {
    const TCSSToken& t = *ts.T;
    switch (t.CType) {
      // The order of the tests matters: line styles and width keywords are picked out first,
      // because whatever identifier is left is handed to the colour reader.
      case ctIdent: {
        TLineStyle ls;
        if (StrToEnumValue<TLineStyle>(u"ls", t.Name, ls))
          r.Style = ls;
        else if (SameText(t.Name, u"thin") || SameText(t.Name, u"medium") || SameText(t.Name, u"thick"))
          r.Width.Decode(ts);
        else
          ts.ReadColor(r.Color);
        break;
      }
      case ctHash:
      case ctFunction:
        ts.ReadColor(r.Color);
        break;
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        r.Width.Decode(ts);
        r.Width.Calc = nullptr;
        break;
      default:
        break;
    }
    // The readers work on ts itself and may have moved it to the end; leaving here keeps the loop
    // from stepping on from there.
    if (!ts.T) break;
  }
  return r;
}

// --- lengths -------------------------------------------------------------------------------

// A fixed box's percentages refer to the viewport, not to the block it
// sits in (a "width: 100%" header bar took the body's width, margins off).
const float* TBaseElementStyle::ContainerWidthRef() const {
  if (FElement && fPosition == epFixed)
    if (const float* v = FElement->ViewportSizeRef(false)) return v;
  // A fixed box without a viewport reference arrives here as well and then uses its container like
  // the others.
  if (!FElement || !FElement->Container) return nullptr;
  // A box standing in a column takes its percentages of the column.
  if (TStyledHTMLNode* c = FElement->ColumnsContainer()) {
    // The caller gets a pointer, so the computed width needs a place that outlives this call: a
    // field in the container's extras. The boxes in its columns share that field, and it is
    // refreshed each time one of them asks. Column and padding bases have separate fields so that
    // neither overwrites the other.
    float& base = c->EditNodeExtras().ColumnWidthBase;
    base = c->ColumnBoxWidth();
    return &base;
  }
  TStyledHTMLNode* c = FElement->Container;
  // An absolutely positioned box refers to the padding box: an InnerWidth of 300 with paddings of
  // 10 and 20 gives 330. A container without a parent is left out and serves with its InnerWidth.
  if (fPosition == epAbsolute && c != FElement && c->FParent) {
    float& base = c->EditNodeExtras().PaddingWidthBase;
    base = c->InnerWidth + c->FPaddingLeft + c->FPaddingRight;
    return &base;
  }
  // Points at the live field, so a measure fetched before the container is sized sees the width
  // that layout stores later.
  return &c->InnerWidth;
}

// Follows ContainerWidthRef but has no column case: standing in a column changes the width a box
// refers to, not the height.
const float* TBaseElementStyle::ContainerHeightRef() const {
  if (FElement && fPosition == epFixed)
    if (const float* v = FElement->ViewportSizeRef(true)) return v;
  if (!FElement || !FElement->Container) return nullptr;
  TStyledHTMLNode* c = FElement->Container;
  if (fPosition == epAbsolute && c != FElement && c->FParent) {
    float& base = c->EditNodeExtras().PaddingHeightBase;
    base = c->InnerHeight + c->PaddingTop + c->PaddingBottom;
    return &base;
  }
  return &c->InnerHeight;
}

namespace {

// The top of the tree when it carries style.
TStyledHTMLNode* TreeRoot(TStyledHTMLNode* E) {
  THtNode* n = E;
  while (n->FParent) n = n->FParent;
  // The top node may be one without style. Callers then keep the container's width as their base.
  return n->Is<TStyledHTMLNode>() ? static_cast<TStyledHTMLNode*>(n) : nullptr;
}

}  // namespace

TMeasure TBaseElementStyle::Width() {
  TMeasure m;
  // A node without a parent has no container to refer to and takes the page width, which may be
  // nil.
  const float* base = FElement && !FElement->FParent ? FElement->PageWidthRef() : ContainerWidthRef();
  GetMeasure(cspWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::Height() {
  const float* base = ContainerHeightRef();
  if (FElement && !FElement->FParent) {
    base = FElement->PageHeightRef();
  } else if (fDisplay == dsTableCell && FElement && FElement->Container) {
    // A cell's height percentages refer to its table: past the row, and past
    // a row group when there is one.
    TStyledHTMLNode* c = FElement->Container->Container;
    // The cell's container is its row, and c is what lies above the row. If that is the table it
    // stays; otherwise one more step passes the row group. No more than this one step is made.
    if (c && !(c->FStyle && c->FStyle->fDisplay == dsTable)) c = c->Container;
    base = c ? &c->InnerHeight : nullptr;
  }
  TMeasure m;
  GetMeasure(cspHeight, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MinWidth() {
  // The container serves as the base unless the box is a running one, whose percentages refer to
  // the width of the tree's root.
  const float* base = ContainerWidthRef();
  if (fPosition == epRunning && FElement)
    if (TStyledHTMLNode* r = TreeRoot(FElement)) base = &r->InnerWidth;
  TMeasure m;
  GetMeasure(cspMinWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxWidth() {
  const float* base = ContainerWidthRef();
  if (fPosition == epRunning && FElement)
    if (TStyledHTMLNode* r = TreeRoot(FElement)) base = &r->InnerWidth;
  TMeasure m;
  GetMeasure(cspMaxWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MinHeight() {
  TMeasure m;
  GetMeasure(cspMinHeight, m, ContainerHeightRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxHeight() {
  // The first container whose height is known, else the outermost one.
  const float* base = nullptr;
  TStyledHTMLNode* c = FElement ? FElement->Container : nullptr;
  // The count bounds the walk should containers ever form a ring. If it runs out, base stays nil.
  for (int guard = 0; c && guard < 100000; ++guard) {
    // The outermost container is known by having no container or by being its own, so both cases
    // must end the walk.
    if (c->SizeFlags.Contains(sfFixedHeight) || c->SizeFlags.Contains(sfDefiniteHeight) || !c->Container ||
        c->Container == c) {
      base = &c->InnerHeight;
      break;
    }
    c = c->Container;
  }
  TMeasure m;
  GetMeasure(cspMaxHeight, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::Left() {
  TMeasure m;
  GetMeasure(cspLeft, m, ContainerWidthRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::Right() {
  TMeasure m;
  GetMeasure(cspRight, m, ContainerWidthRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::Top() {
  TMeasure m;
  GetMeasure(cspTop, m, ContainerHeightRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::Bottom() {
  TMeasure m;
  GetMeasure(cspBottom, m, ContainerHeightRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::FlexBasis() {
  TMeasure m;
  GetMeasure(cspFlexBasis, m, ContainerWidthRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::TextIndent() {
  TMeasure m;
  // Percentages refer to the element's own InnerWidth here, not to its container's as for Width or
  // Left.
  GetMeasure(cspTextIndent, m, FElement ? &FElement->InnerWidth : nullptr, true, true);
  return m;
}

TMeasure TBaseElementStyle::LetterSpacing() {
  TMeasure m;
  GetMeasure(cspLetterSpacing, m, &IntFontSize, true, true);
  return m;
}

TMeasure TBaseElementStyle::WordSpacing() {
  TMeasure m;
  GetMeasure(cspWordSpacing, m, &IntFontSize, true, true);
  return m;
}

TMeasure TBaseElementStyle::TabInterval() {
  TMeasure m;
  GetMeasure(cspTabInterval, m, FElement ? &FElement->InnerWidth : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::ColumnWidth() {
  TMeasure m;
  GetMeasure(cspColumnWidth, m, FElement ? &FElement->InnerWidth : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::ColumnGap() {
  TMeasure m;
  GetMeasure(cspColumnGap, m, FElement ? &FElement->InnerWidth : nullptr, false, true);
  // An auto gap becomes 1em. mfNotAuto has to be set along with the value, otherwise the measure
  // would still read as auto.
  if (m.Auto()) {
    m.FValue = 1;
    m.FMUnit = muEM;
    m.Calc = nullptr;
    m.Flags.Include(mfNotAuto);
  }
  return m;
}

TMeasure TBaseElementStyle::BackgroundPositionX() {
  TMeasure m;
  GetMeasure(cspBackgroundPositionX, m, FElement ? &FElement->InnerWidth : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::BackgroundPositionY() {
  TMeasure m;
  GetMeasure(cspBackgroundPositionY, m, FElement ? &FElement->InnerHeight : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::BorderSpacingX() {
  TMeasure m;
  GetMeasure(cspBorderSpacing, m, FElement ? &FElement->InnerWidth : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::BorderSpacingY() {
  TMeasure m;
  m.Init(this);
  m.Flags = {mfInitial};
  PCSSValue v = FindProp(cspBorderSpacing, false);
  if (!v || v->Tokens.empty()) return m;
  m.Parent = FElement ? &FElement->InnerHeight : nullptr;
  size_t i = 0;
  // The vertical spacing is the second value when that is a number, a percentage or a dimension,
  // and otherwise the first: "4px 8px" gives 8px, and "4px" alone gives 4px.
  if (v->Tokens.size() > 1) {
    const TCSSTokenType k = v->Tokens[1].CType;
    if (k == ctNumber || k == ctPercentage || k == ctDimension) i = 1;
  }
  if (i == 0)
    TakeValue(m, v->Measure);
  else
    DecodeToken(v, i, m);
  return m;
}

void TBaseElementStyle::ZeroBoxMeasure(TMeasure& M, bool ZeroFlag) const {
  M.Init(const_cast<TBaseElementStyle*>(this));
  M.FValue = 0;
  M.FMUnit = muPX;
  // mfNotAuto makes this a real zero, while mfInitial still tells that nobody declared it.
  M.Flags = {mfNotAuto, mfInitial};
  // Left and right print as "0".
  if (ZeroFlag) M.Flags.Include(mfZero);
  // A zero needs no base, but PaddingSide later puts a declared value into the same measure
  // through TakeValue, which leaves Parent alone; a percentage then finds its base here.
  M.Parent = ContainerWidthRef();
}

TMeasure TBaseElementStyle::MarginSide(TCSSProperty ID, bool ZeroFlag) {
  TMeasure m;
  // An undeclared margin is 0 and not auto, so that a caller can tell it from a declared "auto".
  if (!PropertySet.Contains(ID)) {
    ZeroBoxMeasure(m, ZeroFlag);
    return m;
  }
  // The width is the base for all four sides, top and bottom included, as CSS has it for margins;
  // Top and Bottom offsets refer to the height instead.
  GetMeasure(ID, m, ContainerWidthRef(), false, true);
  return m;
}

TMeasure TBaseElementStyle::MarginLeft() { return MarginSide(cspMarginLeft, true); }
TMeasure TBaseElementStyle::MarginTop() { return MarginSide(cspMarginTop, false); }
TMeasure TBaseElementStyle::MarginRight() { return MarginSide(cspMarginRight, true); }
TMeasure TBaseElementStyle::MarginBottom() { return MarginSide(cspMarginBottom, false); }

TMeasure TBaseElementStyle::PaddingSide(TCSSProperty ID, int Side, bool ZeroFlag) {
  TMeasure m;
  // Filled first, so that every early return below already answers a proper zero.
  ZeroBoxMeasure(m, ZeroFlag);
  if (!Declares(this, {ID, cspPadding})) return m;
  if (TransitionMeasure(ID, m)) return m;
  PCSSValue v = FirstOf(this, {ID, cspPadding});
  if (!v || v->Tokens.empty()) return m;
  // A longhand has a single value. A shorthand is unpacked by side: for "1px 2px 3px" the left
  // side (3) maps to index 1 and gets 2px, the bottom (2) gets 3px.
  const size_t i = IdOf(v) == ID ? 0 : BoxValueIndex(v->Tokens.size(), Side);
  if (i == 0)
    TakeValue(m, v->Measure);
  else
    DecodeToken(v, i, m);
  return m;
}

TMeasure TBaseElementStyle::PaddingLeft() { return PaddingSide(cspPaddingLeft, 3, true); }
TMeasure TBaseElementStyle::PaddingTop() { return PaddingSide(cspPaddingTop, 0, false); }
TMeasure TBaseElementStyle::PaddingRight() { return PaddingSide(cspPaddingRight, 1, true); }
TMeasure TBaseElementStyle::PaddingBottom() { return PaddingSide(cspPaddingBottom, 2, false); }

namespace {

// How a font size was given: none declared, a keyword, em or a percentage
// of the parent's, or a length of its own.
enum class TSizeSource { None, Keyword, Relative, Absolute };

TSizeSource SourceOf(const TCSSToken& T, const TMeasure& M) {
  if (T.CType == ctIdent) return TSizeSource::Keyword;
  // A calc() counts as absolute whatever units stand inside it, and so do units other than em, ex
  // and percent.
  if (M.Calc) return TSizeSource::Absolute;
  return M.FMUnit == muEM || M.FMUnit == muPercent || M.FMUnit == muEX ? TSizeSource::Relative
                                                                       : TSizeSource::Absolute;
}

// The style's own font size into M; inherit when it says "inherit".
TSizeSource DeclaredFontSize(TBaseElementStyle* S, bool HasParent, TMeasure& M, bool& Inherit) {
  Inherit = false;
  if (!Declares(S, {cspFontSize, cspFont})) return TSizeSource::None;
  // Both properties are looked for in one pass, so whichever of font-size and font stands first in
  // the list and yields a size wins.
  for (PCSSValue v : S->FProps) {
    const TCSSProperty id = IdOf(v);
    if (id == cspFontSize) {
      if (v->Inherit && HasParent) {
        Inherit = true;
        return TSizeSource::None;
      }
      // A font-size without a usable value does not end the search: a font shorthand further on
      // may still give one.
      if (v->Measure.Auto()) continue;
      TakeValue(M, v->Measure);
      return v->Tokens.empty() ? TSizeSource::Absolute : SourceOf(v->Tokens[0], M);
    }
    if (id != cspFont) continue;
    for (size_t i = 0; i < v->Tokens.size(); ++i) {
      const TCSSToken& t = v->Tokens[i];
      // What follows the slash is the line height. In "700 16px/1.5 serif" the weight is skipped
      // and 16px is taken, so 1.5 is never reached.
      if (IsSlash(t)) break;
      if (IsWeightNumber(t)) continue;
      if (t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension) {
        DecodeToken(v, i, M);
        return SourceOf(t, M);
      }
    }
  }
  return TSizeSource::None;
}

// Text sizes of the monospace font and of the others at the default size:
// a monospace font inherits a size scaled by their ratio.
constexpr float kMonospaceRatio = 13.0f / 16.0f;

}  // namespace

bool TBaseElementStyle::MonospaceOnly() {
  // The list must consist of that one identifier. With a second family there are more tokens and
  // the answer is no, so "Consolas, monospace" is not scaled.
  if (PCSSValue v = FirstOf(this, {cspFontFamily}); v && !v->Inherit && !v->Tokens.empty())
    return v->Tokens.size() == 1 && v->Tokens[0].CType == ctIdent && SameText(v->Tokens[0].Name, u"monospace");
  TBaseElementStyle* p = ParentStyle();
  return p && p->MonospaceFont;
}

bool TBaseElementStyle::FontSizeIsAbsolute() {
  TBaseElementStyle* p = ParentStyle();
  TMeasure m;
  bool inherit = false;
  // The measure is fetched only for its source. A relative, inherited or missing size passes on
  // the parent's answer, because it still rests on whatever length fixed the parent's size; a
  // keyword starts afresh.
  switch (DeclaredFontSize(this, p != nullptr, m, inherit)) {
    case TSizeSource::Absolute: return true;
    case TSizeSource::Keyword: return false;
    default: return p && p->AbsoluteFontSize;
  }
}

TMeasure TBaseElementStyle::FontSize() {
  // "inherit" hands the question to the parent: walk up instead of
  // recursing.
  TBaseElementStyle* s = this;
  for (;;) {
    TBaseElementStyle* p = s->ParentStyle();
    // Without a parent the style is its own base, so em on the root refers to its own IntFontSize.
    TBaseElementStyle* base = p ? p : s;
    // em and percent refer to the parent's font.
    TMeasure m;
    m.Init(base);
    m.Parent = &base->IntFontSize;
    bool inherit = false;
    const TSizeSource source = DeclaredFontSize(s, p != nullptr, m, inherit);
    if (inherit) {
      // p is not nil here: "inherit" is reported only when a parent was announced to
      // DeclaredFontSize.
      s = p;
      continue;
    }
    if (source == TSizeSource::None) {
      m.Init(s);
      SetPx(m, base->IntFontSize);
    }
    // Switching to or from the monospace font alone scales a size that no
    // length of absolute units fixed (code in 16 px text is 13 px, as in
    // browsers).
    if (s == this && p && !p->AbsoluteFontSize &&
        (source == TSizeSource::None || source == TSizeSource::Relative)) {
      // MonospaceOnly looks at this style, which fits because the branch is entered only while s
      // is still this; a size reached through "inherit" is not scaled.
      const bool mono = MonospaceOnly();
      if (mono != p->MonospaceFont) {
        // Into monospace, 16px becomes 16 * 13/16 = 13px; back out of it, 13px becomes 16px again.
        // A declared relative size is scaled in its own unit: 2em becomes 1.625em, which is 26px
        // under a 16px parent.
        const float f = mono ? kMonospaceRatio : 1 / kMonospaceRatio;
        if (source == TSizeSource::None)
          SetPx(m, base->IntFontSize * f);
        else
          m.FValue *= f;
      }
    }
    return m;
  }
}

// Looks for the nearest line-height, or the part of a font shorthand behind the slash, and answers
// a factor of 1.2 when there is none. Quirks mode changes two things: where an inline element's
// walk ends, and whether small factors are raised.
TMeasure TBaseElementStyle::LineHeight() {
  TMeasure m;
  m.Init(this);
  const bool quirks = FElement && FElement->QuirksMode();
  const bool inlineNode = fDisplay == dsInline;
  // Binds the found value to this style, not to the ancestor that declared it: a factor of 1.5
  // from a 20px ancestor gives 15px on a 10px element.
  auto bind = [this](TMeasure& M) {
    M.Style = this;
    M.Parent = &IntFontSize;
  };
  // Only the styles that declare either are looked at, and none when no
  // ancestor does; but in quirks mode an inline element's walk ends at a
  // block ancestor, so there each style is.
  const bool everyStyle = quirks && inlineNode;
  auto nextFrom = [everyStyle](const TBaseElementStyle* S) -> const TBaseElementStyle* {
    if (!S || everyStyle) return S;
    return NearerStop(S->ChainStop(cspLineHeight), cspLineHeight, S->ChainStop(cspFont));
  };
  const TBaseElementStyle* first = NearerStop(ChainStop(cspLineHeight), cspLineHeight, ChainStop(cspFont));
  // When no style declares either property, first is nil and the loop is skipped even in the
  // every-style case. Otherwise that case starts at this and visits the undeclaring styles too,
  // since the break at the end must see them.
  for (const TBaseElementStyle* s = everyStyle && first ? this : first; s; s = nextFrom(s->ParentStyle())) {
    if (Declares(s, {cspLineHeight, cspFont})) {
      for (PCSSValue v : s->FProps) {
        const TCSSProperty id = IdOf(v);
        if (id == cspLineHeight) {
          if (v->Inherit || v->Tokens.empty()) continue;
          TakeValue(m, v->Measure);
          bind(m);
          // "normal" is turned into the factor 1.2, with the flags set anew so that it does not
          // read as auto.
          if (SameText(v->Tokens[0].Name, u"normal")) {
            m.FValue = 1.2f;
            m.FMUnit = muNone;
            m.Flags = {mfNotAuto};
            m.Calc = nullptr;
          }
          // Outside quirks mode an inline element's factor is at least 1.2, so 1 becomes 1.2.
          // Lengths and percentages stay as declared, and a calc() is left alone because FValue
          // does not hold its result.
          if (!quirks && inlineNode && m.FMUnit == muNone && !m.Calc && m.FValue < 1.2f) m.FValue = 1.2f;
          return m;
        }
        if (id != cspFont) continue;
        size_t slash = 0;
        while (slash < v->Tokens.size() && !IsSlash(v->Tokens[slash])) ++slash;
        // Covers both a shorthand without a slash, where slash equals the size, and a slash with
        // nothing behind it. Neither gives a line height, so the search goes on.
        if (slash + 1 >= v->Tokens.size()) continue;
        const TCSSToken& t = v->Tokens[slash + 1];
        DecodeToken(v, slash + 1, m);
        bind(m);
        const bool inherit = SameText(t.Name, u"inherit");
        // A token that is neither a percentage nor a dimension can only be a factor of the font
        // size, so the unit is cleared; "inherit" is kept out of this.
        if (t.CType != ctPercentage && t.CType != ctDimension && !inherit) m.FMUnit = muNone;
        if (inherit && !s->ParentStyle()) m.Flags.Include(mfInitial);
        // Unlike the minimum for line-height above, this one does not ask whether the element is
        // inline.
        if (!quirks && m.FMUnit == muNone && m.FValue < 1.2f) m.FValue = 1.2f;
        return m;
      }
    }
    // Placed after the declarations were read, so the first ancestor that is not inline may still
    // supply its own line height, but nothing above it can.
    if (quirks && inlineNode && s != this && s->fDisplay != dsInline) break;
  }
  m.Init(this);
  m.FValue = 1.2f;
  m.FMUnit = muNone;
  m.Parent = &IntFontSize;
  return m;
}

// --- pixels ------------------------------------------------------------------------------

float TBaseElementStyle::PropPixels(TCSSProperty ID) {
  float n;
  if (TransitionNumber(ID, n)) return n;
  PCSSValue v = PropByID(ID);
  if (!v) return 0;
  const TMeasure& d = v->Measure;
  // The full measure is built only for values that need it, a calc() or a percentage for example;
  // finding the container's width is more work than the fixed units below require.
  auto viaStyle = [&] {
    TMeasure m;
    m.Init(this);
    TakeValue(m, d);
    m.Parent = ContainerWidthRef();
    return m.ToPixels();
  };
  // Must come before the switch: with a calc() the plain value and unit do not describe the
  // length.
  if (d.Calc) return viaStyle();
  const double x = d.FValue;
  // The fixed units follow from 96 pixels to the inch: 12pt gives 12 * 96 / 72 = 16 pixels, and so
  // does 1pc. The products are formed in double and then limited to the float range.
  switch (d.FMUnit) {
    case muPX:
    case muNone: return d.FValue;
    case muIN: return FiniteOrZero(x * 96);
    case muMM: return FiniteOrZero(x * 96 / 25.4);
    case muPt: return FiniteOrZero(x * 96 / 72);
    case muCM: return FiniteOrZero(x * 96 / 2.54);
    case muEM: return FiniteOrZero(x * IntFontSize);
    case muEX: return FiniteOrZero(x * 11);
    case muPC: return FiniteOrZero(x * 96 / 6);
    default:
      // A value of practically nothing is 0 in whatever unit, so the container need not be asked.
      if (std::fabs(d.FValue) <= 0.0001f) return 0;
      return viaStyle();
  }
}

float TBaseElementStyle::BoxSidePx(TCSSGeneralProperty Group, TCSSProperty ID) {
  // Most boxes lack most sides, and these two set tests answer 0 for them before a transition or a
  // declaration is looked for.
  if (!GeneralProps.Contains(Group) || !PropertySet.Contains(ID)) return 0;
  return PropPixels(ID);
}

float TBaseElementStyle::MarginLeftPx() { return BoxSidePx(cgMargin, cspMarginLeft); }
float TBaseElementStyle::MarginTopPx() { return BoxSidePx(cgMargin, cspMarginTop); }
float TBaseElementStyle::MarginRightPx() { return BoxSidePx(cgMargin, cspMarginRight); }
float TBaseElementStyle::MarginBottomPx() { return BoxSidePx(cgMargin, cspMarginBottom); }
float TBaseElementStyle::PaddingLeftPx() { return BoxSidePx(cgPadding, cspPaddingLeft); }
float TBaseElementStyle::PaddingTopPx() { return BoxSidePx(cgPadding, cspPaddingTop); }
float TBaseElementStyle::PaddingRightPx() { return BoxSidePx(cgPadding, cspPaddingRight); }
float TBaseElementStyle::PaddingBottomPx() { return BoxSidePx(cgPadding, cspPaddingBottom); }

// --- other ---------------------------------------------------------------------------------

TRect TBaseElementStyle::ScaleRect(const TRect& R) {
  const double z = FElement ? FElement->ZoomFactor() : 1.0;
  auto scale = [z](int32_t V) {
    // Clamped in 64 bits before narrowing, so a large zoom cannot overflow the edge. At zoom 1.5
    // an edge at 3 goes from 4.5 to 5 and one at -3 to -5. Edges are scaled one by one, so
    // rectangles that share an edge still share it afterwards.
    return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfAway(V * z), INT32_MIN, INT32_MAX));
  };
  return TRect{scale(R.Left), scale(R.Top), scale(R.Right), scale(R.Bottom)};
}

bool TBaseElementStyle::HasTransform() const {
  // A transition may still be moving the box while the style itself declares no transform, so both
  // are asked.
  return PropertySet.Contains(cspTransform) || RunningTransition(cspTransform) != nullptr;
}

}  // namespace ht
