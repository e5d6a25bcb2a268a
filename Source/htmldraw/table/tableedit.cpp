// Editing tables by row and column: inserting and deleting rows and
// columns, the row and column counts, column styles, the text export, and
// merging and splitting cells through their spans.
//
// The tree changes first; the model (rows, grid) is then either updated in
// place, where that is cheap and exact, or rebuilt with Prepare, and the
// next style pass rebuilds it once more from the tree.
#include <algorithm>
#include <initializer_list>

#include "base/exceptions.h"
#include "htmlpars/attributes.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/table/tableinternal.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

constexpr char16_t SRowIndex[] = u"Table row index out of range";
constexpr char16_t kNbsp[] = u"\u00A0";

void CheckIndex(int Index, int Limit) {
  if (Index < 0 || Index >= Limit) throw ERangeError(SRowIndex);
}

void ClearAttr(TElement* E, StringView Name) {
  if (THtAttributes* a = E->Attributes()) a->ClearAttr(Name);
}

// "colspan" and "rowspan" are written only above 1.
void WriteSpan(TElement* E, StringView Name, int Value) {
  if (Value <= 1)
    ClearAttr(E, Name);
  else
    E->SetAttribute(Name, IntToStr(Value));
}

int AttrInt(const TElement* E, StringView Name, int Default) {
  int32_t v = Default;
  return TableAttrInt(E->GetAttribute(Name), v) ? v : Default;
}

// A new cell with Like's tag and style attribute (Like nil: a plain "td").
TTableCell* MakeCellLike(TElement* Owner, const TTableCell* Like) {
  TTableCell* c = MakeCell(Owner, Like ? StringView(Like->FTag) : StringView(u"td"));
  if (Like && Like->HasAttribute(u"style")) c->SetAttribute(u"style", Like->GetAttribute(u"style"));
  return c;
}

// The last cell of the row that the grid placed before column Col: new
// cells for column Col and beyond go after it, or first when there is none.
TTableCell* CellBefore(TTableRow* R, int Col) {
  TTableCell* found = nullptr;
  if (THtNodeList* l = R->ChildNodeList())
    for (THtNode* n : *l)
      if (auto* c = ObjectAs<TTableCell>(n); c && c->OnGrid() && c->Col < Col) found = c;
  return found;
}

std::vector<TTableCell*> RowCells(TTableRow* R) {
  std::vector<TTableCell*> cells;
  if (THtNodeList* l = R->ChildNodeList())
    for (THtNode* n : *l)
      if (auto* c = ObjectAs<TTableCell>(n)) cells.push_back(c);
  return cells;
}

String Quoted(const String& S) {
  String r = u"\"";
  for (char16_t ch : S) {
    r += ch;
    if (ch == u'"') r += ch;
  }
  r += u'"';
  return r;
}

// Marks the model for a rebuild at the next style pass.
void NeedPrepare(TTableElement* T) {
  T->TableFlags.Include(tfNeedPrepare);
  T->SetStyleCalculated(false);
}

// The style pass after an edit of T, marked by NeedPrepare: the pass
// styles what is marked, T with its rows and cells (a rule reading a row's
// or a cell's place reaches no further), and leaves the rest of the page.
// The table keeps its place among its siblings, so no rule reading that
// place styles them anew; counters are counted again by every pass.
void RestyleTable(THtDocument* D) {
  if (D->NeedReindex) D->RecalcIndexes();
  D->CalcStyle(D->Styles);
}

// Renumbers and restyles (which rebuilds the model from the tree); the
// layout waits for the next pass. Laid out here, a run of edits (a merge
// sets a span per row, a column count adds column by column) laid the
// whole document out once per edit.
void Recalculate(TTableElement* T) {
  NeedPrepare(T);
  THtDocument* d = T->Document;
  if (!d) {
    T->Prepare();
    return;
  }
  d->RecalcIndexes();
  RestyleTable(d);
  // Laid out and painted when next shown (a document the animation ticker
  // repaints goes by the repaint mark, which the layout here set).
  d->NeedRecalc = true;
  d->NeedRepaint = true;
}

