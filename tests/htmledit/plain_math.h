// An equation editor for the editor's tests: it only holds the MathML it
// was given and gives back the content of its root. The real one lives in
// a unit above the editor; tests install this one for their time.
#pragma once

#include "editor/htmledit/editor.h"

namespace ht::test {

struct TPlainMath : public THtMathEditorControl {
  using THtMathEditorControl::THtMathEditorControl;
  void LoadMathML(const String& M) override { Loaded = M; }
  void CaretLineStart() override { ++LineStarts; }
  String InnerCode() override {
    const size_t open = Loaded.find(u'>'), close = Loaded.rfind(u"</");
    return open == String::npos || close == String::npos || close <= open ? Loaded
                                                                          : Loaded.substr(open + 1, close - open - 1);
  }
  String Loaded;
  int LineStarts = 0;
};

// Installs TPlainMath as the equation editor while it lives.
struct TPlainMathFactory {
  TPlainMathFactory() : Old(SetMathEditorFactory([](TComponent* O) { return NewObject<TPlainMath>(O); })) {}
  ~TPlainMathFactory() { SetMathEditorFactory(std::move(Old)); }
  TPlainMathFactory(const TPlainMathFactory&) = delete;
  TPlainMathFactory& operator=(const TPlainMathFactory&) = delete;
  THtMathEditorFactory Old;
};

}  // namespace ht::test
