// Text input: the framework's text-control interfaces on the editor, the
// input-method adapter that mirrors the caret's line into the platform text
// service and applies the service's changes to the document, the framework
// caret's show and hide, and the on-screen keyboard.
#include "editor/htmledit/ime.h"

#include <algorithm>
#include <cmath>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "framework/caret.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

// Keeps two copies of the text around the caret in step: the document's elements and the plain
// string held by the platform text service. MirrorLine flattens the caret's line, or the selected
// text, into EditorText and notes in TextAttrs which element supplied which characters; UpdateIME
// hands that string to the service. In the other direction IMEStateUpdated leads through
// OnIMEUpdated to UpdateEditor, which compares the two strings and passes the difference to an
// editing helper. The helpers find their elements through TextAttrs, so the mirror must match the
// document before they run. FImeProcessing keeps notifications caused by the code's own writes
// from looping back.
HT_IMPLEMENT_SIMPLE_CLASS(THtIMEAdapter, TObject)

namespace {

bool IsHighUnit(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowUnit(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The service's text as the document may hold it: surrogates only in
// pairs, no NUL, every line break a single LF.
String CleanServiceText(const String& S) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (IsHighUnit(c)) {
      // Appends both halves and steps past the low one; a high surrogate without its partner falls
      // through to the continue and is dropped.
      if (i + 1 < S.size() && IsLowUnit(S[i + 1])) {
        r += c;
        r += S[++i];
      }
      continue;
    }
    if (IsLowUnit(c) || c == 0) continue;
    if (c == u'\r') {
      // Skips the CR of a CR LF pair so that the pair gives one LF: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
      r += u'\n';
      continue;
    }
    r += c;
  }
  return r;
}

// A cut at Index (0-based) moved so it never parts a surrogate pair; Down
// moves it before the pair, else after it.
size_t PairSafe(const String& S, size_t Index, bool Down) {
  // Both ends of the string are valid cuts already, and an index past the end is brought back to
  // the size, so the lines below can read S[Index] and S[Index - 1].
  if (Index == 0 || Index >= S.size()) return std::min(Index, S.size());
  // With a pair at indexes 1 and 2, a cut at 2 moves to 1 when Down is set and to 3 otherwise.
  if (IsLowUnit(S[Index]) && IsHighUnit(S[Index - 1])) return Down ? Index - 1 : Index + 1;
  return Index;
}

}  // namespace

// Replaces characters one for one and so keeps the length. ApplyChange depends on this: it indexes
// the normalised string with positions and sizes taken from EditorText.
String NormalisedIMEText(const String& S) {
  String r = S;
  for (Char& c : r)
    if (c == u'\u00A0' || c == u'\n') c = u' ';
  return r;
}

// --- the adapter ---

void THtIMEAdapter::ElementDeleted(TElement* E) {
  for (THtTextAttr& a : TextAttrs)
    if (a.E == E) {
      // The entry is nulled rather than erased, so the indexes of the other entries stay valid;
      // the stale flag makes UpdateEditor mirror the line again before it edits.
      a.E = nullptr;
      FLineStale = true;
    }
  for (TElement*& p : FPendingRemoval)
    if (p == E) p = nullptr;
}

