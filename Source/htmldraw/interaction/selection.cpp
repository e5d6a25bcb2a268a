// The selection model: cell mode, membership, the elements around the
// selection, linear positions across tree changes, and the selected text and
// HTML. Membership compares document-order indexes; only text and HTML
// extraction and the statistics walk elements.
#include <algorithm>
#include <utility>

#include "base/exceptions.h"
#include "htcanvas/attributes.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/inline/textplaces.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Keeps the two ends of a selection valid as they move and turns them into positions, text and
// HTML. An end is an element plus a character position; the setters run CheckCellMode, which can
// move both ends to whole cells, so callers write the position before the element. Queries work on
// the real ends, which are in document order even when the selection was made backwards.
// SaveSelection turns the ends into plain numbers, and RestoreSelection finds elements for those
// numbers again through the absolute setters, counting from the same origin.
bool IsCellTag(const TElement* E) { return E && (E->FTag == u"td" || E->FTag == u"th"); }

// The element itself when it is a cell, else its nearest cell ancestor.
TElement* CellOf(TElement* E) {
  for (TElement* e = E; e; e = e->Parent())
    if (IsCellTag(e)) return e;
  return nullptr;
}

TTextElement* AsText(TElement* E) { return E && E->IsText() ? static_cast<TTextElement*>(E) : nullptr; }

TDisplayStyle DisplayOf(TElement* E) { return E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

// The last element of E's subtree in document order, so the indexes from E->Index to this one's
// Index are the range the subtree covers.
TElement* DeepLast(TElement* E) { return static_cast<TElement*>(E->Last()); }

// The cell of the same table after (before) C in document order; cells of
// nested tables are passed over.
TTableCell* SiblingCell(TTableCell* C, bool Forward) {
  TElement* table = C->Table();
  for (TElement* e = Forward ? C->NextElement() : C->PreviousElement(); e;
       e = Forward ? e->NextElement() : e->PreviousElement()) {
    // Leaving the table's subtree ends the search, so a cell of a later table is not taken for a
    // neighbour.
    if (table && !e->HasAsParent(table)) return nullptr;
    if (auto* c = ObjectAs<TTableCell>(e); c && c->Table() == table) return c;
  }
  return nullptr;
}

}  // namespace

void TDocSelection::Clear() {
  // The emptiness test has to come before the ends are dropped, since a repaint is wanted only
  // while there is a highlight to take off the screen.
  if (!IsEmpty() && Document) {
    Document->RepaintLater();
    Document->fCacheReady = false;
  }
  StartElement = EndElement = nullptr;
  StartPos = EndPos = 0;
  CellMode = false;
  SingleTable = false;
}

void TDocSelection::SetStartElement(TElement* Value) {
  StartElement = Value;
  CheckCellMode();
}

void TDocSelection::SetEndElement(TElement* Value) {
  EndElement = Value;
  CheckCellMode();
}

// Element and position of each end travel together. The cell state does not depend on which end
// comes first, so it is not checked again.
void TDocSelection::Invert() {
  std::swap(StartElement, EndElement);
  std::swap(StartPos, EndPos);
}

