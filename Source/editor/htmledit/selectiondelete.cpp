// Deleting the document selection: the whole document, a range inside one
// text, or a range across texts, blocks and whole tables. Table structure
// is never removed piecemeal: cells and rows are entered, never deleted,
// and a cell the deletion empties keeps a placeholder.
#include <algorithm>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

using boxrules::DisplayOf;

namespace {

bool IsCellTag(const String& Tag) { return Tag == u"td" || Tag == u"th"; }

bool InsideClass(TElement* E, const String& Class) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->HasClass(Class)) return true;
  return false;
}

bool InsideTag(TElement* E, const String& Tag) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->Tag() == Tag) return true;
  return false;
}

// The node after E in document order once E's subtree is passed.
TElement* NodeAfter(TElement* E) {
  for (TElement* p = E; p; p = p->Parent())
    if (auto* n = static_cast<TElement*>(p->NextSibling())) return n;
  return nullptr;
}

// Removes the 1-based characters From..To (inclusive) of T's text.
String WithoutRange(const String& S, int From, int To) {
  const int n = static_cast<int>(S.size());
  From = std::clamp(From, 1, n + 1);
  To = std::clamp(To, From - 1, n);
  String r = S;
  r.erase(static_cast<size_t>(From - 1), static_cast<size_t>(To - From + 1));
  return r;
}

bool IsInlineDisplay(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsInline || d == dsInlineBlock;
}

// Top is all the user wrote in its inline parent: the rest is generated
// content (a quotation's marks), which the sheet shows, or empty text. A
// selection that takes Top whole takes the parent too, or its marks would
// stay round nothing.
bool OnlyContentOf(TElement* Parent, TElement* Top) {
  if (!IsInlineDisplay(Parent)) return false;
  for (int i = 0; i < Parent->Count(); ++i) {
    TElement* c = Parent->GetChild(i);
    if (c == Top || c == Parent->Before || c == Parent->After) continue;
    if (auto* t = ObjectAs<TTextElement>(c); t && t->Content().empty()) continue;
    return false;
  }
  return true;
}

TTextElement* NewPlaceholder(THtDocument* Doc, TElement* Parent) {
  auto* t = ObjectAs<TTextElement>(Doc->CreateTextNode(String()));
  if (Parent->Count() > 0)
    Parent->InsertBefore(Parent->GetChild(0), t);
  else
    Parent->AppendChild(t);
  t->SetContent(u"\u00A0");
  return t;
}

// Whether the selection runs from E's first line to its last.
bool CoversLines(TDocSelection* Sel, TElement* E) {
  TElement* rs = Sel->RealStartElement();
  TElement* re = Sel->RealEndElement();
  if (!rs || !re) return false;
  TElement* first = E->NextLineElement();
  auto* deep = static_cast<TElement*>(E->Last());
  TElement* last = deep->IsLineElement() ? deep : deep->PreviousLineElement();
  if (!first || !last || !InDocument(first, E) || !InDocument(last, E)) return false;
  return rs->Index <= first->Index && re->Index >= last->Index;
}

// Whether a selection across elements covers E, so that deleting it may
// take E itself.
bool CoversWhole(TDocSelection* Sel, TElement* E) {
  return Sel->RealStartElement() != Sel->RealEndElement() && CoversLines(Sel, E);
}

// Whether a selection covers every item of E, a list: deleting it takes
// the list, and what else the list holds moves up into its parent.
bool CoversItems(TDocSelection* Sel, TElement* E) {
  if (!blocktree::IsListTag(E->Tag())) return false;
  bool any = false;
  for (int i = 0; i < E->Count(); ++i) {
    TElement* c = E->GetChild(i);
    if (c->Tag() != u"li") continue;
    if (!CoversLines(Sel, c)) return false;
    any = true;
  }
  return any;
}

// The blanks S begins with, as a reader drops them where a text begins
// the body.
size_t LeadingBlanks(const String& S) {
  size_t n = 0;
  while (n < S.size() && S[n] >= u'\t' && S[n] <= u' ') ++n;
  return n;
}

// A space that the deletion leaves at the end of its block would collapse
// away, on screen and in the typing that follows (which works on the
// visible text): with the caret after it, it stays as a no-break space, as
// a space typed at the end does.
void KeepTrailingSpace(TElement* Current, int CaretChar) {
  auto* t = ObjectAs<TTextElement>(Current);
  if (!t || t->IsLineBreak() || (t->WhiteSpace() != wsNormal && t->WhiteSpace() != wsNowrap)) return;
  String s = t->Text();
  if (s.empty() || s.back() != u' ' || CaretChar <= static_cast<int>(s.size())) return;
  TElement* next = t->NextLineElement();
  if (next && !next->IsLineBreak() && next->NearestBlockParent() == t->NearestBlockParent()) return;
  s.back() = kPlaceholderChar;
  t->SetContent(s);
}

