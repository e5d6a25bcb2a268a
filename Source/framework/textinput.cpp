/*
 * Holds one line of text with a caret for a control and shows an input method's composition in it.
 * FBase and FBaseCaret keep the text and insertion point without the marked text, and
 * ChangeComposition rebuilds FText from them, so a new marked string replaces the last one.
 * StartComposition has to come first, because ChangeComposition and Commit do nothing outside a
 * composition. The control hears of edits through ITextInput, when it has given one.
 */
#include "framework/textinput.h"

#include <algorithm>

#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TTextService, TObject)

TTextService* TPlatform::CreateTextService(TControl* Owner, ITextInput* Input) {
  return NewObject<TTextService>(Owner, Input);
}

namespace {

// The length itself is a valid index, the caret after the last character: for "abc", -1 gives 0
// and 9 gives 3.
int32_t ClampIndex(int64_t X, const String& Text) {
  return static_cast<int32_t>(std::clamp<int64_t>(X, 0, static_cast<int64_t>(Text.size())));
}

}  // namespace

void TTextService::SetText(const String& Value) {
  FText = Value;
  FBase = Value;
  FCaret.X = ClampIndex(FCaret.X, FText);
  FBaseCaret = FCaret.X;
}

void TTextService::SetCaretPosition(const TTextCaret& Value) {
  FCaret.X = ClampIndex(Value.X, FText);
  FCaret.Y = 0;
  // While composing, the base caret stays put, since the next marked text goes in there.
  if (!FComposing) FBaseCaret = FCaret.X;
}

void TTextService::EnterControl() { FEntered = true; }

void TTextService::ExitControl() {
  // Leaving the control ends what the input method composed.
  if (FComposing) EndComposition();
  FEntered = false;
}

void TTextService::Updated() {
  if (FInput) FInput->IMEStateUpdated();
}

void TTextService::StartComposition() {
  if (FComposing) return;
  FComposing = true;
  FBase = FText;
  FBaseCaret = ClampIndex(FCaret.X, FText);
  FMarked.clear();
  if (FInput) FInput->StartIMEInput();
}

void TTextService::ChangeComposition(const String& Marked, int MarkedCaret) {
  if (!FComposing) return;
  const int32_t at = ClampIndex(FBaseCaret, FBase);
  // Base "abcd" with base caret 2, Marked "xy" and MarkedCaret 1 give "abxycd" with the caret at
  // 3.
  FText = FBase.substr(0, size_t(at)) + Marked + FBase.substr(size_t(at));
  FMarked = Marked;
  FCaret = TTextCaret{at + ClampIndex(MarkedCaret, Marked), 0};
  Updated();
}

bool TTextService::Commit(const String& Text) {
  if (!FComposing) return false;
  const int32_t at = ClampIndex(FBaseCaret, FBase);
  // The committed text is part of the base a further composition shows in.
  FBase = FBase.substr(0, size_t(at)) + Text + FBase.substr(size_t(at));
  // The composition stays open, so text marked next appears after the committed text.
  FBaseCaret = at + static_cast<int32_t>(Text.size());
  FText = FBase;
  FMarked.clear();
  FCaret = TTextCaret{FBaseCaret, 0};
  Updated();
  return true;
}

void TTextService::EndComposition() {
  if (!FComposing) return;
  // Cleared before the control is called, so that Composing() already answers false inside
  // EndIMEInput.
  FComposing = false;
  FMarked.clear();
  if (FInput) FInput->EndIMEInput();
}

void TTextService::DeleteSurrounding(int Offset, int Count) {
  if (Count <= 0) return;
  // The sum is 64-bit, so a large Offset cannot overflow. In "abcdef" with the caret at 4, Offset
  // -2 and Count 3 remove 2 to 5, leaving "abf" with the caret at 2.
  const int64_t from = std::clamp<int64_t>(int64_t(FCaret.X) + Offset, 0, int64_t(FText.size()));
  const int64_t to = std::clamp<int64_t>(from + Count, from, int64_t(FText.size()));
  FText.erase(size_t(from), size_t(to - from));
  if (FCaret.X > from) FCaret.X = static_cast<int32_t>(std::max<int64_t>(from, FCaret.X - (to - from)));
  // Before anything is marked the text is the base: a composition that
  // follows keeps the deletion.
  if (!FComposing || FMarked.empty()) {
    FBase = FText;
    FBaseCaret = FCaret.X;
  }
  Updated();
}

void TTextService::MoveCaret(int X) {
  FCaret = TTextCaret{ClampIndex(X, FText), 0};
  if (!FComposing) FBaseCaret = FCaret.X;
  Updated();
}

}  // namespace ht
