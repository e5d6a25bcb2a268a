// Character formatting of the selection as CSS: declarations on the
// selected text, its letter case, clearing inline formatting, the format
// painter's copy of the format at the selection's start, and CSS on the
// selected table cells.
#include <algorithm>

#include "base/collate.h"
#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesets.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/attributes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

TElement* DeepLast(TElement* E) {
  while (E && E->Count() > 0) E = E->GetChild(E->Count() - 1);
  return E;
}

// The element after E's whole subtree in document order.
TElement* AfterSubtree(TElement* E) {
  TElement* last = DeepLast(E);
  return last ? last->NextElement() : nullptr;
}

// The selection holds all of E's text: the engine's test, or E's first and
// last line elements lie inside the selection's ends.
bool Covered(TDocSelection* Sel, TElement* E) {
  if (Sel->FullSelected(E)) return true;
  TElement* stop = AfterSubtree(E);
  TElement* first = nullptr;
  TElement* last = nullptr;
  for (TElement* x = E->NextElement(); x && x != stop; x = x->NextElement())
    if (x->IsLineElement()) {
      if (!first) first = x;
      last = x;
    }
  if (!first) return false;
  TElement* rs = Sel->RealStartElement();
  TElement* re = Sel->RealEndElement();
  auto* ft = ObjectAs<TTextElement>(first);
  auto* lt = ObjectAs<TTextElement>(last);
  const bool startIn =
      first->Index > rs->Index || (first == rs && Sel->RealStartPos() <= (ft ? std::max(1, ft->FirstChar()) : 1));
  const bool endIn = last->Index < re->Index ||
                     (last == re && Sel->RealEndPos() > (lt ? static_cast<int>(lt->Text().size()) : 1));
  return startIn && endIn;
}

bool AmongTags(const String& Tag, std::initializer_list<const char16_t*> Tags) {
  for (const char16_t* t : Tags)
    if (Tag == t) return true;
  return false;
}

// Tags whose formatting a declaration of the set takes over become spans.
void RetagForDeclarations(TElement* E, const TCSSStyleSet& Set) {
  const String& tag = E->Tag();
  int i = 0;
  const bool toSpan = ((tag == u"i") && Set.Find(u"font-style", i)) || ((tag == u"b") && Set.Find(u"font-weight", i)) ||
                      ((tag == u"u" || tag == u"s") && Set.Find(u"text-decoration", i)) || tag == u"sub" ||
                      tag == u"sup";
  if (!toSpan) return;
  E->SetTag(u"span");
  E->StyleChanged(true);
}

void RemoveDeclarations(TElement* E, const TCSSStyleSet& Set, bool Recursive) {
  for (const TCSSStyleSetRec& r : Set.Items)
    if (Recursive)
      E->ClearCSSRecursive(r.Name, true);
    else
      E->ClearCSS(r.Name, true);
}

// Drops the style attribute with the inline style it made.
bool ClearStyleAttribute(TElement* E) {
  if (!E->HasAttribute(u"style")) return false;
  E->Attributes()->ClearAttr(u"style");
  E->FreeSelfStyle();
  E->StyleChanged(true);
  return true;
}

