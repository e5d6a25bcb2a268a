// Words: spans of runs that text splitting produced as word pieces, joined
// across the places where inline elements open or close ("ab<b>cd</b>" is
// one word) and ended by spaces, blanks, line breaks and hidden runs.
// Elements enumerate the words of their own flow, the document those of
// every flow in document order; a block is looked up through the host's
// OnSpellCheck when it is first painted, and the runs of its misspelled
// words get trfSpellIncorrect, which painting underlines.
#include <algorithm>

#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

bool Accepted(const THtLineBlock* R, bool LettersOnly) {
  return IsWordRun(R) && (!LettersOnly || R->IsLetters());
}

bool IsApostrophe(Char C) { return C == u'\'' || C == 0x2019; }

// A run of one typographic apostrophe between letters ("isn’t"): text
// splitting keeps only the ASCII apostrophe inside a word's run, so the
// word walk bridges the other one itself.
bool InnerApostrophe(const THtLineBlock* R) {
  if (!IsWordRun(R) || R->Count != 1 || R->Text() != u"\u2019") return false;
  const THtLineBlock* n = R->NextBlock();
  return n && IsWordRun(n) && n->IsLetters();
}

// Grows a word that starts at Start along its flow: over word runs and
// inline edges, then back off the edges at its end.
void ExtendWord(THtWord& W, THtLineBlock* Start, bool LettersOnly) {
  W.StartBlock = Start;
  THtLineBlock* e = Start;
  for (THtLineBlock* n = e->NextBlock();
       n && (Accepted(n, LettersOnly) || IsInlineEdge(n) || (LettersOnly && InnerApostrophe(n))); n = n->NextBlock())
    e = n;
  while (e != Start && IsInlineEdge(e)) e = e->PreviousBlock();
  W.EndBlock = e;
}

// The text a word is looked up by: without the apostrophes or grave accents
// that close a quotation or a plural possessive ('strict', the students').
String SpellingText(String S) {
  while (!S.empty() && (IsApostrophe(S.back()) || S.back() == u'`')) S.pop_back();
  return S;
}

bool IsBreakRun(const THtLineBlock* R) { return !IsWordRun(R) && !IsInlineEdge(R); }

// Whether the text from Start up to the next space, line break or other
// non-word run is a web or mail address ("https://...", "www.", "a@b"):
// its pieces are names, not words of the language.
bool AddressFrom(const THtLineBlock* Start) {
  String token;
  for (const THtLineBlock* r = Start; r && !IsBreakRun(r); r = r->NextBlock())
    if (IsWordRun(r)) token += r->Text();
  if (token.find(u"://") != String::npos) return true;
  if (token.size() > 4 && SameText(StringView(token).substr(0, 4), u"www.")) return true;
  const size_t at = token.find(u'@');
  return at != String::npos && at > 0 && at + 1 < token.size();
}

// Whether a space or other break lies between two runs of one flow, From
// coming first.
bool BreakBetween(const THtLineBlock* From, const THtLineBlock* To) {
  for (const THtLineBlock* r = From ? From->NextBlock() : nullptr; r && r != To; r = r->NextBlock())
    if (IsBreakRun(r)) return true;
  return false;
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
  // Words of a web or mail address, and words holding digits ("x86",
  // "utf8"), are names rather than words of a language: not looked up, as
  // words starting with a digit are not.
  THtWord w;
  const THtLineBlock* prevEnd = nullptr;
  bool address = false;
  for (bool found = TElement::GetFirstWord(w); found; found = GetNextSiblingWord(w, true)) {
    // Each token is scanned once, when its first word is met.
    if (!prevEnd || BreakBetween(prevEnd, w.StartBlock)) address = AddressFrom(w.StartBlock);
    prevEnd = w.EndBlock;
    const String text = SpellingText(w.Text());
    if (text.empty() || !w.StartBlock->IsLetters() || address ||
        std::any_of(text.begin(), text.end(), IsDigit))
      continue;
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
