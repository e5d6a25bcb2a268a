// TMathDocument: the root of an equation. It is built from MathML text,
// laid out with a canvas class and a base font size, painted centred in a
// rectangle, and holds the caret with its navigation and the editing
// operations. The MathML tag registry gives every node its class.
#pragma once

#include "editor/htmathml/mathchanges.h"
#include "editor/htmathml/mathclasses.h"

namespace ht {

class TElementClasses;

struct TMathCaret {
  TMathElement* Element = nullptr;
  int X = 0, Y = 0;  // written by the editor control
  int CharPos = 0;
  int Height = 0;
};

class TMathDocument : public TMathMrowElement {
  HT_CLASS(TMathDocument, THtXMLNodeClass)
 public:
  // The equation of AXML: its first element becomes the root, the text
  // before it is skipped. Reader errors propagate.
  static TOwned<TMathDocument> FromXML(const String& AXML);

  using TMathElement::Calc;
  // Lays the whole equation out.
  void Calc(const THtCanvasClass* CanvasClass);
  // Lays out again what the edits noted as changed (LayoutChanged).
  void Recalc();
  // Centres the equation in R on whole pixels.
  void Paint(THtCanvas* ACanvas, const TRectF& R);
  // Where the baseline of the measured equation falls when Paint centres it
  // in a box BoxHeight high, from the box's top. An equation of only centred
  // parts (a fraction) puts its middle where a token's middle would be.
  float Baseline(float BoxHeight) const;

  // --- caret ---
  TMathElement* Current() const { return Caret.Element; }
  void SetCurrent(TMathElement* Value);
  void CaretStart();
  void CaretEnd();
  bool CaretNext();
  bool CaretPrevious();
  void CarettoStartOf(TMathElement* M);
  void CarettoEndOf(TMathElement* M);
  bool CarettoFirstPlaceholder(TMathElement* M);
  int AbsoluteCaretPosition();
  void SetAbsoluteCaretPosition(int Value);
  // Whether the caret element is E or lies inside it.
  bool CaretIn(const TMathElement* E) const;

  // --- editing ---
  void AddString(const String& s);
  void DeleteCurrentChar();
  void DeletePreviousChar();
  void DeleteElement(TMathElement* AElement);
  void ReplaceWithPlaceholder(TMathElement* AElement);

  // --- fields, in declaration order ---
  THtCanvas* FCanvas = nullptr;  // not owned
  int FLeftOffset = 0, FTopOffset = 0;
  TMathElement* FocusedElement = nullptr;
  TMathCaret Caret;
  int InitialFontSize = 26;
  uint32_t Color = 0xFF000000;
  bool EditorMode = false;
  // Where the edits note what they change (not owned); nil: nothing is
  // noted and a node an edit takes out is freed.
  TMathChanges* Changes = nullptr;

 private:
  // The document's font at InitialFontSize, from the canvas class of the
  // last Calc.
  THtFont* BaseFont() const;
  void Layout(const THtCanvasClass* CanvasClass);
  void SetCaret(TMathElement* E, int CharPos);
};

// The process-wide MathML tag registry, made on first use.
TElementClasses* MathElementClasses();
void RegisterMathElementClass(StringView Tag, const THtNodeClass* AClass);
void InitMathElementClasses();
void FreeMathElementClasses();

}  // namespace ht
