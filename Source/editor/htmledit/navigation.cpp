// Caret commands by character, word, line, paragraph, document, visual
// line, page and table cell. Each finds a target on the runs of the layout
// and ends in CarettoElement, which also extends the selection with Shift.
#include <algorithm>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/charclass.h"
#include "htutils/strutils.h"

namespace ht {

// True when E or an ancestor of it is its parent's Before or After box, so text nested inside such
// a box counts too. The run walkers below use it to keep the caret out of content that the page's
// styles generate.
bool InGeneratedContent(const TElement* E) {
  for (const TElement* e = E; e; e = e->Parent())
    if (const TElement* p = e->Parent(); p && (p->Before == e || p->After == e)) return true;
  return false;
}

namespace {

constexpr Char kNbsp = 0x00A0;

// The scan stops at the table's closing zero, so character 0 is no delimiter and callers test for
// it separately. An apostrophe or underscore is not listed either: "don't" is one word, "and/or"
// two.
bool IsWordDelimiter(Char C) {
  static constexpr char16_t kDelimiters[] = u"\t\n\r \u00A0+-,.:;/\\=[]()!~<>\"|?\u2026*<>";
  for (const char16_t* p = kDelimiters; *p; ++p)
    if (*p == C) return true;
  return false;
}

// True for a first UTF-16 surrogate or an Arabic mark: the caret may not stop between such a unit
// and the one after it, so steps over it count 2.
bool Unsplittable(Char c) { return (c >= 0xD800 && c <= 0xDBFF) || IsArabicMark(c); }

// E counts as inside itself; a null E is inside nothing.
bool Inside(const TElement* E, const TElement* Ancestor) {
  for (const TElement* e = E; e; e = e->Parent())
    if (e == Ancestor) return true;
  return false;
}

// An element without a style yet counts as in the flow.
bool OutOfFlow(const TElement* E) {
  const TBaseElementStyle* s = E->FStyle;
  if (!s) return false;
  const TElementPosition p = s->Position();
  return p == epAbsolute || p == epFixed || p == epRunning || StyleFloat(s) != fNone;
}

// The caret position of a run's start: its first character in text, before
// the element otherwise.
int RunStart(const THtLineBlock* R) { return R->E->IsText() ? R->Start : 1; }

// The next visible run the caret may stand in, or null at the document's end.
THtLineBlock* NextOwnRun(const THtLineBlock* R) {
  THtLineBlock* n = R->NextVisible();
  while (n && InGeneratedContent(n->E)) n = n->NextVisible();
  return n;
}

THtLineBlock* PreviousOwnRun(const THtLineBlock* R) {
  THtLineBlock* p = R->PreviousVisible();
  while (p && InGeneratedContent(p->E)) p = p->PreviousVisible();
  return p;
}

}  // namespace

// The innermost cell around E, E included, so in nested tables the inner one is found.
TElement* THtmlEditor::CellOf(TElement* E) {
  for (TElement* e = E; e && e != FDoc; e = e->Parent())
    if (e->Tag() == u"td" || e->Tag() == u"th") return e;
  return nullptr;
}

// Works on the nearest table around Cell and reports false, with nothing changed, where no
// paragraph can follow it.
bool THtmlEditor::InsertTextAfterTable(TElement* Cell) {
  TElement* table = Cell;
  while (table && table->Tag() != u"table") table = table->Parent();
  if (!table || !table->Parent()) return false;
  // The caret leaves the table into a paragraph of its own: a bare text
  // after the table would take what is typed there outside any block.
  TElement* parent = table->Parent();
  // Tested before DocChanged, so a refusal leaves no undo state behind. A paragraph would be
  // invalid where the parent stands in one already.
  if (!SchemaAllows(parent, fDefaultParaTag) || InParagraph(parent)) return false;
  // Has to come before the tree is touched, since the undo state must hold the parent as it was.
  DocChanged(parent, eopOther, true);
  TElement* p = parent->InsertAfter(table, FDoc->CreateElement(fDefaultParaTag));
  TElement* t = FDoc->CreateTextNode(String(1, kNbsp));
  p->Add(t);
  SetModified(true);
  // The new text has no run until it is laid out, and the caret is placed on runs, so the refresh
  // precedes the placement.
  Refresh(false);
  CarettoStartof(t);
  UpdateCaret();
  return true;
}

// --- by character ---

bool THtmlEditor::CaretNext(bool MayAddText) {
  // Positions count from 1: in text, position c stands before s[c - 1]; at any other element 1 is
  // before it and 2 after it. The target is chosen first and the caret placed once at the end.
  // False means that no next place was found, even where a paragraph was added after a table.
  THtLineBlock* r = CurrentRun(false);
  if (!r) {
    CaretStart();
    return false;
  }
  THtLineBlock* n = NextOwnRun(r);
  TElement* target = fCurrent;
  int pos = Caret.CurrentChar;
  if (r->IsLineBreak()) {
    if (!n) return false;
    target = n->E;
    pos = RunStart(n);
  } else if (r->IsText()) {
    auto* t = ObjectAs<TTextElement>(r->E);
    const bool empty = IsEmptyBlock(r->E);
    const String& s = t->Text();
    if (Caret.CurrentChar < r->LastChar() && !empty) {
      const int c = Caret.CurrentChar;
      // In "a", a surrogate pair and "b", the caret at 2 stands before s[1], the pair's first
      // unit, and goes to 4, before "b".
      const bool pair = c >= 1 && c <= static_cast<int>(s.size()) && Unsplittable(s[static_cast<size_t>(c - 1)]);
      pos = c + (pair ? 2 : 1);
    } else if (n && n->E == r->E) {
      // The same text goes on in another run, as where a line wraps.
      pos = n->Start;
    } else if (Caret.CurrentChar > t->LastVisibleChar() || empty) {
      // Before the break looks the same as after the text it follows, so the caret goes on to what
      // comes after the break.
      if (n && n->IsLineBreak() && n->SameLine(r)) n = NextOwnRun(n);
      if (!n) {
        // At the end of the last cell with nothing after it, the caret can only go on into a new
        // paragraph.
        if (TElement* cell = CellOf(fCurrent); MayAddText && cell && CaretAtEndOf(cell)) InsertTextAfterTable(cell);
        return false;
      }
      target = n->E;
      // On the same line the end of this text and the start of the next run are one visible place,
      // so the step goes one further: from after "ab" into a following "cd" it lands at 2, between
      // "c" and "d". On a new line the run's start is a place of its own.
      pos = n->E->IsText() ? n->Start + (n->SameLine(r) ? 1 : 0) : (n->SameLine(r) ? 2 : 1);
    } else {
      pos = Caret.CurrentChar + 1;
    }
  } else if (Caret.CurrentChar > 1) {
    if (!n) return false;
    target = n->E;
    pos = n->E->IsText() ? n->Start + 1 : 2;
  } else if (n && n->SameBlock(r)) {
    target = n->E;
    pos = RunStart(n);
  } else {
    // No run follows in the box's block, so the next place is the far side of the box itself.
    pos = 2;
  }
  CarettoElement(target, pos, true, false);
  return true;
}

// The mirror of CaretNext. At the front of an element the target lies in the run before it;
// elsewhere the caret steps back within its own text.
bool THtmlEditor::CaretPrevious(bool IsBackspace) {
  (void)IsBackspace;
  THtLineBlock* r = CurrentRun(false);
  if (!r) {
    CaretStart();
    return false;
  }
  auto* t = ObjectAs<TTextElement>(fCurrent);
  const int c = Caret.CurrentChar;
  // Breaks, boxes and empty texts have no characters to step over, so they count as being at the
  // front.
  const bool atFront = !r->IsText() || r->IsLineBreak() || !t || t->Empty || c <= t->FirstChar();
  TElement* target = fCurrent;
  int pos = c;
  if (atFront) {
    if (r->IsText() || c < 2) {
      THtLineBlock* p = PreviousOwnRun(r);
      if (!p) return false;
      if (p->IsLineBreak())
        if (THtLineBlock* pp = p->Previous(); pp && pp->IsText() && !pp->IsLineBreak() && pp->SameLine(p)) p = pp;
      target = p->E;
      if (!p->E->IsText())
        pos = p->SameLine(r) ? 1 : 2;
      else
        pos = p->Start + p->Count - ((p->SameLine(r) || IsEmptyBlock(p->E)) ? 1 : 0);
    } else {
      // The caret stood after the box, so it goes before it.
      pos = 1;
    }
  } else if (c > r->Start) {
    const String& s = t->Text();
    // The unit two places before the caret is s[c - 3]. If it begins a pair, both units are
    // passed: in "a", a pair and "b", from 4 back to 2.
    const bool pair = c >= 3 && c - 3 < static_cast<int>(s.size()) && Unsplittable(s[static_cast<size_t>(c - 3)]);
    pos = c - (pair ? 2 : 1);
  } else {
    THtLineBlock* p = PreviousOwnRun(r);
    if (!p) return true;
    target = p->E;
    pos = p->E->IsText() ? p->LastChar() : 1;
  }
  CarettoElement(target, pos, true, false);
  return true;
}

// --- by word ---

void THtmlEditor::FinishCaretSteps() {
  // Enabled first, then placed again at the position it has already reached, so the steps taken
  // while it was disabled show as one move.
  EnableCaret();
  if (fCurrent) CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

namespace {

// Inside the caret's text run, the caret goes on over the characters that
// are (Delimiters) or are not word delimiters, as CaretNext steps, up to
// the first other one or the run's last position, and is placed once: each
// placement measures the run up to the caret, so stepping over a long word
// a character at a time costs work quadratic in its length. False, with
// the caret unmoved, where it stands on no such character.
bool SkipWithinRun(THtmlEditor& Ed, bool Delimiters) {
  auto* t = ObjectAs<TTextElement>(Ed.Current());
  if (!t || t->IsLineBreak() || Ed.IsEmptyBlock(t)) return false;
  THtLineBlock* r = Ed.CurrentRun(false);
  if (!r || !r->IsText() || r->E != t) return false;
  const String& s = t->Text();
  // Bounded by the text's size as well, so s[c - 1] stays in range. Crossing the run's last
  // position is left to CaretNext.
  const int from = Ed.Caret.CurrentChar, last = std::min(r->LastChar(), static_cast<int>(s.size()));
  int c = from;
  while (c >= 1 && c < last) {
    const Char ch = s[static_cast<size_t>(c - 1)];
    if (ch == 0 || IsWordDelimiter(ch) != Delimiters) break;
    c += Unsplittable(ch) ? 2 : 1;
  }
  if (c == from) return false;
  Ed.CarettoElement(t, c, true, false);
  return true;
}

// The same backwards over a word: the caret goes back, as CaretPrevious
// steps inside its run, to the first place the character before which is
// a word delimiter, or to the run's start.
bool SkipWordBackWithinRun(THtmlEditor& Ed) {
  auto* t = ObjectAs<TTextElement>(Ed.Current());
  if (!t || t->IsLineBreak() || t->Empty) return false;
  THtLineBlock* r = Ed.CurrentRun(false);
  if (!r || !r->IsText() || r->E != t) return false;
  const String& s = t->Text();
  const int size = static_cast<int>(s.size()), from = Ed.Caret.CurrentChar;
  if (from <= t->FirstChar()) return false;
  int c = from;
  for (;;) {
    const int p = c - (c >= 3 && c - 3 < size && Unsplittable(s[static_cast<size_t>(c - 3)]) ? 2 : 1);
    if (p < r->Start || p < 1 || p > size) break;
    // In "foo bar" from 8, the places 7, 6 and 5 are taken and 4 is refused, because the space
    // stands there; the caret ends at 5, before "b".
    if (IsWordDelimiter(s[static_cast<size_t>(p - 1)])) break;
    c = p;
  }
  if (c == from) return false;
  Ed.CarettoElement(t, c, true, false);
  return true;
}

}  // namespace

// One plain step first, then over the rest of the word, then over the delimiters after it: in
// "foo, bar" from 1 the caret goes to 2, 4 and 6. The word part does not go on past the line it
// began on.
void THtmlEditor::CaretNextWord() {
  THtLineBlock* r0 = CurrentRun(false);
  DisableCaret();
  try {
    if (CaretNext()) {
      // Each step moves at least one position, so the walk ends.
      for (;;) {
        Char ch = CharAtCursor();
        if (ch == 0 || IsWordDelimiter(ch)) {
          while (ch != 0 && IsWordDelimiter(ch)) {
            // The quick skip covers one run only; where it cannot move, CaretNext carries the
            // caret into the next run.
            if (!SkipWithinRun(*this, true) && !CaretNext()) break;
            ch = CharAtCursor();
          }
          break;
        }
        THtLineBlock* r = CurrentRun(false);
        if (!r || !r->SameLine(r0)) break;
        if (SkipWithinRun(*this, false)) continue;
        if (!CaretNext()) break;
        r = CurrentRun(true);
        if (!r || !r->SameLine(r0)) break;
      }
    }
  } catch (...) {
    // Without this an exception would leave the caret disabled.
    EnableCaret();
    throw;
  }
  FinishCaretSteps();
}

// Steps back over delimiters, then over the word before them, and stops at its first character.
void THtmlEditor::CaretPreviousWord() {
  DisableCaret();
  try {
    if (CaretPrevious()) {
      // Taken after the first step, so from a line's start the walk belongs to the line above.
      THtLineBlock* r0 = CurrentRun(true);
      bool done = false;
      for (Char ch = CharAtCursor(); ch == 0 || IsWordDelimiter(ch); ch = CharAtCursor())
        if (!CaretPrevious()) {
          done = true;
          break;
        }
      while (!done) {
        if (THtLineBlock* r = CurrentRun(false); r && r->SameLine(r0) && SkipWordBackWithinRun(*this)) continue;
        if (!CaretPrevious()) break;
        THtLineBlock* r = CurrentRun(true);
        if (IsWordDelimiter(CharAtCursor()) || !r || !r->SameLine(r0)) {
          // The last step went too far, onto a delimiter or another line, and is taken back.
          CaretNext();
          break;
        }
      }
    }
  } catch (...) {
    EnableCaret();
    throw;
  }
  FinishCaretSteps();
}

// --- by line, paragraph and document ---

void THtmlEditor::CaretLineStart() {
  if (OffsetX != 0) ScrollX(-OffsetX);
  THtLineBlock* r = CurrentRun(true);
  if (!r) return;
  THtLineBlock* s = r->LineStart();
  CarettoElement(s->E, RunStart(s), true, false);
}

void THtmlEditor::CaretLineEnd() {
  THtLineBlock* r = CurrentRun(true);
  if (!r) return;
  THtLineBlock* last = r->LineEnd();
  if (last->IsLineBreak()) {
    // The break ends its line: the caret stands before it.
    CarettoElement(last->E, 1, true, false);
  } else if (last->IsText()) {
    // Start 5 and Count 3 give 8, after the last character; in an empty block the caret stays
    // before the placeholder instead.
    const int end = last->Start + last->Count - (IsEmptyBlock(last->E) ? 1 : 0);
    CarettoElement(last->E, end, true, true);
  } else {
    // A picture or other box: the caret stands at its far side, as after
    // inserting one. A break added to hold the caret would be a change no
    // undo state covers, made by a key that only moves.
    CarettoElement(last->E, 2, true, false);
  }
}

// Walks the body in document order to the first element in the flow that a line can hold. A page
// with none leaves the caret unmoved.
void THtmlEditor::CaretStart() {
  if (!FDoc || !FDoc->Body()) return;
  if (OffsetX != 0 || OffsetY != 0) Scroll(-OffsetX, -OffsetY, true);
  TElement* body = FDoc->Body();
  TElement* e = body->Count() > 0 ? body->GetChild(0) : nullptr;
  while (e && Inside(e, body)) {
    if (OutOfFlow(e)) {
      // Past its subtree: its block's last child has no next sibling.
      e = blocktree::AfterSubtree(e);
      continue;
    }
    // Text without a run was not laid out and offers no place, so it is passed over.
    if (e->IsLineElement() && !(e->IsText() && !e->FirstRun())) break;
    e = e->NextElement();
  }
  if (!e || !Inside(e, body)) return;
  auto* t = ObjectAs<TTextElement>(e);
  CarettoElement(e, t ? t->FirstChar() : 1, true, false);
}

// Searches from the caret onwards for the last visible text that has a run; pictures after it are
// not considered, and without such text the caret stays.
void THtmlEditor::CaretEnd() {
  if (!FDoc) return;
  TElement* from = fCurrent;
  if (!from) from = FDoc->NextLineElement();
  TTextElement* last = nullptr;
  for (TElement* e = from; e; e = e->NextLineElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && t->Visible() && !t->Empty && t->FirstRun()) last = t;
  if (!last) return;
  CarettoElement(last, last->LastChar() + (IsEmptyBlock(last) ? 0 : 1), true, false);
  // When the text found lies in a positioned or floated element, FillEmptyBlock may supply another
  // text, and the caret moves to that one.
  for (TElement* e = fCurrent; e && e != FDoc; e = e->Parent())
    if (OutOfFlow(e)) {
      if (TElement* t = FillEmptyBlock()) CarettoElement(t, 1, true, false);
      break;
    }
}

void THtmlEditor::CaretParaStart() {
  auto block = [this]() -> TElement* {
    for (TElement* e = fCurrent ? fCurrent->Parent() : nullptr; e && e != FDoc; e = e->Parent())
      if (e->FStyle && (e->FStyle->Display() == dsBlock || e->FStyle->Display() == dsInlineBlock ||
                        e->FStyle->Display() == dsTableCell || e->FStyle->Display() == dsListItem ||
                        e->FStyle->Display() == dsFlex))
        return e;
    return nullptr;
  };
  // The first pass goes to the start of the caret's own block. If the caret was there already, it
  // is put into the line element before the block and a second pass goes to the start of that
  // one's block, so repeated use walks upwards.
  for (int pass = 0; pass < 2; ++pass) {
    TElement* b = block();
    if (!b) return;
    TElement* oldE = fCurrent;
    const int oldPos = Caret.CurrentChar;
    CarettoStartof(b);
    if (fCurrent != oldE || Caret.CurrentChar != oldPos || pass == 1) break;
    TElement* p = b->PreviousLineElement();
    if (!p) break;
    SetCurrent(p);
    THtLineBlock* lr = p->LastRun();
    Caret.CurrentChar = lr ? lr->LastChar() : 1;
  }
  UpdateCaret();
}

void THtmlEditor::CaretParaEnd() {
  auto block = [this]() -> TElement* {
    static constexpr StringView kTags[] = {u"td", u"th", u"p",  u"li",  u"h1", u"h2",
                                           u"h3", u"h4", u"h5", u"pre", u"dd", u"dt"};
    for (TElement* e = fCurrent ? fCurrent->Parent() : nullptr; e && e != FDoc; e = e->Parent())
      for (StringView t : kTags)
        if (e->Tag() == t) return e;
    return nullptr;
  };
  for (int pass = 0; pass < 2; ++pass) {
    TElement* b = block();
    if (!b) return;
    auto* lastDesc = static_cast<TElement*>(b->Last());
    // The first element past the block's subtree; the line element before it is the block's last.
    // At the document's end there is none, and the last descendant is used itself.
    TElement* a = lastDesc->NextElement();
    TElement* before = a ? a->PreviousLineElement() : (lastDesc->IsLineElement() ? lastDesc : lastDesc->PreviousLineElement());
    if (!a) a = lastDesc;
    TElement* oldE = fCurrent;
    const int oldPos = Caret.CurrentChar;
    CarettoEndof(before);
    if (fCurrent != oldE || Caret.CurrentChar != oldPos || pass == 1) break;
    // The caret was at the end already: it enters the next line element, and the second pass goes
    // to the end of the block there.
    TElement* n = a->IsLineElement() && a != lastDesc ? a : a->NextLineElement();
    if (!n) break;
    SetCurrent(n);
    THtLineBlock* fr = n->FirstRun();
    Caret.CurrentChar = fr ? RunStart(fr) : 1;
  }
  UpdateCaret();
}

// --- visual lines and pages ---

bool THtmlEditor::CaretDown() {
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) {
    ScrollY(12);
    return true;
  }
  if (!fCurrent) {
    CaretStart();
    return false;
  }
  THtLineBlock* r = CurrentRun(true);
  if (!r) return false;
  auto* c = ObjectAs<TTableCell>(CellOf(fCurrent));
  THtLineBlock* t = r->NextVisible();
  while (t && t->SameLine(r)) t = t->NextVisible();
  if (!t) {
    // The last line of a table that ends the document: Down leaves it.
    if (c && c->Table() && c->Row + c->RowSpan >= c->Table()->RowCount) InsertTextAfterTable(c);
    return false;
  }
  if (c) {
    auto* tc = ObjectAs<TTableCell>(CellOf(t->E));
    TTableElement* table = c->Table();
    // In run order the line after a cell's last one may belong to the cell beside it. Down keeps
    // to its column, so the target becomes the cell below or, from the bottom row, what follows
    // the table.
    if (tc && tc != c && tc->Col != c->Col && table) {
      // A cell in row 1 spanning 2 rows reaches the bottom of a 3-row table: 1 + 2 >= 3.
      if (c->Row + c->RowSpan >= table->RowCount) {
        TElement* after = static_cast<TElement*>(table->Last())->NextLineElement();
        if (!after) {
          InsertTextAfterTable(c);
          return false;
        }
        t = after->FirstRun();
      } else if (TTableCell* below = table->GetCells(c->Col, c->Row + c->RowSpan)) {
        TElement* l = below->IsLineElement() ? below : below->NextLineElement();
        // If the cell below has nothing laid out, the target found in run order stays.
        if (l && Inside(l, below) && l->FirstRun()) t = l->FirstRun();
      }
      if (!t) return false;
    }
  }
  // The x the user last chose, not the place reached, so that passing a short line does not lose
  // the column.
  const int x = Caret.UserX - ScaleToDocument(OffsetX);
  THtLineBlock* chosen = t;
  for (THtLineBlock* w = t; w && w->SameLine(t); w = w->NextVisible()) {
    chosen = w;
    const TRectF rr = w->RealRect();
    if (rr.Left <= x && x <= rr.Right) break;
  }
  // No run held x. With runs at 10 to 50 and 60 to 90, x = 200 keeps the last run, while 5 falls
  // back to the line's first.
  if (x < chosen->RealRect().Left) chosen = t;
  CarettoElement(chosen->E, chosen, Caret.UserX, false);
  return true;
}

bool THtmlEditor::CaretUp() {
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) {
    ScrollY(-12);
    return true;
  }
  if (!fCurrent) {
    CaretStart();
    return false;
  }
  THtLineBlock* r = CurrentRun(true);
  if (!r) return false;
  auto* c = ObjectAs<TTableCell>(CellOf(fCurrent));
  THtLineBlock* t = r->PreviousVisible();
  while (t && t->SameLine(r)) t = t->PreviousVisible();
  if (!t) return false;
  if (c) {
    auto* tc = ObjectAs<TTableCell>(CellOf(t->E));
    TTableElement* table = c->Table();
    // As in CaretDown, a line in another column's cell is replaced: by the last line of the cell
    // above, or from the first row by what precedes the table.
    if (tc && tc != c && tc->Col != c->Col && table) {
      TElement* l = nullptr;
      if (c->Row == 0) {
        l = table->PreviousLineElement();
      } else if (TTableCell* above = table->GetCells(c->Col, c->Row - 1)) {
        auto* last = static_cast<TElement*>(above->Last());
        l = last->IsLineElement() ? last : last->PreviousLineElement();
        // An empty cell would otherwise give a line element that stands before it.
        if (l && !Inside(l, above)) l = nullptr;
      }
      if (l && l->LastRun()) t = l->LastRun();
    }
  }
  const int x = Caret.UserX - ScaleToDocument(OffsetX);
  THtLineBlock* chosen = t;
  for (THtLineBlock* w = t; w && w->SameLine(t); w = w->PreviousVisible()) {
    chosen = w;
    const TRectF rr = w->RealRect();
    if (rr.Left <= x && x <= rr.Right) break;
  }
  // The line was walked from right to left, so here the fallback t is its rightmost run, taken
  // when x lies beyond the run looked at last.
  if (chosen->RealRect().Right < x) chosen = t;
  CarettoElement(chosen->E, chosen, Caret.UserX, false);
  return true;
}