// Decides from the cells around both ends whether whole cells are selected. It rewrites the ends
// and their positions, so any code that assigns StartElement or EndElement directly has to call it
// afterwards or keep the cell state right itself.
void TDocSelection::CheckCellMode() {
  if (!StartElement || !EndElement) {
    // Only a missing start switches cell mode off. With the start set and the end still missing,
    // the mode stays as it was.
    if (!StartElement) CellMode = false;
    SingleTable = false;
    return;
  }
  TElement* c1 = CellOf(StartElement);
  TElement* c2 = CellOf(EndElement);
  auto* tc1 = ObjectAs<TTableCell>(c1);
  auto* tc2 = ObjectAs<TTableCell>(c2);
  if (c1 != c2 && tc1 && tc2) {
    TElement* t1 = tc1->Table();
    TElement* t2 = tc2->Table();
    // An end in a table nested in the other end's cell climbs to the cell of
    // the outer table.
    if (t1 != t2 && t1 && t2 && t1->HasAsParent(t2)) {
      // When the inner table lies in the other end's own cell, the climb makes both ends the same
      // cell, and that one cell is then selected whole.
      if (TElement* up = CellOf(c1->Parent())) c1 = up;
    } else if (t1 != t2 && t1 && t2 && t2->HasAsParent(t1)) {
      if (TElement* up = CellOf(c2->Parent())) c2 = up;
    }
    CellMode = true;
    StartElement = c1;
    EndElement = c2;
    auto* n1 = ObjectAs<TTableCell>(c1);
    auto* n2 = ObjectAs<TTableCell>(c2);
    // Compared after the climb, so a selection from a nested table to a neighbouring outer cell
    // still counts as lying in one table.
    SingleTable = n1 && n2 && n1->Table() == n2->Table();
    StartPos = 0;
    // In cell mode the positions 0 and 1 stand for the whole cell, and the character positions set
    // before are given up.
    EndPos = 1;
  } else if (c1 == c2 && c1 && CellMode) {
    // Once cell mode is on, moving the end back into the starting cell keeps that cell selected
    // whole instead of returning to a selection of characters.
    StartElement = EndElement = c1;
    SingleTable = true;
    StartPos = 0;
    EndPos = 1;
  } else {
    // With just one end inside a cell, the mode is left as it was; it goes off only when neither
    // end is in a cell.
    if (!c1 && !c2) CellMode = false;
    SingleTable = false;
  }
  // The start is outside every cell and the end is inside one. Cell mode begins as soon as a
  // neighbour of the end's cell is already fully covered, so a drag into a table selects
  // characters in its first cell and cells from there on.
  if (tc2 && !c1) {
    TTableCell* next = SiblingCell(tc2, true);
    TTableCell* prev = SiblingCell(tc2, false);
    if ((next && FullSelected(next)) || (prev && FullSelected(prev))) CellMode = true;
  }
}

void TDocSelection::SelectAll() {
  TElement* body = Document ? Document->Body() : nullptr;
  if (!body) return;
  TElement* first = body->NextVisibleElement();
  TElement* last = DeepLast(body);
  if (!first) return;
  // The position goes in before the element, because SetStartElement may replace it with the cell
  // position 0. The end below follows the same order.
  StartPos = AsText(first) ? AsText(first)->FirstChar() : 0;
  SetStartElement(first);
  EndPos = AsText(last) ? AsText(last)->LastChar() + 1 : 1;
  SetEndElement(last);
}

bool TDocSelection::AllSelected() {
  TElement* body = Document ? Document->Body() : nullptr;
  if (IsEmpty() || !body) return false;
  TElement* re = RealEndElement();
  // The end test accepts LastChar() and anything beyond it, so the LastChar() + 1 that SelectAll
  // sets passes.
  return RealStartElement() == body->NextVisibleElement() && RealStartPos() <= 1 && re == DeepLast(body) &&
         RealEndPos() >= re->LastChar();
}

bool TDocSelection::PartiallyInSelection(TElement* E) const {
  if (!E || IsEmpty()) return false;
  if (InSelection(E)) return true;
  // A text that InSelection has turned down has no children that could hold an end, so it cannot
  // be partly selected.
  if (E->IsText()) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (CellMode) {
    // Tables and their columns are judged by whether an end's cell belongs directly to that table,
    // not by the index range below.
    TElement* table = E->FTag == u"table" ? E : (E->FTag == u"col" ? static_cast<TElement*>(E->UpTo(u"table")) : nullptr);
    if (table) {
      auto* c1 = ObjectAs<TTableCell>(StartElement);
      auto* c2 = ObjectAs<TTableCell>(EndElement);
      return (c1 && c1->Table() == table) || (c2 && c2->Table() == table);
    }
  }
  const int64_t last = DeepLast(E)->Index;
  // True when an end falls inside E's index range. With E covering 10 to 20, a start at 15 counts,
  // and so does an end at 15. An end exactly at 10 is E itself, which the InSelection test above
  // has already decided.
  return (E->Index <= rs->Index && last >= rs->Index) || (E->Index < re->Index && last >= re->Index);
}

