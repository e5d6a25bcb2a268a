#include "editor/htmledit/history.h"

#include "editor/htmledit/editor.h"
#include "editor/hteditcore/hteditcore.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtEditorState, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtEditorStateStack, TObject)

int EditorHistoryLimit = 30;

namespace {

constexpr char16_t SPopFromEmpty[] = u"Pop from empty editor state stack";

bool Tagged(const TElement* E) { return !E->Tag().empty(); }

// Undoing an auto-correction: the live spell checker accepts the restored
// word from now on.
void AcceptRestoredWord(THtmlEditor* Ed) {
  if (!HtLiveSpellChecker || !Ed->CurrentIsText()) return;
  const String word = Ed->CurrentText()->GetWordAt(Ed->Caret.CurrentChar - 2);
  if (!word.empty()) HtLiveSpellChecker->AddWord(word);
}

}  // namespace

TElement* ElementByTagIndex(TElement* Body, int TagIndex) {
  if (!Body || TagIndex < 0) return nullptr;
  TElement* e = Body;
  while (e && TagIndex > 0) {
    e = e->NextElement();
    if (e && Tagged(e)) --TagIndex;
  }
  return e;
}

int TagIndexOf(TElement* Body, const TElement* E) {
  if (!Body || !E) return -1;
  if (E == Body) return 0;
  int count = 0;
  for (TElement* e = Body->NextElement(); e; e = e->NextElement()) {
    if (Tagged(e)) ++count;
    if (e == E) return Tagged(e) ? count : -1;
  }
  return -1;
}

// --- THtEditorState ---

THtEditorState::THtEditorState(THtmlEditor* E, TElement* Element) {
  CaretPosition = E->GetAbsoluteCaretPosition();
  if (TTextElement* t = E->CurrentIsText() ? E->CurrentText() : nullptr)
    CaretAtStart = t->FirstChar() >= E->Caret.CurrentChar;
  THtDocument* doc = E->Doc();
  if (doc && doc->Selection) {
    SelectionStart = doc->Selection->AbsoluteStart();
    SelectionEnd = doc->Selection->AbsoluteEnd();
    CellMode = doc->Selection->CellMode;
  }
  OffsetX = E->OffsetX;
  OffsetY = E->OffsetY;
  TElement* body = doc ? doc->Body() : nullptr;
  // A snapshot asked of the document itself holds the whole document (head
  // and styles included): the document it is restored into may have been
  // rebuilt without a body element of its own (a new or opened document).
  TagIndex = -1;
  if (Element && doc && Element != doc && body && body != doc) TagIndex = TagIndexOf(body, Element);
  if (TElement* c = E->Current(); c && !c->IsLineElement()) CurrentTagIndex = c->AbsoluteTagIndex();
  if (!doc) return;
  ElementCode = TagIndex < 0 ? doc->InnerHTML() : Element->OuterHTML();
  if (TagIndex < 0) DocTag = doc->Tag();
}

// --- THtEditorStateStack ---

THtEditorStateStack::THtEditorStateStack(THtmlEditor* AEditor) : Stack(NewObject<THtObjectList>(true)), Editor(AEditor) {}

THtEditorStateStack::~THtEditorStateStack() { FreeObject(Stack); }

void THtEditorStateStack::Clear() { Stack->Clear(); }

void THtEditorStateStack::ForgetElement(const TElement* E) {
  for (int i = 0; i < Count(); ++i)
    if (State(i)->TextElement == E) State(i)->TextElement = nullptr;
}

void THtEditorStateStack::PushOwned(THtEditorState* State) {
  Stack->Add(State);
  while (Stack->Count() > EditorHistoryLimit) Stack->Delete(0);
}

void THtEditorStateStack::Push(THtEditorState* State) {
  if (State) PushOwned(State);
}

void THtEditorStateStack::AddState(TElement* Element, THtEditorOperation Operation) {
  if (Editor->fDisableHistory) return;
  THtDocument* doc = Editor->Doc();
  if (Element && Element != doc) {
    const String& tag = Element->Tag();
    if (tag == u"tr" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot") {
      TElement* t = Element->Parent();
      while (t && t->Tag() != u"table") t = t->Parent();
      Element = t ? t : doc;
    }
  }
  if (Operation == eopTyping) {
    THtEditorState* last = Last();
    if (last && last->Operation == eopTyping && last->TextElement && last->TextElement == Editor->Current()) return;
  }
  TOwned<THtEditorState> state(NewObject<THtEditorState>(Editor, Element));
  state->Operation = Operation;
  if (Operation == eopTyping || Operation == eopBackspace) state->TextElement = Editor->Current();
  // Only a snapshot asked of the document itself (the new-document
  // command) may survive a rebuild from new HTML; one of the body, which
  // holds the same HTML, is an ordinary edit.
  const bool whole = !Element || Element == doc;
  PushOwned(state.release());
  if (this == Editor->History) Editor->FWholeSnapshotPending = whole;
}

