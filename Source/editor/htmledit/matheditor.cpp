// The equation editor the editor opens over a "math" element, reached
// through a process-wide factory so the real one (a unit above this one)
// can install itself. Without it no equation editor opens.
#include <algorithm>

#include "editor/htmledit/editor.h"
#include "editor/hteditcore/hteditcore.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

THtMathEditorFactory& Factory() {
  static THtMathEditorFactory f;
  return f;
}

}  // namespace

THtMathEditorFactory SetMathEditorFactory(THtMathEditorFactory F) {
  THtMathEditorFactory old = std::move(Factory());
  Factory() = std::move(F);
  return old;
}

THtMathEditorControl* CreateMathEditor(TComponent* AOwner) { return Factory() ? Factory()(AOwner) : nullptr; }

void ShowPreview(THtDocument* Document, const String& Styles, const String& Caption, int Width, int Height) {
  if (HtPreview) HtPreview->Show(Document, Styles, Caption, Width, Height);
}

void THtmlEditor::FreeMathEditor() {
  MathElement = nullptr;
  if (THtMathEditorControl* m = std::exchange(MathEditor, nullptr)) FreeObject(m);
}

void THtmlEditor::ShowMathEditor(TElement* Math) {
  FinalizeEditing();
  if (!Math || !FDoc) return;
  const float scale = FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  // The element's bottom in the control's coordinates.
  float y = (static_cast<float>(Math->PageY()) + Math->CalcHeight()) * scale - OffsetY;
  if (y > Height() - 160) y = Height() - 160;
  if (y < 80) y = 80;
  y += static_cast<float>(RoundEven(OffsetY));
  MathEditor = CreateMathEditor(this);
  if (!MathEditor) return;
  MathElement = Math;
  MathEditor->SetVisible(false);
  MathEditor->LoadMathML(Math->OuterHTML());
  MathEditor->SetParent(this);
  MathEditor->SetBounds(0, y - 80, Width(), 160);
  MathEditor->SetVisible(true);
  MathEditor->SetFocus();
  MathEditor->CaretLineStart();
}

void THtmlEditor::FinalizeEditing() {
  HideAllToolbars();
  if (!MathEditor) return;
  TElement* math = MathElement;
  const String code = MathEditor->InnerCode();
  FreeMathEditor();
  if (!math) return;
  DocChanged(math, eopOther, true);
  math->SetInnerHTML(code);
}

}  // namespace ht