// Tells whether the selection covers E from its beginning to its last character. Special cases for
// cells and for wrappers around the first text come first; what is left is a comparison of E's
// index range with the real ends.
bool TDocSelection::FullSelected(TElement* E) const {
  if (!E || IsEmpty()) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (E == re && E->IsReplacedElement() && !E->IsText()) return true;
  // The lowest index an element may have and still count as starting inside the selection. The
  // wrapper rule below can lower it to E's own index.
  int64_t threshold = rs->Index;
  if (CellMode) {
    if (SingleTable) return InSelection(E);
    auto* c1 = ObjectAs<TTableCell>(rs);
    // A table lies before its first cell in document order, so a start in that cell would leave
    // the table out. It counts as full when the end is outside the table, or when the end is the
    // table's last cell.
    if (c1 && c1->Table() == E && c1->Row == 0 && c1->Col == 0) {
      auto* table = ObjectAs<TTableElement>(E);
      if (!re->HasAsParent(E) && re != E) return true;
      if (table && SiblingCell(c1, true) == nullptr && re == c1) return true;
      // The real end is the table's last cell.
      TElement* lastCell = nullptr;
      // The scan runs backwards and tests the owner table, so a cell of a table nested in the last
      // cell is not mistaken for the last one.
      for (TElement* e = DeepLast(E); e && e != E; e = e->PreviousElement())
        if (auto* c = ObjectAs<TTableCell>(e); c && c->Table() == E) {
          lastCell = c;
          break;
        }
      if (re == lastCell) return true;
    }
    if (rs->Index <= E->Index && E->Index <= re->Index) return true;
    if (E->Index > re->Index && E->HasAsParent(re)) return true;
  }
  // A selection starting at the head of a paragraph's only text counts the
  // single-child wrappers around it as starting with the selection too.
  if (TTextElement* t = AsText(rs); t && t != E && t->HasAsParent(E) && RealStartPos() <= t->FirstChar()) {
    TElement* p = t->Parent();
    auto firstNonEmpty = [](TElement* P) -> TElement* {
      for (int i = 0; P->Elements() && i < P->Elements()->Count(); ++i) {
        TElement* c = P->GetChild(i);
        if (!c->IsText() || !static_cast<TTextElement*>(c)->Empty) return c;
      }
      return nullptr;
    };
    // For a p holding only a b with the selected text, p here is the b. The paragraph is no
    // wrapper to climb to, but it is the b's parent and the b is its first child that is not
    // empty, so the paragraph counts as started. For an li in its place the climb reaches the li
    // itself.
    if (p && firstNonEmpty(p) == t) {
      static const StringView kWrap[] = {u"b", u"i", u"u", u"s", u"span", u"li", u"a"};
      static const StringView kStarts[] = {u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div"};
      auto among = [](const String& Tag, const auto& List) {
        return std::find(std::begin(List), std::end(List), StringView(Tag)) != std::end(List);
      };
      while (p != E && p->Parent() && p->Parent()->Elements()->Count() == 1 && among(p->Parent()->FTag, kWrap))
        p = p->Parent();
      bool starts = false;
      if (p == E)
        starts = among(E->FTag, kStarts);
      else if (p->Parent() == E && firstNonEmpty(E) == p)
        starts = CellMode || (p->FTag != u"td" && p->FTag != u"tr");
      if (starts) threshold = E->Index;
    }
  }
  const int rep = RealEndPos();
  if (TTextElement* t = AsText(E)) {
    if (E->Index <= rs->Index && (E != rs || RealStartPos() > t->FirstChar())) return false;
    if (E->Index < re->Index) return true;
    // End positions point behind the last selected character. With LastChar() 5, an end at 6
    // covers the text and an end at 5 does not.
    return E == re && rep > t->LastChar();
  }
  if (E->Index < threshold) return false;
  // E starts inside the selection, so only its far side is open: the last descendant must lie
  // before the real end, or be the end and be covered to its last character.
  TElement* last = DeepLast(E);
  if (last->Index < re->Index) return true;
  return last == re && rep > re->LastChar();
}

// Finds the nearest element that holds both ends by climbing from the real start until the real
// end lies within. A start element must be set; the document is returned when the climb runs out
// of parents.
TElement* TDocSelection::TopElement() const {
  HT_ASSERT(StartElement, "htmldraw");
  TElement* re = RealEndElement();
  TElement* e = RealStartElement();
  if (e->IsText()) e = e->Parent();
  while (e && re && re != e && !re->HasAsParent(e)) e = e->Parent();
  // An inline element with a single child gives way to its parent, so a selected text in a b
  // inside a paragraph yields the paragraph. Rows and row groups then give way to what holds them.
  while (e && e->Parent() && e->Elements()->Count() == 1 &&
         (DisplayOf(e) == dsInline || DisplayOf(e) == dsInlineBlock))
    e = e->Parent();
  while (e && (DisplayOf(e) == dsTableRow || DisplayOf(e) == dsTableRowGroup)) e = e->Parent();
  return e ? e : Document;
}

// The innermost cell shared by both ends. Ends in different cells, or in an outer cell and a cell
// nested in it, give null.
TElement* TDocSelection::TopCell() const {
  if (IsEmpty()) return nullptr;
  TElement* c = CellOf(StartElement);
  return c == CellOf(EndElement) ? c : nullptr;
}

TElement* TDocSelection::SelectedTable() const {
  if (!(CellMode && SingleTable)) return nullptr;
  auto* c = ObjectAs<TTableCell>(StartElement);
  return c ? c->Table() : nullptr;
}

int TDocSelection::SelectedRows() const {
  auto* c1 = ObjectAs<TTableCell>(RealStartElement());
  auto* c2 = ObjectAs<TTableCell>(RealEndElement());
  if (!(CellMode && SingleTable && c1 && c2)) return 0;
  // Rows are counted from the cells' own Row values, both ends included: a start in row 1 and an
  // end in row 3 give 3. Row spans are not added.
  return c2->Row - c1->Row + 1;
}

int TDocSelection::SelectedCols() const {
  auto* c1 = ObjectAs<TTableCell>(RealStartElement());
  auto* c2 = ObjectAs<TTableCell>(RealEndElement());
  if (!(CellMode && SingleTable && c1 && c2)) return 0;
  // A single cell counts as one column even if it spans several. Otherwise the last cell's span is
  // added: from column 1 to a cell at column 2 that spans 2 gives 3.
  if (c1 == c2) return 1;
  return c2->Col + c2->ColSpan - c1->Col;
}

// Looks from the real start forward to the real end, both included. A start on a text inside a
// cell passes over that cell, since the cell lies before its text in document order.
TElement* TDocSelection::FirstCell() const {
  if (IsEmpty()) return nullptr;
  TElement* re = RealEndElement();
  for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
    if (ObjectAs<TTableCell>(e)) return e;
    if (e == re) break;
  }
  return nullptr;
}