void RestyleChanged(TTableElement* T) {
  NeedPrepare(T);
  THtDocument* d = T->Document;
  if (!d) {
    T->Prepare();
    return;
  }
  RestyleTable(d);
  d->Changed = true;
  d->NeedRecalc = true;
}

}  // namespace

// --- rows ------------------------------------------------------------------------------------

namespace {

// The row and the model, without recalculating: the grid stays exact (new
// cells placed, widened rowspans counted), so a run of inserts can share
// one recalculation.
void InsertRowInModel(TTableElement* T, int NewRowIndex, const String& CellContent) {
  if (NewRowIndex > T->RowCount) throw ERangeError(SRowIndex);
  NewRowIndex = std::max(NewRowIndex, 0);
  auto* r = MakeElement<TTableRow>(T, u"tr");
  r->Table = T;
  if (T->RowCount == 0) {
    T->Add(r);
  } else if (NewRowIndex == 0) {
    TTableRow* first = T->Row(0);
    first->Parent()->InsertBefore(first, r);
  } else {
    TTableRow* above = T->Row(NewRowIndex - 1);
    above->Parent()->InsertAfter(above, r);
  }
  const bool header = NewRowIndex == 0 ? T->HeaderCount() > 0 : NewRowIndex < T->HeaderCount();
  if (header)
    T->Header.insert(T->Header.begin() + NewRowIndex, r);
  else
    T->Body.insert(T->Body.begin() + (NewRowIndex - T->HeaderCount()), r);
  ++T->RowCount;
  TElement* last = nullptr;
  for (int c = 0; c < T->ColCount;) {
    TTableCell* span = nullptr;
    for (int k = NewRowIndex - 1; k >= 0 && !span; --k) span = T->Row(k)->Cells(c);
    if (span && span->GetRowSpan() > 1) {
      // A rowspan reaching the row above (or beyond) takes in the new row.
      span->SetAttribute(u"rowspan", IntToStr(AttrInt(span, u"rowspan", 1) + 1));
      ++span->RowSpan;
      c += span->ColSpan;
      continue;
    }
    TTableCell* cell = MakeCell(T, u"td");
    r->InsertAfter(last, cell);
    cell->SetInnerText(CellContent);
    cell->Col = static_cast<int16_t>(c);
    last = cell;
    ++c;
  }
  for (int k = NewRowIndex; k < T->RowCount; ++k) {
    TTableRow* row = T->Row(k);
    row->Row = k;
    for (TTableCell* c : RowCells(row)) c->Row = k;
  }
}

}  // namespace

void TTableElement::InsertRow(int NewRowIndex, const String& CellContent) {
  InsertRowInModel(this, NewRowIndex, CellContent);
  Recalculate(this);
  if (Document) Document->Repaint();
  NotifyParent(this, 5, std::max(NewRowIndex, 0));
}

namespace {

// The row and the model, without restyling: the rows are renumbered and
// the rowspans reaching the row shortened. The table deleting itself when
// no row is left is the caller's.
void DeleteRowInModel(TTableElement* T, int RowIndex) {
  TTableRow* r = T->Row(RowIndex);
  bool split = false;
  for (TTableCell* c : RowCells(r))
    if (c->OnGrid() && c->GetRowSpan() > 1) {
      c->ShrinkRowSpan(1);
      split = true;
    }
  if (split) T->BuildGrid();
  // The row leaves the model as it is freed (RowDestroyed).
  r->Parent()->DeleteChild(r);
  for (int k = RowIndex - 1; k >= 0; --k)
    for (TTableCell* c : RowCells(T->Row(k)))
      if (c->HasAttribute(u"rowspan")) {
        const int v = AttrInt(c, u"rowspan", 1);
        if (v >= RowIndex - k + 1) c->SetAttribute(u"rowspan", IntToStr(v - 1));
      }
  for (int k = RowIndex; k < T->RowCount; ++k) {
    TTableRow* row = T->Row(k);
    row->Row = k;
    for (TTableCell* c : RowCells(row)) c->Row = k;
  }
}

}  // namespace

