// Saving, the selection as a whole, and the queries that ask for words,
// elements and generated HTML. Most delegate to the document and add the
// editor's own bookkeeping: the current file, the modified flag and the
// repaint.
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

// The caret text, or nil when the caret is not in a live text of this
// document (a caret left on a removed element must not be read).
TTextElement* THtmlEditor::CaretTextOrNil() {
  if (!FDoc || !fCurrent || !InDocument(fCurrent, FDoc)) return nullptr;
  return ObjectAs<TTextElement>(fCurrent);
}

void THtmlEditor::SavetoFile(const String& FileName) {
  if (FDoc) FDoc->SavetoFile(FileName, fDefaultEncoding);
  CurrentFile = FileName;
  SetModified(false);
  if (fAfterSave) fAfterSave(this);
}

void THtmlEditor::SelectAll() {
  if (!FDoc) return;
  FDoc->Selection->SelectAll();
  Repaint();
}

void THtmlEditor::ResetSelection() {
  if (!FDoc) return;
  FDoc->Selection->Clear();
  Repaint();
}

bool THtmlEditor::Selected() { return FDoc && !FDoc->Selection->IsEmpty(); }

void THtmlEditor::SelectWordAtCursor() {
  TTextElement* t = CaretTextOrNil();
  if (!t || t->IsLineBreak()) return;
  THtLineBlock* run = CurrentRun(false);
  if (!run) return;
  run->SelectWordAt(Caret.CurrentChar, true, true);
  Repaint();
}

TElement* THtmlEditor::GetElementbyAbsolutePosition(int Value, bool SelectRight) {
  return FDoc ? FDoc->GetElementbyAbsolutePosition(Value, SelectRight) : nullptr;
}

String THtmlEditor::WordAt(int ScreenX, int ScreenY, TTextElement*& E, int& CharPos) {
  if (!FDoc) return String();
  TElement* nearest = nullptr;
  FDoc->GetNearestElement(ScaleToDocument(OffsetX + ScreenX), ScaleToDocument(OffsetY + ScreenY), nearest, CharPos);
  auto* t = ObjectAs<TTextElement>(nearest);
  if (!t) return String();
  E = t;
  return t->GetWordAt(CharPos);
}

String THtmlEditor::WordAtCursor() {
  TTextElement* t = CaretTextOrNil();
  return t ? t->GetWordAt(Caret.CurrentChar) : String();
}

String THtmlEditor::CreateSearchResult(const String& S) {
  return FDoc ? FDoc->CreateSearchResult(S, true) : String();
}

String THtmlEditor::CreateTableofContents() { return FDoc ? FDoc->CreateTableofContents() : String(); }

}  // namespace ht