TElement* TDocSelection::LastCell() const {
  auto* c = ObjectAs<TTableCell>(FirstCell());
  if (!c) return nullptr;
  const int64_t end = RealEndElement()->Index;
  // Steps only through cells of the first cell's table, so nested cells are skipped, and stops at
  // the last one that does not begin after the real end.
  while (c->Index < end) {
    TTableCell* n = SiblingCell(c, true);
    if (!n || n->Index > end) break;
    c = n;
  }
  return c;
}

bool TDocSelection::IsTopSelectedCell(TElement* E) const {
  auto* cell = ObjectAs<TTableCell>(E);
  if (!CellMode || !cell) return false;
  auto* c1 = ObjectAs<TTableCell>(StartElement);
  auto* c2 = ObjectAs<TTableCell>(EndElement);
  TElement* t = cell->Table();
  TElement* t1 = c1 ? c1->Table() : nullptr;
  TElement* t2 = c2 ? c2->Table() : nullptr;
  if (t && (t == t1 || t == t2)) return true;
  // Between two end cells, a cell of some other table is on top unless it is nested in either
  // end's table, where its outer cell already stands for it.
  if (c1 && c2) return !(t1 && E->HasAsParent(t1)) && !(t2 && E->HasAsParent(t2));
  return false;
}

TElement* TDocSelection::LastSelected() const {
  TElement* re = RealEndElement();
  // An end at or before the first character selects nothing of that text, so the line element
  // before it is the last one really selected.
  if (TTextElement* t = AsText(re); t && RealEndPos() <= t->FirstChar()) return re->PreviousLineElement();
  return re;
}

// --- linear positions ---------------------------------------------------------------------------

namespace {
// The linear position of position Pos in E.
int PlaceOf(TElement* E, int Pos) {
  if (TTextElement* t = AsText(E)) return t->AbsoluteCharPosition(Pos);
  return E->AbsoluteLinePosition() + Pos;
}

// The same from E's start.
int PlaceWithin(TElement* E, int Pos) {
  if (TTextElement* t = AsText(E)) return CharPositionInText(t, Pos);
  return Pos;
}

// Steps back from an element in search of its linear origin: past them the
// walk from the document's start is taken.
constexpr int kOriginSteps = 256;
}  // namespace