void TTableElement::DeleteRow(int RowIndex) {
  CheckIndex(RowIndex, RowCount);
  DeleteRowInModel(this, RowIndex);
  if (RowCount == 0) {
    NotifyParent(this, 6, RowIndex);
    // Deleting frees the table: only locals are read afterwards.
    THtDocument* d = Document;
    TElement* parent = Parent();
    if (!parent) return;
    parent->DeleteChild(this);
    if (d) {
      d->RecalcStyles();
      d->Changed = true;
      d->NeedRecalc = true;
    }
    return;
  }
  RestyleChanged(this);
  NotifyParent(this, 6, RowIndex);
}

void TTableElement::SetRowCount(int Value) {
  Value = std::max(Value, 0);
  if (Value > RowCount) {
    const int from = RowCount;
    while (RowCount < Value) InsertRowInModel(this, RowCount, kNbsp);
    Recalculate(this);
    if (Document) Document->Repaint();
    for (int k = from; k < Value; ++k) NotifyParent(this, 5, k);
    return;
  }
  // The last row goes each time: its rowspans are clamped to 1, so nothing
  // splits and the model stays exact without a style pass in between. The
  // document restyles once, after the last row.
  const int from = RowCount;
  while (Value < RowCount && RowCount > 1) DeleteRowInModel(this, RowCount - 1);
  const int left = RowCount;
  if (Value == 0 && left == 1) {
    // Deleting the last row deletes the table (and restyles): the
    // parents hear of the other rows while it is there.
    for (int k = from - 1; k >= left; --k) NotifyParent(this, 6, k);
    DeleteRow(0);
    return;
  }
  if (left == from) return;
  RestyleChanged(this);
  for (int k = from - 1; k >= left; --k) NotifyParent(this, 6, k);
}

TTableRow* TTableElement::AddRow() {
  auto* r = MakeElement<TTableRow>(this, u"tr");
  if (TBodies.empty())
    Add(r);
  else
    TBodies.back()->Add(r);
  r->Table = this;
  r->Row = RowCount++;
  Body.push_back(r);
  NeedPrepare(this);
  return r;
}

TTableCell* TTableRow::AddCell(const String& CellHTML) {
  TTableCell* c = MakeCell(this, u"td");
  Add(c);
  c->SetInnerHTML(CellHTML);
  SetStyleCalculated(false);
  if (Table) NeedPrepare(Table);
  return c;
}

// --- columns ---------------------------------------------------------------------------------

namespace {

// The cells and the grid's column count; the col descriptors are the
// caller's.
void InsertColCells(TTableElement* T, int NewColIndex, const String& CellContent) {
  for (int k = 0; k < T->RowCount; ++k) {
    TTableRow* r = T->Row(k);
    if (NewColIndex <= 0) {
      TTableCell* first = r->Cells(0);
      TTableCell* c = MakeCellLike(T, first);
      if (first)
        r->InsertBefore(first, c);
      else
        r->InsertAfter(nullptr, c);
      c->SetInnerText(CellContent);
      continue;
    }
    TTableCell* a = r->Cells(NewColIndex - 1);
    if (!a) continue;
    if (a->Col + a->ColSpan > NewColIndex) {
      // Inserted inside the span: the cell widens over the new column.
      ++a->ColSpan;
      WriteSpan(a, u"colspan", a->ColSpan);
      continue;
    }
    TTableCell* c = MakeCellLike(T, a);
    r->InsertAfter(a, c);
    c->SetInnerText(CellContent);
  }
  T->SetGridColCount(T->ColCount + 1);
}

// One "col" element, before Before or after After (appended to the table
// when both are nil).
TElement* NewColElement(TTableElement* T, TElement* Before, TElement* After) {
  TElement* col = MakeElement<TElement>(T, u"col");
  if (Before)
    Before->Parent()->InsertBefore(Before, col);
  else if (After)
    After->Parent()->InsertAfter(After, col);
  else
    T->Add(col);
  return col;
}

TElement* InsertColDesc(TTableElement* T, int NewColIndex, const String& AWidth) {
  TElement* result = nullptr;
  if (NewColIndex < T->ColDescCount) {
    TElement* next = T->ColDesc[static_cast<size_t>(NewColIndex)];
    result = NewColElement(T, next, nullptr);
    T->ColDesc.insert(T->ColDesc.begin() + NewColIndex, result);
    ++T->ColDescCount;
  } else {
    while (T->ColDescCount <= NewColIndex) {
      TElement* prev = T->ColDesc.empty() ? nullptr : T->ColDesc.back();
      result = NewColElement(T, nullptr, prev);
      T->ColDesc.push_back(result);
      ++T->ColDescCount;
    }
  }
  if (!AWidth.empty()) result->SetAttribute(u"width", AWidth);
  return result;
}

}  // namespace