// At the start of the block, where the deletion took what stood before
// the blanks of T's head and something replaces it (typed or inserted at
// the caret, before the blanks), the blanks would show again between it
// and the rest, but typing drops them as it does at the end: they become
// one no-break space, the caret before it (an ordinary space once text
// stands before it). A plain deletion leaves them showing nothing, as
// blanks that began a line before.
void KeepLeadingSpace(TTextElement* T, int& CaretChar) {
  if (!T || T->IsLineBreak() || (T->WhiteSpace() != wsNormal && T->WhiteSpace() != wsNowrap)) return;
  String s = T->Text();
  const size_t blanks = LeadingBlanks(s);
  if (blanks == 0 || blanks == s.size() || CaretChar > static_cast<int>(blanks) + 1) return;
  TElement* prev = T->PreviousLineElement();
  if (prev && !prev->IsLineBreak() && prev->NearestBlockParent() == T->NearestBlockParent()) return;
  s.replace(0, blanks, 1, kPlaceholderChar);
  T->SetContent(s);
  CaretChar = 1;
}

}  // namespace

bool LeadingBlankText(TElement* Body) {
  return Body && Body->Count() > 0 && Body->GetChild(0)->IsText() && IsBlank(Body->GetChild(0)->Content());
}

TTextElement* BlankLedText(TElement* Body) {
  auto* t = ObjectAs<TTextElement>(Body && Body->Count() > 0 ? Body->GetChild(0) : nullptr);
  return t && !t->IsLineBreak() && LeadingBlanks(t->Content()) > 0 && !IsBlank(t->Content()) ? t : nullptr;
}

void THtmlEditor::DeleteSelection(bool DeleteEmptyElements, bool AddtoHistory, bool DoRefresh) {
  if (!FDoc || !CanEdit()) return;
  TDocSelection* sel = FDoc->Selection;
  if (sel->IsEmpty()) return;
  try {
    HideAllToolbars();
    // The ends' order and the sweep between them go by the indexes: a
    // text typed just before the other end may still carry one that
    // places it after that end, and the sweep would then run past it to
    // the end of the document.
    FDoc->RecalcIndexes();
    if (sel->Inverted()) sel->Invert();
    if (sel->AllSelected()) {
      DeleteWholeDocument(AddtoHistory);
      return;
    }
    sel->ShrinktoText();
    if (sel->IsEmpty()) return;
    ShiftElement = nullptr;
    const int states = History->Count();
    if (AddtoHistory) {
      // A whole table goes: its parent holds the change.
      TElement* top = sel->TopElement();
      if (TElement* table = sel->CellMode ? sel->SelectedTable() : nullptr;
          table && table->Parent() && sel->FullSelected(table))
        top = table->Parent();
      if (DeleteEmptyElements) top = EmptiedTextScope(top);
      // One element selected whole (an image) goes itself: a snapshot of
      // it would come back in the place of what follows it.
      if (top == sel->StartElement && top == sel->EndElement && !top->IsText() && top->Parent() &&
          top != FDoc->Body())
        top = top->Parent();
      // Elements taken from a cell may leave it only blanks: it gets a
      // placeholder of its own, so the snapshot holds the cell.
      if (sel->StartElement != sel->EndElement)
        if (TElement* cell = blocktree::NearestAncestor(top, {u"td", u"th"})) top = cell;
      // A deletion that leaves the body no line gives it a new paragraph:
      // so does one on a page with no line at all (formulas only).
      TElement* firstLine = FDoc->Body()->NextLineElement();
      if (CoversLines(sel, FDoc->Body()) || !firstLine || !InDocument(firstLine, FDoc->Body())) top = FDoc->Body();
      // A start taken whole leaves the caret at the end of the line before
      // it in its block, whose space, now ending the line, becomes a
      // no-break one (KeepTrailingSpace): the snapshot holds that text.
      if (sel->StartElement != sel->EndElement && sel->FullSelected(sel->StartElement))
        if (auto* prev = ObjectAs<TTextElement>(sel->StartElement->PreviousLineElement());
            prev && !prev->IsLineBreak() && !prev->Text().empty() && prev->Text().back() == u' ' &&
            !InDocument(prev, top) &&
            InDocument(prev, static_cast<TElement*>(sel->StartElement->NearestBlockParent())))
          while (top->Parent() && top->Parent() != FDoc && !InDocument(prev, top)) top = top->Parent();
      // A block whose whole content goes may go with it: the snapshot
      // holds the place it leaves (an undo of the block alone would
      // replace what then stands there).
      while (top != FDoc->Body() && top->Parent() && top->Parent() != FDoc &&
             (CoversWhole(sel, top) || CoversItems(sel, top)))
        top = top->Parent();
      if (top != FDoc->Body() && HoldsAllLines(FDoc->Body(), top)) top = FDoc->Body();
      DocChanged(top, eopOther, true);
    }
    bool done = false;
    TElement* body = FDoc->Body();
    const bool blankLed = LeadingBlankText(body) || BlankLedText(body);
    if (!DeleteSelectionSteps(DeleteEmptyElements, done)) {
      // Nothing could be deleted: no undo step that changes nothing.
      while (History->Count() > states) History->DeleteLastState();
      return;
    }
    // The blank text between the body's first blocks, now gone, and what
    // followed them would lead the body: read again, the page drops it,
    // and the blanks a text then leading the body begins with. Neither
    // shows: a caret in the blank text goes to the start of what follows.
    if (!blankLed) {
      while (body->Count() > 0 && LeadingBlankText(body)) {
        if (body->GetChild(0) == fCurrent) {
          fCurrent = nullptr;
          done = false;
        }
        body->DeleteChild(body->GetChild(0));
      }
      if (TTextElement* t = BlankLedText(body)) {
        String c = t->Content();
        const size_t blanks = LeadingBlanks(c);
        t->SetContent(c.erase(0, blanks));
        if (t == fCurrent) Caret.CurrentChar = std::max(1, Caret.CurrentChar - static_cast<int>(blanks));
        if (done) RecalcBlock(t);
      }
    }
    if (!done) {
      sel->Clear();
      FinishDeletion(DoRefresh);
    }
    UpdateIME();
  } catch (Exception& e) {
    FDeletionEnd = nullptr;
    e.SetMessage(u"DeleteSelection: " + e.Message());
    throw;
  }
}

