// Tables as report grids: sorting the body rows by a column, grouping them
// under heading rows by a column's texts, ungrouping, and moving whole
// columns (also by dragging a header cell onto another one or onto a
// group box).
//
// Sorting reorders only the Body list; the tree follows when the table is
// written (FastInnerHTML). So the passes here keep the model themselves
// and never ask for a rebuild from the tree, which would undo the order.
#include <algorithm>
#include <cmath>

#include "base/collate.h"
#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmlpars/attributes.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/table/tableinternal.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

constexpr char16_t SRowIndex[] = u"Table row index out of range";

bool IsGroupRow(TElement* R) { return R->GetAttribute(u"class") == u"group"; }
bool IsTotalRow(TElement* R) { return R->GetAttribute(u"class") == u"total"; }

// The first "a" element inside E, depth first.
TElement* FirstLink(TElement* E) {
  if (THtNodeList* l = E->ChildNodeList())
    for (THtNode* n : *l) {
      auto* c = ObjectAs<TElement>(n);
      if (!c) continue;
      if (c->FTag == u"a") return c;
      if (TElement* a = FirstLink(c)) return a;
    }
  return nullptr;
}

// What the comparison of two rows needs, read once before sorting.
struct TRowKey {
  TTableRow* Row = nullptr;
  int Group = -1;  // position of the nearest "group" row at or above; -1 none
  bool IsGroup = false;
  bool IsTotal = false;
  bool HasCell = false;
  bool FloatClass = false;  // the cell's class names a numeric column
  bool DateClass = false;   // ... or a date column
  bool DateRead = false;    // Date holds the text read as a date
  String Text;
  std::string Key;  // the text's collation key, when texts are compared
  double Number = 0;
  TDateTime Date = 0;
};

String WithoutBlanks(const String& S) {
  String r;
  r.reserve(S.size());
  for (char16_t ch : S)
    if (ch != u' ') r += ch;
  return r;
}

int Sign(double D) { return D > 0 ? 1 : D < 0 ? -1 : 0; }

// The keys of every body row, Body order. Numbers, dates and collation
// keys are read only when some comparison can use them.
std::vector<TRowKey> ReadKeys(const TTableElement* T, int Col) {
  std::vector<TRowKey> keys(T->Body.size());
  int group = -1;
  bool anyDate = false, anyFloat = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    TRowKey& k = keys[i];
    k.Row = T->Body[i];
    const String role = k.Row->GetAttribute(u"class");
    k.IsGroup = role == u"group";
    if (k.IsGroup) group = static_cast<int>(i);
    k.Group = group;
    k.IsTotal = role == u"total";
    TTableCell* c = k.Row->Cells(Col);
    if (!c) continue;
    k.HasCell = true;
    k.Text = c->RawInnerText();
    const String cls = c->GetAttribute(u"class");
    k.FloatClass = cls.find(u"float") != String::npos;
    k.DateClass = cls.find(u"date") != String::npos;
    anyDate = anyDate || k.DateClass;
    anyFloat = anyFloat || k.FloatClass;
  }
  bool allDates = true;
  for (TRowKey& k : keys) {
    if (!k.HasCell) continue;
    if (anyFloat) k.Number = ParseFloat(WithoutBlanks(k.Text));
    if (anyDate) {
      // A text that is no date keeps the text comparison: read it once.
      try {
        k.Date = ParseDateTimeMask(k.Text, u"");
        // A text of no known date shape reads as day 0 without an error:
        // no date either.
        k.DateRead = k.Date != 0;
      } catch (const Exception&) {
        k.DateRead = false;
      }
    }
    allDates = allDates && k.DateRead;
  }
  // The texts are compared unless every row's cell compares as a number
  // or, all cells being dates, as a date (see CompareCells).
  const bool texts = std::any_of(keys.begin(), keys.end(), [allDates](const TRowKey& K) {
    return K.HasCell && !K.FloatClass && !(K.DateClass && allDates);
  });
  if (texts)
    for (TRowKey& k : keys)
      if (k.HasCell) k.Key = CollationKey(k.Text);
  return keys;
}

