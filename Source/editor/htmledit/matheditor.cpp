// The equation editor the editor opens over a "math" element, reached
// through a process-wide factory so the real one (a unit above this one)
// can install itself. Without it a plain stand-in shows the MathML it was
// given and gives it back unchanged.
#include <algorithm>

#include "editor/htmledit/editor.h"
#include "editor/hteditcore/hteditcore.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

class THtPlainMathEditor : public THtMathEditorControl {
  HT_SIMPLE_CLASS(THtPlainMathEditor)
 public:
  using THtMathEditorControl::THtMathEditorControl;
  void LoadMathML(const String& MathML) override { FMathML = MathML; }
  void CaretLineStart() override {}
  // The content of the loaded formula's root element.
  String InnerCode() override {
    const size_t open = FMathML.find(u'>');
    const size_t close = FMathML.rfind(u"</");
    if (open == String::npos || close == String::npos || close <= open) return FMathML;
    return FMathML.substr(open + 1, close - open - 1);
  }

 private:
  String FMathML;
};

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(THtPlainMathEditor, THtMathEditorControl)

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

THtMathEditorControl* CreateMathEditor(TComponent* AOwner) {
  if (Factory())
    if (THtMathEditorControl* m = Factory()(AOwner)) return m;
  return NewObject<THtPlainMathEditor>(AOwner);
}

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
  MathElement = Math;
  MathEditor = CreateMathEditor(this);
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