TElement* TTableElement::InsertCol(int NewColIndex, const String& CellContent, const String& AWidth) {
  if (NewColIndex > ColCount) throw ERangeError(SRowIndex);
  // The limit is tested before any cell is made, so a refused column leaves
  // the table as it was.
  if (ColCount + 1 >= kMaxTableColumns) throw Exception(u"Too many table columns");
  NewColIndex = std::max(NewColIndex, 0);
  InsertColCells(this, NewColIndex, CellContent);
  InsertColDesc(this, NewColIndex, AWidth);
  Recalculate(this);
  if (Document) Document->Repaint();
  NotifyParent(this, 3, NewColIndex);
  return NewColIndex < ColDescCount ? ColDesc[static_cast<size_t>(NewColIndex)] : nullptr;
}

namespace {

// The cells, the col descriptor and the model (rebuilt: the next column's
// cells are found through the grid), without restyling.
void DeleteColInModel(TTableElement* T, int ColIndex) {
  std::vector<TTableCell*> gone;
  for (int k = 0; k < T->RowCount; ++k)
    for (TTableCell* c : RowCells(T->Row(k))) {
      if (!c->OnGrid()) continue;
      if (c->Col < ColIndex && ColIndex < c->Col + c->ColSpan) {
        --c->ColSpan;
        WriteSpan(c, u"colspan", c->ColSpan);
      } else if (c->Col == ColIndex) {
        gone.push_back(c);
      }
    }
  // Narrowed before deleted: the columns after ColIndex it covered keep a
  // cell.
  for (TTableCell* c : gone) {
    if (c->ColSpan > 1) c->ShrinkColSpan(1);
    c->Parent()->DeleteChild(c);
  }
  if (ColIndex < T->ColDescCount) {
    TElement* col = T->ColDesc[static_cast<size_t>(ColIndex)];
    if (!col->HasAttribute(u"span")) {
      col->Parent()->DeleteChild(col);
    } else {
      const int span = AttrInt(col, u"span", 1);
      if (span <= 2)
        ClearAttr(col, u"span");
      else
        col->SetAttribute(u"span", IntToStr(span - 1));
    }
    T->ColDesc.erase(T->ColDesc.begin() + ColIndex);
    --T->ColDescCount;
  }
  T->Prepare();
}

}  // namespace

void TTableElement::DeleteCol(int ColIndex) {
  CheckIndex(ColIndex, ColCount);
  DeleteColInModel(this, ColIndex);
  RestyleChanged(this);
  NotifyParent(this, 4, ColIndex);
}

void TTableElement::SetColCount(int Value) {
  Value = std::max(Value, 0);
  if (Value >= kMaxTableColumns) throw Exception(u"Too many table columns");
  if (Value > ColCount) {
    const int from = ColCount;
    // The cells of a column are found through the grid: it is rebuilt
    // between columns, the document laid out once.
    while (ColCount < Value) {
      const int at = ColCount;
      InsertColCells(this, at, kNbsp);
      InsertColDesc(this, at, u"100");
      Prepare();
      // No row took a visible cell (a table without rows, or rows whose
      // new cells stay off the grid): more rounds would add nothing.
      if (ColCount <= at) break;
    }
    Recalculate(this);
    if (Document) Document->Repaint();
    for (int k = from; k < Value; ++k) NotifyParent(this, 3, k);
    return;
  }
  // The grid is rebuilt after each column, the document restyled once.
  std::vector<int> gone;
  while (Value < ColCount) {
    const int at = ColCount;
    DeleteColInModel(this, at - 1);
    gone.push_back(at - 1);
  }
  if (gone.empty()) return;
  RestyleChanged(this);
  for (int k : gone) NotifyParent(this, 4, k);
}