// The cells' order: their texts by the collation, or as numbers or dates
// when the first row's cell says so and both read.
int CompareCells(const TRowKey& A, const TRowKey& B) {
  if (!A.HasCell || !B.HasCell) return A.HasCell == B.HasCell ? 0 : A.HasCell ? 1 : -1;
  if (A.FloatClass) return Sign(A.Number - B.Number);
  if (A.DateClass && A.DateRead && B.DateRead) return Sign(A.Date - B.Date);
  const int r = A.Key.compare(B.Key);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Groups keep their order, each group row heads its group and "total"
// rows close it; only the cells' order follows the direction.
int CompareKeys(const TRowKey& A, const TRowKey& B, bool Ascending) {
  if (A.IsTotal && B.IsTotal && A.Group == B.Group) return 0;
  if (A.Group != B.Group) return A.Group > B.Group ? 1 : -1;
  if (A.IsGroup != B.IsGroup) return A.IsGroup ? -1 : 1;
  if (A.IsTotal != B.IsTotal) return A.IsTotal ? 1 : -1;
  const int r = CompareCells(A, B);
  return Ascending ? r : -r;
}

// A stable merge sort that stays inside the list whatever the comparison
// answers (rows of one column may mix numeric and text cells, so the
// comparison need not be a strict order).
template <class Less>
void MergeSort(std::vector<TRowKey>& V, Less Before) {
  std::vector<TRowKey> tmp(V.size());
  for (size_t width = 1; width < V.size(); width *= 2) {
    for (size_t lo = 0; lo < V.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, V.size()), hi = std::min(lo + 2 * width, V.size());
      size_t i = lo, j = mid, o = lo;
      while (i < mid && j < hi) tmp[o++] = Before(V[j], V[i]) ? std::move(V[j++]) : std::move(V[i++]);
      while (i < mid) tmp[o++] = std::move(V[i++]);
      while (j < hi) tmp[o++] = std::move(V[j++]);
    }
    V.swap(tmp);
  }
}

// Restyles the table over the model as it stands: the pass styles T with
// its rows and cells (the hidden cells' tags, the heading rows) and leaves
// the rest of the page, as the table keeps its place among its siblings.
// The layout waits for the next pass: restyling and laying out the whole
// page here cost a grouping most of its time on a long page.
void Relayout(TTableElement* T) {
  T->RowCount = T->HeaderCount() + T->BodyCount();
  T->BuildGrid();
  T->SetStyleCalculated(false);
  if (THtDocument* d = T->Document) {
    d->RecalcIndexes();
    d->CalcStyle(d->Styles);
    d->NeedRecalc = true;
    d->RepaintLater();
  }
}

bool IsBlankLabel(const String& S) {
  return std::all_of(S.begin(), S.end(), [](char16_t ch) { return ch <= u' '; });
}

// A "group" row labelled by Text before body row Index.
void InsertGroupRow(TTableElement* T, size_t Index, const String& Text, int Span) {
  TTableRow* before = T->Body[Index];
  auto* r = MakeElement<TTableRow>(T, u"tr");
  r->Table = T;
  before->Parent()->InsertBefore(before, r);
  T->Body.insert(T->Body.begin() + static_cast<std::ptrdiff_t>(Index), r);
  r->SetAttribute(u"class", u"group");
  TTableCell* c = MakeCell(T, u"td");
  r->Add(c);
  c->SetAttribute(u"colspan", IntToStr(std::max(Span, 1)));
  c->SetInnerText(IsBlankLabel(Text) ? String(u"-") : Text);
}

void HideCell(TElement* C) {
  C->SetTag(u"desc");
  C->SetAttribute(u"class", u"");
  if (THtAttributes* a = C->Attributes()) a->ClearAttr(u"class");
  C->AddCSS(u"display: none;", true);
}

void ShowCell(TElement* C, StringView Tag) {
  C->SetTag(Tag);
  C->ClearCSS(u"display", true);
}

std::vector<TElement*> ChildElements(TElement* E) {
  std::vector<TElement*> r;
  if (THtNodeList* l = E->ChildNodeList())
    for (THtNode* n : *l)
      if (auto* c = ObjectAs<TElement>(n)) r.push_back(c);
  return r;
}

}  // namespace

// --- sorting ---------------------------------------------------------------------------------

