// Word prediction at the caret: the likely rest of the word being typed,
// painted faintly after the caret's run and inserted by Tab.
#include "editor/htmledit/editor.h"

namespace ht {

namespace {
bool IsBlankText(StringView S) {
  for (Char c : S)
    if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != 0xA0) return false;
  return true;
}

// Without leading and trailing spaces (U+00A0 too: the engine keeps a
// space at a line's edge as one) and control characters.
bool Trims(Char C) { return C <= u' ' || C == 0xA0; }
String Trimmed(StringView S) {
  size_t b = 0, e = S.size();
  while (b < e && Trims(S[b])) ++b;
  while (e > b && Trims(S[e - 1])) --e;
  return String(S.substr(b, e - b));
}
}  // namespace

void THtmlEditor::UpdatePrediction() {
  const bool had = !FPredictedWord.empty();
  FPredictedWord.clear();
  FPredictedTail.clear();
  THtLineBlock* r = HtWordPredictor ? CurrentRun(false) : nullptr;
  if (r && r->IsText()) {
    const String text = r->Text();
    // Only at the end of a word: what follows the caret in its run must be
    // blank.
    const int from = Caret.CurrentChar - r->Start;  // 0-based in the run
    const bool blankAfter =
        Caret.CurrentChar >= r->LastChar() || (from >= 0 && IsBlankText(StringView(text).substr(
                                                                 std::min<size_t>(size_t(from), text.size()))));
    if (blankAfter) {
      // What precedes on the caret's visual line.
      String prefix;
      for (THtLineBlock* b = r->LineStart(); b && b != r && b->SameLine(r); b = b->NextVisible())
        prefix += b->Text();
      String start = Trimmed(text);
      if (IsBlankText(start)) start.clear();
      FPredictedWord = HtWordPredictor->Predict(prefix, start);
      if (FPredictedWord.size() > start.size()) FPredictedTail = FPredictedWord.substr(start.size());
    }
  }
  if (had || !FPredictedWord.empty()) {
    // The tail is painted into the document's picture.
    if (FDoc) FDoc->PictureChanged();
    Repaint();
  }
}

bool THtmlEditor::AcceptPrediction() {
  if (FPredictedWord.empty() || !CanEdit()) return false;
  const String tail = FPredictedTail;
  AddString(tail + u" ");
  RepositionCaret();
  if (HtWordPredictor) UpdatePrediction();
  Repaint();
  return true;
}

}  // namespace ht
