// Words: spans of runs that text splitting produced as word pieces, joined
// across the places where inline elements open or close ("ab<b>cd</b>" is
// one word) and ended by spaces, blanks, line breaks and hidden runs.
// Elements enumerate the words of their own flow, the document those of
// every flow in document order; a block is looked up through the host's
// OnSpellCheck when it is first painted, and the runs of its misspelled
// words get trfSpellIncorrect, which painting underlines.
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

bool Accepted(const THtLineBlock* R, bool LettersOnly) {
  return IsWordRun(R) && (!LettersOnly || R->IsLetters());
}

// Grows a word that starts at Start along its flow: over word runs and
// inline edges, then back off the edges at its end.
void ExtendWord(THtWord& W, THtLineBlock* Start, bool LettersOnly) {
  W.StartBlock = Start;
  THtLineBlock* e = Start;
  for (THtLineBlock* n = e->NextBlock(); n && (Accepted(n, LettersOnly) || IsInlineEdge(n)); n = n->NextBlock())
    e = n;
  while (e != Start && IsInlineEdge(e)) e = e->PreviousBlock();
  W.EndBlock = e;
}

// The runs of W in order, Proc called on each; stops at the chain's end
// should EndBlock not follow StartBlock.
template <typename P>
void ForEachRun(const THtWord& W, P Proc) {
  for (THtLineBlock* r = W.StartBlock; r; r = r->NextBlock()) {
    Proc(r);
    if (r == W.EndBlock) break;
  }
}

}  // namespace

// --- the word record ------------------------------------------------------------------

String THtWord::Text() const {
  String s;
  ForEachRun(*this, [&](THtLineBlock* r) { s += r->Text(); });
  return s;
}

bool THtWord::InSelection() const {
  if (!StartBlock || !StartBlock->E->Document) return false;
  TDocSelection* sel = StartBlock->E->Document->Selection;
  if (!sel || sel->IsEmpty()) return false;
  bool in = false;
  ForEachRun(*this, [&](THtLineBlock* r) { in = in || sel->InSelection(r->E); });
  return in;
}

int THtWord::AbsoluteStart() const {
  return StartBlock ? StartBlock->E->AbsoluteLinePosition() + StartBlock->Start : 0;
}

int THtWord::AbsoluteEnd() const {
  return EndBlock ? EndBlock->E->AbsoluteLinePosition() + EndBlock->Start + EndBlock->Count - 1 : 0;
}

void THtWord::Select() const {
  if (!StartBlock || !EndBlock || !StartBlock->E->Document) return;
  TDocSelection* sel = StartBlock->E->Document->Selection;
  if (!sel) return;
  // Starts afresh: the setters check the new start against the old end, so
  // an earlier selection in another table cell would turn the word's
  // selection into one of whole cells.
  sel->Clear();
  sel->SetStartElement(StartBlock->E);
  sel->StartPos = StartBlock->Start;
  sel->SetEndElement(EndBlock->E);
  sel->EndPos = EndBlock->LastChar() + 1;
}

// --- the words of one flow --------------------------------------------------------------

bool TElement::GetFirstWord(THtWord& W) {
  W.StartBlock = nullptr;
  return GetNextSiblingWord(W, true);
}

bool TElement::GetNextSiblingWord(THtWord& W, bool LettersOnly) {
  if (!SelfFlow) return false;
  THtLineBlock* r = W.StartBlock && W.EndBlock ? W.EndBlock->NextBlock() : SelfFlow->FirstBlock;
  while (r && !Accepted(r, LettersOnly)) r = r->NextBlock();
  if (!r) return false;
  ExtendWord(W, r, LettersOnly);
  return true;
}

void TElement::ProcessSpellcheck() {
  Flags.Include(efSpellChecked);
  if (!Document || !Document->OnSpellCheck || !Document->SpellChecking) return;
  // The element's own flow only: the document's GetFirstWord would start
  // with the words of every block, each of which looks up its own.
  THtWord w;
  for (bool found = TElement::GetFirstWord(w); found; found = GetNextSiblingWord(w, true)) {
    const String text = w.Text();
    if (text.empty() || !w.StartBlock->IsLetters()) continue;
    const bool correct = Document->OnSpellCheck(w.StartBlock->E, text);
    ForEachRun(w, [&](THtLineBlock* r) {
      if (!r->IsText()) return;
      if (correct)
        r->Flags.Exclude(trfSpellIncorrect);
      else
        r->Flags.Include(trfSpellIncorrect);
    });
  }
}

// --- the words of the document ----------------------------------------------------------

bool THtDocument::GetFirstWord(THtWord& W) {
  W.StartBlock = nullptr;
  return GetNextWord(W, false);
}

bool THtDocument::GetNextWord(THtWord& W, bool LettersOnly) {
  THtLineBlock* r;
  if (W.StartBlock && W.EndBlock) {
    r = W.EndBlock->Next();
  } else {
    r = FirstRun();
    if (!r && SelfFlow) r = SelfFlow->FirstBlock;
  }
  while (r && !(Accepted(r, LettersOnly) && r->E->Visible())) r = r->NextVisible();
  if (!r) return false;
  ExtendWord(W, r, LettersOnly);
  return true;
}

bool THtDocument::ReplaceWord(THtWord& W, const String& NewText) {
  if (!W.StartBlock || !W.EndBlock) return false;
  const int a = W.AbsoluteStart();
  W.Select();
  if (Selection) Selection->SetText(NewText);
  // The runs of W may be gone: the word is found again from the start.
  W = THtWord{};
  THtWord w;
  for (bool found = GetFirstWord(w); found; found = GetNextWord(w, false))
    if (w.AbsoluteStart() >= a) {
      W = w;
      return true;
    }
  return false;
}

}  // namespace ht
