/*
 * Builds the process-wide table of CSS properties and answers name lookups from it. Two structures
 * hold the same records: the dictionary CSSPropertyTable owns them, and PropIndex keeps plain
 * pointers to them for fast lookup, so both must change together, which AddCSSProperty and
 * FreeCSSProperties see to. RegisterCSSProperties turns the rows of PropRows into records and
 * attaches keywords and longhands as it goes; longhands are found through the same lookup, so a
 * row can refer just to rows above it. Afterwards CSSPropertyByName leads from a declaration's
 * name to its record, or to the "unknown" record when nothing matches.
 */
#include "htmlcss/cssprops.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "htdictionary/dictionary.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCSSPropRec, TObject)

THtObjectDictionary* CSSPropertyTable = nullptr;

namespace {

// The table's "unknown" record, which every unregistered name gets.
TCSSPropRec* UnknownCSSProperty = nullptr;

// The table's records by name, for FindCSSProperty: every declaration read
// looks its property up, and the dictionary's general lookup (a key
// function called per probe) cost more than the rest of preparing most
// declarations. Open addressing over the records' own names; it follows
// every change made through AddCSSProperty and FreeCSSProperties.
class TPropIndex {
 public:
  // An empty FSlots is a valid state: Find answers null from it and the next Put allocates slots
  // again. The records are left alone, since the table owns them.
  void Clear() {
    FSlots.clear();
    FCount = 0;
  }
  // Adds Rec, or puts it in place of the record with the same name. Rec must stay alive and keep
  // its Name unchanged while it is indexed, because the slot stores a view of that text and not a
  // copy.
  void Put(TCSSPropRec* Rec) {
    // Keeps at least half of the slots empty, which also ends the search loop in Probe. With 512
    // slots the 257th name gives 257 * 2 = 514 > 512 and doubles them; with none, 1 * 2 > 0 makes
    // the first allocation. This must come before Probe, since growing moves the slots.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    TSlot& s = Probe(Rec->Name);
    // A replacement reuses the slot of its name, so the count stays the same.
    if (!s.Rec) ++FCount;
    // The view is written again even for a replacement: the old one points into the old record's
    // text, which the table frees next.
    s = {StringView(Rec->Name), Rec};
  }
  // Compares exact characters, so Name must already be in lower case to match. A miss ends on an
  // empty slot, whose null Rec is the answer.
  TCSSPropRec* Find(StringView Name) const {
    // Probe needs at least one slot: with size 0 its mask would wrap round to the largest size_t.
    if (FSlots.empty()) return nullptr;
    return const_cast<TPropIndex*>(this)->Probe(Name).Rec;
  }

