// Resizing tables, columns and rows with the pointer. A new column width
// is written back into the document as one "col" element per column (its
// "width" attribute, and the same width as a virtual declaration so it
// applies at once); the cells lose their own widths.
#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmlpars/attributes.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/table/tableinternal.h"

namespace ht {

namespace {

// Turns a pointer drag on a table or cell into new column widths and keeps the col elements in
// step with the column model. A cell drag runs from SetUserWidth through SetCellWidth to
// SetColumnWidth, which changes the model, has DistributeColumnWidths share the space out and then
// writes the result back. PrepareColTags must have tied a col element to each column first, since
// WriteColTags skips columns without one. Rows only decide whether their bottom edge may be
// dragged.
constexpr char16_t SRowIndex[] = u"Table row index out of range";

void ClearAttr(TElement* E, StringView Name) {
  if (THtAttributes* a = E->Attributes()) a->ClearAttr(Name);
}

// The table's width follows its columns from now on.
void DropTableWidth(TTableElement* T) {
  T->ClearCSS(u"width", true);
  ClearAttr(T, u"width");
  T->StyleChanged(true);
}

// Step 13: whole pixels, or a percentage of the columns' total.
void WriteColWidth(TTableColumns& Cols, TTableColumn& C) {
  if (!C.ColDesc) return;
  String w;
  // Auto must still hold its old value here: an auto column is written in pixels whatever its
  // unit, so callers clear the flag afterwards. A percentage column of 150 pixels in a total of
  // 450 gives "33.3%".
  if (!C.Auto && C.DefaultUnit == muPercent) {
    const float total = Cols.TotalPixels();
    w = (total > 0 ? FormatPercent(C.Pixels() * 100 / total) : String(u"0")) + u"%";
  } else {
    w = IntToStr(static_cast<int64_t>(std::lround(C.Pixels()))) + u"px";
  }
  // The attribute takes a bare number for pixels, "120px" becoming "120", while a percentage keeps
  // its sign; the virtual declaration needs the unit in both cases.
  C.ColDesc->SetAttribute(u"width", w.back() == u'x' ? w.substr(0, w.size() - 2) : w);
  C.ColDesc->AddVirtualCSS2(u"width", w);
}

}  // namespace

// Gives at most one decimal: 33.333 becomes "33.3", and 12.96 has 9.6 tenths, which round to 10
// and carry to "13". Zero, negative and non-finite values give "0".
String FormatPercent(double Value) {
  if (!std::isfinite(Value) || Value <= 0) return u"0";
  double whole = std::trunc(Value);
  // Tenths of the fraction, first freed from the binary noise of the
  // division (12.05 is a half, so it rounds to even), halves to even.
  const double tenths = std::nearbyint(std::round((Value - whole) * 10 * 1e9) / 1e9);
  int digit = static_cast<int>(tenths);
  if (digit >= 10) {
    whole += 1;
    digit = 0;
  }
  String r = IntToStr(static_cast<int64_t>(whole));
  if (digit > 0) r += u"." + IntToStr(digit);
  return r;
}

// --- the column set --------------------------------------------------------------------------

void TTableElement::ClearCellWidths() {
  auto clear = [](TTableRow* R) {
    if (THtNodeList* l = R->ChildNodeList())
      for (THtNode* n : *l) {
        auto* c = ObjectAs<TElement>(n);
        if (!c || c->IsText()) continue;
        if (ObjectAs<TTableCell>(c)) ClearAttr(c, u"width");
        c->ClearCSS(u"width", true);
        c->StyleChanged(true);
      }
  };
  for (TTableRow* r : Header) clear(r);
  for (TTableRow* r : Body) clear(r);
}

void TTableElement::PrepareColTags() {
  if (!Columns) MeasureColumns();
  if (!Columns) return;
  ColDesc.clear();
  ColDescCount = 0;
  std::vector<TElement*> gone;
  if (THtNodeList* l = ChildNodeList())
    for (THtNode* n : *l)
      if (auto* e = ObjectAs<TElement>(n); e && (e->FTag == u"col" || e->FTag == u"colgroup")) gone.push_back(e);
  // Collected first and deleted here, because deleting inside the walk would change the child list
  // under the loop.
  for (TElement* e : gone) DeleteChild(e);
  ClearCellWidths();
  ResetFlowLines();
  for (TTableColumn& c : Columns->Cols) {
    TElement* col = MakeElement<TElement>(this, u"col");
    Add(col);
    c.ColDesc = col;
    ColDesc.push_back(col);
    WriteColWidth(*Columns, c);
    // The column now has a declared width, so the next DistributeColumnWidths keeps it as a
    // default instead of sizing it by content.
    c.Auto = false;
  }
  Columns->UpdateFlags();
  ColDescCount = Columns->Count();
  if (Document) Document->NeedRecalc = true;
}

void TTableElement::WriteColTags() {
  if (!Columns) return;
  for (TTableColumn& c : Columns->Cols)
    if (c.ColDesc) {
      WriteColWidth(*Columns, c);
      c.Auto = false;
    }
}

// NewWidth is in pixels and is raised to the column's minimum; a value that is not finite or moves
// the column by less than a pixel changes nothing. A missing column set or a bad index throws.
void TTableElement::SetColumnWidth(int Col, float NewWidth) {
  if (!Columns || Col < 0 || Col >= Columns->Count()) throw ERangeError(SRowIndex);
  if (!std::isfinite(NewWidth)) return;
  TTableColumn& c = Columns->Cols[static_cast<size_t>(Col)];
  const float avail = InnerWidth + std::max(0.0f, NewWidth - c.Pixels());
  NewWidth = std::max(NewWidth, c.MinWidth);
  const float change = c.Pixels() - NewWidth;
  if (std::abs(change) < 1) return;
  c.Width.SetPixels(NewWidth);
  if (StyleInnerWidth() > 0 && Col + 1 < Columns->Count()) {
    // A table of set width: the pair keeps its total.
    TTableColumn& next = Columns->Cols[static_cast<size_t>(Col + 1)];
    // change is negative when the column widens. Going from 100 to 130 takes 30 from a neighbour
    // of 80, but a neighbour minimum of 60 stops it there, and the pair then grows by 10.
    next.Width.SetPixels(std::max(next.MinWidth, next.Pixels() + change));
  }
  Columns->UpdateFlags();
  DistributeColumnWidths(avail);
  WriteColTags();
}

void TTableElement::ApplyUserSize() {
  const int userWidth = UserWidth();
  TElement::ApplyUserSize();
  PrepareColTags();
  if (Columns && Columns->Count() > 0 && Columns->FlagCount({cfAuto, cfPercent}) == 0 && userWidth > 0) {
    const TTableColumn& last = Columns->Cols.back();
    // The last column takes up the difference: with columns of 100, 150 and 200 and a dragged
    // width of 500, it goes from 200 to 250.
    SetColumnWidth(Columns->Count() - 1,
                   std::max(last.MinWidth, static_cast<float>(userWidth) - Columns->TotalPixels() + last.Pixels()));
  }
  ClearCSS(u"width", true);
  ClearCSS(u"resize", true);
}

// --- cells -----------------------------------------------------------------------------------

void TTableCell::SetCellWidth(int Value) {
  TTableElement* t = Table();
  if (!t || !OnGrid()) return;
  const int last = Col + ColSpan - 1;
  if (!t->Columns || last >= t->Columns->Count() || !t->Columns->Cols[static_cast<size_t>(Col)].ColDesc)
    t->PrepareColTags();
  if (!t->Columns || last >= t->Columns->Count()) return;
  TTableColumns& cols = *t->Columns;
  if (last == cols.Count() - 1) {
    for (TTableColumn& c : cols.Cols) {
      c.DefaultUnit = muPX;
      c.Width.SetPixels(std::round(c.Pixels()));
    }
    cols.UpdateFlags();
    // Must precede SetColumnWidth: DistributeColumnWidths reads DefaultUnit from the col's width
    // attribute again, and a percentage left there would undo muPX.
    t->WriteColTags();
    DropTableWidth(t);
  }
  float others = 0;
  for (int i = Col; i < last; ++i) others += cols.Cols[static_cast<size_t>(i)].Pixels();
  // Value is the content width, so the paddings are added, and a spanning cell changes its last
  // column. With columns of 80 and 60, Value 150 and paddings of 5 each, the last one is asked for
  // 160 - 80 = 80.
  t->SetColumnWidth(last, static_cast<float>(Value) + PaddingLeft() + PaddingRight() - others);
}

void TTableCell::SetUserWidth(int Value) {
  TElement::SetUserWidth(Value);
  SetCellWidth(Value);
  TTableElement* t = Table();
  if (!t || ColSpan != 1 || !Document) return;
  const String id = t->GetAttribute(u"id");
  if (id.empty()) return;
  // Tables that share an id are one table split in parts: their columns
  // keep the same widths.
  for (TElement* e = Document->NextElement(); e; e = e->NextElement()) {
    auto* other = ObjectAs<TTableElement>(e);
    if (!other || other == t || other->GetAttribute(u"id") != id) continue;
    TTableCell* c = other->HeaderCount() > 0 ? other->HeaderCell(Col) : other->BodyCell(Col);
    // SetCellWidth rather than SetUserWidth, which would start the walk over the document again
    // from each matching table.
    if (c) c->SetCellWidth(Value);
  }
}

void TTableCell::ApplyUserSize() {
  TTableElement* t = Table();
  if (t && OnGrid() && t->Columns && Col + ColSpan == t->Columns->Count()) DropTableWidth(t);
  NotifyParent(this, 1, 0);
  EndSizing();
}

// --- rows ------------------------------------------------------------------------------------

bool TTableRow::CanSizeAt(float X, float Y, float OffX, float OffY) {
  const float x = X - OffX, y = Y - OffY;
  const TRectF b = OuterRect;
  if (std::abs(y - b.Bottom) >= 5 || x < b.Left || x > b.Right) return true;
  if (!Table) return true;
  // A bottom edge inside a cell that goes on below this row is no edge.
  for (int k = 0; k <= Row && k < Table->RowCount; ++k) {
    TTableRow* r = Table->Row(k);
    if (!r) continue;
    if (THtNodeList* l = r->ChildNodeList())
      for (THtNode* n : *l) {
        auto* c = ObjectAs<TTableCell>(n);
        if (!c || !c->OnGrid()) continue;
        const int span = c->GetRowSpan();
        const float cx = x - r->OuterRect.Left;  // cells stand in their row's coordinates
        // A cell of span 3 that starts in row 1 reaches row 3: it refuses the edge of row 2 (3 >
        // 2) but not that of row 3.
        if (span >= 2 && k + span - 1 > Row && cx >= c->OuterRect.Left && cx <= c->OuterRect.Right) return false;
      }
  }
  return true;
}

bool TTableRow::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document;
  if (!doc || !FStyle || !doc->EnableResize) return result;
  const TElementResize rz = FStyle->Resize();
  if (rz != erBoth && rz != erVertical) return result;
  const float offY = RealTop();
  // Comes after the base call, so the plain cursor replaces whatever that call chose.
  if (std::abs(Y - offY - OuterRect.Bottom) < 5 && !CanSizeAt(X, Y, SurfaceLeft(), offY)) doc->Cursor = crDefault;
  return result;
}

void TTableRow::BeginSizing(bool Horizontal, bool Vertical, float X, float Y) {
  if (CanSizeAt(X, Y, SurfaceLeft(), RealTop())) TElement::BeginSizing(Horizontal, Vertical, X, Y);
}

}  // namespace ht