void TTableElement::Sort(int Col, bool /*Asc*/) {
  if (Col < -1 || Col >= kMaxTableColumns) throw ERangeError(SRowIndex);
  SortAscending = Col != SortColumn ? true : !SortAscending;
  if (!Header.empty()) {
    if (SortColumn >= 0)
      if (TTableCell* old = HeaderCell(SortColumn))
        if (TElement* a = FirstLink(old)) {
          a->RemoveClass(u"sort-up");
          a->RemoveClass(u"sort-down");
        }
    if (Col >= 0)
      if (TTableCell* cell = HeaderCell(Col))
        if (TElement* a = FirstLink(cell)) a->AddClass(SortAscending ? u"sort-up" : u"sort-down");
  }
  SortColumn = static_cast<int16_t>(Col);
  if (Col >= 0 && Body.size() > 1) {
    std::vector<TRowKey> keys = ReadKeys(this, Col);
    const bool asc = SortAscending;
    MergeSort(keys, [asc](const TRowKey& A, const TRowKey& B) { return CompareKeys(A, B, asc) < 0; });
    for (size_t i = 0; i < keys.size(); ++i) Body[i] = keys[i].Row;
  }
  // The tree keeps its order: the document renumbers only when an earlier
  // change left its numbering out of date.
  if (THtDocument* d = Document; d && d->NeedReindex) d->RecalcIndexes();
  BuildGrid();
  RowsReordered = true;
  if (THtDocument* d = Document) {
    d->Changed = true;
    d->NeedRecalc = true;
  }
}

int TTableElement::CompareTableRows(TTableRow* A, TTableRow* B) {
  if (SortColumn < 0) return 0;
  const std::vector<TRowKey> keys = ReadKeys(this, SortColumn);
  auto find = [&keys](TTableRow* R) {
    return std::find_if(keys.begin(), keys.end(), [R](const TRowKey& K) { return K.Row == R; });
  };
  const auto a = find(A), b = find(B);
  if (a == keys.end() || b == keys.end()) return 0;
  return CompareKeys(*a, *b, SortAscending);
}

// --- grouping --------------------------------------------------------------------------------

void TTableElement::Group(int Col) {
  if (Body.empty()) return;
  if (Col < 0 || Col >= ColCount) throw ERangeError(SRowIndex);
  // The heading rows span the columns as they were before the grouped one
  // is hidden.
  const int cols = ColCount;
  for (TTableRow* r : Header)
    if (TTableCell* c = r->Cells(Col)) HideCell(c);
  if (Col != SortColumn) Sort(Col, true);
  TTableCell* first = Body.front()->Cells(Col);
  String v = first ? first->RawInnerText() : String();
  std::vector<TTableCell*> hide;
  if (first) hide.push_back(first);
  InsertGroupRow(this, 0, v, cols);
  for (size_t i = 2; i < Body.size(); ++i) {
    TTableRow* r = Body[i];
    if (IsGroupRow(r)) continue;
    TTableCell* c = r->Cells(Col);
    const String w = c ? c->RawInnerText() : String();
    if (!IsTotalRow(r) && w != v) {
      InsertGroupRow(this, i, w, cols);
      ++i;
      v = w;
    }
    if (c) hide.push_back(c);
  }
  for (TTableCell* c : hide) HideCell(c);
  Relayout(this);
}

void TTableElement::Ungroup(const String& ColName, int NewIndex) {
  TTableCell* hc = NewIndex >= 0 && NewIndex < ColCount ? HeaderCell(NewIndex) : nullptr;
  TElement* g = nullptr;
  for (TTableRow* r : Header)
    for (TElement* c : ChildElements(r))
      if (c->GetAttribute(u"field") == ColName) {
        ShowCell(c, u"th");
        g = c;
        break;
      }
  // Each heading row goes from its own row group: a grouped body may span
  // several tbodies.
  std::vector<TTableRow*> groups;
  for (TTableRow* r : Body)
    if (IsGroupRow(r)) groups.push_back(r);
  std::erase_if(Body, [](TTableRow* r) { return IsGroupRow(r); });
  for (TTableRow* r : groups)
    if (TElement* p = r->Parent()) p->DeleteChild(r);
  for (TTableRow* r : Body)
    for (TElement* c : ChildElements(r))
      if (c->GetAttribute(u"field") == ColName) ShowCell(c, u"td");
  // The model is kept here; the rows freed above asked for a rebuild from
  // the tree, which would undo a sort.
  TableFlags.Exclude(tfNeedPrepare);
  Relayout(this);
  auto* gc = ObjectAs<TTableCell>(g);
  if (hc && gc && gc->OnGrid() && hc->OnGrid()) MoveColumn(gc->Col, hc->Col);
}

// --- moving columns --------------------------------------------------------------------------

