// The keyboard map: every key the form routes to the editor. A press
// arrives as a key-code event (KeyChar 0) and then, when it types, one
// character event per UTF-16 unit (Key 0); Backspace, Tab, Enter and
// Escape come as key codes only, Ctrl+Backspace as the character DEL
// alone (framework/forms.h). Characters go to ProcessKeyChar, key codes
// through the shortcut table below.
#include <algorithm>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/history.h"
#include "framework/inputstate.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

using namespace keymods;

uint8_t ModsOf(TShiftState Shift) {
  return uint8_t((Shift.Contains(ssShift) ? keymods::Shift : 0) | (Shift.Contains(ssAlt) ? Alt : 0) |
                 (Shift.Contains(ssCtrl) ? Ctrl : 0));
}

bool RuleMatches(const THtShortcut& S, uint8_t Mods, bool RightAlt) {
  if ((Mods & S.Need) != S.Need || (Mods & S.Forbid) != 0) return false;
  const bool leftAlt = (Mods & Alt) != 0 && !RightAlt;
  if (S.LeftAlt > 0) return leftAlt;
  if (S.LeftAlt < 0) return !leftAlt;
  return true;
}

// A key that types a character: digits, letters, the numeric pad and the
// punctuation keys. Only these replace a selection on their key-code
// event; function, menu, system and media keys never delete.
bool TypesCharacter(uint16_t Key) {
  return (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z') || (Key >= vkNumpad0 && Key <= vkDivide) ||
         (Key >= vkSemicolon && Key <= 226);
}

// A character event that types or edits: printable text, Backspace, Tab
// and Enter. The noncharacters U+FFFE and U+FFFF never reach the document.
bool EditingChar(Char C) {
  return (C >= 32 && C != 0xFFFE && C != 0xFFFF) || C == vkBack || C == vkTab || C == vkReturn;
}

// A character event that replaces a selection before it is processed;
// DEL deletes the selection itself instead of the selection and a word.
bool ReplacesSelection(Char C) { return EditingChar(C) && C != 127; }

void ScaleBy(THtmlEditor& E, float Delta) { E.SetContentScale(std::max(0.1f, E.ContentScale() + Delta)); }

constexpr uint8_t kNone = 0;
constexpr uint8_t kCtrlShift = Ctrl | keymods::Shift;
constexpr uint8_t kCtrlAlt = Ctrl | Alt;
using G = THtShortcutGuard;

void DeleteKey(THtmlEditor& E, TShiftState S) {
  E.SetShiftAnchor(S);
  if (E.Selected())
    E.DeleteSelection(true, true, true);
  else
    E.DeleteChar(E.Current(), E.Caret.CurrentChar);
}

// Select all reads the text style at the end of the document first.
void SelectAllKey(THtmlEditor& E, TShiftState) {
  E.DisableCaret();
  E.CaretEnd();
  E.TextStyle.Assign(E.Current());
  E.EnableCaret();
  E.SelectAll();
}

void NoBreakSpaceKey(THtmlEditor& E, TShiftState) {
  E.InsertShortcutChar(u'\u00A0');
  E.ShiftElement = nullptr;
}

void CutKey(THtmlEditor& E, TShiftState) {
  E.CopySelectiontoClipboard();
  E.DeleteSelection(true, true, true);
}

#define HT_RUN(body) [](THtmlEditor & E, TShiftState S) { (void)S; body; }

// In the order of the map as users know it; see MatchShortcuts for how
// entries of one key take turns.
const std::vector<THtShortcut> kShortcuts = {
    // Acts on the release of the keys (KeyUp), so that Ctrl+Shift with
    // another key sets no direction.
    {vkShift, Ctrl, kNone, 0, G::CaretCanEdit, false, false,
     HT_RUN(E.ArmDirectionKey(InputState().LeftShiftDown())), "text direction"},
    {vkSpace, kCtrlShift, kNone, 0, G::CanEdit, false, false, NoBreakSpaceKey, "no-break space"},
    {vkPrior, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretPageUp()), "page up"},
    {vkNext, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretPageDown()), "page down"},
    {vkEnd, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretEnd()), "document end"},
    {vkEnd, Alt, Ctrl, 0, G::None, true, false, HT_RUN(E.CaretLastCell()), "last cell"},
    {vkEnd, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretLineEnd()), "line end"},
    {vkHome, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretStart()), "document start"},
    {vkHome, Alt, Ctrl, 0, G::None, true, false, HT_RUN(E.CaretFirstCell()), "first cell"},
    {vkHome, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretLineStart()), "line start"},
    {vkLeft, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretPreviousWord()), "previous word"},
    {vkLeft, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretPrevious(false)), "previous character"},
    {vkUp, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretParaStart()), "paragraph start"},
    {vkUp, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretUp()), "line up"},
    {vkRight, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretNextWord()), "next word"},
    {vkRight, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretNext()), "next character"},
    {vkDown, Ctrl, kNone, 0, G::None, true, false, HT_RUN(E.CaretParaEnd()), "paragraph end"},
    {vkDown, kNone, kNone, 0, G::None, true, false, HT_RUN(E.CaretDown()), "line down"},
    {vkInsert, Ctrl, kNone, 0, G::None, false, false, HT_RUN(E.CopySelectiontoClipboard()), "copy"},
    {vkInsert, keymods::Shift, Ctrl, 0, G::CanEdit, false, false, HT_RUN(E.PastefromClipboard()), "paste"},
    {vkDelete, keymods::Shift, kNone, 0, G::CanEdit, false, false,
     HT_RUN(E.SetShiftAnchor(S); E.CutSelectiontoClipboard()), "cut"},
    {vkDelete, kNone, keymods::Shift, 0, G::CanEdit, false, false, DeleteKey, "delete"},
    {'0', Ctrl, kNone, 0, G::None, false, false, HT_RUN(E.SetContentScale(1.0f)), "normal scale"},
    {'1', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.SetHeaderLevel(1)), "heading 1"},
    {'1', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.SetLineHeight(u"100%")), "single line height"},
    {'2', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.SetHeaderLevel(2)), "heading 2"},
    {'2', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.SetLineHeight(u"200%")), "double line height"},
    {'3', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.SetHeaderLevel(3)), "heading 3"},
    {'4', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.SetHeaderLevel(4)), "heading 4"},
    {'5', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.SetHeaderLevel(5)), "heading 5"},
    {'5', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.SetLineHeight(u"150%")), "one and a half line height"},
    {'A', kCtrlShift, Alt, 0, G::CanEdit, false, false, HT_RUN(E.TextStyle.SetTextTransform(cttUpperCase)),
     "upper case"},
    {'A', Ctrl, keymods::Shift | Alt, 0, G::Document, false, false, SelectAllKey, "select all"},
    {'B', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.TextStyle.SetBold(!E.TextStyle.Bold())), "bold"},
    {'C', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u00A9')), "copyright"},
    {'C', Ctrl, kNone, -1, G::None, false, false, HT_RUN(E.CopySelectiontoClipboard()), "copy"},
    {'E', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.SetAlignment(u"center")), "center"},
    {'I', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.TextStyle.SetItalic(!E.TextStyle.Italic())), "italic"},
    {'K', kCtrlShift, Alt, 0, G::CanEdit, false, false, HT_RUN(E.TextStyle.SetTextTransform(cttLowerCase)),
     "lower case"},
    {'L', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.SetAlignment(u"left")), "align left"},
    {'M', kCtrlShift, Alt, 0, G::CanEdit, false, false, HT_RUN(E.DecreaseIdent()), "outdent"},
    {'M', Ctrl, keymods::Shift | Alt, 0, G::CanEdit, false, false, HT_RUN(E.IncreaseIdent()), "indent"},
    {'R', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u00AE')), "registered"},
    {'R', Ctrl, kNone, -1, G::CanEdit, false, false, HT_RUN(E.SetAlignment(u"right")), "align right"},
    {'T', kCtrlAlt, kNone, 1, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2122')), "trade mark"},
    {'U', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.TextStyle.SetUnderline(!E.TextStyle.Underline())),
     "underline"},
    {'V', Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.PastefromClipboard()), "paste"},
    {'X', Ctrl, Alt, 0, G::SelectionEdit, false, false, CutKey, "cut"},
    {'Y', Ctrl, keymods::Shift | Alt, 0, G::CanEdit, false, false, HT_RUN(E.Redo()), "redo"},
    {'Z', kCtrlShift, Alt, 0, G::CanEdit, false, false, HT_RUN(E.Redo()), "redo"},
    {'Z', Ctrl, keymods::Shift | Alt, 0, G::CanEdit, false, false, HT_RUN(E.Undo()), "undo"},
    {vkAdd, Ctrl, kNone, 0, G::None, false, false, HT_RUN(ScaleBy(E, 0.1f)), "zoom in"},
    // Ctrl alone zooms out; the dash entries are tried in the same event.
    {vkSubtract, Ctrl, keymods::Shift | Alt, 0, G::None, false, true, HT_RUN(ScaleBy(E, -0.1f)), "zoom out"},
    {vkSubtract, kCtrlAlt, kNone, 0, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2014')),
     "em dash"},
    {vkSubtract, keymods::Shift, kNone, 0, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2013')),
     "en dash"},
    {vkF(7), Alt, kNone, 0, G::None, false, false, HT_RUN(E.ShowNextMisspelledWord()), "next misspelled word"},
    {vkEqual, kCtrlShift, Alt, 0, G::CanEdit, false, false,
     HT_RUN(E.TextStyle.SetSuperScript(!E.TextStyle.SuperScript())), "superscript"},
    {vkEqual, Ctrl, keymods::Shift | Alt, 0, G::CanEdit, false, false,
     HT_RUN(E.TextStyle.SetSubscript(!E.TextStyle.Subscript())), "subscript"},
    {vkMinus, kCtrlAlt, kNone, 0, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2014')), "em dash"},
    {vkMinus, Ctrl, Alt, 0, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2013')), "en dash"},
    {vkPeriod, kCtrlAlt, kNone, 0, G::CanEdit, false, false, HT_RUN(E.InsertShortcutChar(u'\u2026')), "ellipsis"},
};

#undef HT_RUN

bool GuardAllows(THtmlEditor& E, THtShortcutGuard Guard) {
  switch (Guard) {
    case THtShortcutGuard::None: return true;
    case THtShortcutGuard::CanEdit: return E.CanEdit();
    case THtShortcutGuard::CaretCanEdit: return E.Current() && E.CanEdit();
    case THtShortcutGuard::Document: return E.Doc() != nullptr;
    case THtShortcutGuard::SelectionEdit: return E.CanEdit() && E.Selected();
  }
  return false;
}

}  // namespace