bool IsSpaceChar(Char C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\u00A0'; }

// One code point of S from I (a surrogate pair whole).
size_t CodePointLength(const String& S, size_t I) {
  return (S[I] >= 0xD800 && S[I] <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) ? 2 : 1;
}

String SwapCase(const String& S) {
  String r;
  for (size_t i = 0; i < S.size();) {
    const size_t n = CodePointLength(S, i);
    const String c = S.substr(i, n);
    const String up = LocaleUpperCase(c);
    r += up != c ? up : LocaleLowerCase(c);
    i += n;
  }
  return r;
}

// The word and sentence state the case change of a selection starts in:
// from the characters before it in its block.
struct TCaseState {
  bool WordStart = true;
  bool SentenceStart = true;
};

TCaseState CaseStateBefore(TTextElement* T, int Pos) {
  TCaseState st;
  TStyledHTMLNode* block = T->NearestBlockParent();
  String before = T->Text().substr(0, static_cast<size_t>(std::max(0, Pos - 1)));
  for (TElement* e = T->PreviousElement(); e && e->NearestBlockParent() == block; e = e->PreviousElement()) {
    if (e->IsLineBreak()) break;
    if (auto* t = ObjectAs<TTextElement>(e)) before = t->Text() + before;
  }
  size_t i = before.size();
  if (i == 0) return st;
  st.WordStart = IsSpaceChar(before[i - 1]);
  while (i > 0 && IsSpaceChar(before[i - 1])) --i;
  st.SentenceStart = i == 0 || before[i - 1] == u'.';
  return st;
}

// Sentence or word case of S, going on from State.
String SentenceOrWordCase(const String& S, TTextCaseAction Action, TCaseState& State) {
  String r;
  for (size_t i = 0; i < S.size();) {
    const size_t n = CodePointLength(S, i);
    const String c = S.substr(i, n);
    i += n;
    if (IsSpaceChar(c[0])) {
      State.WordStart = true;
      r += c;
      continue;
    }
    const bool upper = State.WordStart && (Action == tcaFirstUpper || State.SentenceStart);
    r += upper ? LocaleUpperCase(c) : LocaleLowerCase(c);
    State.WordStart = false;
    State.SentenceStart = c[0] == u'.';
  }
  return r;
}

// Blanks that an unwrapped tag held at the head of the body now lead it:
// they show nothing, and a page read again drops them, so they go, as
// after a deletion. The caret and the selection keep their characters;
// true when the caret stood in a blank text that went.
bool DropBodyHeadBlanks(THtmlEditor& Ed) {
  TElement* body = Ed.Doc()->Body();
  TDocSelection* sel = Ed.Doc()->Selection;
  bool caretGone = false;
  while (body->Count() > 0 && LeadingBlankText(body)) {
    TElement* t = body->GetChild(0);
    if (t == Ed.fCurrent) {
      Ed.fCurrent = nullptr;
      caretGone = true;
    }
    body->DeleteChild(t);
  }
  TTextElement* t = BlankLedText(body);
  if (!t) return caretGone;
  String c = t->Content();
  int blanks = 0;
  while (blanks < static_cast<int>(c.size()) && c[blanks] >= u'\t' && c[blanks] <= u' ') ++blanks;
  t->SetContent(c.erase(0, static_cast<size_t>(blanks)));
  if (t == Ed.fCurrent) Ed.Caret.CurrentChar = std::max(1, Ed.Caret.CurrentChar - blanks);
  if (sel->StartElement == t) sel->StartPos = std::max(1, sel->StartPos - blanks);
  if (sel->EndElement == t) sel->EndPos = std::max(1, sel->EndPos - blanks);
  return caretGone;
}

}  // namespace

// --- cells ---

bool THtmlEditor::SetCellsCSS(const String& CSS) {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return false;
  bool changed = false;
  TElement* re = sel->RealEndElement();
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    // A cell whose style holds CSS is left alone: adding it would empty
    // the cell's style for a pass the caller, finding no change, leaves.
    if ((e->Tag() == u"td" || e->Tag() == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e) &&
        CanEditElement(e) && !blocktree::StyleHolds(e, CSS)) {
      const String before = e->GetAttribute(u"style");
      e->AddCSS(CSS, true);
      changed = changed || e->GetAttribute(u"style") != before;
    }
    if (e == re) break;
  }
  Repaint();
  return changed;
}

void THtmlEditor::ClearCellsCSS(const String& PropName) {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  TElement* re = sel->RealEndElement();
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    if ((e->Tag() == u"td" || e->Tag() == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e))
      e->ClearCSS(PropName, true);
    if (e == re) break;
  }
  Repaint();
}

// --- declarations on the selection ---