// Rebuilds EditorText, TextAttrs and EditorCaret from the document. With a selection the text is
// the selected text, the caret is 0 and there are no entries, so the methods that work by entry
// have nothing to act on.
void THtIMEAdapter::MirrorLine() {
  THtmlEditor& ed = *FEditor;
  EditorText.clear();
  EditorCaret = TPoint{0, 0};
  TextAttrs.clear();
  FLineStale = false;
  if (!ed.FDoc) return;
  if (ed.FDoc->Selection && !ed.FDoc->Selection->Empty()) {
    EditorText = ed.FDoc->GetSelectedText();
    return;
  }
  ed.DropStaleCaret();
  THtLineBlock* run = ed.CurrentRun(true);
  if (!run) return;
  for (THtLineBlock* b = run->WrappedLineStart(); b;) {
    // A break after some text ends the line without an entry. A break that comes first is let
    // through and gets an entry with Count 0, which gives a composition on an empty line an
    // element to start from.
    if (b->IsLineBreak() && !EditorText.empty()) break;
    TElement* e = b->E;
    // Generated content shows on the line but is no text of the page: an
    // entry for it would let the composition write into (and free) it.
    auto* t = InGeneratedContent(e) ? nullptr : ObjectAs<TTextElement>(e);
    if (t) {
      const bool empty = t->IsLineBreak();
      const String visible = empty ? String() : t->VisibleText();
      const int len = static_cast<int>(EditorText.size());
      // FirstChar counts from 1 while EditorCaret.X is the number of characters before the caret.
      // "Hello " and "world" get FirstChar 1 and 7; a caret before the third visible character of
      // "world" gives X = 6 + 3 - 1 = 8.
      TextAttrs.push_back(THtTextAttr{len + 1, static_cast<int32_t>(visible.size()), t});
      if (t == ed.fCurrent) EditorCaret.X = len + (empty ? 0 : t->VisibleCharIndex(ed.Caret.CurrentChar) - 1);
      EditorText += visible;
    }
    THtLineBlock* next = b->Next();
    while (next && next->E == e) next = next->Next();
    if (b->IsLineBreak() || !next || next->IsLineBreak() || !b->SameBlock(next)) break;
    b = next;
  }
  // A line of only the placeholder is empty: what is composed there
  // replaces it instead of keeping it as a trailing space.
  if (TextAttrs.size() == 1 && EditorText == String(1, kPlaceholderChar)) {
    EditorText.clear();
    TextAttrs[0].Count = 0;
    EditorCaret.X = 0;
  }
}

// Index of the last entry that starts before position P, which is the entry holding character P -
// 1. With entries starting at 1 and 7, P = 7 gives entry 0 and P = 8 gives entry 1, so a position
// on the border belongs to the left entry. Returns -1 only when there are no entries.
int THtIMEAdapter::AttrAt(int P) const {
  if (TextAttrs.empty()) return -1;
  int r = 0;
  for (int i = 0; i < static_cast<int>(TextAttrs.size()); ++i)
    if (TextAttrs[size_t(i)].FirstChar < P) r = i;
  return r;
}

void THtIMEAdapter::UpdateIME() {
  THtmlEditor& ed = *FEditor;
  if (!ed.FDoc) return;
  MirrorLine();
  TTextService* svc = ed.FTextService;
  if (!svc) return;
  const TTextCaret caret{EditorCaret.X, 0};
  // Restored, not cleared: a notification being handled keeps its guard.
  const bool was = ed.FImeProcessing;
  const String text = NormalisedIMEText(EditorText);
  // Setting the text only when it differs leaves a composition in progress undisturbed when the
  // service already holds the same line.
  if (svc->CombinedText() != text) {
    IMEText = text;
    ed.FImeProcessing = true;
    svc->SetText(IMEText);
    svc->SetCaretPosition(caret);
    ed.FImeProcessing = was;
  }
  if (svc->CaretPosition() != caret) {
    ed.FImeProcessing = true;
    svc->SetCaretPosition(caret);
    ed.FImeProcessing = was;
    IMECaret = EditorCaret;
  }
}

void THtIMEAdapter::OnIMEUpdated() {
  TTextService* svc = FEditor->FTextService;
  if (!svc) return;
  const TPoint caret{svc->CaretPosition().X, 0};
  const bool changed = svc->CombinedText() != IMEText || caret.X != IMECaret.X;
  // The flag swallows the echo of the adapter's own update; a notification
  // that brings a real change is never lost to it.
  FIgnoreNextUpdate = false;
  // IMEText and IMECaret hold the state last taken from the service, so a notification that
  // repeats it does not touch the document.
  if (changed) {
    IMEText = svc->CombinedText();
    IMECaret = caret;
    UpdateEditor();
  }
  MarkedText = svc->MarkedText();
}