void TTableElement::SetColumnStyle(int ColumnIndex, const String& AStyle) {
  for (TTableRow* r : Body) {
    if (r->HasClass(u"total") || r->HasClass(u"group")) continue;
    if (TTableCell* c = r->Cells(ColumnIndex)) {
      c->SetAttribute(u"style", AStyle);
      c->SetSelfStyle(AStyle);
      c->FreeSelfStyle();
      c->Flags.Exclude(efSelfStyleProcessed);
      c->SetStyleCalculated(false);
    }
  }
  SetStyleCalculated(false);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->Repaint();
  }
}

String TTableElement::AsCSV() {
  String s;
  for (int k = 0; k < RowCount; ++k) {
    if (k > 0) s += u"\r\n";
    TTableRow* r = Row(k);
    for (int c = 0; c < ColCount; ++c) {
      if (c > 0) s += u'\t';
      TTableCell* cell = r->Cells(c);
      s += Quoted(cell ? TrimRight(cell->InnerText()) : String());
    }
  }
  return s;
}

void TTableElement::RemoveUnecessaryColspans() {
  bool changed = false;
  for (int c = 0; c < ColCount; ++c) {
    std::vector<TTableCell*> starting;
    int lo = 9999, hi = 1;
    for (int k = 0; k < RowCount; ++k)
      for (TTableCell* cell : RowCells(Row(k)))
        if (cell->OnGrid() && cell->Col == c) {
          starting.push_back(cell);
          lo = std::min<int>(lo, cell->ColSpan);
          hi = std::max<int>(hi, cell->ColSpan);
        }
    if (lo != hi || hi <= 1) continue;
    for (TTableCell* cell : starting) {
      ClearAttr(cell, u"colspan");
      cell->ColSpan = 1;
    }
    ColCount -= hi - 1;
    changed = true;
  }
  if (changed) BuildGrid();
}

// --- spans -----------------------------------------------------------------------------------

void TTableCell::CopyInlineProps(TElement* Target, std::initializer_list<StringView> Names) {
  const String own = GetAttribute(u"style");
  String add;
  size_t pos = 0;
  while (pos <= own.size()) {
    size_t end = own.find(u';', pos);
    if (end == String::npos) end = own.size();
    const String decl = Trim(StringView(own).substr(pos, end - pos));
    pos = end + 1;
    const size_t colon = decl.find(u':');
    if (colon == String::npos) continue;
    const String name = Trim(StringView(decl).substr(0, colon));
    for (StringView n : Names)
      if (SameText(name, n)) {
        add += decl + u";";
        break;
      }
  }
  if (add.empty()) return;
  String style = Target->GetAttribute(u"style");
  if (!style.empty() && Trim(style).back() != u';') style += u";";
  Target->SetAttribute(u"style", style + add);
  Target->Flags.Exclude(efSelfStyleProcessed);
}

void TTableCell::ShrinkColSpan(int Value) {
  TTableElement* t = Table();
  auto* own = ObjectAs<TTableRow>(FParent);
  if (!t || !own || !OnGrid()) return;
  const int rows = GetRowSpan();
  for (int k = Row; k < Row + rows && k < t->RowCount; ++k) {
    TTableRow* r = t->Row(k);
    TElement* after = r == own ? this : CellBefore(r, Col);
    for (int i = Value; i < ColSpan; ++i) {
      TTableCell* c = MakeCellLike(this, this);
      r->InsertAfter(after, c);
      c->SetInnerText(kNbsp);
      after = c;
    }
  }
  ColSpan = static_cast<int16_t>(Value);
  WriteSpan(this, u"colspan", Value);
}

