// Live spell checking in the editor: the word check the document calls
// while it paints, the correction typing asks for, the spelling toolbar
// and the step to the next misspelled word.
#include <algorithm>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontext/worditem.h"
#include "editor/htmledit/editor.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {
constexpr char16_t kSpellListStyle[] =
    u"body {display: inline-block; background: window; border: solid 1px #8c8c8c; padding: 2px 0;"
    u" box-shadow: 2px 3px 5px rgba(0, 0, 0, 0.35)}";
}  // namespace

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
  FSpellWordAt = p;
  FSpellWord = WordAtCursor();
}

void THtmlEditor::HideSpellToolbar() {
  if (SpellToolbar && SpellToolbar->Showing()) SpellToolbar->Hide();
}

void THtmlEditor::SpellToolbarFollowScroll(float OldOffsetY) {
  (void)OldOffsetY;
  // A list left behind by its word would sit over other text.
  HideSpellToolbar();
}

void THtmlEditor::SpellToolbarFollowCaret() {
  if (!SpellToolbar || !SpellToolbar->Showing() || !FDoc) return;
  THtLineBlock* r = CurrentRun(false);
  bool same = r && r->Flags.Contains(trfSpellIncorrect) && WordAtCursor() == FSpellWord;
  if (same) {
    const TRectF rr = r->RealRect();
    same = FDoc->ClientToDestCanvas(TPoint{RoundEven(rr.Left), RoundEven(rr.Bottom)}) == FSpellWordAt;
  }
  if (!same) HideSpellToolbar();
}

void THtmlEditor::ShowSpellToolbar(int X, int Y, float AScale) {
  FreeAndNil(SpellToolbar);
  SpellToolbar = NewObject<THtEditContextPanel>(this, nullptr);
  SpellToolbar->SetScale(AScale);
  // A framed popup that cannot pass for text of the page, as wide as its
  // suggestions.
  SpellToolbar->FloatStyle = kSpellListStyle;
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
  auto* t = ObjectAs<TTextElement>(sel->RealStartElement());
  const int from = sel->RealStartPos(), to = sel->RealEndPos();
  if (t && sel->RealEndElement() == t && from >= 1 && to > from && static_cast<size_t>(to - 1) <= t->Content().size()) {
    // The word lies in one text: its characters change in place. Deleting
    // it first would leave a placeholder behind a block's last word.
    DocChanged(t->Parent(), eopOther, true);
    String s = t->Content();
    s.replace(static_cast<size_t>(from - 1), static_cast<size_t>(to - from), NewWord);
    t->SetAndPrepareContent(s);
    sel->Clear();
    Refresh(true);
    CarettoElement(t, from + static_cast<int>(NewWord.size()), true, false);
  } else {
    // Deleting and inserting would leave two undo states: the first one
    // already holds the whole word.
    const int states = History->Count();
    DeleteSelection(false, true, true);
    AddString(NewWord);
    while (History->Count() > states + 1) History->DeleteLastState();
  }
  CaretNextWord();
}

}  // namespace ht
