// Table rows and cells: how a row finds its table, a cell its spans, the
// cell walks, and the style a cell takes from its table (padding and
// borders of the table's attributes, border colour, alignment).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

using boxrules::DisplayOf;

namespace {

// The declarations a cell takes from its table: the table's padding on
// the sides PaddingSides names (bit i: kSides[i]) and its border width on
// those BorderSides names, parsed once per distinct set and kept for the
// process: the cells' computed styles point at them, whatever becomes of
// the table. Looked up by the numbers, not by the declarations' text:
// writing that text for every cell styled was most of a cell's cost beyond
// its cascade. Cells are styled on the image loader's thread too (tables
// inside pictures), so the cache is locked. Styles may keep pointers into
// a sheet, so none is freed.
constexpr const char16_t* kSides[4] = {u"left", u"top", u"right", u"bottom"};

TCSSStyleSheet* TableDeclarations(int32_t Padding, unsigned PaddingSides, int32_t Border, unsigned BorderSides) {
  static std::mutex lock;
  static std::map<std::tuple<int32_t, unsigned, int32_t, unsigned>, std::unique_ptr<TCSSStyleSheet>> cache;
  std::lock_guard<std::mutex> g(lock);
  auto& s = cache[{Padding, PaddingSides, Border, BorderSides}];
  if (!s) {
    String text;
    for (int i = 0; i < 4; ++i)
      if (PaddingSides & (1u << i)) text += String(u"padding-") + kSides[i] + u":" + IntToStr(Padding) + u"px;";
    for (int i = 0; i < 4; ++i)
      if (BorderSides & (1u << i))
        text += String(u"border-") + kSides[i] + u"-width:" + IntToStr(Border) + u"px;border-" + kSides[i] +
                u"-style:solid;";
    s = std::make_unique<TCSSStyleSheet>();
    s->ParseValues(text);
  }
  return s.get();
}

}  // namespace

// --- row -------------------------------------------------------------------------------------

void TTableRow::AfterConstruction() {
  TElement::AfterConstruction();
  if (FStyle) FStyle->fDisplay = dsTableRow;
}

void TTableRow::BeforeDestruction() {
  if (Table && !Table->Flags.Contains(efDestroying)) Table->RowDestroyed(this);
  Table = nullptr;
  TElement::BeforeDestruction();
}

bool TTableRow::CalcStyle(TCSSStyleSheet* Styles) {
  const TDisplayStyle before = DisplayOf(this);
  const bool result = TElement::CalcStyle(Styles);
  if (!Table && Container && Container != this) {
    Table = ObjectAs<TTableElement>(Container);
    if (!Table && Container->Container != Container) Table = ObjectAs<TTableElement>(Container->Container);
  }
  if (FStyle && OwnsStyle()) {
    if (!Table) {
      if (FStyle->fDisplay != dsNone) FStyle->fDisplay = dsBlock;
    } else {
      if (FStyle->fDisplay != dsNone) FStyle->fDisplay = dsTableRow;
      if (FStyle->fDisplay != before) Table->TableFlags.Include(tfNeedPrepare);
    }
  }
  return result;
}

TTableCell* TTableRow::Cells(int Index) const {
  if (THtNodeList* l = ChildNodeList())
    for (THtNode* n : *l)
      if (auto* c = ObjectAs<TTableCell>(n); c && c->OnGrid() && c->Col <= Index && Index < c->Col + c->ColSpan)
        return c;
  return nullptr;
}

float TTableRow::MaxSpanHeight() const {
  float h = ContentHeight;
  for (float v : SpanHeights) h = std::max(h, v);
  return h;
}

float TTableRow::GetSpanHeight(int ARowSpan) const {
  const int i = ARowSpan - 2;
  return i >= 0 && i < static_cast<int>(SpanHeights.size()) ? SpanHeights[static_cast<size_t>(i)] : 0;
}

void TTableRow::SetSpanHeight(int ARowSpan, float Value) {
  if (ARowSpan < 2) return;
  const auto i = static_cast<size_t>(ARowSpan - 2);
  if (SpanHeights.size() <= i) SpanHeights.resize(i + 1, 0);
  SpanHeights[i] = Value;
}

// --- cell ------------------------------------------------------------------------------------

void TTableCell::AfterConstruction() {
  TElement::AfterConstruction();
  if (FStyle) FStyle->fDisplay = dsBlock;
}

TTableElement* TTableCell::Table() const {
  auto* row = ObjectAs<TTableRow>(FParent);
  if (row && DisplayOf(row) == dsTableRow && row->Table) return row->Table;
  return ObjectAs<TTableElement>(UpTo(u"table"));
}

int TTableCell::GetRowSpan() const {
  int32_t v = 1;
  if (!TableAttrInt(GetAttribute(u"rowspan"), v) || v < 1) v = 1;
  auto* row = ObjectAs<TTableRow>(FParent);
  if (row && DisplayOf(row) == dsTableRow && row->Table)
    v = std::max(1, std::min(v, row->Table->RowCount - row->Row));
  return v;
}