// Finds a nearby element to count positions from, searching backwards from the element before E:
// the root, or a text on a line that takes up linear positions. Null means none was found within
// the step limit, and counting then starts at the document.
TElement* LinearOrigin(TElement* E) {
  if (!E) return nullptr;
  int steps = 0;
  for (TElement* p = E->PreviousElement(); p && ++steps <= kOriginSteps; p = p->PreviousElement()) {
    ++DocumentOrderSteps;
    if (!p->Parent()) return p;
    if (p->IsText() && p->AbsolutePositionDelta() > 0 && p->IsLineElement()) return p;
  }
  return nullptr;
}

// Sums the lengths of the elements from From up to E, leaving out E itself: lengths 4, 0 and 6
// before E give 10. The result is -1 when E does not come at or after From.
int LinearDistance(TElement* From, TElement* E) {
  int n = 0;
  for (TElement* e = From; e; e = e->NextElement()) {
    ++DocumentOrderSteps;
    if (e == E) return n;
    n += e->AbsolutePositionDelta();
  }
  return -1;
}

int TDocSelection::AbsoluteStart() const {
  if (IsEmpty()) return 0;
  return PlaceOf(RealStartElement(), RealStartPos());
}

int TDocSelection::AbsoluteEnd() const {
  if (IsEmpty()) return 0;
  return PlaceOf(RealEndElement(), RealEndPos());
}

// A start lands in the first element that holds the position strictly inside
// it, so a boundary belongs to the later element; a position at the very end
// stays at the end of the last element that reaches it.
void TDocSelection::SetAbsoluteStart(int Value, TElement* From) {
  if (!Document || Value < 0) return;
  int a = Value;
  TElement* fallback = nullptr;
  int fallbackA = 0;
  for (TElement* e = From ? From : Document; e; e = e->NextElement()) {
    ++DocumentOrderSteps;
    const int d = e->AbsolutePositionDelta();
    // Elements without length hold no position and are never chosen as an end.
    if (d <= 0) continue;
    if (a < d) {
      fallback = e;
      fallbackA = a;
      break;
    }
    // With lengths 5 and 7, position 5 is first noted as the end of the first element. The rest is
    // then 0, which is less than 7, so the start moves to the beginning of the second. The note is
    // used only when nothing with a length follows.
    if (a == d && !CellMode) {
      fallback = e;
      fallbackA = a;
    }
    a -= d;
  }
  if (!fallback) return;
  if (TTextElement* t = AsText(fallback))
    StartPos = std::max(t->CharIndexFromVisible(fallbackA), t->FirstChar());
  else
    StartPos = std::max(fallbackA, 0);
  SetStartElement(fallback);
}

// An end lands in the first element that reaches the position, so a
// boundary belongs to the earlier element.
void TDocSelection::SetAbsoluteEnd(int Value, TElement* From) {
  if (!Document || Value < 0) return;
  int a = Value;
  TElement* last = nullptr;
  for (TElement* e = From ? From : Document; e; e = e->NextElement()) {
    ++DocumentOrderSteps;
    last = e;
    const int d = e->AbsolutePositionDelta();
    if (d <= 0) continue;
    // With lengths 5 and 7, position 5 stops here at the end of the first element, where
    // SetAbsoluteStart would go on to the second. A range thus takes in no empty piece of a
    // neighbour.
    if (a < d || (a == d && !CellMode)) {
      EndPos = AsText(e) ? AsText(e)->CharIndexFromVisible(a) : a;
      SetEndElement(e);
      return;
    }
    a -= d;
  }
  // Unlike a start, an end past the content is moved to the end of the last element walked.
  if (!last) return;
  EndPos = AsText(last) ? AsText(last)->LastChar() + 1 : 1;
  SetEndElement(last);
}

// Stores both ends as numbers that outlive the elements themselves. From is an optional origin
// near the selection; null or the document means counting from the document's start, and
// SavedStart of -1 marks an empty selection.
void TDocSelection::SaveSelection(TElement* From) {
  SavedCellMode = CellMode;
  SavedFrom = From == Document ? nullptr : From;
  SavedFromLost = false;
  if (IsEmpty()) {
    SavedStart = SavedEnd = -1;
    return;
  }
  if (CellMode) {
    // The first line element inside the cell gives a position that leads back into that cell; a
    // cell without one uses its own.
    auto anchor = [](TElement* Cell) {
      TElement* n = Cell->NextLineElement();
      return n && n->HasAsParent(Cell) ? n : Cell;
    };
    SavedFrom = nullptr;
    SavedStart = anchor(StartElement)->AbsoluteLinePosition();
    SavedEnd = anchor(EndElement)->AbsoluteLinePosition();
    return;
  }
  if (SavedFrom) {
    TElement* rs = RealStartElement();
    TElement* re = RealEndElement();
    const int start = LinearDistance(SavedFrom, rs);
    // Either end lying before the origin gives -1, and both are then counted from the document. A
    // selection within one element needs only one walk.
    const int end = start < 0 ? -1 : rs == re ? start : LinearDistance(SavedFrom, re);
    if (end >= 0) {
      SavedStart = start + PlaceWithin(rs, RealStartPos());
      SavedEnd = end + PlaceWithin(re, RealEndPos());
      return;
    }
    SavedFrom = nullptr;
  }
  SavedStart = AbsoluteStart();
  SavedEnd = AbsoluteEnd();
}