void THtEditorStateStack::DeleteLastState() {
  if (Editor->fDisableHistory) return;
  if (Count() == 0) throw EHtmlEditorException(SPopFromEmpty);
  Stack->Delete(Count() - 1);
}

void THtEditorStateStack::RestoreState(THtEditorState* State, bool SaveCurrent) {
  THtmlEditor* ed = Editor;
  THtDocument* doc = ed->Doc();
  if (!State || !doc) return;
  TElement* body = doc->Body();
  TElement* target = State->TagIndex < 0 ? doc : (body && body != doc ? ElementByTagIndex(body, State->TagIndex) : nullptr);
  if (target) {
    if (SaveCurrent) {
      THtEditorStateStack* other = this == ed->History ? ed->RedoHistory : ed->History;
      other->AddState(target, eopOther);
    }
    ed->SetCurrent(nullptr);
    doc->Selection->Clear();
    if (target == doc) {
      // The restored tree brings its own skeleton: the document's tag and
      // its body (none: the document is its own).
      doc->SetTag(State->DocTag);
      doc->SetInnerHTML(State->ElementCode);
      auto* b = State->DocTag == u"body" ? nullptr : ObjectAs<TElement>(doc->NodebyName(u"body"));
      doc->BodyElement = b ? b : doc;
    } else {
      const bool body = target == doc->Body();
      target->SetOuterHTML(State->ElementCode);
      // The document falls back to itself when its body is freed.
      if (body)
        if (auto* b = ObjectAs<TElement>(doc->NodebyName(u"body"))) doc->BodyElement = b;
    }
  }
  // Typing after a restore starts a state of its own: the restored tree
  // may hold new elements at the addresses the states remember.
  for (THtEditorStateStack* s : {ed->History, ed->RedoHistory})
    for (int i = 0; i < s->Count(); ++i) s->State(i)->TextElement = nullptr;
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->Recalc();
  ed->Caret.SelectRight = State->CaretAtStart;
  ed->SetAbsoluteCaretPosition(State->CaretPosition);
  doc->Selection->CellMode = State->CellMode;
  doc->Selection->SetAbsoluteStart(State->SelectionStart);
  doc->Selection->SetAbsoluteEnd(State->SelectionEnd);
  if (TElement* c = ed->Current()) {
    ed->TextStyle.Assign(c);
    ed->LastStyle.Assign(c);
  }
  if (State->Operation == eopAutocorrect) AcceptRestoredWord(ed);
}

void THtEditorStateStack::PopState(bool Repaint) {
  if (Count() == 0) throw EHtmlEditorException(SPopFromEmpty);
  TOwned<THtEditorState> state(static_cast<THtEditorState*>(Stack->Extract(State(Count() - 1))));
  RestoreState(state.get(), true);
  state.reset();
  if (Repaint) Editor->Repaint();
  Editor->DocChanged(nullptr, eopOther, false);
  Editor->DisableCaret();
  try {
    if (Editor->Current()) Editor->ScrollIntoView(Editor->Current());
    Editor->UpdateCaret();
  } catch (...) {
    Editor->EnableCaret();
    throw;
  }
  Editor->EnableCaret();
}

// --- the editor's side ---

void THtmlEditor::DocChanged(TElement* TopElement, THtEditorOperation AOperation, bool ClearRedo) {
  if (TopElement) History->AddState(TopElement, AOperation);
  if (ClearRedo) RedoHistory->Clear();
  SetModified(true);
}

void THtmlEditor::SetModified(bool Value) {
  fChanged = Value;
  if (Value && fOnChange) fOnChange(this);
}

bool THtmlEditor::CanUndo() { return History->Count() > 0 && !GetReadOnly(); }
bool THtmlEditor::CanRedo() { return RedoHistory->Count() > 0 && !GetReadOnly(); }

void THtmlEditor::Undo() {
  if (CanUndo()) History->PopState(true);
}

void THtmlEditor::Redo() {
  if (CanRedo()) RedoHistory->PopState(true);
}

}  // namespace ht