// The reverse of the caret calculation in MirrorLine: walks the entries, subtracting their lengths
// from the service's caret until the rest fits into one.
void THtIMEAdapter::MoveCaretToIME() {
  if (TextAttrs.empty()) return;
  int r = std::max(0, IMECaret.X);
  for (const THtTextAttr& a : TextAttrs) {
    if (!a.E) continue;
    // The comparison includes equality, so a caret on a border stays at the end of the left entry.
    // With lengths 6 and 5, caret 6 is the end of the first entry, while caret 8 leaves 2 and
    // lands before the third character of the second.
    if (a.Count >= r) {
      auto* t = ObjectAs<TTextElement>(a.E);
      const int pos = t && !t->IsLineBreak() ? t->CharIndex(r + 1) : 1;
      FEditor->CarettoElement(a.E, pos, true, false);
      return;
    }
    r -= a.Count;
  }
  // The caret lies beyond the mirrored text, so it goes behind the last entry whose element still
  // exists.
  for (auto it = TextAttrs.rbegin(); it != TextAttrs.rend(); ++it) {
    if (!it->E) continue;
    auto* t = ObjectAs<TTextElement>(it->E);
    FEditor->CarettoElement(it->E, t && !t->IsLineBreak() ? t->LastChar() + 1 : 2, true, false);
    return;
  }
}

// Brings the document to the service's text. The order of the cases matters: a line break without
// a selection goes first, then a selection, because MirrorLine gives no entries for it and
// ApplyChange could do nothing; then an empty line with a pending typing style; the rest is a
// change within the line.
void THtIMEAdapter::UpdateEditor() {
  THtmlEditor& ed = *FEditor;
  if (!ed.FDoc) return;
  // A line changed under the mirror (an undo, a deletion elsewhere): the
  // caret's current line is mirrored again first.
  if (FLineStale || ed.DropStaleCaret()) MirrorLine();
  String M = CleanServiceText(IMEText);
  const String N = NormalisedIMEText(EditorText);
  if (M == N) {
    MoveCaretToIME();
    return;
  }
  ed.FDoc->ResetCache();
  const bool selected = ed.FDoc->Selection && !ed.FDoc->Selection->Empty();
  if (M.find(u'\n') != String::npos && !selected) {
    CommitLineBreak(M);
    return;
  }
  if (selected) {
    ReplaceSelection();
    return;
  }
  // The typing style was changed at the caret without text to carry it yet, so the composed text
  // has to take it on.
  const bool pending = ed.fCurrent && !ed.TextStyle.Same(ed.fCurrent);
  // Emptied text becomes the placeholder, so the line keeps an element the caret can stand in.
  if (M.empty()) M = String(1, kPlaceholderChar);
  if ((EditorText.empty() || EditorText == String(1, kPlaceholderChar)) && pending && ed.CurrentIsText()) {
    FillEmptyLine(M);
    return;
  }
  ApplyChange(M, pending);
}

// The composition committed a line break: what it typed before the break
// goes in first (nothing of it is lost), then the line splits as Enter does.
void THtIMEAdapter::CommitLineBreak(const String& M) {
  THtmlEditor& ed = *FEditor;
  const size_t at = M.find(u'\n');
  String rest = M;
  // With the line feeds gone, the nested UpdateEditor call cannot come back to this method. For
  // "ab\ncd" it writes "abcd" with the caret at 2, and the carriage return below then splits the
  // line there.
  rest.erase(std::remove(rest.begin(), rest.end(), u'\n'), rest.end());
  if (rest != NormalisedIMEText(EditorText)) {
    IMEText = rest;
    IMECaret = TPoint{static_cast<int>(at), 0};
    UpdateEditor();
  } else {
    IMECaret = TPoint{static_cast<int>(at), 0};
    MoveCaretToIME();
  }
  FIgnoreNextUpdate = true;
  const bool was = ed.FImeProcessing;
  // While this is set, the editor's own UpdateIME returns at once, so the service is not updated
  // halfway through the split; the adapter's UpdateIME below does it once the new line exists.
  ed.FImeProcessing = true;
  try {
    Char cr = u'\r';
    ed.ProcessKeyChar(cr);
    UpdateIME();
  } catch (...) {
    ed.FImeProcessing = was;
    throw;
  }
  ed.FImeProcessing = was;
}