void TDocSelection::RestoreSelection() {
  if (SavedStart < 0 || SavedFromLost) {
    Clear();
    return;
  }
  // Cell mode has to be off while the positions are looked up, because the setters accept a
  // position at the very end of an element only outside it.
  CellMode = SingleTable = false;
  SetAbsoluteStart(SavedStart, SavedFrom);
  SetAbsoluteEnd(SavedEnd, SavedFrom);
  if (SavedCellMode) {
    CellMode = true;
    if (TElement* c = CellOf(StartElement)) StartElement = c;
    if (TElement* c = CellOf(EndElement)) EndElement = c;
    // The numbers may now lead to places outside any table, so cell mode survives only if both
    // ends are really cells.
    CellMode = ObjectAs<TTableCell>(StartElement) && ObjectAs<TTableCell>(EndElement);
  }
}

// Moves an end that lies in an owner's Before or After content to the owner's own text: to its
// first character from Before, behind its last from After. E and Pos are changed in place, and an
// end outside such content is left alone.
void OutOfGeneratedContent(TElement*& E, int& Pos) {
  for (TElement* g = E; g;) {
    TElement* owner = g->Parent();
    if (!owner || (owner->Before != g && owner->After != g)) {
      g = owner;
      continue;
    }
    const bool atStart = owner->Before == g;
    TTextElement* found = nullptr;
    for (TElement* x = owner->NextElement(); x; x = x->NextElement()) {
      TElement* up = x;
      bool generated = false;
      // Each ancestor below the owner is checked, so text in the generated content of a nested
      // element is refused as well.
      for (; up && up != owner; up = up->Parent())
        if (TElement* p = up->Parent(); p && (p->Before == up || p->After == up)) generated = true;
      if (!up) break;  // past the owner
      if (auto* t = ObjectAs<TTextElement>(x); t && !generated && !t->IsLineBreak() && t->FirstRun()) {
        found = t;
        if (atStart) break;
      }
    }
    if (found) {
      E = found;
      Pos = atStart ? found->FirstChar() : found->LastChar() + 1;
    } else {
      // Nothing of its own to stand in: the owner itself.
      E = owner;
      Pos = atStart ? 0 : 1;
    }
    // The owner may itself lie in generated content: from the new end up.
    g = E;
  }
}

// Pulls the ends inward to elements that stand on lines, leaving empty and cell selections alone.
// Generated content is left first, then the ends are put in order, because the steps after that
// take StartElement to be the earlier one.
void TDocSelection::ShrinktoText() {
  if (IsEmpty() || CellMode) return;
  // An end set in generated content (by a caller, not the pointer, which
  // never leaves one there) would make a deletion look for it among its
  // owner's children.
  for (const bool start : {true, false}) {
    TElement* e = start ? StartElement : EndElement;
    int pos = start ? StartPos : EndPos;
    OutOfGeneratedContent(e, pos);
    if (e == (start ? StartElement : EndElement)) continue;
    (start ? StartPos : EndPos) = pos;
    if (start)
      SetStartElement(e);
    else
      SetEndElement(e);
  }
  if (Inverted()) Invert();
  TElement* body = Document ? Document->Body() : nullptr;
  if (body && StartElement == body && EndElement == body) {
    EndElement = DeepLast(body);
    EndPos = EndElement->LastChar() + 1;
  }
  if (StartElement != EndElement) {
    // A start behind the last character selects nothing of its text, for example StartPos 6 with
    // LastChar() 5. It moves to the next line element, but only within the same block.
    if (TTextElement* t = AsText(StartElement); t && StartPos > t->LastChar()) {
      TElement* n = t->NextLineElement();
      auto block = [](TElement* E) {
        TElement* p = E->Parent();
        while (p && (DisplayOf(p) == dsInline || DisplayOf(p) == dsInlineBlock)) p = p->Parent();
        return p;
      };
      // Not past the end: a floated picture selected after the text is no
      // line element, and the next line's text would then stand after the
      // selection's end, which a deletion would sweep past to the end of
      // the document.
      if (n && block(n) == block(t) && n->Index <= EndElement->Index) {
        StartElement = n;
        StartPos = 1;
      }
    }
  }
  // The start walks forward and the end backward, and each stops at the other, so the two cannot
  // cross.
  while (StartElement != EndElement && !StartElement->IsLineElement()) {
    TElement* n = StartElement->NextElement();
    if (!n) break;
    StartElement = n;
    StartPos = 1;
  }
  if (!EndElement->IsLineElement()) {
    while (EndElement != StartElement && !EndElement->IsLineElement()) {
      TElement* p = EndElement->PreviousElement();
      if (!p) break;
      EndElement = p;
    }
    EndPos = EndElement->LastChar() + 1;
  }
  // The steps above assign the ends directly, without the setters, so the cell state is brought up
  // to date here.
  CheckCellMode();
}

