// How the framework talks to a text control: five small interfaces a
// control hands out through TControl's accessors (nil by default), and the
// platform text service of a control that takes text input.
//
// The text service knows one plain string with a caret. The control gives
// it the text around its caret (SetText, SetCaretPosition); an input method
// changes it while it composes (marked text), and tells the control through
// ITextInput: StartIMEInput, IMEStateUpdated after each change,
// EndIMEInput. The headless service is driven by tests the way an input
// method drives the GTK one.
#pragma once

#include <cstdint>

#include "base/classes.h"
#include "framework/graphtypes.h"

namespace ht {

class TTextService;
class TControl;

// A caret in the service's text: X is a 0-based character (UTF-16 unit)
// index, Y the line (always 0: the service holds one line).
struct TTextCaret {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TTextCaret& A, const TTextCaret& B) { return A.X == B.X && A.Y == B.Y; }
  friend bool operator!=(const TTextCaret& A, const TTextCaret& B) { return !(A == B); }
};

class IVirtualKeyboardControl {
 public:
  virtual ~IVirtualKeyboardControl() = default;
  virtual void SetKeyboardType(int Value) = 0;
  virtual int GetKeyboardType() = 0;
  virtual void SetReturnKeyType(int Value) = 0;
  virtual int GetReturnKeyType() = 0;
  virtual bool IsPassword() = 0;
};

class IReadOnly {
 public:
  virtual ~IReadOnly() = default;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool Value) = 0;
};

class ITextActions {
 public:
  virtual ~ITextActions() = default;
  virtual void DeleteSelection() = 0;
  virtual void CopyToClipboard() = 0;
  virtual void CutToClipboard() = 0;
  virtual void PasteFromClipboard() = 0;
  virtual void SelectAll() = 0;
  virtual void SelectWord() = 0;
  virtual void ResetSelection() = 0;
  virtual void GoToTextEnd() = 0;
  virtual void GoToTextBegin() = 0;
  virtual void Replace(int StartPos, int Length, const String& Str) = 0;
};

class ITextInput {
 public:
  virtual ~ITextInput() = default;
  virtual TTextService* GetTextService() = 0;
  // Where the input method's candidate window goes, in control pixels.
  virtual TPointD GetTargetClausePointF() = 0;
  virtual void StartIMEInput() = 0;
  virtual void EndIMEInput() = 0;
  virtual void IMEStateUpdated() = 0;
  virtual String GetSelection() = 0;
  virtual TRectD GetSelectionRect() = 0;
  // Start and end of the selection in the service's text (X, Y each).
  virtual TRectD GetSelectionBounds() = 0;
  virtual TPointD GetSelectionPointSize() = 0;
  virtual bool HasText() = 0;
};

class ICaret {
 public:
  virtual ~ICaret() = default;
  // The framework caret object (a TCaret).
  virtual TObject* GetObject() = 0;
  virtual void ShowCaret() = 0;
  virtual void HideCaret() = 0;
};

// The platform text service of one control. This class is also the
// headless service: its scripting operations below stand in for an input
// method. Back ends derive from it to reach a real one.
class TTextService : public TObject {
  HT_SIMPLE_CLASS(TTextService)
 public:
  // Owner: the control (the one whose GetTextService answers this).
  TTextService(TControl* AOwner, ITextInput* AInput) : FOwner(AOwner), FInput(AInput) {}

  TControl* Owner() const { return FOwner; }
  const String& CombinedText() const { return FText; }
  TTextCaret CaretPosition() const { return FCaret; }
  const String& MarkedText() const { return FMarked; }
  // The control's text and caret. The text becomes the base compositions
  // are shown in; the caret is clamped to the text.
  virtual void SetText(const String& Value);
  virtual void SetCaretPosition(const TTextCaret& Value);
  // The control took or lost the keyboard focus.
  virtual void EnterControl();
  virtual void ExitControl();
  bool Entered() const { return FEntered; }
  bool Composing() const { return FComposing; }

  // --- what an input method does (headless: tests call these) ---
  // A composition starts at the caret (StartIMEInput).
  void StartComposition();
  // The composition is now Marked with its own caret at MarkedCaret (0 ..
  // its length): the text becomes the base with Marked at the base caret
  // (IMEStateUpdated). Outside a composition, nothing.
  void ChangeComposition(const String& Marked, int MarkedCaret);
  // Text committed inside a composition replaces the marked text (True);
  // outside one the service does nothing and answers False, the back end
  // then types it as characters.
  bool Commit(const String& Text);
  // The composition ends (EndIMEInput).
  void EndComposition();
  // Removes Count characters at Offset from the caret (negative: before
  // it), clamped to the text (IMEStateUpdated).
  void DeleteSurrounding(int Offset, int Count);
  // Moves the caret, clamped to the text (IMEStateUpdated).
  void MoveCaret(int X);

 private:
  void Updated();

  TControl* FOwner;
  ITextInput* FInput;
  String FText, FMarked;
  TTextCaret FCaret;
  // The text and caret the control last gave; a composition shows in it.
  String FBase;
  int32_t FBaseCaret = 0;
  bool FEntered = false, FComposing = false;
};

}  // namespace ht