 private:
  // A null Rec marks an empty slot. Entries are not removed one by one, so a search can stop at
  // the first empty slot without missing a name placed behind it.
  struct TSlot {
    StringView Name;
    TCSSPropRec* Rec = nullptr;
  };
  // The length and the first and last four characters: property names
  // differ there, and a hash of every character cost more than the rest of
  // the lookup.
  static size_t Hash(StringView S) {
    const size_t n = S.size();
    // Starting from the length keeps apart names that share both ends, such as "border-left-color"
    // (17) and "border-right-color" (18).
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    // Four UTF-16 units fill a uint64_t. From 4 to 7 characters the two parts overlap: "color"
    // gives "colo" and "olor". A shorter name must not come here, as the copies would read outside
    // it.
    if (n >= 4) {
      uint64_t head, tail;
      // memcpy, because a view may start at an address that is not aligned for uint64_t.
      std::memcpy(&head, S.data(), sizeof head);
      std::memcpy(&tail, S.data() + n - 4, sizeof tail);
      h ^= head * 0xBF58476D1CE4E5B9ull;
      h ^= tail * 0x94D049BB133111EBull;
    } else {
      // Names like "top" take this path. The empty name does too and hashes to 0, an ordinary slot
      // number.
      for (Char c : S) h = (h ^ c) * 0x100000001B3ull;
    }
    // Probe uses just the low bits, and the low bits of a product depend on nothing but the low
    // bits of its factors. Folding the high bits down brings the rest of head and tail into the
    // slot number.
    return static_cast<size_t>(h ^ (h >> 29));
  }
  // The slot holding Name, or the empty slot where it would go.
  TSlot& Probe(StringView Name) {
    // Masking works as a remainder because the size is a power of two: 512 at first, then doubled.
    // 512 slots give the mask 511.
    const size_t mask = FSlots.size() - 1;
    // Linear probing: on from the hashed slot, wrapping from the last slot to the first.
    for (size_t i = Hash(Name) & mask;; i = (i + 1) & mask) {
      TSlot& s = FSlots[i];
      // Different names can have the same hash, so the full name decides.
      if (!s.Rec || s.Name == Name) return s;
    }
  }
  // Doubles the slots and places the records anew, since a slot number depends on the mask.
  // PropRows has fewer than 256 rows and fits into the first 512 slots; properties added later
  // through AddCSSProperty may need more.
  void Grow() {
    const size_t size = FSlots.empty() ? 512 : FSlots.size() * 2;
    // The new slots must be in FSlots before the loop, because Put writes there.
    std::vector<TSlot> old = std::exchange(FSlots, std::vector<TSlot>(size));
    // Put counts the records again. It does not come back to Grow from here, as the old records
    // fill at most a quarter of the new slots.
    FCount = 0;
    for (const TSlot& s : old)
      if (s.Rec) Put(s.Rec);
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};
// Shared by the functions below. Its pointers are valid just as long as CSSPropertyTable holds the
// records.
TPropIndex PropIndex;

}  // namespace

// Leaves EnumType null and Parts empty; SetKeywords and AddPart fill them afterwards.
TCSSPropRec::TCSSPropRec(String AName, TCSSProperty AID, TCSSPropertyType APropType,
                         uint8_t APercentBase, bool AInherited, float ADefault, bool ARelayout)
    : Name(std::move(AName)),
      ID(AID),
      PropType(APropType),
      PercentBase(APercentBase),
      Inherited(AInherited),
      Default(ADefault),
      Relayout(ARelayout) {}

// Copies the prefix but keeps the pointer, so the enumeration must outlive the record.
// KeywordValue also recognises the list marker enumeration by this address, so pass the object
// that EnumNames returns and not a copy of it.
TCSSPropRec* TCSSPropRec::SetKeywords(StringView Prefix, const TEnumNames* AEnumType) {
  EnumPrefix = String(Prefix);
  EnumType = AEnumType;
  return this;
}

// Looks up with FindCSSProperty and not CSSPropertyByName, so a missing longhand is left out and
// does not turn into the "unknown" record. A part can be a shorthand itself: border gets
// border-color, border-style and border-width, which have four parts of their own. Adding a name
// twice stores it twice.
TCSSPropRec* TCSSPropRec::AddPart(StringView PartName) {
  if (TCSSPropRec* part = FindCSSProperty(PartName)) Parts.push_back(part);
  return this;
}

int TCSSPropRec::KeywordValue(StringView K) const {
  // Covers enumerated properties whose row has no keyword function, such as contenteditable and
  // overflow.
  if (!EnumType) return 0;
  int v;
  if (StrToEnumValue(EnumPrefix, K, *EnumType, v)) return v;
  // The list marker keyword is spelled "disc" in CSS; the value name keeps
  // the older "disk", and both are accepted.
  if (EnumType == &EnumNames<TListStyleType>() && SameText(K, u"disc")) return lstDisk;
  return CSSUnknownKeyword;
}

namespace {

// The source data of one TCSSPropRec. Rows are constants that RegisterCSSProperties copies from,
// so the table can be built again after it has been freed.
struct TPropRow {
  const char16_t* Name;
  TCSSProperty ID;
  TCSSPropertyType Kind;
  // Copied to the record unchanged. Note that margin-top has 3, as margin-left has, while top and
  // height have 4.
  uint8_t PercentBase;
  // Decides what "unset" means to PrepareCSSValue: "color: unset" is read as inherit, since color
  // has true here, while "width: unset" is not.
  bool Inherited;
  // Stands before Default here but after it in the constructor. A bool and a float convert to each
  // other, so a mix-up would still compile.
  bool Relayout;
  // 1 for opacity and zoom, 0 in the other rows.
  float Default;
  // Put before a CSS keyword to form the name of its value. It is not unique: font-weight and
  // flex-wrap share "fw" and are told apart by their enumerations. Null when Keywords is null.
  const char16_t* Prefix;
  // A function and not a table address, so the enumeration's names are fetched when
  // RegisterCSSProperties runs and not while PropRows is initialised.
  const TEnumNames& (*Keywords)();
  // The order is kept in the record's Parts: margin lists top, right, bottom, left. The names must
  // belong to rows above this one.
  const char16_t* Parts;  // longhand names separated by ", "
};

// In registration order: the longhands of a shorthand come before it.
const TPropRow PropRows[] = {
    {u"unknown", cspUnknown, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"display", cspDisplay, cptEnum, 0, false, true, 0.0f, u"ds", &EnumNames<TDisplayStyle>, nullptr},
    {u"float", cspFloat, cptEnum, 0, false, false, 0.0f, u"f", &EnumNames<TFloat>, nullptr},
    {u"page", cspPage, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"pointer-events", cspPointerEvents, cptEnum, 0, true, false, 0.0f, u"pe", &EnumNames<TCSSPointerEvents>, nullptr},
    {u"size", cspSize, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"position", cspPosition, cptEnum, 0, false, true, 0.0f, u"ep", &EnumNames<TElementPosition>, nullptr},
    {u"column-rule", cspColumnRule, cptComplex, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"column-gap", cspColumnGap, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"column-width", cspColumnWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"column-count", cspColumnCount, cptNumber, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"transition", cspTransition, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"transition-delay", cspTransitionDelay, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"contenteditable", cspContenteditable, cptEnum, 0, true, false, 0.0f, nullptr, nullptr, nullptr},
    {u"appearance", cspAppearance, cptEnum, 0, false, true, 0.0f, u"ca", &EnumNames<TCSSAppearance>, nullptr},
    {u"min-width", cspMinWidth, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"max-width", cspMaxWidth, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"min-height", cspMinHeight, cptLength, 4, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"max-height", cspMaxHeight, cptLength, 4, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"line-height", cspLineHeight, cptLength, 2, true, true, 0.0f, nullptr, nullptr, nullptr},
    {u"font-size", cspFontSize, cptLength, 2, true, true, 0.0f, nullptr, nullptr, nullptr},
    {u"font-family", cspFontFamily, cptString, 0, true, true, 0.0f, nullptr, nullptr, nullptr},
    {u"font-style", cspFontStyle, cptEnum, 0, true, true, 0.0f, u"cfs", &EnumNames<TCSSFontStyle>, nullptr},
    {u"font-weight", cspFontWeight, cptEnum, 0, true, true, 0.0f, u"fw", &EnumNames<TCSSFontWeight>, nullptr},
    {u"font", cspFont, cptComplex, 2, false, true, 0.0f, nullptr, nullptr, u"font-style, font-weight, font-size, font-family"},
    {u"text-indent", cspTextIndent, cptLength, 0, true, true, 0.0f, nullptr, nullptr, nullptr},
    {u"letter-spacing", cspLetterSpacing, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"word-spacing", cspWordSpacing, cptLength, 2, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border-spacing", cspBorderSpacing, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"left", cspLeft, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"top", cspTop, cptLength, 4, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"right", cspRight, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"bottom", cspBottom, cptLength, 4, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"margin-left", cspMarginLeft, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"margin-top", cspMarginTop, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"margin-right", cspMarginRight, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"margin-bottom", cspMarginBottom, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"margin", cspMargin, cptLength, 3, false, true, 0.0f, nullptr, nullptr, u"margin-top, margin-right, margin-bottom, margin-left"},
    {u"padding-left", cspPaddingLeft, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"padding-top", cspPaddingTop, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"padding-right", cspPaddingRight, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"padding-bottom", cspPaddingBottom, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"padding", cspPadding, cptLength, 3, false, true, 0.0f, nullptr, nullptr, u"padding-top, padding-right, padding-bottom, padding-left"},
    {u"width", cspWidth, cptLength, 3, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"height", cspHeight, cptLength, 4, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"table-layout", cspTableLayout, cptEnum, 0, false, true, 0.0f, u"tl", &EnumNames<TCSSTableLayout>, nullptr},
    {u"text-overflow", cspTextOverflow, cptEnum, 0, false, false, 0.0f, u"to", &EnumNames<TCSSTextOverflow>, nullptr},
    {u"draggable", cspDraggable, cptEnum, 0, false, false, 0.0f, u"dg", &EnumNames<TCSSDraggable>, nullptr},
    {u"resize", cspResize, cptEnum, 0, false, false, 0.0f, u"er", &EnumNames<TElementResize>, nullptr},
    {u"color", cspColor, cptColor, 0, true, false, 0.0f, nullptr, nullptr, nullptr},
    {u"page-break-before", cspPageBreakBefore, cptEnum, 0, false, false, 0.0f, u"pb", &EnumNames<TCSSPageBreak>, nullptr},
    {u"page-break-after", cspPageBreakAfter, cptEnum, 0, false, false, 0.0f, u"pb", &EnumNames<TCSSPageBreak>, nullptr},
    {u"page-break-inside", cspPageBreakInside, cptEnum, 0, true, false, 0.0f, u"pb", &EnumNames<TCSSPageBreak>, nullptr},
    {u"box-reflect", cspBoxReflect, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-top-left-radius", cspBorderTopLeftRadius, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-top-right-radius", cspBorderTopRightRadius, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-bottom-left-radius", cspBorderBottomLeftRadius, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-bottom-right-radius", cspBorderBottomRightRadius, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-radius", cspBorderRadius, cptLength, 0, false, false, 0.0f, nullptr, nullptr, u"border-top-left-radius, border-top-right-radius, border-bottom-right-radius, border-bottom-left-radius"},
    {u"border-top-color", cspBorderTopColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-right-color", cspBorderRightColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-bottom-color", cspBorderBottomColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-left-color", cspBorderLeftColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-color", cspBorderColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, u"border-top-color, border-right-color, border-bottom-color, border-left-color"},
    {u"border-top-width", cspBorderTopWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border-right-width", cspBorderRightWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border-bottom-width", cspBorderBottomWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border-left-width", cspBorderLeftWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border-width", cspBorderWidth, cptLength, 0, false, true, 0.0f, nullptr, nullptr, u"border-top-width, border-right-width, border-bottom-width, border-left-width"},
    {u"border-top-style", cspBorderTopStyle, cptEnum, 0, false, true, 0.0f, u"ls", &EnumNames<TLineStyle>, nullptr},
    {u"border-right-style", cspBorderRightStyle, cptEnum, 0, false, true, 0.0f, u"ls", &EnumNames<TLineStyle>, nullptr},
    {u"border-bottom-style", cspBorderBottomStyle, cptEnum, 0, false, true, 0.0f, u"ls", &EnumNames<TLineStyle>, nullptr},
    {u"border-left-style", cspBorderLeftStyle, cptEnum, 0, false, true, 0.0f, u"ls", &EnumNames<TLineStyle>, nullptr},
    {u"border-style", cspBorderStyle, cptEnum, 0, false, true, 0.0f, u"ls", &EnumNames<TLineStyle>, u"border-top-style, border-right-style, border-bottom-style, border-left-style"},
    {u"border-top", cspBorderTop, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-right", cspBorderRight, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-bottom", cspBorderBottom, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"border-left", cspBorderLeft, cptComplex, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"border", cspBorder, cptComplex, 0, false, true, 0.0f, nullptr, nullptr, u"border-color, border-style, border-width"},
    {u"box-shadow", cspBoxShadow, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"text-shadow", cspTextShadow, cptComplex, 0, true, false, 0.0f, nullptr, nullptr, nullptr},
    {u"flex-direction", cspFlexDirection, cptEnum, 0, false, true, 0.0f, u"fd", &EnumNames<TCSSFlexDirection>, nullptr},
    {u"justify-content", cspJustifyContent, cptEnum, 0, false, true, 0.0f, u"jc", &EnumNames<TCSSJustifyContent>, nullptr},
    {u"align-items", cspAlignItems, cptEnum, 0, false, true, 0.0f, u"ai", &EnumNames<TCSSAlignItems>, nullptr},
    {u"align-self", cspAlignSelf, cptEnum, 0, false, true, 0.0f, u"ai", &EnumNames<TCSSAlignItems>, nullptr},
    {u"flex-basis", cspFlexBasis, cptLength, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"flex-grow", cspFlexGrow, cptNumber, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"flex-shrink", cspFlexShrink, cptNumber, 0, false, true, 0.0f, nullptr, nullptr, nullptr},
    {u"flex-wrap", cspFlexWrap, cptEnum, 0, false, true, 0.0f, u"fw", &EnumNames<TCSSFlexWrap>, nullptr},
    {u"flex", cspFlex, cptComplex, 0, false, true, 0.0f, nullptr, nullptr, u"flex-grow, flex-shrink, flex-basis"},
    {u"text-transform", cspTextTransform, cptEnum, 0, true, true, 0.0f, u"ctt", &EnumNames<TCSSTextTransform>, nullptr},
    {u"cursor", cspCursor, cptEnum, 0, true, false, 0.0f, u"ec", &EnumNames<TCSSCursor>, nullptr},
    {u"border-collapse", cspBorderCollapse, cptEnum, 0, true, false, 0.0f, u"bc", &EnumNames<TBorderCollapse>, nullptr},
    {u"text-align", cspTextAlign, cptEnum, 0, true, true, 0.0f, u"th", &EnumNames<THAlign>, nullptr},
    {u"opacity", cspOpacity, cptNumber, 0, false, false, 1.0f, nullptr, nullptr, nullptr},
    {u"list-style-type", cspListStyleType, cptEnum, 0, true, true, 0.0f, u"lst", &EnumNames<TListStyleType>, nullptr},
    {u"list-style-position", cspListStylePosition, cptEnum, 0, true, true, 0.0f, u"lsp", &EnumNames<TCSSListStylePosition>, nullptr},
    {u"list-style", cspListStyle, cptComplex, 0, true, true, 0.0f, nullptr, nullptr, u"list-style-type, list-style-position"},
    {u"box-sizing", cspBoxSizing, cptEnum, 0, false, false, 0.0f, u"bs", &EnumNames<TBoxSizing>, nullptr},
    {u"text-decoration-style", cspTextDecorationStyle, cptEnum, 0, false, false, 0.0f, u"ts", &EnumNames<TCSSTextDecorationStyle>, nullptr},
    {u"text-decoration-color", cspTextDecorationColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"text-decoration-line", cspTextDecorationLine, cptEnum, 0, false, false, 0.0f, u"tl", &EnumNames<TCSSTextDecorationLine>, nullptr},
    {u"text-decoration", cspTextDecoration, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, u"text-decoration-line, text-decoration-color, text-decoration-style"},
    {u"vertical-align", cspVerticalAlign, cptEnum, 0, false, true, 0.0f, u"va", &EnumNames<TVAlign>, nullptr},
    {u"overflow-x", cspOverflowX, cptEnum, 0, false, true, 0.0f, u"eo", &EnumNames<TElementOverflow>, nullptr},
    {u"overflow-y", cspOverflowY, cptEnum, 0, false, true, 0.0f, u"eo", &EnumNames<TElementOverflow>, nullptr},
    {u"overflow", cspOverflow, cptEnum, 0, false, true, 0.0f, nullptr, nullptr, u"overflow-x, overflow-y"},
    {u"background", cspBackground, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"background-color", cspBackgroundColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"background-image", cspBackgroundImage, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"background-position-x", cspBackgroundPositionX, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"background-position-y", cspBackgroundPositionY, cptLength, 1, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"background-position", cspBackgroundPosition, cptLength, 0, false, false, 0.0f, nullptr, nullptr, u"background-position-x, background-position-y"},
    {u"background-repeat", cspBackgroundRepeat, cptEnum, 0, false, false, 0.0f, u"br", &EnumNames<TBackgroundRepeat>, nullptr},
    {u"background-attachment", cspBackgroundAttachment, cptEnum, 0, false, false, 0.0f, u"ba", &EnumNames<TBackgroundAttachment>, nullptr},
    {u"background-origin", cspBackgroundOrigin, cptEnum, 0, false, false, 0.0f, u"bo", &EnumNames<TBackgroundOrigin>, nullptr},
    {u"background-size", cspBackgroundSize, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"content", cspContent, cptString, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"transform", cspTransform, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"transform-origin", cspTransformOrigin, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"visibility", cspVisibility, cptEnum, 0, false, false, 0.0f, u"cv", &EnumNames<TCSSVisibility>, nullptr},
    {u"z-index", cspZIndex, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"direction", cspDirection, cptEnum, 0, true, true, 0.0f, u"cd", &EnumNames<TCSSDirection>, nullptr},
    {u"word-wrap", cspWordWrap, cptEnum, 0, true, true, 0.0f, u"ww", &EnumNames<TCSSWordWrap>, nullptr},
    {u"word-break", cspWordBreak, cptEnum, 0, true, true, 0.0f, u"wb", &EnumNames<TCSSWordBreak>, nullptr},
    {u"white-space", cspWhiteSpace, cptEnum, 0, true, true, 0.0f, u"ws", &EnumNames<TWhiteSpace>, nullptr},
    {u"zoom", cspZoom, cptNumber, 0, false, true, 1.0f, nullptr, nullptr, nullptr},
    {u"filter", cspFilter, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"hyphens", cspHyphens, cptEnum, 0, true, false, 0.0f, u"ch", &EnumNames<TCSSHyphens>, nullptr},
    {u"tab-stops", cspTabStops, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"tab-interval", cspTabInterval, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"break-after", cspBreakAfter, cptEnum, 0, false, false, 0.0f, u"cba", &EnumNames<TCSSBreakAfter>, nullptr},
    {u"writing-mode", cspWritingMode, cptEnum, 0, true, false, 0.0f, u"wm", &EnumNames<TCSSWritingMode>, nullptr},
    {u"animation", cspAnimation, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"animation-name", cspAnimationName, cptString, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"animation-duration", cspAnimationDuration, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"animation-timing-function", cspAnimationTimingFunction, cptEnum, 0, false, false, 0.0f, u"tm", &EnumNames<TCSSTiming>, nullptr},
    {u"clear", cspClear, cptString, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"counter-reset", cspCounterReset, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"counter-increment", cspCounterIncrement, cptString, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"transition-duration", cspTransitionDuration, cptNumber, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"mask-image", cspMaskImage, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"outline-color", cspOutlineColor, cptColor, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"outline-style", cspOutlineStyle, cptEnum, 0, false, false, 0.0f, u"ls", &EnumNames<TLineStyle>, nullptr},
    {u"outline-width", cspOutlineWidth, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"outline-offset", cspOutlineOffset, cptLength, 0, false, false, 0.0f, nullptr, nullptr, nullptr},
    {u"outline", cspOutline, cptComplex, 0, false, false, 0.0f, nullptr, nullptr, u"outline-style, outline-color, outline-width"},
    {u"font-feature-settings", cspFontFeatureSettings, cptComplex, 0, true, false, 0.0f, nullptr, nullptr, nullptr},
    {u"font-kerning", cspFontKerning, cptEnum, 0, false, false, 0.0f, u"km", &EnumNames<TFontKerningMode>, nullptr},
};

}  // namespace

// Hands Rec over to the table, which frees it later, so Rec must come from new. Its Name must be
// final by now, because both structures find the record by it.
TCSSPropRec* AddCSSProperty(TCSSPropRec* Rec) {
  // The index first: a record replaced under the same name is freed by
  // the table, and the index still compares with its name.
  PropIndex.Put(Rec);
  CSSPropertyTable->Add(Rec->Name, Rec);
  // Follows a replacement too, so that CSSPropertyByName does not fall back to a freed record.
  if (Rec->Name == u"unknown") UnknownCSSProperty = Rec;
  return Rec;
}

// Keywords and longhands are attached right after a record is added, while the rows below it are
// still unregistered. Record pointers obtained from an earlier table are invalid after this call.
void RegisterCSSProperties() {
  FreeCSSProperties();
  // The table must exist before the loop: AddCSSProperty stores into it, and FindCSSProperty,
  // which AddPart uses, answers null without it. The key is read from the Name field of the
  // record.
  CSSPropertyTable = new THtObjectDictionary(511, true, KeyFieldOffset<&TCSSPropRec::Name>());
  for (const TPropRow& row : PropRows) {
    // Default goes before Relayout here, as the constructor wants it, although the row has them
    // the other way round.
    auto* rec = AddCSSProperty(new TCSSPropRec(row.Name, row.ID, row.Kind, row.PercentBase,
                                               row.Inherited, row.Default, row.Relayout));
    // The test also protects the prefix: rows without keywords have a null Prefix, which must not
    // be made into a StringView.
    if (row.Keywords) rec->SetKeywords(row.Prefix, &row.Keywords());
    if (row.Parts) {
      StringView parts(row.Parts);
      while (!parts.empty()) {
        // For "overflow-x, overflow-y" sep is 10: the first pass adds "overflow-x" and goes on at
        // 12 with "overflow-y". The second finds no comma, adds the rest and leaves parts empty,
        // which ends the loop.
        size_t sep = parts.find(u',');
        rec->AddPart(parts.substr(0, sep));
        // Skips the comma and exactly one space. A list must not end in a comma, since sep + 2
        // would then lie past its end.
        parts = sep == StringView::npos ? StringView() : parts.substr(sep + 2);
      }
    }
  }
}

// Works without a table too, as deleting null does nothing. Record pointers handed out earlier,
// such as the Prop of a prepared declaration, end with the table.
void FreeCSSProperties() {
  // The fallback and the index let go of the records before the table frees them, so neither is
  // left pointing at a deleted one.
  UnknownCSSProperty = nullptr;
  PropIndex.Clear();
  delete std::exchange(CSSPropertyTable, nullptr);
}

// Answers from the index; the dictionary is just tested for existence. Unlike CSSPropertyByName it
// lets the caller tell an unregistered name from a known one.
TCSSPropRec* FindCSSProperty(StringView Name) {
  if (!CSSPropertyTable) return nullptr;
  return PropIndex.Find(Name);
}

// With a table in place the result can be used without a null test: an unregistered name gets a
// record with the id cspUnknown and the kind cptNumber.
TCSSPropRec* CSSPropertyByName(StringView Name) {
  if (TCSSPropRec* rec = FindCSSProperty(Name)) return rec;
  return UnknownCSSProperty;
}

}  // namespace ht