// --- statistics --------------------------------------------------------------------------------

int TDocSelection::SelectedFontCount() const {
  if (IsEmpty()) return 0;
  std::vector<String> names;
  TElement* re = RealEndElement();
  for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
    if (TTextElement* t = AsText(e); t && t->Font) {
      // Names are compared in lower case, so spellings that differ only in case count as one font.
      const String n = LowerCase(t->Font->RealName);
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    if (e == re) break;
  }
  return static_cast<int>(names.size());
}

int TDocSelection::VisibleLength() const {
  if (IsEmpty()) return 0;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  int n = 0;
  for (TElement* e = rs; e; e = e->NextElement()) {
    if (TTextElement* t = AsText(e)) {
      // Visible characters before a position.
      const int from = e == rs ? t->VisibleCharIndex(RealStartPos()) - 1 : 0;
      const int to = e == re ? t->VisibleCharIndex(RealEndPos()) - 1 : t->VisibleLength();
      n += std::max(0, to - from);
    } else if ((e == rs && e->IsReplacedElement()) || (e == re && e != rs && e->IsReplacedElement())) {
      ++n;
    }
    if (e == re) break;
  }
  return n;
}

// --- the document's selected text and HTML ------------------------------------------------------

String THtDocument::GetSelectedText() {
  if (!Selection || Selection->IsEmpty()) return String();
  TElement* re = Selection->RealEndElement();
  // The walk runs to the end's last descendant, since in cell mode the end is a cell and its text
  // comes after it.
  const int64_t stop = static_cast<TElement*>(re->Last())->Index;
  String s;
  // A break is held back until some text follows, so nested or empty blocks in a row produce one
  // line break and none trails at the end.
  bool pendingBreak = false;
  for (TElement* e = Selection->RealStartElement(); e && e->Index <= stop; e = e->NextElement()) {
    if (e->IsText()) {
      auto* t = static_cast<TTextElement*>(e);
      if (e->Flags.Contains(efLineBreak)) {
        if (Selection->InSelection(e)) {
          s += u"\r\n";
          pendingBreak = false;
        }
        continue;
      }
      String part = t->SelectedText();
      if (pendingBreak && !part.empty()) s += u"\r\n";
      s += part;
      if (!part.empty()) pendingBreak = false;
      continue;
    }
    if (!Selection->InSelection(e)) continue;
    switch (DisplayOf(e)) {
      case dsBlock:
      case dsTable:
      case dsTableRow:
      case dsListItem:
      case dsFlex:
        // The first block of the selection does not start with a break.
        if (!s.empty()) pendingBreak = true;
        break;
      case dsTableCell:
        if (!s.empty()) s += u' ';
        break;
      default:
        break;
    }
  }
  return s;
}

String THtDocument::GetSelectedHTML() {
  if (!Selection || Selection->IsEmpty() || !Body()) return String();
  // The flag is on only while the body is serialized and must be off again on both ways out,
  // including an exception.
  SerializingSelection = true;
  String s;
  try {
    s = Body()->GetInnerHTML();
  } catch (...) {
    SerializingSelection = false;
    throw;
  }
  SerializingSelection = false;
  return s;
}

}  // namespace ht