void THtmlEditor::DeleteWholeDocument(bool AddtoHistory) {
  TElement* body = FDoc->Body();
  if (AddtoHistory) DocChanged(body, eopOther, true);
  fCurrent = nullptr;
  ShiftElement = nullptr;
  FDoc->Selection->Clear();
  if (fTrackChanges) {
    // Everything stays, inside one deleted block.
    TElement* div = NewObject<TElement>();
    div->SetTag(u"div");
    if (body->Count() > 0)
      body->InsertBefore(body->GetChild(0), div);
    else
      body->Add(div);
    while (body->Count() > 1) div->Add(body->GetChild(1));
    SetChangeMark(div, u"_deleted");
  } else {
    const String tag = fDefaultParaTag.empty() ? String(u"p") : fDefaultParaTag;
    body->SetInnerHTML(u"<" + tag + u">&nbsp;</" + tag + u">");
  }
  SetModified(true);
  Refresh(true);
  CaretStart();
  UpdateIME();
  if (fAfterChange) fAfterChange(this);
}

// A text selected whole and deleted may take its inline wrappers or its
// list item along (DeleteInOneText): the snapshot must hold them.
TElement* THtmlEditor::EmptiedTextScope(TElement* Top) {
  TDocSelection* sel = FDoc->Selection;
  auto* t = ObjectAs<TTextElement>(sel->StartElement);
  if (!t || sel->EndElement != t || (fTrackChanges && !IsAdded(t)) || !sel->FullSelected(t)) return Top;
  TElement* p = t->Parent();
  if (!p || !p->Parent() || !(IsInlineDisplay(p) || p->Tag() == u"a" || p->Tag() == u"li")) return Top;
  // Removing an only child of an inline parent removes that parent.
  while (p->Parent() && p->Parent()->Parent() && p->Parent()->Count() == 1 && IsInlineDisplay(p->Parent())) p = p->Parent();
  TElement* scope = p->Parent();
  // A list item the wrappers leave empty goes with them: its list holds
  // the change (a state of the item would, once it is gone, address
  // whatever follows it).
  if (p->Tag() != u"li" && scope->Tag() == u"li" && scope->Parent() && EmptyWithout(scope, p))
    scope = ItemRemovalScope(scope);
  return InDocument(Top, scope) ? scope : Top;
}