const std::vector<THtShortcut>& EditorShortcuts() { return kShortcuts; }

std::vector<const THtShortcut*> MatchShortcuts(uint16_t Key, TShiftState Shift, bool RightAltDown) {
  std::vector<const THtShortcut*> r;
  const uint8_t mods = ModsOf(Shift);
  for (const THtShortcut& s : kShortcuts) {
    if (s.Key != Key || !RuleMatches(s, mods, RightAltDown)) continue;
    r.push_back(&s);
    if (!s.ThenNext) break;
  }
  return r;
}

// --- the handlers ---

void THtmlEditor::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  fLastShiftState = Shift;
  // Any key but Ctrl and Shift themselves ends the direction key's chance.
  if (Key != 0 && Key != vkShift && Key != vkControl) FDirectionArmed = false;
  // The host's OnKeyDown; the panel's scrolling keys are off for the editor.
  THtPanel::KeyDown(Key, KeyChar, Shift);
  if (Key != 0) FDropNextMinus = Key == vkSubtract && Shift.Contains(ssShift);
  const bool ctrlOrAlt = Shift.Contains(ssCtrl) || Shift.Contains(ssAlt);
  // A letter's key-down deletes the selection and its character event
  // types: one command, judged from the state before both.
  const THtEditorState* newest = Key == 0 && FCharKeyPending ? FCharKeyBefore : History->Last();
  FCharKeyPending = false;
  // A character typed over a selection takes its formatting: a wrapper the
  // deletion empties keeps a placeholder that the character then fills.
  // Backspace, Tab and Enter delete it whole.
  if (ReplacesSelection(KeyChar) && Selected() && CanEdit()) DeleteSelection(KeyChar < 32, true, true);
  if (TypesCharacter(Key) && !ctrlOrAlt && Selected() && CanEdit()) {
    DeleteSelection(false, true, true);
    FCharKeyPending = KeyChar == 0;
    FCharKeyBefore = newest;
  }
  if (EditingChar(KeyChar)) {
    Char c = KeyChar;
    ProcessKeyChar(c);
    Key = 0;
  } else if (Key == vkBack || Key == vkTab || Key == vkReturn || Key == vkEscape) {
    // These keys type no character event of their own.
    Char c = static_cast<Char>(Key);
    ProcessKeyChar(c);
    Key = 0;
  }
  if (Key != 0)
    for (const THtShortcut* s : MatchShortcuts(Key, Shift, RightAltDown())) {
      if (!GuardAllows(*this, s->Guard)) continue;
      if (s->Moves) SetShiftAnchor(Shift);
      s->Run(*this, Shift);
    }
  Key = 0;
  // A key whose command found nothing to change (Backspace into a cell
  // from outside its table) leaves no undo step.
  History->DropUnchangedSince(newest);
}

