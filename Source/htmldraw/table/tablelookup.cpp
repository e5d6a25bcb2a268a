// Finding rows and cells of a table by row index and grid column.
#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

namespace {

constexpr char16_t SRowIndex[] = u"Table row index out of range";

// Half-open test: a cell at column 2 spanning 3 covers 2, 3 and 4. A cell off the grid covers
// nothing.
bool Covers(const TTableCell* C, int Col) { return C->OnGrid() && C->Col <= Col && Col < C->Col + C->ColSpan; }

}  // namespace

// Header rows come first, then body rows: with two header rows, index 3 is Body[1]. Null outside
// both.
TTableRow* TTableElement::Row(int Index) const {
  if (Index < 0) return nullptr;
  if (Index < HeaderCount()) return Header[static_cast<size_t>(Index)];
  Index -= HeaderCount();
  return Index < BodyCount() ? Body[static_cast<size_t>(Index)] : nullptr;
}

// Throws only for an index past the end; a negative one gets null through Row.
TTableCell* TTableElement::GetCells(int Col, int RowIndex) const {
  if (RowIndex >= RowCount) throw ERangeError(SRowIndex);
  TTableRow* r = Row(RowIndex);
  return r ? r->Cells(Col) : nullptr;
}

TTableCell* TTableElement::LastCell() const {
  if (RowCount == 0 || ColCount == 0) return nullptr;
  TTableRow* r = Row(RowCount - 1);
  return r ? r->Cells(ColCount - 1) : nullptr;
}

TTableCell* TTableElement::HeaderCell(int Col) const {
  if (Header.empty()) return nullptr;
  if (Header.size() == 1) return Header.front()->Cells(Col);
  // The lowest header row wins, and a cell must start at Col: one spanning in from the left is
  // passed over.
  for (size_t i = Header.size(); i-- > 0;)
    for (THtNode* n : *Header[i]->Elements())
      if (auto* c = ObjectAs<TTableCell>(n);
          c && c->OnGrid() && c->Col == Col && c->FStyle && c->FStyle->fDisplay == dsTableCell)
        return c;
  return nullptr;
}

// Searches from the last row up; unlike HeaderCell, a spanning cell matches at each column it
// covers.
TTableCell* TTableElement::BodyCell(int Col) const {
  for (size_t i = Body.size(); i-- > 0;)
    for (THtNode* n : *Body[i]->Elements())
      if (auto* c = ObjectAs<TTableCell>(n); c && Covers(c, Col)) return c;
  return nullptr;
}

}  // namespace ht
