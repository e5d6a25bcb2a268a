// Table structure from a cell selection: the selected rectangle merged into
// one cell, a spanned cell split back, a row deleted (or marked deleted).
// The span changes themselves (absorbing cells, creating them) are the
// table's own; this file only decides which spans to set.
#include <algorithm>
#include <vector>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

namespace {

// Rows Top..Bottom and columns Left..Right, inclusive.
struct TCellRect {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// The rectangle two corner cells span, whichever corners they are, cut to
// the grid.
TCellRect RectOf(TTableElement* T, TTableCell* A, TTableCell* B) {
  TCellRect r;
  r.Top = std::min(A->Row, B->Row);
  r.Left = std::min<int>(A->Col, B->Col);
  r.Bottom = std::max(A->Row + A->GetRowSpan() - 1, B->Row + B->GetRowSpan() - 1);
  r.Right = std::max(A->Col + A->ColSpan - 1, B->Col + B->ColSpan - 1);
  r.Bottom = std::min(r.Bottom, T->RowCount - 1);
  r.Right = std::min(r.Right, T->ColCount - 1);
  return r;
}

// Every grid position of R is covered by a cell lying wholly inside R.
bool RectIsWhole(TTableElement* T, const TCellRect& R) {
  int covered = 0;
  for (int k = 0; k < T->RowCount; ++k) {
    TTableRow* row = T->Row(k);
    if (!row) return false;
    for (int i = 0, n = row->Count(); i < n; ++i) {
      auto* c = ObjectAs<TTableCell>(row->GetChild(i));
      if (!c || !c->OnGrid()) continue;
      const int bottom = c->Row + c->GetRowSpan() - 1, right = c->Col + c->ColSpan - 1;
      if (bottom < R.Top || c->Row > R.Bottom || right < R.Left || c->Col > R.Right) continue;
      if (c->Row < R.Top || bottom > R.Bottom || c->Col < R.Left || right > R.Right) return false;
      covered += (bottom - c->Row + 1) * (right - c->Col + 1);
    }
  }
  return covered == R.Width() * R.Height();
}

// Each row's cell at the rectangle's first column takes in the row's other
// cells of the rectangle. The grid counts only columns where some cell
// starts, so the rows go bottom-up (a cell spanning down from a row above
// is taken in after the rows it covered) and a row holding the only cell
// starting at the last column goes last (the columns stay on the grid).
void MergeRowsOf(TTableElement* T, const TCellRect& R) {
  std::vector<int> order;
  int keeper = -1;
  bool outside = false;
  for (int k = 0; k < T->RowCount; ++k) {
    TTableRow* row = T->Row(k);
    bool startsLast = false;
    for (int i = 0, n = row ? row->Count() : 0; i < n; ++i)
      if (auto* c = ObjectAs<TTableCell>(row->GetChild(i)); c && c->OnGrid() && c->Col == R.Right) startsLast = true;
    if (!startsLast) continue;
    if (k < R.Top || k > R.Bottom)
      outside = true;
    else
      keeper = k;
  }
  for (int k = R.Bottom; k >= R.Top; --k)
    if (outside || k != keeper) order.push_back(k);
  if (!outside && keeper >= 0) order.push_back(keeper);
  for (int k : order) {
    TTableCell* c = T->GetCells(R.Left, k);
    if (c && c->Row == k && c->Col == R.Left && c->ColSpan != R.Width()) c->SetColSpan(R.Width());
  }
}

// The first cell takes in the rows below it. A cell as wide as the table
// spans no rows (the table deletes the rows below instead): their content
// joins it first, so nothing is lost.
void MergeColumnOf(THtDocument* D, TTableElement* T, const TCellRect& R) {
  TTableCell* first = T->GetCells(R.Left, R.Top);
  if (!first || first->Row != R.Top) return;
  if (first->Col == 0 && first->ColSpan == T->ColCount)
    for (int k = R.Top + first->GetRowSpan(); k <= R.Bottom; ++k) {
      TTableCell* c = T->GetCells(R.Left, k);
      if (!c || c->Row != k || c->Count() == 0) continue;
      first->Add(D->CreateElement(u"br"));
      while (c->Count() > 0) first->Add(c->GetChild(0));
    }
  first->SetRowSpan(R.Height());
}

bool InTable(TElement* E, TElement* Table) {
  for (TElement* p = E; p; p = p->Parent())
    if (p == Table) return true;
  return false;
}

}  // namespace

void THtmlEditor::MergeSelectedCells() {
  TDocSelection* sel = Selection();
  if (!FDoc || !CanEdit() || !sel || sel->Empty() || !sel->CellMode) return;
  auto* S = ObjectAs<TTableCell>(sel->RealStartElement());
  auto* E = ObjectAs<TTableCell>(sel->RealEndElement());
  if (!S || !E || !InDocument(S, FDoc) || !InDocument(E, FDoc)) return;
  TTableElement* table = S->Table();
  if (!table || E->Table() != table || !CanEditElement(S) || !CanEditElement(E)) return;
  if (table->TableFlags.Contains(tfNeedPrepare)) FDoc->RecalcStyles();
  if (!S->OnGrid() || !E->OnGrid()) return;
  const TCellRect r = RectOf(table, S, E);
  if (r.Width() < 1 || r.Height() < 1 || (r.Width() == 1 && r.Height() == 1)) return;
  if (!RectIsWhole(table, r)) return;
  TTableCell* first = table->GetCells(r.Left, r.Top);
  if (!first || first->Col != r.Left || first->Row != r.Top) return;
  NoteStylesPendingAtCommand(*this);
  DocChanged(table, eopOther, true);
  if (r.Width() > 1) MergeRowsOf(table, r);
  if (r.Height() > 1) MergeColumnOf(FDoc, table, r);
  // The spans change inside the table alone, which keeps its place among
  // its siblings (no rule reading that place styles them anew): it is
  // styled and laid out in place, what follows moved by its new height.
  RefreshWithin(*this, table, true);
}

void THtmlEditor::UnMergeSelectedCell() {
  TDocSelection* sel = Selection();
  if (!FDoc || !CanEdit() || !sel || sel->Empty() || !sel->CellMode) return;
  if (sel->SelectedRows() > 1 || sel->SelectedCols() > 1) return;
  auto* cell = ObjectAs<TTableCell>(sel->RealStartElement());
  if (!cell || !InDocument(cell, FDoc) || !CanEditElement(cell)) return;
  TTableElement* table = cell->Table();
  if (!table) return;
  if (table->TableFlags.Contains(tfNeedPrepare)) FDoc->RecalcStyles();
  if (!cell->OnGrid()) return;
  const int rows = cell->GetRowSpan(), cols = cell->ColSpan, top = cell->Row, col = cell->Col;
  if (rows == 1 && cols == 1) return;
  NoteStylesPendingAtCommand(*this);
  DocChanged(table, eopOther, true);
  cell->SetRowSpan(1);
  if (cols > 1)
    for (int k = top; k < top + rows && k < table->RowCount; ++k)
      if (TTableCell* c = table->GetCells(col, k); c && c->ColSpan == cols) c->SetColSpan(1);
  RefreshWithin(*this, table, true);
}

void THtmlEditor::DeleteTableRow(TTableElement* Table, int Row) {
  if (!FDoc || !CanEdit() || !Table || !InDocument(Table, FDoc)) return;
  if (Table->TableFlags.Contains(tfNeedPrepare)) FDoc->RecalcStyles();
  if (Row < 0 || Row >= Table->RowCount) return;
  TTableRow* row = Table->Row(Row);
  if (!row || !CanEditElement(row)) return;
  const bool tracking = fTrackChanges;
  // A row already marked deleted keeps its first mark.
  if (tracking && IsDeleted(row)) return;
  if (fCurrent && InTable(fCurrent, Table)) {
    if (Row < Table->RowCount - 1) {
      TTableRow* next = Table->Row(Row + 1);
      TElement* cell = nullptr;
      for (int i = 0, n = next ? next->Count() : 0; i < n && !cell; ++i)
        if (ObjectAs<TTableCell>(next->GetChild(i))) cell = next->GetChild(i);
      if (cell) CarettoStartof(cell);
    } else {
      TElement* after = static_cast<TElement*>(Table->Last() ? Table->Last() : Table)->NextLineElement();
      if (after) CarettoStartof(after);
    }
    if (fCurrent && InTable(fCurrent, row)) CarettoEndof(Table->PreviousLineElement());
  }
  TElement* scope = Table->RowCount < 2 && Table->Parent() ? Table->Parent() : static_cast<TElement*>(Table);
  // The table going with its last row, or a row holding every line (the
  // rows left may hold only empty cells, one spanning them all split), may
  // leave the body no line: the new paragraph lands at the body's end.
  TElement* body = FDoc->Body();
  TElement* gone = Table->RowCount < 2 ? scope : static_cast<TElement*>(row);
  TElement* firstLine = body->NextLineElement();
  if (scope != body && (!firstLine || !InDocument(firstLine, body) || HoldsAllLines(body, gone))) scope = body;
  DocChanged(scope, eopOther, true);
  if (tracking) {
    SetChangeMark(row, u"_deleted");
  } else {
    // What the caret or the selection still holds of the row (or of the
    // table, when it goes with its last row) lets go first.
    UnlinkElement(Table->RowCount < 2 ? static_cast<TElement*>(Table) : row);
    if (fCurrent && InDocument(fCurrent, Table->RowCount < 2 ? static_cast<TElement*>(Table) : row))
      fCurrent = nullptr;
    Table->DeleteRow(Row);
  }
  // The common end of a deletion: the caret put back, or at the start of
  // a document that keeps a line.
  FinishDeletion(true);
}

}  // namespace ht