void TTableCell::ShrinkRowSpan(int Value) {
  TTableElement* t = Table();
  if (!t || !OnGrid()) return;
  for (int k = Row + GetRowSpan() - 1; k >= Row + Value; --k) {
    TTableRow* r = t->Row(k);
    TTableCell* c = MakeCell(this, u"td");
    if (HasAttribute(u"style")) c->SetAttribute(u"style", GetAttribute(u"style"));
    if (ColSpan > 1) {
      c->ColSpan = ColSpan;
      c->SetAttribute(u"colspan", IntToStr(ColSpan));
    }
    r->InsertAfter(Col == 0 ? nullptr : CellBefore(r, Col), c);
  }
  RowSpan = Value;
  WriteSpan(this, u"rowspan", Value);
}

void TTableCell::SetColSpan(int Value) {
  TTableElement* t = Table();
  auto* own = ObjectAs<TTableRow>(FParent);
  if (!t || !own || !OnGrid()) return;
  const int v = std::min(Value, t->ColCount - Col);
  if (v <= 0 || v == ColSpan) return;
  if (v < ColSpan) {
    ShrinkColSpan(v);
  } else {
    const int rows = GetRowSpan();
    for (int k = Row; k < Row + rows; ++k) {
      TTableRow* r = t->Row(k);
      TTableCell* next = r->Cells(Col + ColSpan);
      if (!next) continue;
      next->CopyInlineProps(this, {u"border-right", u"border-right-width", u"border-right-color",
                                   u"border-right-style"});
      int need = v - ColSpan;
      for (TTableCell* c = next; c && need > 0;) {
        TTableCell* following = c->NextRowCell();
        if (c->ColSpan > need) {
          c->ColSpan = static_cast<int16_t>(c->ColSpan - need);
          WriteSpan(c, u"colspan", c->ColSpan);
          need = 0;
          break;
        }
        need -= c->ColSpan;
        // The absorbed content follows a line break, from every row.
        TTextElement* lastText = nullptr;
        for (THtNode* n = LastChild(); n && !lastText; n = n->PreviousSibling())
          lastText = ObjectAs<TTextElement>(n);
        if (lastText) lastText->SetContent(lastText->Content() + u" ");
        Add(MakeElement<TElement>(this, u"br"));
        while (c->Count() > 0) Add(static_cast<TElement*>(c->GetNode(0)));
        r->DeleteChild(c);
        c = following;
      }
    }
    ColSpan = static_cast<int16_t>(v);
    WriteSpan(this, u"colspan", v);
  }
  Recalculate(t);
}

void TTableCell::SetRowSpan(int Value) {
  TTableElement* t = Table();
  if (!t || !OnGrid()) return;
  const int v = std::min(Value, t->RowCount - Row);
  const int cur = GetRowSpan();
  if (v <= 0 || v == cur) return;
  if (Col == 0 && ColSpan == t->ColCount) {
    // A full-width cell spans no rows: the rows below go instead.
    for (int n = v - 1; n > 0 && Row + 1 < t->RowCount; --n) t->DeleteRow(Row + 1);
    ClearAttr(this, u"rowspan");
    Recalculate(t);
    return;
  }
  if (v < cur) {
    ShrinkRowSpan(v);
    Recalculate(t);
    return;
  }
  // Every row taken in must start a cell of the same width at this column.
  std::vector<TTableCell*> below;
  for (int k = Row + cur; k < Row + v;) {
    TTableCell* c = t->Row(k)->Cells(Col);
    if (!c || c->Col != Col || c->ColSpan != ColSpan || c->Row != k) return;
    below.push_back(c);
    k += c->GetRowSpan();
  }
  if (below.empty()) return;
  below.back()->CopyInlineProps(this, {u"border-bottom", u"border-bottom-width", u"border-bottom-color",
                                       u"border-bottom-style"});
  int need = v - cur;
  for (TTableCell* c : below) {
    const int spans = c->GetRowSpan();
    if (spans > need) {
      c->SetAttribute(u"rowspan", IntToStr(spans - need));
      break;
    }
    if (c->Count() > 0) {
      Add(MakeElement<TElement>(this, u"br"));
      while (c->Count() > 0) Add(static_cast<TElement*>(c->GetNode(0)));
    }
    need -= spans;
    c->Parent()->DeleteChild(c);
  }
  WriteSpan(this, u"rowspan", v);
  Recalculate(t);
}

}  // namespace ht
