/*
 * Answers whether an element lies in the selection and replaces selected text. The ends are stored
 * as they were set, so the end may precede the start; InSelection reads them through the Real
 * accessors, while SetText swaps the stored ends. Outside cell mode membership follows element
 * Index order; in cell mode within a single table it is a rectangle of rows and columns.
 */
#include "htmldraw/interaction/docselection.h"

#include <algorithm>
#include <utility>

#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TDocSelection, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtMouseEvent, TObject)

bool TDocSelection::IsEmpty() const {
  return !StartElement || !EndElement || (StartElement == EndElement && StartPos == EndPos);
}

bool TDocSelection::Inverted() const {
  if (IsEmpty()) return false;
  return EndElement->Index < StartElement->Index || (EndElement == StartElement && EndPos < StartPos);
}

namespace {
TTableCell* CellOf(TElement* E) {
  for (TElement* e = E; e; e = e->Parent())
    if (auto* c = ObjectAs<TTableCell>(e)) return c;
  return nullptr;
}
}  // namespace

bool TDocSelection::InSelection(TElement* E) const {
  if (!E || IsEmpty()) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  auto* c1 = ObjectAs<TTableCell>(rs);
  auto* c2 = ObjectAs<TTableCell>(re);
  if (!(CellMode && SingleTable && c1 && c2)) {
    bool in = rs->Index <= E->Index && E->Index <= re->Index;
    // Position 1 on a replaced element lies behind it, so a selection starting there leaves it
    // out.
    if (in && E == rs && E->IsReplacedElement() && RealStartPos() == 1) in = false;
    if (in && E == re && E->IsText() && RealEndPos() < static_cast<TTextElement*>(E)->FirstChar()) in = false;
    // The content of the last selected cell.
    if (!in && CellMode && E->Index > re->Index && E->HasAsParent(re)) in = true;
    return in;
  }
  TElement* table = c2->Table();
  if (E->FTag == u"col" && E->Parent() == table) {
    // The number of col elements before this one is its column: with cells from column 1 to 2, the
    // third col has n = 2 and is in, the first has n = 0 and is out.
    int n = 0;
    for (TElement* s = E->Previous(); s; s = s->Previous())
      if (s->FTag == u"col") ++n;
    return n >= c1->Col && n <= c2->Col;
  }
  if (E->Index < c1->Index || (E->Index > c2->Index && !E->HasAsParent(c2))) {
    // Outside the range only the table itself can count, and only when the cells reach all its
    // corners: with 3 rows, a last cell in row 2 with RowSpan 1 gives 2 + 1 = 3.
    auto* t = ObjectAs<TTableElement>(table);
    return E == c1->Table() && t && c1->Row == 0 && c1->Col == 0 && c2->Row + c2->RowSpan == t->RowCount &&
           c2->Col + c2->ColSpan == t->ColCount;
  }
  if (auto* row = ObjectAs<TTableRow>(E); row && row->Table == table) return row->Row >= c1->Row && row->Row <= c2->Row;
  // Climbs out of nested tables until the cell belongs to the selected table.
  TTableCell* c = CellOf(E);
  while (c && c->Table() != table) c = CellOf(c->Parent());
  return c && c->Row >= c1->Row && c->Row <= c2->Row && c->Col >= c1->Col && c->Col <= c2->Col + c2->ColSpan - 1;
}

void TDocSelection::SetText(const String& Value) {
  if (CellMode || IsEmpty()) return;
  if (Inverted()) {
    std::swap(StartElement, EndElement);
    std::swap(StartPos, EndPos);
  }
  // An end at position 0 of the next line element selects nothing there, so it moves back behind
  // the last character of the start element.
  if (EndPos == 0 && EndElement->PreviousLineElement() == StartElement) {
    EndElement = StartElement;
    EndPos = StartElement->LastChar() + 1;
  }
  auto* t = ObjectAs<TTextElement>(StartElement);
  if (!t || EndElement != StartElement) return;
  String s = t->FContent;
  // Positions count from 1 and string offsets from 0. In "hello", StartPos 2 and EndPos 4 give
  // offsets 1 and 3, so "el" is replaced. Clamping turns position 0 into offset 0 and keeps the
  // end from falling before the start.
  const size_t from = static_cast<size_t>(std::clamp(StartPos - 1, 0, static_cast<int>(s.size())));
  const size_t to = static_cast<size_t>(std::clamp(EndPos - 1, static_cast<int>(from), static_cast<int>(s.size())));
  s.erase(from, to - from);
  s.insert(from, Value);
  t->SetAndPrepareContent(s);
  if (Document) Document->Refresh();
}

}  // namespace ht
