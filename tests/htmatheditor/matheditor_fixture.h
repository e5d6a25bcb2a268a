// A headless HTML editor holding "math" elements with the equation editor
// installed. Equations are measured on the probe surface (characters
// advance 0.5 h, ascent 0.8 h) at their base font of 26 px, so caret
// rectangles and the toolbar's layout are exact numbers.
#pragma once

#include "editor/htmatheditor/htmatheditor.h"
#include "editor/htmathml/htmathml.h"
#include "framework/clipboard.h"
#include "framework/inputstate.h"
#include "htmledit/editor_test_util.h"

namespace ht::test {

class MathEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    HtMathEditorStartup();
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();
    InputState().Reset();
    SetClipboard(nullptr);
    form->Show();
  }
  void TearDown() override {
    EditorTest::TearDown();
    DefaultCanvasClass = savedCanvas;
    SetClipboard(nullptr);
  }

  // A page with Math as its only equation, the equation editor open on it.
  THtMathEditor* Open(const String& Math) {
    Load(String(kFlat) + u"<p>a " + Math + u" b</p></body></html>");
    editor->ShowMathEditor(ByTag(u"math"));
    return Editor();
  }
  THtMathEditor* Editor() { return ObjectAs<THtMathEditor>(editor->MathEditor); }
  TMathDocument* Math() { return Editor() ? Editor()->Doc : nullptr; }
  String Code() { return Math() ? Math()->InnerCode() : String(u"<no equation>"); }
  int CaretIndex() { return Math()->AbsoluteCaretPosition(); }

  // One key as the form routes it to the focused control.
  void Key(uint16_t K, TShiftState Shift = {}, char16_t Ch = 0) {
    uint16_t k = K;
    char16_t c = Ch;
    Editor()->KeyDown(k, c, Shift);
  }
  void Type(const String& S) {
    for (char16_t c : S) Key(0, {}, c);
  }
  // The caret to the start of the first element of tag Tag.
  TMathElement* First(const String& Tag) {
    for (THtNode* n = Math(); n; n = n->NextNode())
      if (n->Tag() == Tag) return static_cast<TMathElement*>(n);
    return nullptr;
  }
  void PlaceMathML(const std::string& Text) {
    HeadlessClipboard()->Place({{"MathML", TClipboardBytes(Text.begin(), Text.end())}});
  }

  const THtCanvasClass* savedCanvas = nullptr;
};

}  // namespace ht::test
