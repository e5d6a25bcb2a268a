// Caret navigation order, the linear caret index, and the editing
// operations: typing, inserting MathML fragments, deleting, placeholders.
// A position is (element, CharPos): in a text element (token, placeholder,
// empty row) CharPos 1 .. CharCount + 1 is the place before that
// character; elsewhere 1 is before the element and 2 after it, where the
// element has such a stop.
#include <algorithm>

#include "editor/htmathml/mathdocument.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/nodelist.h"

namespace ht {

namespace {

TMathElement* FirstMath(TMathElement* E) { return E->GetElement(0); }
TMathElement* LastMath(TMathElement* E) { return E->GetElement(E->Count() - 1); }
TMathElement* NextOf(TMathElement* E) { return AsMath(E->NextSibling()); }
TMathElement* PreviousOf(TMathElement* E) { return AsMath(E->PreviousSibling()); }

// A new "mi" token holding S, owned by the caller until placed.
TOwned<TMathTextElement> NewToken(const String& S) {
  TOwned<TMathTextElement> t = MakeOwned<TMathTextElement>();
  t->SetTag(u"mi");
  t->TagType = htIdent;
  t->SetValue(S);
  return t;
}

// Where the edits of E's equation note their changes; nil outside an
// equation or while nothing is noted.
TMathChanges* ChangesOf(TMathElement* E) {
  TMathDocument* d = E->Document();
  return d ? d->Changes : nullptr;
}

// Puts a new node into Parent at Index and answers it.
template <class T>
T* Place(TMathElement* Parent, int Index, TOwned<T>& Node) {
  const bool fresh = !Parent->FNodes;
  Parent->InsertNode(Index, Node.get());
  T* n = Node.release();
  if (TMathChanges* c = ChangesOf(Parent)) c->Add({TMathChange::mcInsert, n, Parent, Index, {}, fresh});
  Parent->LayoutChanged();
  return n;
}

// Takes Node out of Parent: kept by the note where changes are noted,
// freed otherwise.
void TakeOut(TMathElement* Parent, TMathElement* Node) {
  if (TMathChanges* c = ChangesOf(Parent)) {
    const int at = Node->NodeIndex();
    Parent->Extract(Node);
    c->Add({TMathChange::mcRemove, Node, Parent, at, {}});
  } else {
    Parent->DeleteChild(Node);
  }
  Parent->LayoutChanged();
}

// A token's SetValue, noted: the text goes to the token's first text child
// where the token has no text of its own, as SetValue puts it.
void SetText(TMathElement* Token, const String& Text) {
  THtNode* target = Token;
  if (!Token->Tag().empty() && Token->FContent.empty() && Token->FNodes)
    for (THtNode* c : *Token->FNodes)
      if (c->Tag().empty()) {
        target = c;
        break;
      }
  if (TMathChanges* c = ChangesOf(Token)) c->Add({TMathChange::mcText, target, nullptr, 0, target->FContent});
  target->FContent = Text;
}

bool IsLastChild(TMathElement* E) { return E->Parent() && !E->NextSibling(); }

}  // namespace

// --- navigation -------------------------------------------------------------------

void TMathElement::GetNextCaretPos(TMathElement*& E, int& CharPos) {
  E = this;
  if (IsText() && CharCount() >= CharPos) {
    ++CharPos;
    return;
  }
  bool skip = CharPos == 2 && HasStopAfter();
  TMathElement* parent = Parent();
  for (;;) {
    if (E->Count() == 0 || skip) {
      while (!NextOf(E)) {
        E = E->Parent();
        if (!E) return;
        if (E->HasStopAfter()) {
          CharPos = 2;
          return;
        }
      }
      E = NextOf(E);
    } else {
      E = FirstMath(E);
    }
    if (!E) return;
    if (E->IsText() || E->HasStopBefore()) {
      // Right after the previous element of the same row is the same
      // place as before a token's first character (an empty slot has only
      // the one position).
      CharPos = parent && parent->IsSequence() && E->Parent() == parent && E->IsText() && E->CharCount() > 0 ? 2 : 1;
      return;
    }
    skip = false;
  }
}

void TMathElement::GetPreviousCaretPos(TMathElement*& E, int& CharPos) {
  E = this;
  if (IsText() && CharPos > 1) {
    --CharPos;
    return;
  }
  if (CharPos == 2 && HasStopAfter()) {
    while (TMathElement* last = LastMath(E)) {
      E = last;
      if (E->HasStopAfter()) {
        CharPos = 2;
        return;
      }
    }
    if (E->IsText()) {
      CharPos = E->CharCount() + 1;
      return;
    }
  }
  for (;;) {
    while (!PreviousOf(E)) {
      E = E->Parent();
      if (!E) return;
      if (E->HasStopBefore()) {
        CharPos = 1;
        return;
      }
    }
    E = PreviousOf(E);
    for (;;) {
      if (E->HasStopAfter()) {
        CharPos = 2;
        return;
      }
      TMathElement* last = LastMath(E);
      if (!last) break;
      E = last;
    }
    if (E->IsText()) break;
  }
  TMathElement* parent = Parent();
  // The end of a token in the same row is the same place as before this
  // element: one step back is before its last character.
  if (parent && parent->IsSequence() && E->Parent() == parent)
    CharPos = std::max(1, E->CharCount());
  else
    CharPos = E->CharCount() + 1;
}

void TMathElement::LastCaretPos(TMathElement*& E, int& CharPos) {
  E = this;
  if (IsText()) {
    CharPos = std::max(1, CharCount());
    return;
  }
  if (HasStopAfter()) {
    CharPos = 2;
    return;
  }
  CharPos = 1;
  TMathElement* e = this;
  int p = 1;
  for (;;) {
    e->GetNextCaretPos(e, p);
    if (!e || (e != this && !e->HasAsParent(this))) return;
    E = e;
    CharPos = p;
  }
}

int TMathElement::AbsoluteCaretIndex(int CharPos) {
  int s = 0;
  THtNode* n = Root();
  while (n) {
    if (TMathElement* e = AsMath(n)) {
      if (e == this && (e->IsText() || CharPos == 1)) return s + CharPos;
      if (e->IsText())
        s += e->CharCount() + 1;
      else if (e->HasStopBefore())
        s += 1;
    }
    if (n->Count() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (!n->NextSibling()) {
      n = n->Parent();
      if (!n) return s;
      TMathElement* e = AsMath(n);
      if (e && e->HasStopAfter()) s += 1;
      if (e == this) return s;
    }
    n = n->NextSibling();
  }
  return s;
}

// The inverse of AbsoluteCaretIndex over the same walk, so reading an
// index and writing it back returns to the very same position.
void TMathDocument::SetAbsoluteCaretPosition(int Value) {
  if (Value <= 1) return CaretStart();
  int s = 0;
  THtNode* n = this;
  while (n) {
    if (TMathElement* e = AsMath(n)) {
      if (e->IsText()) {
        int k = e->CharCount() + 1;
        if (Value <= s + k) return SetCaret(e, Value - s);
        s += k;
      } else if (e->HasStopBefore() && ++s == Value) {
        return SetCaret(e, 1);
      }
    }
    if (n->Count() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (!n->NextSibling()) {
      n = n->Parent();
      if (!n) return CaretEnd();
      TMathElement* e = AsMath(n);
      if (e && e->HasStopAfter() && ++s == Value) return SetCaret(e, 2);
    }
    n = n->NextSibling();
  }
  CaretEnd();
}

// --- document-level editing -------------------------------------------------------

void TMathDocument::AddString(const String& s) {
  if (!Caret.Element) return;
  Caret.Element->InsertString(s, Caret.CharPos);
  Recalc();
}

void TMathDocument::DeleteCurrentChar() {
  if (!Caret.Element) return;
  Caret.Element->DeleteForward(Caret.CharPos);
  Recalc();
}

void TMathDocument::DeletePreviousChar() {
  if (!Caret.Element) return;
  Caret.Element->DeleteBackward(Caret.CharPos);
  Recalc();
}

void TMathDocument::DeleteElement(TMathElement* AElement) {
  TMathElement* parent = AElement ? AElement->Parent() : nullptr;
  if (!parent) return;
  TMathCaret saved = Caret;
  bool lastOfSequence = parent->IsSequence() && IsLastChild(AElement);
  while (CaretIn(AElement))
    if (!CaretNext()) break;
  if (CaretIn(AElement)) {
    SetCaret(saved.Element, saved.CharPos);
    while (CaretIn(AElement))
      if (!CaretPrevious()) break;
  }
  if (CaretIn(AElement)) SetCurrent(nullptr);
  if (FocusedElement && (FocusedElement == AElement || FocusedElement->HasAsParent(AElement)))
    FocusedElement = nullptr;
  TakeOut(parent, AElement);
  if (lastOfSequence && parent->HasStopAfter()) SetCaret(parent, 2);
  // The stop the caret moved to may have gone with the element: (row, 2)
  // after a row whose last element was deleted.
  if (TMathElement* e = Caret.Element) {
    if (Caret.CharPos == 2 && !e->IsText() && !e->HasStopAfter()) {
      e->LastCaretPos(e, Caret.CharPos);
      SetCaret(e, Caret.CharPos);
    }
  }
  Recalc();
}

void TMathDocument::ReplaceWithPlaceholder(TMathElement* AElement) {
  TMathElement* parent = AElement ? AElement->Parent() : nullptr;
  if (!parent || AElement->Tag() == u"mrow") return;
  TOwned<TMathMrowElement> row = MakeOwned<TMathMrowElement>();
  row->SetTag(u"mrow");
  row->TagType = htIdent;
  TMathMrowElement* r = Place(parent, AElement->NodeIndex(), row);
  if (CaretIn(AElement)) SetCaret(r, 1);
  if (FocusedElement && (FocusedElement == AElement || FocusedElement->HasAsParent(AElement)))
    SetCurrent(Caret.Element);
  TakeOut(parent, AElement);
  Recalc();
}

// --- typing -----------------------------------------------------------------------

void TMathElement::InsertString(const String& s, int CharPos) {
  TMathDocument* d = Document();
  TMathElement* parent = Parent();
  if (parent && parent->IsSequence() && CharPos == 1) {
    TOwned<TMathTextElement> t = NewToken(s);
    TMathTextElement* token = Place(parent, NodeIndex(), t);
    if (d) {
      d->SetCurrent(token);
      d->Caret.CharPos = Length(s) + 1;
    }
  } else if (TMathElement* first = FirstMath(this)) {
    if (d && d->Caret.Element == this) d->SetCurrent(first);
    return first->InsertString(s, CharPos);
  }
  RecalcDocument();
}

void TMathTextElement::InsertString(const String& s, int CharPos) {
  // Before a token of a row the text becomes a token of its own.
  TMathElement* parent = Parent();
  if (CharPos == 1 && parent && parent->IsSequence()) return TMathElement::InsertString(s, CharPos);
  String t = Text();
  if (CharPos > Length(t))
    t += s;
  else
    t.insert(static_cast<size_t>(std::max(CharPos, 1) - 1), s);
  SetText(this, t);
  TMathDocument* d = Document();
  if (d && d->Caret.Element == this) d->Caret.CharPos += Length(s);
  RecalcDocument();
}

void TMathMrowElement::InsertString(const String& s, int CharPos) {
  TOwned<TMathTextElement> t = NewToken(s);
  TMathTextElement* token = Place(this, CharPos == 1 && Count() > 0 ? 0 : Count(), t);
  if (TMathDocument* d = Document()) {
    d->SetCurrent(token);
    d->Caret.CharPos = Length(s) + 1;
  }
  RecalcDocument();
}

void TMathMultiScriptsElement::InsertString(const String& s, int CharPos) {
  TMathElement* parent = Parent();
  if (!parent) return;
  TOwned<TMathTextElement> t = NewToken(s);
  int at = NodeIndex() + (CharPos == 1 && Count() > 0 ? 0 : 1);
  TMathTextElement* token = Place(parent, at, t);
  if (TMathDocument* d = Document()) {
    d->SetCurrent(token);
    d->Caret.CharPos = Length(s) + 1;
  }
  RecalcDocument();
}

// --- fragments --------------------------------------------------------------------

void TMathElement::InsertMath(const String& s, int CharPos) {
  if (s.find(u'<') == String::npos) return InsertString(s, CharPos);
  TOwned<TMathElement> w = MakeOwned<TMathElement>();
  w->LoadXML(s);
  w->RemoveNamespaces();
  String code, tag;
  if (w->Count() == 1) {
    code = w->InnerCode();
    tag = w->GetElement(0)->Tag();
  } else {
    code = u"<mrow>" + w->InnerCode() + u"</mrow>";
    tag = u"mrow";
  }
  w.reset();
  auto* cls = static_cast<const THtXMLNodeClass*>(MathElementClasses()->GetElementClass(tag));
  TOwned<TMathElement> made(static_cast<TMathElement*>(cls->CreateXML(code)));
  made->RemoveNamespaces();
  TMathElement* n = nullptr;
  TMathElement* parent = Parent();
  TMathDocument* d = Document();
  const String& own = Tag();
  bool replaced = false;
  if (IsText() && (own == u"mrow" || own == u"math" || own == u"menclose" || own == u"mtd")) {
    if (made->Tag() == u"mrow" && own == u"mrow" && parent) {
      // The empty row gives its place to the fragment's row.
      n = Place(parent, NodeIndex(), made);
      replaced = true;
    } else if (made->Tag() == u"mrow" && own == u"mrow") {
      // The equation's own row takes the fragment's children.
      while (made->Count() > 0) {
        TOwned<THtXMLNode> k(made->GetNode(0));
        made->Extract(k.get());
        Place(this, Count(), k);
      }
      n = this;
    } else {
      n = Place(this, Count(), made);
    }
  } else if (HasStopBefore() && CharPos == 1) {
    n = Place(this, 0, made);
  } else if (HasStopAfter() && CharPos == 2) {
    n = Place(this, Count(), made);
  } else if (parent && parent->IsSequence()) {
    int at = NodeIndex() + (CharPos > CharCount() ? 1 : 0);
    n = Place(parent, at, made);
  }
  made.reset();
  // The last use of this: taken out, it may be freed.
  if (replaced) TakeOut(parent, this);
  if (d) d->Recalc();
  if (!n || !d) return;
  TMathElement* np = n->Parent();
  if (d->CarettoFirstPlaceholder(n)) return;
  if (n->HasStopAfter()) return d->CarettoEndOf(n);
  if (np && np->IsSequence() && NextOf(n)) return d->CarettoStartOf(NextOf(n));
  if (np && np->IsSequence() && np->HasStopAfter()) {
    d->SetCurrent(np);
    d->Caret.CharPos = 2;
    return;
  }
  d->CarettoEndOf(n);
}

// --- deleting ---------------------------------------------------------------------

void TMathElement::DeleteForward(int CharPos) {
  TMathElement* parent = Parent();
  TMathDocument* d = Document();
  if (!parent || !parent->IsSequence() || !d) return;
  if (CharPos == 1)
    d->DeleteElement(this);
  else if (TMathElement* next = NextOf(this))
    d->DeleteElement(next);
}

void TMathMrowElement::DeleteForward(int CharPos) {
  TMathDocument* d = Document();
  if (CharPos == 1 && HasStopBefore() && d) return d->DeleteElement(FirstMath(this));
  TMathElement::DeleteForward(CharPos);
}

void TMathTextElement::DeleteForward(int CharPos) {
  TMathDocument* d = Document();
  if (!d) return;
  String t = Text();
  int n = Length(t);
  if (CharPos >= 1 && CharPos <= n) {
    t.erase(static_cast<size_t>(CharPos - 1), 1);
    if (!t.empty()) {
      SetText(this, t);
      return RecalcDocument();
    }
    TMathElement* parent = Parent();
    if (parent && parent->IsSequence())
      d->DeleteElement(this);
    else
      d->ReplaceWithPlaceholder(this);
  } else if (CharPos == n + 1) {
    if (TMathElement* next = AsMath(NextNode())) next->DeleteForward(1);
  }
}

void TMathElement::DeleteBackward(int CharPos) {
  TMathElement* parent = Parent();
  TMathDocument* d = Document();
  if (!d || !HasStopBefore() || CharPos != 1 || !parent || !parent->IsSequence()) return;
  if (TMathElement* prev = PreviousOf(this)) d->DeleteElement(prev);
}

void TMathMrowElement::DeleteBackward(int CharPos) {
  TMathDocument* d = Document();
  if (!d || CharPos != 2 || !HasStopAfter()) return;
  d->DeleteElement(LastMath(this));
  if (TMathElement* last = LastMath(this)) {
    d->CarettoEndOf(last);
  } else {
    d->SetCurrent(this);
    d->Caret.CharPos = 1;
  }
}

void TMathTextElement::DeleteBackward(int CharPos) {
  TMathDocument* d = Document();
  if (!d) return;
  if (CharPos <= 1) {
    TMathElement* e = this;
    int p = 1;
    GetPreviousCaretPos(e, p);
    // After a token of the same row the character to go is its last one.
    TMathElement* parent = Parent();
    if (e && e->IsText() && parent && parent->IsSequence() && e->Parent() == parent) p = e->CharCount() + 1;
    if (e) e->DeleteBackward(p);
    return;
  }
  String t = Text();
  int n = Length(t);
  if (CharPos > n + 1) return;
  t.erase(static_cast<size_t>(CharPos - 2), 1);
  if (!t.empty()) {
    SetText(this, t);
    if (d->Caret.Element == this) d->Caret.CharPos = CharPos - 1;
    return RecalcDocument();
  }
  TMathElement* parent = Parent();
  if (parent && parent->IsSequence()) {
    TMathElement* prev = PreviousOf(this);
    d->DeleteElement(this);
    if (prev) d->CarettoEndOf(prev);
  } else {
    d->ReplaceWithPlaceholder(this);
  }
}

}  // namespace ht
