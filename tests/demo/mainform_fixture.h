// The demo's main window read from its stored definition under the
// headless back end, with the pinned fonts.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "demo/mainform.h"
#include "editor/htmledit/editor.h"
#include "fhtmlcomp/startup.h"
#include "framework/framework.h"
#include "framework/inputstate.h"
#include "framework/resources.h"
#include "framework/toolctrls.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htmldraw/htmldraw.h"
#include "htutils/faststringlist.h"
#include "support/engine_startup.h"

namespace ht {
void RegisterDemoResources();
}

namespace ht::test {

inline void StartDemoTest() {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    StartEngine();
    HtCanvasFMXStartup();
    HtmlCompStartup();
    RegisterDemoResources();
    return true;
  }();
  (void)started;
}

inline String StoredMainForm() {
  std::vector<uint8_t> bytes;
  if (!FindResource(u"MainForm", u"FORM", bytes)) return String();
  return UTF8ToString(std::string(bytes.begin(), bytes.end()));
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDemoTest();
    ASSERT_FALSE(StoredMainForm().empty());
    form.reset(CreateMainForm(StoredMainForm()));
  }
  // Keys held by a test (a shortcut's Ctrl) are let go for the next.
  void TearDown() override {
    form.reset();
    InputState().Reset();
  }

  THtmlEditor* Editor() { return form->HtmlEditor1; }
  // Replaces the editor's document.
  void Load(const String& Html) { Editor()->HTML()->SetText(Html); }
  TTextElement* TextOf(const String& Content) {
    for (TElement* e = Editor()->Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->Content() == Content) return t;
    return nullptr;
  }
  // The caret into the middle of the text element holding Content.
  void CaretInto(const String& Content) {
    TTextElement* t = TextOf(Content);
    ASSERT_NE(t, nullptr) << StringToUTF8(Content);
    Editor()->CarettoElement(t, 2, true, false);
  }
  static String Selected(const TComboBox* C) {
    const int i = C->ItemIndex();
    return i < 0 ? String(u"<none>") : C->Items()[static_cast<size_t>(i)].Text;
  }
  static int IndexOf(const TComboBox* C, const String& Text) {
    for (int i = 0; i < C->Count(); ++i)
      if (C->Items()[static_cast<size_t>(i)].Text == Text) return i;
    return -1;
  }
  String BodyHTML() { return Editor()->Doc()->Body()->InnerHTML(); }

  TOwned<TMainForm> form;
};

}  // namespace ht::test