void THtmlEditor::SetSelectionCSS(const String& CSS) {
  TDocSelection* sel = Selection();
  if (!sel || !FDoc) return;
  TCSSStyleSet set;
  set.Parse(CSS);
  if (set.Count() == 0) return;
  if (sel->CellMode) {
    // Undoable like every other change of the cells.
    TElement* scope = sel->TopElement() ? sel->TopElement() : FDoc->Body();
    const bool own = !NewestStateHolds(History, scope);
    if (own) DocChanged(scope, eopOther, true);
    if (!SetCellsCSS(CSS)) {
      if (own) History->DeleteLastState();
      return;
    }
    SetModified(true);
    Refresh(false);
    Repaint();
    UpdateCaret();
    return;
  }
  if (fCurrent && !fCurrent->IsLineElement()) {
    if (TElement* scope = fCurrent->Parent() ? fCurrent->Parent() : fCurrent; !NewestStateHolds(History, scope))
      DocChanged(scope, eopOther, true);
    fCurrent->AddCSS(CSS, true);
    Refresh(true);
    return;
  }
  NoteStylesPendingAtCommand(*this);
  SaveCaret();
  if (sel->Empty()) return;
  // The walk below styles whole ancestors the selection covers: the
  // state holds the highest of them.
  TElement* scope = sel->TopElement() ? sel->TopElement() : FDoc->Body();
  while (scope->Parent() && scope->Parent() != FDoc->Body() && Covered(sel, scope->Parent())) scope = scope->Parent();
  TOneUndoState one(History);
  if (!NewestStateHolds(History, scope)) DocChanged(scope, eopOther, true);
  one.Hold(scope);
  sel->SaveSelection();
  const String attrs = StyleAttributeText(CSS);
  // An existing span takes over a single declaration; several go into a
  // span of their own.
  const String n = set.Count() == 1 ? set.Items[0].Name : String();
  const String v = set.Count() == 1 ? set.Items[0].Value : String();
  TElement* rs = sel->RealStartElement();
  TElement* re = sel->RealEndElement();
  const int sp = sel->RealStartPos(), ep = sel->RealEndPos();
  TElement* block = BlockHolding(rs, re);
  const TOneBlockChange oneBlock(block);
  // A covered ancestor of the block takes the declarations in its place,
  // and its style is cleared until a style pass: the block around it is
  // the one laid out again, else the next key's layout in place reads that
  // cleared style.
  TElement* refreshed = block;
  for (TElement* e = rs; e && e->Index <= re->Index;) {
    if (auto* t = ObjectAs<TTextElement>(e)) t->TextFlags.Exclude(tfTextPrepared);
    while (e->Parent() && e->Parent() != FDoc->Body() && Covered(sel, e->Parent())) {
      TElement* p = e->Parent();
      TElement* stop = AfterSubtree(p);
      for (TElement* x = e; x && x != stop; x = x->NextElement()) {
        RemoveDeclarations(x, set, false);
        RetagForDeclarations(x, set);
      }
      e = p;
    }
    TElement* next = nullptr;
    if (e->IsText() || !Covered(sel, e)) {
      auto* t = ObjectAs<TTextElement>(e);
      const int from = e == rs ? sp : 1;
      const int to = e == re ? ep - 1 : (t ? t->LastChar() : 1);
      next = e->NextLineElement();
      if (to >= from) {
        if (t && !t->IsLineBreak())
          WrapbyTag(t, u"span", attrs, n, v, from, to);
        else if (!t)
          WrapBlock(e, u"span", attrs);
      }
      if (e->Index >= re->Index) break;
    } else {
      for (TElement* x = refreshed; x; x = x->Parent())
        if (x == e) {
          refreshed = static_cast<TElement*>(e->NearestBlockParent());
          break;
        }
      RemoveDeclarations(e, set, true);
      RetagForDeclarations(e, set);
      e->AddCSS(CSS, true);
      TElement* last = DeepLast(e);
      next = last->NextLineElement();
      if (last->Index >= re->Index || e == re) break;
    }
    e = next;
  }
  SetModified(true);
  if (refreshed)
    RefreshChangedBlock(*this, refreshed, false);
  else
    Refresh(false);
  RestoreCaret();
  sel->RestoreSelection();
  if (!block) FDoc->RecalcIndexes();
  Repaint();
  UpdateCaret();
}