void THtmlEditor::DialogKey(uint16_t& Key, TShiftState Shift) {
  fLastShiftState = Shift;
  FDirectionArmed = false;
  if (OnKeyDown && Key != vkReturn) {
    char16_t c = 0;
    OnKeyDown(this, Key, c, Shift);
  }
  if (Key == vkTab && IsFocused() && fWantTabs) {
    Char c = u'\t';
    ProcessKeyChar(c);
    Key = 0;
    return;
  }
  THtPanel::DialogKey(Key, Shift);
}

void THtmlEditor::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  fLastShiftState = Shift;
  if (FDirectionArmed && (Key == vkShift || Key == vkControl)) {
    FDirectionArmed = false;
    if (fCurrent && CanEdit()) SetBlockDirection(FDirectionLeft);
  }
  THtPanel::KeyUp(Key, KeyChar, Shift);
}

bool THtmlEditor::CtrlDown() const { return InputState().CtrlDown(); }
bool THtmlEditor::RightAltDown() const { return InputState().RightAltDown(); }

void THtmlEditor::SetShiftAnchor(TShiftState Shift) {
  if (!Shift.Contains(ssShift)) {
    ShiftElement = nullptr;
  } else if (!ShiftElement) {
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
}


// --- characters ---

void THtmlEditor::ProcessKeyChar(Char& C) {
  if (!FDoc) return;
  if (!fCurrent) CaretStart();
  // What is typed needs a place; a key that only moves or deletes does not.
  if (!fCurrent && (C == vkReturn || (C >= u' ' && C != 127))) CaretIntoEmptyPage();
  if (!fCurrent) return;
  if (C == u'-' && FDropNextMinus) {
    FDropNextMinus = false;
    return;
  }
  switch (C) {
    case vkBack:
      if (CanEdit()) {
        if (Selected())
          DeleteSelection(true, true, true);
        else
          DeletePreviousChar();
      }
      if (fCurrent) CarettoElement(fCurrent, Caret.CurrentChar, true, false);
      return;
    case vkTab: TypeTab(); return;
    case vkReturn: TypeEnter(); return;
    case vkEscape:
      HideAllToolbars();
      if (fTableDrawMode) {
        fTableDrawMode = false;
        SetCursor(crIBeam);
        FDoc->Cursor = crIBeam;
      }
      return;
    case 127:
      // A selection goes alone, as with Backspace: the word before it
      // was not selected.
      if (!CanEdit()) return;
      if (Selected())
        DeleteSelection(true, true, true);
      else
        DeletePreviousWord();
      return;
    default:
      if (C < 32 || C == 0xFFFE || C == 0xFFFF || !CanEdit()) return;
      ShiftElement = nullptr;
      AddChar(C);
  }
}

void THtmlEditor::TypeTab() {
  if (!CtrlDown() && !ShiftDown() && AcceptPrediction()) return;
  if (!CellOf(fCurrent) || CtrlDown()) {
    if (CtrlDown() || !CanEdit()) return;
    AddString(fTabSpaces >= 2 ? String(static_cast<size_t>(fTabSpaces), u'\u00A0') : String(u"\t"));
    Refresh(true);
    return;
  }
  if (ShiftDown()) {
    ShiftElement = nullptr;
    FDoc->Selection->Clear();
    CaretPreviousCell();
  } else {
    CaretNextCell();
  }
}

namespace {

// Blocks Enter splits; any other block takes a line break instead.
bool SplitsOnEnter(const String& Tag, const String& DefaultParaTag) {
  static const char16_t* const kTags[] = {u"h1", u"h2", u"h3", u"h4", u"h5", u"dd", u"dt",
                                          u"p",  u"li", u"body", u"xbody", u"blockquote"};
  for (const char16_t* t : kTags)
    if (Tag == t) return true;
  return Tag == DefaultParaTag;
}

}  // namespace

void THtmlEditor::TypeEnter() {
  if (CtrlDown() || !CanEdit() || !CanEditElement(fCurrent)) return;
  bool soft = ShiftDown();
  if (fEditorOptions.Contains(eoEnterSoftBreak)) soft = !soft;
  if (soft) {
    ShiftElement = nullptr;
    FDoc->Selection->Clear();
    AddLineBreak(nullptr, true, true);
    FDoc->Selection->Clear();
  } else {
    if (auto* t = ObjectAs<TTextElement>(fCurrent); t && !t->IsLineBreak()) {
      String s = t->Text();
      int pos = Caret.CurrentChar;
      // Auto-correction may replace the caret text (a rule from dashes):
      // the corrected text is written only to the text it was read from.
      if (DoAutocorrect(u'\r', s, pos, t->IsLineStart()) && fCurrent == t) t->SetAndPrepareContent(s);
    }
    if (!fCurrent) return;
    auto* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
    if (block && SplitsOnEnter(block->Tag(), fDefaultParaTag))
      SplitBlockAtCursor(true);
    else
      AddLineBreak(nullptr, true, false);
    ShiftElement = nullptr;
    FDoc->Selection->Clear();
  }
  if (fAfterChange) fAfterChange(this);
}

// --- commands of the map ---

void THtmlEditor::InsertShortcutChar(Char C) {
  ShiftElement = nullptr;
  AddChar(C);
}

void THtmlEditor::ArmDirectionKey(bool Left) {
  FDirectionArmed = true;
  FDirectionLeft = Left;
}

void THtmlEditor::SetBlockDirection(bool LeftToRight) {
  if (!FDoc || !fCurrent || !CanEditElement(fCurrent)) return;
  auto* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (block && block->Tag() == u"li" && block->Parent()) block = block->Parent();
  if (CellOf(block))
    while (block && block->Tag() != u"table") block = block->Parent();
  if (!block || block == FDoc) return;
  DocChanged(block, eopOther, true);
  const bool hadStyle = block->HasAttribute(u"style");
  const String oldStyle = block->GetAttribute(u"style");
  block->AddCSS(LeftToRight ? u"direction:ltr" : u"direction:rtl", true);
  // The block already ran that way: no undo step for a change that is none.
  // Adding the rule still marked the block's style changed, so it is laid
  // out now: left pending, the next key's local layout would place the
  // boxes after it from a block not laid out again.
  if (block->HasAttribute(u"style") == hadStyle && block->GetAttribute(u"style") == oldStyle) {
    History->DeleteLastState();
    Refresh(true);
    return;
  }
  SetModified(true);
  Refresh(true);
  RepositionCaret();
}

void THtmlEditor::DeletePreviousWord() {
  auto* start = ObjectAs<TTextElement>(fCurrent);
  if (!FDoc || !start) return;
  const int startChar = Caret.CurrentChar;
  DisableCaret();
  try {
    CaretPreviousWord();
    if (auto* t = ObjectAs<TTextElement>(fCurrent); t && (t != start || Caret.CurrentChar < startChar)) {
      TDocSelection* sel = FDoc->Selection;
      sel->StartPos = Caret.CurrentChar;
      sel->SetStartElement(t);
      sel->EndPos = startChar;
      sel->SetEndElement(start);
      t->GetSelectionRange();
      start->GetSelectionRange();
      DeleteSelection(true, true, true);
    }
  } catch (...) {
    EnableCaret();
    throw;
  }
  EnableCaret();
}

}  // namespace ht
