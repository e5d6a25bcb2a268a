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
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/measure.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"

namespace ht {

namespace {

String TokensText(const TCSSValue& V) {
  String s;
  for (const TCSSToken& t : V.Tokens) s += String(t.Name);
  return s;
}

// Whether E's computed style meets every criterion. A property E's style
// lacks meets a length or string criterion, a number criterion equal to
// the property's default, and a colour or keyword criterion of value 0.
bool StyleMatches(TElement* E, const TCSSCompiledValues& Criteria) {
  TBaseElementStyle* style = E->FStyle;
  if (!style) return false;
  for (int i = 0; i < Criteria.Count(); ++i) {
    const TCSSValue& c = Criteria[i];
    if (!c.Prop || c.Tokens.empty()) continue;
    PCSSValue v = style->FindProp(c.Prop->ID, true);
    if (v && v->Tokens.empty()) v = nullptr;
    switch (c.Prop->PropType) {
      case cptLength:
        if (v && TMeasure(v->Measure).ToPixels() != TMeasure(c.Measure).ToPixels()) return false;
        break;
      case cptNumber:
        if (v ? v->Tokens[0].AsFloat != c.Tokens[0].AsFloat : c.Tokens[0].AsFloat != c.Prop->Default) return false;
        break;
      case cptString:
        if (v && TokensText(*v) != TokensText(c)) return false;
        break;
      case cptColor:
      case cptEnum:
        if (v ? v->Tokens[0].Color != c.Tokens[0].Color : c.Tokens[0].Color != 0) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

TTextElement* VisibleText(TElement* E) {
  auto* t = ObjectAs<TTextElement>(E);
  return t && !t->IsLineBreak() && t->Visible() ? t : nullptr;
}

}  // namespace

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
  UpdateIME();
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

void THtmlEditor::SelectTextbyStyle(const String& CSS, TElement* FromElement) {
  if (!FDoc) return;
  TOwned<TCSSStyleSheet> sheet = MakeOwned<TCSSStyleSheet>();
  sheet->Parse(u"*{" + CSS + u"}");
  static const TCSSCompiledValues kNone;
  const TCSSCompiledValues& criteria = sheet->SectionCount() > 0 ? sheet->Section(0)->CompiledValues : kNone;
  TElement* from = FromElement && InDocument(FromElement, FDoc) ? FromElement : FDoc->Body();
  TTextElement *first = nullptr, *last = nullptr;
  for (TElement* e = from ? from->NextLineElement() : nullptr; e; e = e->NextLineElement()) {
    TTextElement* t = VisibleText(e);
    if (!t) continue;
    if (!StyleMatches(t, criteria)) {
      if (first) break;
      continue;
    }
    if (!first) first = t;
    last = t;
  }
  if (!first) return;
  TDocSelection* sel = FDoc->Selection;
  sel->StartPos = first->FirstChar();
  sel->SetStartElement(first);
  sel->EndPos = last->LastChar() + 1;
  sel->SetEndElement(last);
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
