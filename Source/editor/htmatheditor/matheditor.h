// THtMathEditor: the control in which the user edits one equation. The HTML
// editor opens it over a "math" element with the element's markup and reads
// the equation back when editing ends. It shows the equation typeset in
// editor mode above a docked toolbar of template galleries, keeps a caret
// moved by keys and the mouse, types characters and dashes, deletes, pastes
// MathML, and keeps undo and redo stacks of the changes each edit made.
#pragma once

#include <vector>

#include "editor/htmathml/mathchanges.h"
#include "editor/htmledit/editor.h"
#include "htutils/geometry.h"

namespace ht {

class TCaret;
class TMathDocument;
class TMathElement;
class TStringList;
class TStrings;
class THtEditContextPanel;

// One undo step: where the caret stood when it was taken, and the changes
// of the equation made since (undo takes them back), or, on the redo
// stack, the changes an undo took back (redo makes them again). The
// changes keep the very nodes, so the caret's element is found again as
// it was.
struct THtMathEditorState {
  TMathElement* CaretElement = nullptr;
  int CaretChar = 0;
  TMathChanges Changes;
};
using THtMathEditorStates = std::vector<THtMathEditorState>;

// The height of the control the HTML editor gives it.
inline constexpr int MathEditorHeight = 160;

class THtMathEditor : public THtMathEditorControl {
  HT_SIMPLE_CLASS(THtMathEditor)
 public:
  explicit THtMathEditor(TComponent* AOwner = nullptr);
  ~THtMathEditor() override;
  void BeforeDestruction() override;

  // --- what the HTML editor calls ---
  void LoadMathML(const String& MathML) override;
  String InnerCode() override;

  // The MathML lines; setting copies them, which rebuilds the equation.
  TStrings* MathML() const;
  void SetMathML(const TStrings& Value);

  // --- public operations ---
  void Paint() override;
  void DoEnter() override;
  void DoExit() override;
  void CarettoElement(TMathElement* M, int CaretPos);
  void CarettoStartOf(TMathElement* M);
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void KeyPress(char16_t& Key);
  // The equation editor has no selection: these do nothing.
  void CopySelectiontoClipboard() {}
  void CutSelectiontoClipboard() {}
  void SelectAll() {}
  void ResetSelection() {}
  void DeleteSelection() {}
  void PastefromClipboard();
  void PushState(bool ClearRedo);
  void PopState();
  void CaretNext();
  void CaretPrevious();
  void CaretUp();
  void CaretDown();
  void CaretLineStart() override;
  void CaretLineEnd();
  void Undo() { PopState(); }
  void Redo();
  TMathElement* Current() const;
  int CurrentChar() const;
  void UpdateCaret();

  // --- the framework's contracts ---
  // Read-only: never read-only.
  virtual bool GetReadOnly() { return false; }
  virtual void SetReadOnly(bool Value) { (void)Value; }
  // Caret.
  TCaret* GetCaretObject() const { return FMXCaret; }
  void ShowCaret();
  void HideCaret();
  // Text input: no selection and no composition of its own.
  TObject* GetTextService() const { return FTextService; }
  String GetSelectedText() const { return String(); }
  TRectF GetSelectionRect() const { return TRectF{}; }
  TRectF GetSelectionBounds() const { return TRectF{}; }
  TPointF GetSelectionPointSize() const { return TPointF{3, 3}; }
  bool HasText() const { return false; }
  TPointF GetCompositionPoint() const { return TPointF{}; }
  void StartIMEInput() {}
  void EndIMEInput() {}
  void IMEStateUpdated() {}
  // Text actions.
  void DeleteSelectionAction() { DeleteSelection(); }
  void GoToTextBegin() {}
  void GoToTextEnd() {}
  void SelectWord() {}
  void Replace(int Start, int Length, const String& Text) {
    (void)Start;
    (void)Length;
    (void)Text;
  }

  // --- fields, in declaration order ---
 private:
  TStringList* FMathML = nullptr;  // owned

 public:
  // While false no key changes the equation.
  bool CanEdit = true;

 private:
  TCaret* FMXCaret = nullptr;       // owned
  TObject* FTextService = nullptr;  // owned; the platform offers none

 public:
  THtMathEditorStates StateStack;
  THtMathEditorStates RedoStack;
  THtEditContextPanel* ToolBar = nullptr;  // owned; made at the first paint
  TMathDocument* Doc = nullptr;            // owned

 private:
  // What the edits changed since the last step was taken: it goes to the
  // newest step of StateStack at the next step, undo or redo.
  TMathChanges FPending;

 protected:
  // The scroll bars stay hidden: the content is the client area.
  TRectD DoCalcContentBounds() override;

 private:
  TCaret* CreateCaret();
  void MathMLChanged();
  // Replaces Doc by D (in editor mode, laid out with the current canvas
  // class) and frees the old one.
  void ReplaceDoc(TOwned<TMathDocument> D);
  void CreateToolBar();
  // The height the docked toolbar takes from the bottom.
  float ToolBarHeight() const;
  void PaintEquation();
  void PositionCaret();
  void SetCaretRect(int X, int Y, int H);
  void InsertChar(char16_t Ch);
  void InsertText(const String& S);
  void DeleteCharForward();
  void DeleteCharBackward();
  THtMathEditorState CurrentState();
  // The changes made since the last step go to the newest step (dropped
  // without one: nothing goes back past the first step).
  void KeepPending();
  void RestoreCaret(const THtMathEditorState& S);
  // Doc becomes D (nil: no equation), the old one kept as a change an
  // undo takes back.
  void SwapDoc(TMathDocument* D);
  // Lays the equation out again after an undo or a redo.
  void Relayout();
  // The rows of the key table for what KeyDown's first step left of Key.
  void KeyCommand(uint16_t Key, TShiftState Shift);
  // The child of P at element position Index (element children only).
  static TMathElement* ElementChild(TMathElement* P, int Index);
  // The caret's slot for the vertical moves: its element, climbed out of a
  // row, and that element's parent; false without them.
  bool VerticalSlot(TMathElement*& E, TMathElement*& P) const;
};

}  // namespace ht