// --- letter case ---

void THtmlEditor::SetSelectionCase(TTextCaseAction CaseAction) {
  TDocSelection* sel = Selection();
  if (!sel || !FDoc) return;
  sel->ShrinktoText();
  if (sel->Empty()) return;
  const int before = History->Count();
  DocChanged(sel->TopElement(), eopOther, true);
  TElement* rs = sel->RealStartElement();
  TElement* re = sel->RealEndElement();
  const int sp = sel->RealStartPos(), ep = sel->RealEndPos();
  TCaseState state;
  if (auto* t = ObjectAs<TTextElement>(rs)) state = CaseStateBefore(t, sp);
  TStyledHTMLNode* block = rs->NearestBlockParent();
  bool changed = false;
  int endShift = 0;
  for (TElement* e = rs; e; e = e->NextElement()) {
    auto* t = ObjectAs<TTextElement>(e);
    if (e->IsLineBreak() || (e->IsLineElement() && e->NearestBlockParent() != block)) {
      state = TCaseState();
      block = e->NearestBlockParent();
    }
    if (t && !t->IsLineBreak()) {
      const String s = t->Text();
      const int len = static_cast<int>(s.size());
      const int from = std::clamp(e == rs ? sp : 1, 1, len + 1);
      const int to = std::clamp(e == re ? ep - 1 : len, 0, len);
      if (to >= from) {
        // Only the selected characters change; head and tail stay as they
        // are even when the mapping changes the length.
        const String part = s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
        String mapped;
        switch (CaseAction) {
          case tcaLower: mapped = LocaleLowerCase(part); break;
          case tcaUpper: mapped = LocaleUpperCase(part); break;
          case tcaChangeCase: mapped = SwapCase(part); break;
          default: mapped = SentenceOrWordCase(part, CaseAction, state); break;
        }
        if (mapped != part) {
          t->SetAndPrepareContent(s.substr(0, static_cast<size_t>(from - 1)) + mapped + s.substr(static_cast<size_t>(to)));
          changed = true;
          if (e == re) endShift = static_cast<int>(mapped.size()) - static_cast<int>(part.size());
        }
      }
    }
    if (e == re) break;
  }
  if (endShift != 0) {
    if (sel->Inverted())
      sel->StartPos += endShift;
    else
      sel->EndPos += endShift;
  }
  if (changed) {
    SetModified(true);
  } else {
    while (History->Count() > before) History->DeleteLastState();
  }
  FDoc->Recalc();
  Repaint();
}

// --- clearing ---