// False when nothing could be deleted; Done when the deletion finished on
// its own (one text kept its place and was relaid out).
bool THtmlEditor::DeleteSelectionSteps(bool DeleteEmptyElements, bool& Done) {
  TDocSelection* sel = FDoc->Selection;
  if (sel->CellMode) {
    TElement* table = sel->SelectedTable();
    if (!table || !sel->FullSelected(table)) {
      // Part of a table: the cells stay, each emptied to a placeholder.
      TElement* first = sel->RealStartElement();
      fCurrent = nullptr;
      if (fTrackChanges) {
        // Tracked, each cell keeps its content inside a deletion mark.
        for (TElement* cell : SelectedTopCells())
          if (CanEditElement(cell)) MarkAsDeleted(cell);
      } else {
        SetCellsInnerHTML(u"&nbsp;");
      }
      sel->Clear();
      Refresh(true);
      if (first && InDocument(first, FDoc)) CarettoStartof(first);
      Done = true;
      return true;
    }
    fCurrent = nullptr;
    // What is typed or pasted next goes where the table stood: at the end
    // of the line before it (with none, the document's start serves).
    if (TElement* prev = table->PreviousLineElement()) CarettoEndofQuiet(prev);
    UnlinkElement(table);
    sel->Clear();
    // Tracked, the table stays as a deleted passage like any other block.
    if (fTrackChanges)
      MarkAsDeleted(table);
    else
      CleanupLists(table);
    return true;
  }
  TElement* S = sel->StartElement;
  TElement* E = sel->EndElement;
  if (!S || !E) return false;
  if (S == E && S->IsText()) return DeleteInOneText(static_cast<TTextElement*>(S), DeleteEmptyElements, Done);
  // One cell selected as an element: its content goes, the cell stays
  // (a row holds nothing but cells).
  if (S == E && IsCellTag(S->Tag())) {
    if (!CanEditElement(S)) return false;
    fCurrent = nullptr;
    if (fTrackChanges)
      MarkAsDeleted(S);
    else
      S->SetInnerHTML(u"&nbsp;");
    sel->Clear();
    Refresh(true);
    CarettoStartof(S);
    Done = true;
    return true;
  }
  TElement* cell = sel->TopCell();
  if (!CanEditElement(S) || !CanEditElement(E)) return false;
  auto* et = ObjectAs<TTextElement>(E);
  if (et) et->GetSelectionRange();
  const bool headCut = et && et->SelEnd >= 1;
  DeleteAcross(S, E);
  // What replaces the selection goes before the blanks E's head left.
  if (headCut && !DeleteEmptyElements && !fTrackChanges && fCurrent == et) KeepLeadingSpace(et, Caret.CurrentChar);
  sel->Clear();
  if (cell && InDocument(cell, FDoc) && IsEmptyElement(cell)) {
    fCurrent = NewPlaceholder(FDoc, cell);
    Caret.CurrentChar = 1;
  }
  return true;
}