void TTableRow::MoveCell(int Index, int NewIndex) {
  TTableCell* a = Cells(Index);
  TTableCell* b = Cells(NewIndex);
  if (!a || !b || a == b) return;
  const int start = std::min(a->Col, b->Col);
  if (NewIndex < Index)
    InsertBefore(b, a);
  else
    InsertAfter(b, a);
  // The cells from the leftmost moved place on take their new columns.
  int col = start;
  bool inRange = false;
  for (THtNode* n : *Nodes()) {
    auto* c = ObjectAs<TTableCell>(n);
    if (!c || !c->OnGrid()) continue;
    if (!inRange && (c == a || c == b || c->Col >= start)) inRange = true;
    if (!inRange) continue;
    c->Col = static_cast<int16_t>(col);
    col += c->ColSpan;
  }
}

void TTableElement::MoveColumn(int Index, int NewIndex) {
  if (Index < 0 || NewIndex < 0 || Index >= ColCount || NewIndex >= ColCount) throw ERangeError(SRowIndex);
  THtDocument* d = Document;
  if (Index == NewIndex) {
    if (d) d->Repaint();
    return;
  }
  TTableCell* sc = SortColumn >= 0 ? HeaderCell(SortColumn) : nullptr;
  for (TTableRow* r : Header) r->MoveCell(Index, NewIndex);
  if (sc) SortColumn = static_cast<int16_t>(sc->Col);
  for (TTableRow* r : Body)
    if (!r->HasClass(u"group")) r->MoveCell(Index, NewIndex);
  const size_t far = static_cast<size_t>(std::max(Index, NewIndex));
  if (ColDesc.size() > far && ColDesc[Index] != ColDesc[NewIndex]) {
    TElement* col = ColDesc[Index];
    TElement* target = ColDesc[NewIndex];
    if (TElement* p = target->Parent()) {
      if (NewIndex > Index)
        p->InsertAfter(target, col);
      else
        p->InsertBefore(target, col);
    }
    auto first = ColDesc.begin();
    if (NewIndex > Index)
      std::rotate(first + Index, first + Index + 1, first + NewIndex + 1);
    else
      std::rotate(first + NewIndex, first + Index, first + Index + 1);
  }
  BuildGrid();
  MeasureColumns();
  if (d && d->AfterTableColumnMoved) d->AfterTableColumnMoved(this, Index, NewIndex);
  if (d) {
    d->Changed = true;
    d->NeedRecalc = true;
    d->RepaintLater();
  }
}

void TTableElement::SetSortColumn(int Value) { Sort(Value, true); }

// --- dragging header cells -------------------------------------------------------------------

void TTableCell::EndDrag(float X, float Y) {
  THtDocument* doc = Document;
  const bool moved = Flags.Contains(efDragMoved);
  TElement::EndDrag(X, Y);
  if (!moved || !doc || FTag != u"th") return;
  TTableElement* table = Table();
  if (!table || !OnGrid()) return;
  THtLineBlock* r = nullptr;
  doc->GetLineBlockAt(X, Y, u"th", String(), r);
  auto* target = r ? ObjectAs<TTableCell>(r->E) : nullptr;
  if (target && target != this && target->Table() == table) {
    if (target->OnGrid()) table->MoveColumn(Col, target->Col);
    return;
  }
  r = nullptr;
  doc->GetLineBlockAt(X, Y, u"div", u"table-group-box", r);
  TElement* box = r ? r->E : nullptr;
  while (box && !(box->FTag == u"div" && box->HasClass(u"table-group-box"))) box = ObjectAs<TElement>(box->Parent());
  if (!box || ChildElements(box).size() > 1) return;
  // The tag shows the header cell as it is, without its sorting click.
  String html = OuterHTML();
  if (html.rfind(u"<th", 0) == 0) html.replace(1, 2, u"div");
  const size_t close = html.rfind(u"</th>");
  if (close != String::npos) html.replace(close, 5, u"</div>");
  auto* tag = MakeElement<TElement>(box, u"div");
  box->Add(tag);
  tag->SetOuterHTML(html);
  tag->SetAttribute(u"class", u"group-tag");
  if (TElement* a = FirstLink(tag))
    if (THtAttributes* at = a->Attributes()) at->ClearAttr(u"onclick");
  table->Group(Col);
  doc->Changed = true;
  doc->NeedRecalc = true;
}

}  // namespace ht
