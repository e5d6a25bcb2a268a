// Live spell checking in the editor: the word check the document calls
// while it paints, the correction typing asks for, the spelling toolbar
// and the step to the next misspelled word.
#include <algorithm>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontext/worditem.h"
#include "editor/htmledit/editor.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "htutils/strutils.h"

namespace ht {

bool THtmlEditor::DoSpellCheck(TElement* Element, const String& Word) {
  if (ComponentState().Contains(csDesigning)) return true;
  if (Word.size() < 2) return true;
  if (fOnSpellCheck) return fOnSpellCheck(Element, Word);
  if (HtLiveSpellChecker) return HtLiveSpellChecker->CheckWord(Word, String());
  return true;
}

bool THtmlEditor::DoWordCorrection(TElement* E, const String& AWord, String& NewWord) {
  if (fOnWordCorrection) return fOnWordCorrection(E, AWord, NewWord);
  if (HtLiveSpellChecker) return HtLiveSpellChecker->Autocorrect(AWord, NewWord, String());
  return false;
}

void THtmlEditor::SetSpellChecking(bool Value) {
  const bool changed = Value != fSpellChecking;
  fSpellChecking = Value;
  if (!FDoc) return;
  FDoc->SpellChecking = Value;
  if (!changed) return;
  // Containers painted while checking was off count as checked: they are
  // checked again when next painted.
  if (Value)
    for (TElement* e = FDoc; e; e = e->NextElement()) e->Flags.Exclude(efSpellChecked);
  FDoc->PictureChanged();
  Repaint();
}

void THtmlEditor::SetOnSpellCheck(TSpellCheckEvent Value) { fOnSpellCheck = std::move(Value); }

void THtmlEditor::ShowNextMisspelledWord() {
  if (!FDoc) return;
  HideAllToolbars();
  if (!fCurrent) CaretStart();
  THtLineBlock* r = CurrentRun(false);
  if (!r) return;
  for (r = r->NextVisible(); r; r = r->NextVisible()) {
    if (!r->IsText()) continue;
    if (auto* c = r->E ? ObjectAs<TElement>(r->E->Container) : nullptr)
      if (!c->Flags.Contains(efSpellChecked)) c->ProcessSpellcheck();
    if (r->Flags.Contains(trfSpellIncorrect)) break;
  }
  if (!r) return;  // no wrap-around
  CarettoElement(r->E, r->Start, true, false);
  SelectWordAtCursor();
  FShowSpellCheckerAfterScroll = true;
  ScrollSelectionIntoCenter();
  ShowSpellcheckerSuggestions();
}

void THtmlEditor::ShowSpellcheckerSuggestions() {
  if (!fSpellChecking || !HtLiveSpellChecker || !FDoc) return;
  THtLineBlock* r = CurrentRun(false);
  if (!r || !r->Flags.Contains(trfSpellIncorrect)) {
    HideAllToolbars();
    return;
  }
  const TRectF rr = r->RealRect();
  const TPoint p = FDoc->ClientToDestCanvas(TPoint{RoundEven(rr.Left), RoundEven(rr.Bottom)});
  ShowSpellToolbar(p.X, std::max(0, p.Y + 3), 1.0f);
}

void THtmlEditor::ShowSpellToolbar(int X, int Y, float AScale) {
  FreeAndNil(SpellToolbar);
  SpellToolbar = NewObject<THtEditContextPanel>(this, nullptr);
  SpellToolbar->SetScale(AScale);
  const String word = WordAtCursor();
  const std::vector<String> suggestions =
      HtLiveSpellChecker ? HtLiveSpellChecker->Suggest(word, String()) : std::vector<String>();
  for (const String& s : suggestions) {
    AddWordItem(SpellToolbar, u"THtEditContextSpellItem", s);
    SpellToolbar->Add(FindEditContextItemClass(u"THtEditContextLineBreak"));
  }
  AddWordItem(SpellToolbar, u"THtEditContextSpellAddItem", word);
  const TPoint p = DocToScreenPoint(TPointD{double(X), double(Y)});
  SpellToolbar->Show(p.X, p.Y);
  if (THtFloatWindow* w = SpellToolbar->Window()) w->SetAlphaBlend(255);
}

void THtmlEditor::ReplaceWordAtCursor(const String& NewWord) {
  if (!FDoc || !CanEdit()) return;
  SelectWordAtCursor();
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  // Deleting and inserting would leave two undo states: the first one
  // already holds the whole word.
  const int states = History->Count();
  DeleteSelection(false, true, true);
  AddString(NewWord);
  while (History->Count() > states + 1) History->DeleteLastState();
  CaretNextWord();
}

}  // namespace ht