void THtIMEAdapter::FillEmptyLine(const String& M) {
  THtmlEditor& ed = *FEditor;
  TTextElement* t = ed.CurrentText();
  if (!ed.CanEditElement(t)) return;
  ed.DocChanged(t->Parent(), eopOther, true);
  t->SetAndPrepareContent(M);
  ed.ApplyTypingStyle(t);
  ed.RecalcBlock(t);
  ed.SetModified(true);
  MirrorLine();
  MoveCaretToIME();
}

// Finds the changed stretch by comparing from both ends, then widens it to whole entries. The
// first entry receives all the new text of that stretch and the entries after it, up to the last
// affected one, are deleted, so formatting outside the stretch is kept.
void THtIMEAdapter::ApplyChange(const String& M, bool Pending) {
  const int lenE = static_cast<int>(EditorText.size()), lenM = static_cast<int>(M.size());
  const String N = NormalisedIMEText(EditorText);
  const int mn = std::min(lenM, lenE);
  // The 1-based position of the first difference. From "Hello world" to "Hello big world" the six
  // characters "Hello " match, so i becomes 7.
  int i = 1;
  while (i <= mn && N[size_t(i - 1)] == M[size_t(i - 1)]) ++i;
  // One more than the number of equal characters at the end: " world" matches in the same example,
  // so s becomes 7.
  int s = 1;
  while (s < mn && N[size_t(lenE - s)] == M[size_t(lenM - s)]) ++s;
  // Keeps the equal end from running into the equal start. From "aa" to "aaa" both scans would
  // claim the same letters; i is 3, so s is cut from 2 to 1.
  s = std::max(0, std::min(s, lenM - i + 1));
  if (TextAttrs.empty()) return;
  // The change starts in the caret's entry, or before it when the service
  // changed text ahead of the caret.
  const int first = std::min(AttrAt(EditorCaret.X + 1), AttrAt(i));
  // lenE - s + 1 is the last changed character of the old text, and AttrAt takes one more to find
  // the entry holding it.
  const int last = std::max(first, AttrAt(lenE - s + 2));
  const int lastEntry = static_cast<int>(TextAttrs.size()) - 1;
  const int from = std::clamp(TextAttrs[size_t(first)].FirstChar, 1, lenM + 1);
  // The stretch ends just before the next entry, moved by the change in length. With entries
  // "Hello " and "world" and the caret at 6, "Hello big world" gives 7 + (15 - 11) - 1 = 10, so
  // the first entry becomes "Hello big " and "world" is untouched.
  int to = last == lastEntry ? lenM : TextAttrs[size_t(last + 1)].FirstChar + (lenM - lenE) - 1;
  to = std::clamp(to, from - 1, lenM);
  const size_t a = PairSafe(M, size_t(from - 1), true), b = PairSafe(M, size_t(to), false);
  const String piece = b > a ? M.substr(a, b - a) : String();
  FPendingRemoval.clear();
  // Kept as a member so that ElementDeleted can null an element that dies before the loop below
  // reaches it.
  for (int k = first + 1; k <= last; ++k) FPendingRemoval.push_back(TextAttrs[size_t(k)].E);
  if (!piece.empty())
    SetPiece(first, last, piece, s, Pending);
  else
    RemoveEntry(first);
  for (TElement* e : FPendingRemoval)
    if (auto* t = ObjectAs<TTextElement>(e)) {
      if (t->Parent()) FEditor->DeleteTextElement(t);
    }
  FPendingRemoval.clear();
  MirrorLine();
  MoveCaretToIME();
}