TTableCell* TTableCell::NextRowCell() const {
  for (THtNode* n = NextSibling(); n; n = n->NextSibling())
    if (auto* c = ObjectAs<TTableCell>(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::PreviousRowCell() const {
  for (THtNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (auto* c = ObjectAs<TTableCell>(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::NextCell() const {
  if (TTableCell* c = NextRowCell()) return c;
  TTableElement* t = Table();
  auto* row = ObjectAs<TTableRow>(FParent);
  if (!t || !row || row->Table != t || row->Row + 1 >= t->RowCount) return nullptr;
  TTableRow* next = t->Row(row->Row + 1);
  return next ? next->Cells(0) : nullptr;
}

TTableCell* TTableCell::PreviousCell() const {
  if (TTableCell* c = PreviousRowCell()) return c;
  TTableElement* t = Table();
  auto* row = ObjectAs<TTableRow>(FParent);
  if (!t || !row || row->Table != t || row->Row <= 0) return nullptr;
  TTableRow* prev = t->Row(row->Row - 1);
  return prev ? prev->Cells(t->ColCount - 1) : nullptr;
}

void TTableCell::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  int32_t v = 0;
  if (Param == u"colspan") {
    if (TableAttrInt(Value, v)) ColSpan = static_cast<int16_t>(std::clamp(v, 1, 1024));
  } else if (Param == u"bgcolor") {
    AddVirtualCSS2(u"background-color", Value);
  }
}

THAlign TTableCell::DefaultTextAlign() {
  if (SameText(FTag, u"th")) return thCenter;
  return TElement::DefaultTextAlign();
}

bool TTableElement::CellBorderColor(uint32_t& Color) {
  // Outside a paint nothing is kept: the style may change between two
  // questions.
  const int paint = Document && Document->Painting ? Document->PaintCount : -1;
  if (paint < 0 || paint != FCellBorderColorPaint) {
    FHasCellBorderColor = FStyle && FStyle->PropertySet.Contains(cspBorderTopColor);
    FCellBorderColor = FHasCellBorderColor ? FStyle->BorderTopColor() : 0;
    FCellBorderColorPaint = paint;
  }
  Color = FCellBorderColor;
  return FHasCellBorderColor;
}

uint32_t TTableCell::DefaultBorderColor() {
  uint32_t c;
  if (TTableElement* t = Table(); t && t->CellBorderColor(c)) return c;
  return TElement::DefaultBorderColor();
}

bool TTableCell::RelativeWidth() {
  TTableElement* t = Table();
  if (FStyle && FStyle->PropertySet.Contains(cspWidth)) {
    if (FStyle->Width().FMUnit == muPercent) return t ? t->RelativeWidth() : true;
    return false;
  }
  return t ? t->RelativeWidth() : false;
}

void TTableCell::NormalizeStyle() {
  TElement::NormalizeStyle();
  TBaseElementStyle* s = FStyle;
  if (!s || !OwnsStyle()) return;
  s->DeleteProps({cspMarginLeft, cspMarginTop, cspMarginRight, cspMarginBottom, cspMargin});
  TTableElement* t = Table();
  unsigned paddingSides = 0, borderSides = 0;
  if (t && t->CellPadding != 0) {
    static constexpr TCSSProperty kPadding[4] = {cspPaddingLeft, cspPaddingTop, cspPaddingRight, cspPaddingBottom};
    const bool all = s->PropertySet.Contains(cspPadding);
    for (int i = 0; i < 4; ++i)
      if (!all && !s->PropertySet.Contains(kPadding[i])) paddingSides |= 1u << i;
  }
  if (!t) {
    if (s->fDisplay != dsNone) s->fDisplay = dsBlock;
  } else {
    s->DeleteProps({cspFloat});
    if (s->fDisplay != dsNone) s->fDisplay = dsTableCell;
    if (t->CellBorderWidth != 0) {
      static constexpr TCSSProperty kStyle[4] = {cspBorderLeftStyle, cspBorderTopStyle, cspBorderRightStyle,
                                                 cspBorderBottomStyle};
      static constexpr TCSSProperty kSide[4] = {cspBorderLeft, cspBorderTop, cspBorderRight, cspBorderBottom};
      const bool all = s->PropertySet.Contains(cspBorder) || s->PropertySet.Contains(cspBorderStyle);
      for (int i = 0; i < 4; ++i)
        if (!all && !s->PropertySet.Contains(kStyle[i]) && !s->PropertySet.Contains(kSide[i])) borderSides |= 1u << i;
    }
  }
  if (paddingSides || borderSides) {
    // Only sides the cell leaves open are added, so their place among the
    // cell's own declarations does not matter.
    TCSSWeightList wl;
    TableDeclarations(paddingSides ? t->CellPadding : 0, paddingSides, borderSides ? t->CellBorderWidth : 0,
                      borderSides)
        ->GetAllSelectors(&wl);
    s->ApplyWeightList(&wl, true);
    s->UpdateGeneralProps();
  }
  CalcBoxDeltas();
}

}  // namespace ht