void THtmlEditor::ClearSelectionFormatting() {
  TDocSelection* sel = Selection();
  if (!sel || !FDoc || sel->Empty()) return;
  const int before = History->Count();
  static const std::initializer_list<const char16_t*> kTags = {
      u"b", u"i", u"u", u"s", u"span", u"font", u"small", u"ins", u"del", u"strike", u"em", u"sub", u"sup"};
  static const char16_t* const kProps[] = {u"font-weight", u"font-size",  u"text-decoration",
                                           u"font-family", u"font-style", u"color"};
  TElement* re = sel->RealEndElement();
  TElement* start = sel->RealStartElement();
  if (sel->FullSelected(start))
    while (TElement* p = start->Parent()) {
      if (p->FirstNonEmptyChild() != start || !AmongTags(p->Tag(), kTags) || !sel->InSelection(DeepLast(p))) break;
      start = p;
    }
  // Unwrapping the selection's whole formatting changes the parent of the
  // outermost tag, which may lie above the selection's top.
  TElement* scope = sel->TopElement();
  if (TElement* p = start->Parent())
    while (scope->Parent() && !InDocument(p, scope)) scope = scope->Parent();
  // Within one block every element the walk below unwraps or clears, and
  // every parent it clears the style of, lies inside that block: it alone
  // is styled and laid out again.
  TElement* block = BlockHolding(start, re);
  NoteStylesPendingAtCommand(*this);
  History->AddState(scope, eopOther);
  TElement* body = FDoc->Body();
  const bool blankLed = LeadingBlankText(body) || BlankLedText(body);
  bool changed = false;
  for (TElement* e = start; e;) {
    if (AmongTags(e->Tag(), kTags) && e->Parent()) {
      TElement* first = e->Count() > 0 ? e->GetChild(0) : nullptr;
      TElement* next = first ? first : AfterSubtree(e);
      const bool last = e == re;
      e->MoveChildrentoParent(true);
      e->Parent()->DeleteChild(e);
      changed = true;
      if (last) break;
      e = next;
      continue;
    }
    if (e->SelfStyleSheet)
      for (const char16_t* prop : kProps)
        if (!e->SelfStyleSheet->ValuebyName(prop).empty()) {
          e->ClearCSS(prop, true);
          changed = true;
        }
    if (TElement* p = e->Parent(); p && (p->Count() == 1 || sel->FullSelected(p)) && ClearStyleAttribute(p))
      changed = true;
    if (e == re) break;
    e = e->NextElement();
  }
  if (!changed) {
    while (History->Count() > before) History->DeleteLastState();
    return;
  }
  // Blanks the unwrapping left at the head of the body go: a change
  // outside the block.
  const bool headBlanks = !blankLed && (LeadingBlankText(body) || BlankLedText(body));
  const bool caretGone = headBlanks && DropBodyHeadBlanks(*this);
  RedoHistory->Clear();
  SetModified(true);
  DisableCaret();
  if (block && !headBlanks)
    RefreshChangedBlock(*this, block, true);
  else
    Refresh(true);
  if (caretGone) CaretStart();
  EnableCaret();
}

// --- format painter ---

void THtmlEditor::GetFormatFromSelection() {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || !sel->StartElement) return;
  TElement* start = sel->StartElement;
  if (start->IsText() && start->Parent()) start = start->Parent();
  if (!start->FStyle) return;
  static const char16_t* const kProps[] = {
      u"font",        u"font-family",      u"color",          u"text-decoration-color", u"text-decoration-style",
      u"text-decoration-line", u"text-decoration", u"text-shadow", u"text-transform", u"font-size",
      u"font-style",  u"font-weight",      u"vertical-align", u"background-color",      u"white-space"};
  TCSSStyleSet set;
  int index = 0;
  for (TElement* e = start; e && e->FStyle; e = e->Parent()) {
    const TDisplayStyle d = e->FStyle->Display();
    if (e != start && (d == dsBlock || d == dsInlineBlock || d == dsTable || d == dsTableRow ||
                       d == dsTableRowGroup || d == dsTableCell || d == dsListItem || d == dsFlex ||
                       d == dsInlineTable))
      break;
    // Strongest first: inner elements and later declarations win.
    for (PCSSValue v : e->FStyle->FProps) {
      if (!v) continue;
      const String name = String(StringView(v->Name));
      if (std::find_if(std::begin(kProps), std::end(kProps), [&](const char16_t* p) { return name == p; }) ==
              std::end(kProps) ||
          set.Find(name, index))
        continue;
      String text = v->AsString();
      const size_t colon = text.find(u':');
      if (colon == String::npos) continue;
      text = text.substr(colon + 1);
      if (!text.empty() && text.back() == u';') text.pop_back();
      set.SetValue(name, text);
    }
  }
  TBaseElementStyle* s = start->FStyle;
  auto complete = [&](const char16_t* Name, const String& Value) {
    if (!set.Find(Name, index)) set.SetValue(Name, Value);
  };
  complete(u"color", ColorToHtml(s->TextColor()));
  complete(u"font-size", FloatToText(s->FontSize().ToPixels(), 2) + u"px");
  complete(u"font-family", CSSQuotedName(s->FontFamily()));
  if (!set.Find(u"background-color", index)) complete(u"background", u"none");
  complete(u"font-weight", u"normal");
  complete(u"font-style", u"normal");
  if (!set.Find(u"text-decoration-line", index)) complete(u"text-decoration", u"none");
  complete(u"vertical-align", u"inherit");
  FFormatPainter = set.AsString();
}

}  // namespace ht