void THtIMEAdapter::SetPiece(int First, int Last, const String& Piece, int S, bool Pending) {
  (void)Last;
  THtmlEditor& ed = *FEditor;
  THtTextAttr& entry = TextAttrs[size_t(First)];
  auto* t = ObjectAs<TTextElement>(entry.E);
  if (!t || !t->Parent() || !ed.CanEditElement(t)) {
    // Emptying the list cancels the deletions in ApplyChange too: if the first entry cannot take
    // the new text, the old text of the others must stay.
    FPendingRemoval.clear();
    return;
  }
  const int lenM = static_cast<int>(IMEText.size());
  ed.DocChanged(t->Parent(), eopTyping, true);
  String piece = Piece;
  if (t->IsLineBreak()) {
    while (!piece.empty() && (piece.back() == u' ' || piece.back() == kPlaceholderChar)) piece.pop_back();
    if (piece.empty()) return;
    TTextElement* n = ed.AddTextElement(nullptr, t, String());
    if (!n) return;
    // The entry has to follow the new element, since the split below counts from this entry's
    // start.
    entry.E = n;
    t = n;
  }
  t->SetAndPrepareContent(piece);
  ed.SetModified(true);
  if (Pending) {
    TTextElement *before = nullptr, *after = nullptr;
    // EditorCaret still holds the caret from before the change, so the cut falls where the
    // composed text begins. For "Hello" at FirstChar 1 with the caret at 5, the cut is 5 - 1 + 2 =
    // 6, the first character after the caret.
    ed.SplitTextElement(t, EditorCaret.X - entry.FirstChar + 2, before, after);
    TTextElement* right = after ? after : t;
    TTextElement *mid = nullptr, *rest = nullptr;
    ed.SplitTextElement(right, lenM + entry.FirstChar - S - EditorCaret.X + 1, mid, rest);
    if (mid) {
      ed.ApplyTypingStyle(mid);
      ed.Refresh(false);
    }
    ed.RecalcBlock(mid ? mid : right);
    MirrorLine();
    MoveCaretToIME();
  } else {
    ed.RecalcBlock(t);
    ed.Repaint();
  }
}

void THtIMEAdapter::RemoveEntry(int First) {
  THtmlEditor& ed = *FEditor;
  auto* t = ObjectAs<TTextElement>(TextAttrs[size_t(First)].E);
  if (!t || !t->Parent() || !ed.CanEditElement(t)) {
    FPendingRemoval.clear();
    return;
  }
  ed.DocChanged(t->Parent(), eopOther, true);
  // Both neighbours are read before the deletion, while the entries still describe the line.
  TElement* prev = First > 0 ? TextAttrs[size_t(First - 1)].E : nullptr;
  TElement* next = First + 1 < static_cast<int>(TextAttrs.size()) ? TextAttrs[size_t(First + 1)].E : nullptr;
  ed.DeleteTextElement(t);
  ed.SetModified(true);
  for (TElement* e : {prev, next})
    if (auto* n = ObjectAs<TTextElement>(e))
      if (n->Parent() && !n->IsLineBreak()) n->SetAndPrepareContent(n->VisibleText());
  ed.Refresh(true);
}

// The composition replaces the selection: the selection goes, and the text
// the composition added is typed at the caret.
void THtIMEAdapter::ReplaceSelection() {
  THtmlEditor& ed = *FEditor;
  const String M = CleanServiceText(IMEText), N = NormalisedIMEText(EditorText);
  const size_t lenM = M.size(), lenN = N.size(), mn = std::min(lenM, lenN);
  size_t prefix = 0;
  while (prefix < mn && N[prefix] == M[prefix]) ++prefix;
  // The suffix is limited to what the prefix left over, so no character is counted twice. With
  // "cat" selected and "cats" from the service, the prefix is 3, the suffix 0 and the added text
  // "s".
  size_t suffix = 0;
  while (suffix < mn - std::min(mn, prefix) && N[lenN - 1 - suffix] == M[lenM - 1 - suffix]) ++suffix;
  const size_t a = PairSafe(M, prefix, true), b = PairSafe(M, lenM - suffix, false);
  String added = b > a ? M.substr(a, b - a) : String();
  added.erase(std::remove(added.begin(), added.end(), u'\n'), added.end());
  FIgnoreNextUpdate = true;
  ed.DeleteSelection(false, true, false);
  if (!ed.fCurrent) ed.CaretStart();
  auto* t = ObjectAs<TTextElement>(ed.fCurrent);
  if (!t || t->IsLineBreak() || added.empty() || !ed.CanEditElement(t)) return;
  String text = t->Text();
  const bool placeholder = text == String(1, kPlaceholderChar);
  // CurrentChar counts from 1. In "abcd" with CurrentChar 3, adding "X" at offset 2 gives "abXcd"
  // and CurrentChar 4, right behind the new letter. A lone placeholder is replaced instead of
  // being kept beside the text.
  const size_t at = placeholder ? 0 : size_t(std::clamp<int>(ed.Caret.CurrentChar - 1, 0, int(text.size())));
  text = placeholder ? added : text.substr(0, at) + added + text.substr(at);
  ed.DocChanged(t->Parent(), eopTyping, true);
  t->SetAndPrepareContent(text);
  ed.Caret.CurrentChar = std::min<int>(int(at + added.size()) + 1, int(text.size()) + 1);
  ed.SetModified(true);
  ed.FDoc->Recalc();
  ed.UpdateCaret();
  ed.Repaint();
  // Calls the adapter's own method, because the editor's UpdateIME does nothing while
  // IMEStateUpdated is running. It replaces the selected text in the service with the caret's
  // line.
  UpdateIME();
}