bool THtmlEditor::DeleteInOneText(TTextElement* T, bool DeleteEmptyElements, bool& Done) {
  TDocSelection* sel = FDoc->Selection;
  if (!CanEditElement(T) || InsideTag(T, u"xtemplate") || InsideClass(T, u"_deleted")) return false;
  T->GetSelectionRange();
  if (fTrackChanges && !IsAdded(T)) {
    if (sel->FullSelected(T))
      MarkAsDeleted(T);
    else
      MarkRangeDeleted(T, T->SelStart, T->SelEnd + 1);
    return true;
  }
  const int from = T->SelStart;
  String s = WithoutRange(T->Text(), from, T->SelEnd);
  if (s.empty() && !T->NextLineElement() && !T->PreviousLineElement()) s = u"\u00A0";
  T->SetContent(s);
  TElement* block = static_cast<TElement*>(T->NearestBlockParent());
  if (block && Trim(block->InnerText()).empty() && !IsPlaceholder(T)) {
    s = u"\u00A0";
    T->SetContent(s);
  }
  if (!s.empty() || !DeleteEmptyElements) {
    if (s.empty()) {
      s = u"\u00A0";
      T->SetContent(s);
    }
    fCurrent = T;
    Caret.CurrentChar = IsPlaceholder(T) ? 1 : std::clamp(from, 1, static_cast<int>(s.size()) + 1);
    bool unwrapped = false;
    if (IsPlaceholder(T)) {
      // A branch shared with other content loses its formatting; a word
      // whose formatting holds only it keeps it for what is typed next.
      bool shared = false;
      for (TElement* p = T->Parent(); p && p != block && IsInlineDisplay(p); p = p->Parent())
        if (p->Count() > 1) shared = true;
      if (shared) {
        for (TElement* p = T->Parent(); p && p != block && IsFormattingTag(p->Tag()) && p->Count() == 1;) {
          TElement* up = p->Parent();
          p->MoveChildrentoParent(true);
          up->DeleteChild(p);
          p = up;
          unwrapped = true;
        }
      }
    }
    KeepTrailingSpace(T, Caret.CurrentChar);
    if (from <= 1 && !DeleteEmptyElements) KeepLeadingSpace(T, Caret.CurrentChar);
    sel->Clear();
    if (unwrapped)
      Refresh(true);
    else
      RecalcBlock(T);
    SetModified(true);
    Done = true;
    return true;
  }
  TElement* P = T->Parent();
  fCurrent = T;
  Caret.CurrentChar = 1;
  DeleteTextElement(T);
  if (P && P->Parent() && ((IsInlineDisplay(P) || P->Tag() == u"a") && IsEmptyInline(P))) {
    sel->Clear();
    DeleteElement(P, false, false);
  } else if (P && P->Parent() && P->Tag() == u"li" && IsEmptyElement(P)) {
    sel->Clear();
    DeleteElement(P, false, false);
  }
  return true;
}

// S and E differ: S's selected tail, everything between, E's selected head.
void THtmlEditor::DeleteAcross(TElement* S, TElement* E) {
  TDocSelection* sel = FDoc->Selection;
  TElement* body = FDoc->Body();
  const bool endWhole = sel->FullSelected(E) || E->Tag() == u"img";
  const bool startWhole = sel->FullSelected(S);
  // An end inside the start (a cell selected as an element) leaves nothing
  // between them: a sweep from after the start would run on to the
  // document's end.
  const bool endInStart = InDocument(E, S);
  auto* st = ObjectAs<TTextElement>(S);
  auto* et = ObjectAs<TTextElement>(E);
  int endTo = 0;
  if (et) {
    et->GetSelectionRange();
    endTo = et->SelEnd;
  }
  fCurrent = nullptr;
  TElement* sweep = nullptr;
  // Removing the start can free the end (a start that holds it): what
  // follows looks at E only while it lives.
  FDeletionEnd = E;
  if (startWhole) {
    TElement* top = S;
    while (top->Parent() && top->Parent() != body && IsNotTablePart(top->Parent()) &&
           (sel->FullSelected(top->Parent()) || OnlyContentOf(top->Parent(), top)) && !InDocument(E, top->Parent()))
      top = top->Parent();
    sweep = NodeAfter(top);
    if (TElement* prev = top->PreviousLineElement()) {
      TElement* sb = static_cast<TElement*>(S->NearestBlockParent());
      if (sb && InDocument(prev, sb)) CarettoEndofQuiet(prev);
    }
    UnlinkElement(top);
    fCurrent = fCurrent && InDocument(fCurrent, top) ? nullptr : fCurrent;
    if (fTrackChanges)
      MarkAsDeleted(top);
    else
      top->Parent()->DeleteChild(top);
  } else {
    sweep = NodeAfter(S);
    if (st && fTrackChanges) {
      st->GetSelectionRange();
      const int length = static_cast<int>(st->Text().size());
      MarkRangeDeleted(st, st->SelStart, length + 1);
      if (st->SelStart > 1) {
        fCurrent = st;
        Caret.CurrentChar = st->LastVisibleChar() + 1;
      }
    } else if (st) {
      st->GetSelectionRange();
      const String s = WithoutRange(st->Text(), st->SelStart, static_cast<int>(st->Text().size()));
      st->SetContent(s);
      if (!s.empty()) {
        fCurrent = st;
        Caret.CurrentChar = static_cast<int>(s.size()) + 1;
      }
    }
  }
  // E's selected head.
  if (et && FDeletionEnd && fTrackChanges) {
    // The caret goes to what follows the marked head, when anything does.
    const bool caretHere = !fCurrent;
    if (caretHere) {
      fCurrent = et;
      Caret.CurrentChar = std::max(1, et->FirstChar());
    }
    if (endTo >= 1) MarkRangeDeleted(et, 1, endTo + 1);
  } else if (et && FDeletionEnd) {
    const String s = WithoutRange(et->Text(), 1, endTo);
    et->SetContent(s);
    if (!fCurrent) {
      fCurrent = et;
      Caret.CurrentChar = std::max(1, et->FirstChar());
    }
  }
  if (!fCurrent && FDeletionEnd) {
    if (TElement* n = E->NextLineElement()) {
      fCurrent = n;
      Caret.CurrentChar = et && et->Text().empty() ? 0 : 1;
    }
  }
  if (FDeletionEnd && !endInStart) SweepBetween(sweep, E);
  const bool endLives = FDeletionEnd != nullptr;
  FDeletionEnd = nullptr;
  if (endLives && endWhole && !IsCellTag(E->Tag())) RemoveEnd(E);
}