void THtmlEditor::CaretPageDown() {
  DisableCaret();
  PageDown();
  Repaint();
  EnableCaret();
  // The new place is found by point, at the remembered x, once the page has scrolled and been
  // repainted.
  SetCarettoPoint(static_cast<float>(Caret.UserX - ScaleToDocument(OffsetX)), static_cast<float>(Caret.Y));
}

void THtmlEditor::CaretPageUp() {
  DisableCaret();
  PageUp();
  Repaint();
  EnableCaret();
  SetCarettoPoint(static_cast<float>(Caret.UserX - ScaleToDocument(OffsetX)), static_cast<float>(Caret.Y));
}

// --- table cells ---

void THtmlEditor::CaretToCell(TElement* Cell, bool AtEnd) {
  (void)AtEnd;
  if (!Cell) return;
  TElement* l = Cell->IsLineElement() ? Cell : Cell->NextLineElement();
  // A cell with no line element of its own leaves the caret where it was, rather than letting it
  // slip into the next cell.
  if (l && Inside(l, Cell)) CarettoElement(l, 1, true, false);
}

void THtmlEditor::CaretFirstCell() {
  auto* c = ObjectAs<TTableCell>(CellOf(fCurrent));
  TTableElement* table = c ? c->Table() : nullptr;
  // Without a cell, table is null and the test ends before c is read; the row test keeps the
  // lookup within the table.
  if (!table || c->Row >= table->RowCount) return;
  CaretToCell(table->GetCells(0, c->Row), false);
}

void THtmlEditor::CaretLastCell() {
  auto* c = ObjectAs<TTableCell>(CellOf(fCurrent));
  TTableElement* table = c ? c->Table() : nullptr;
  if (!table || c->Row >= table->RowCount || table->ColCount < 1) return;
  CaretToCell(table->GetCells(table->ColCount - 1, c->Row), true);
}

// Goes by document order, not by the table's grid: from the last cell the caret leaves the table
// for whatever line element follows.
void THtmlEditor::CaretNextCell() {
  TElement* c = CellOf(fCurrent);
  if (!c) return;
  TElement* l = static_cast<TElement*>(c->Last())->NextLineElement();
  if (!l) return;
  THtLineBlock* fr = l->FirstRun();
  CarettoElement(l, fr ? RunStart(fr) : 1, true, false);
}

// Likewise by document order, entering the previous content at its end: the last position of a
// text, or before any other element.
void THtmlEditor::CaretPreviousCell() {
  TElement* c = CellOf(fCurrent);
  if (!c) return;
  TElement* l = c->PreviousLineElement();
  if (!l) return;
  THtLineBlock* lr = l->LastRun();
  CarettoElement(l, lr && l->IsText() ? lr->LastChar() : 1, true, false);
}

}  // namespace ht