// --- the editor's side ---

void THtmlEditor::UpdateIME() {
  if (!FImeProcessing && FImeAdapter) FImeAdapter->UpdateIME();
}

void THtmlEditor::SetKeyboardType(int Value) { (void)Value; }
int THtmlEditor::GetKeyboardType() { return 0; }
void THtmlEditor::SetReturnKeyType(int Value) { (void)Value; }
int THtmlEditor::GetReturnKeyType() { return 0; }
bool THtmlEditor::IsPassword() { return false; }

void THtmlEditor::DeleteSelection() { DeleteSelection(true, true, true); }
void THtmlEditor::CopyToClipboard() { CopySelectiontoClipboard(); }
void THtmlEditor::CutToClipboard() { CutSelectiontoClipboard(); }
void THtmlEditor::PasteFromClipboard() { PastefromClipboard(); }
void THtmlEditor::SelectWord() {}
void THtmlEditor::GoToTextEnd() {}
void THtmlEditor::GoToTextBegin() {}
void THtmlEditor::Replace(int StartPos, int Length, const String& Str) {
  (void)StartPos;
  (void)Length;
  (void)Str;
}

// The point lies one font size below the top of the caret, at the caret's scaled position plus the
// control's own; without a current element the font size counts as 0.
TPointD THtmlEditor::GetTargetClausePointF() {
  const double font = fCurrent ? static_cast<double>(TextStyle.GetFontSize()) : 0.0;
  return TPointD{X() + double(ScaleToScreen(Caret.X)), Y() + double(ScaleToScreen(Caret.Y)) + font};
}

void THtmlEditor::StartIMEInput() {
  // IMEStateUpdated passes service changes on only while this flag is set.
  FImeInput = true;
  UpdateIME();
}

void THtmlEditor::EndIMEInput() {
  FImeInput = false;
  // A composition that ended without emptying its marked text must not
  // keep swallowing that character when it is typed on the keyboard.
  if (FImeAdapter) FImeAdapter->MarkedText.clear();
  UpdateIME();
}

void THtmlEditor::IMEStateUpdated() {
  // Drops the notifications that the adapter's own SetText and SetCaretPosition calls raise, and
  // changes to a read-only document.
  if (FImeProcessing || GetReadOnly() || !FImeAdapter) return;
  FImeProcessing = true;
  try {
    if (FImeInput && FDoc) FImeAdapter->OnIMEUpdated();
  } catch (...) {
    // Cleared before the exception goes on; left set, it would make the editor ignore every later
    // notification.
    FImeProcessing = false;
    throw;
  }
  FImeProcessing = false;
}

String THtmlEditor::GetSelection() { return FDoc ? FDoc->GetSelectedText() : String(); }