void THtmlEditor::SweepBetween(TElement* From, TElement* E) {
  for (TElement* n = From; n && n != E && FDeletionEnd;) {
    if (InDocument(E, n) || !IsNotTablePart(n)) {
      n = n->Count() > 0 ? n->GetChild(0) : NodeAfter(n);
      continue;
    }
    TElement* parent = n->Parent();
    if (n->IsText() && parent && IsCellTag(parent->Tag()) && parent->Count() == 1 && !fTrackChanges) {
      n->SetContent(u"\u00A0");
      n = NodeAfter(n);
      continue;
    }
    TElement* next = NodeAfter(n);
    UnlinkElement(n);
    if (fCurrent && InDocument(fCurrent, n)) fCurrent = nullptr;
    if (fTrackChanges)
      MarkAsDeleted(n);
    else
      parent->DeleteChild(n);
    n = next;
  }
}

void THtmlEditor::RemoveEnd(TElement* E) {
  TElement* body = FDoc->Body();
  TElement* top = E;
  while (top->Parent() && top->Parent() != body && top->Parent()->Count() == 1 &&
         !IsCellTag(top->Parent()->Tag()) && top->Parent()->Tag() != u"tr")
    top = top->Parent();
  UnlinkElement(top);
  if (fCurrent && InDocument(fCurrent, top)) fCurrent = nullptr;
  TElement* parent = top->Parent();
  if (!parent) return;
  if (fTrackChanges) {
    MarkAsDeleted(top);
    return;
  }
  // A list left without items goes too, so the parent may be freed: the
  // cell that held the end is found first.
  TElement* cell = blocktree::NearestAncestor(top, {u"td", u"th"});
  if (!top->IsText() && !IsInlineDisplay(top))
    CleanupLists(top);
  else
    parent->DeleteChild(top);
  // A cell never stays without content.
  if (cell && InDocument(cell, FDoc) && IsEmptyElement(cell)) {
    TTextElement* t = NewPlaceholder(FDoc, cell);
    if (!fCurrent) {
      fCurrent = t;
      Caret.CurrentChar = 1;
    }
  }
}

void THtmlEditor::CarettoEndofQuiet(TElement* E) {
  fCurrent = E;
  auto* t = ObjectAs<TTextElement>(E);
  Caret.CurrentChar = t ? t->LastVisibleChar() + 1 : 2;
}

// A deletion that takes E whole (a table whose rows it spans, its last
// row) leaves the body no line when every line lies in E; the paragraph the
// body then gets goes at its end, outside E.
bool HoldsAllLines(TElement* Body, TElement* E) {
  TElement* first = Body->NextLineElement();
  auto* deep = static_cast<TElement*>(Body->Last());
  TElement* last = deep && deep->IsLineElement() ? deep : deep ? deep->PreviousLineElement() : nullptr;
  return first && last && InDocument(first, E) && InDocument(last, E);
}

void THtmlEditor::FinishDeletion(bool DoRefresh) {
  TElement* body = FDoc->Body();
  SetModified(true);
  if (DoRefresh) {
    if (fCurrent && !InDocument(fCurrent, FDoc)) fCurrent = nullptr;
    // Tracked, the deleted text stays after the space.
    if (!fTrackChanges) KeepTrailingSpace(fCurrent, Caret.CurrentChar);
    Refresh(true);
    StoreUserX();
    if (!fCurrent) {
      if (!body->NextLineElement() || !InDocument(body->NextLineElement(), body)) FillEmptyBlock();
      CaretStart();
    } else {
      CarettoElement(fCurrent, Caret.CurrentChar, true, false);
    }
  }
  if (fAfterChange) fAfterChange(this);
}

}  // namespace ht