TRectD THtmlEditor::GetSelectionRect() {
  TDocSelection* sel = FDoc ? FDoc->Selection : nullptr;
  // Document coordinates are scaled first and the scroll offset is subtracted afterwards, so the
  // offset is in screen units.
  auto toControl = [this](float DocX, float DocY) {
    return TPointD{double(ScaleToScreen(static_cast<int>(std::lround(DocX)))) - OffsetX,
                   double(ScaleToScreen(static_cast<int>(std::lround(DocY)))) - OffsetY};
  };
  if (sel && !sel->Empty()) {
    TElement* s = sel->RealStartElement();
    TElement* e = sel->RealEndElement();
    if (!s || !e) return TRectD{};
    TPointF tl{};
    if (s->IsText()) {
      tl = s->CharPoint(sel->RealStartPos(), false);
    } else {
      const TRectF r = s->Rects(0);
      tl = TPointF{r.Left + s->GetSurfaceLeft(), r.Top + s->GetSurfaceTop()};
    }
    const TRectF er = e->Rects(std::max(0, e->EndLine()));
    const TPointD a = toControl(tl.X, tl.Y), b = toControl(er.Left, er.Top);
    return TRectD{a.X, a.Y, b.X, b.Y};
  }
  // Without a selection the result is a one by one rectangle at the caret, which needs no scroll
  // offset here, just as in ShowCaret.
  if (fCaretVisible) {
    const double x = ScaleToScreen(Caret.X), y = ScaleToScreen(Caret.Y);
    return TRectD{x, y, x + 1, y + 1};
  }
  return TRectD{};
}

TRectD THtmlEditor::GetSelectionBounds() {
  if (FDoc && FDoc->Selection && !FDoc->Selection->Empty())
    return TRectD{0, 0, FTextService ? double(FTextService->CombinedText().size()) : 0.0, 0};
  return TRectD{};
}

TPointD THtmlEditor::GetSelectionPointSize() { return TPointD{3, 3}; }

// Looks only at the element holding the caret, not at the whole document.
bool THtmlEditor::HasText() {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  return t && !t->Text().empty();
}

TObject* THtmlEditor::GetObject() { return FMXCaret; }

void THtmlEditor::ShowCaret() {
  if (!fEditorOptions.Contains(eoCaretVisible) || !FMXCaret) return;
  const double h = ScaleToScreen(Caret.Height);
  FMXCaret->BeginUpdate();
  try {
    if (FMXCaret->Width() != 1 || FMXCaret->Height() != h) FMXCaret->SetSize(1, h);
    MoveFMXCaret(ScaleToScreen(Caret.X), ScaleToScreen(Caret.Y));
    FMXCaret->Show();
  } catch (...) {
    // BeginUpdate and EndUpdate must stay paired on the error path as well.
    FMXCaret->EndUpdate();
    throw;
  }
  FMXCaret->EndUpdate();
}

void THtmlEditor::HideCaret() {
  if (fEditorOptions.Contains(eoCaretVisible) && FMXCaret) FMXCaret->Hide();
}

void THtmlEditor::VirtualKeyboardChanged(bool KeyboardVisible, const TRect& Bounds) {
  // An editor without focus ignores the keyboard, except when it hides and this editor still has
  // an offset to take back.
  if (!IsFocused() && (KeyboardVisible || VirtualKeyboardOffset == 0)) return;
  if (!KeyboardVisible) {
    VirtualKeyboardOffset = 0;
    RealignContent();
    return;
  }
  const TPointD top = ScreenToLocal(TPointD{double(Bounds.Left), double(Bounds.Top)});
  // The height the keyboard covers: with a client height of 800 and the keyboard's top at local
  // 500 the offset is 300. The content is realigned with it before the caret is placed, so that
  // scrolling works with the reduced area.
  VirtualKeyboardOffset = static_cast<int>(std::nearbyint(ClientHeight() - top.Y));
  RealignContent();
  // Placed again (UpdateCaret would keep it where it is), the caret
  // scrolls into the part the keyboard leaves.
  if (ScaleToDocument(static_cast<float>(top.Y)) < Caret.Y && fCurrent && !fCaretDisabled)
    CarettoElement(fCurrent, Caret.CurrentChar, false, false);
}

}  // namespace ht
