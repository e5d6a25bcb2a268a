// A headless editor on the measuring surface inside a form, so caret
// coordinates and heights are exact numbers: a font of height h advances
// 0.5 x h per character and its line is h high. The document class counts
// its builds and layouts.
#pragma once

#include <gtest/gtest.h>

#include "editor/htmledit/htmledit.h"
#include "fhtmlcomp/panel_test_util.h"
#include "framework/framework.h"
#include "framework/inputstate.h"
#include "support/engine.h"

namespace ht::test {

class EditorTest : public EngineTest {
 protected:
  void SetUp() override {
    static const bool fonts = LoadFontConfiguration(HT_FONT_CONFIG);
    ASSERT_TRUE(fonts);
    EngineTest::SetUp();
    // Keys and buttons a test before left down (a Ctrl+V chord) would turn
    // this one's Enter into nothing.
    InputState().Reset();
    form = MakeOwned<TCustomForm>();
    form->SetSize(500, 400);
    editor = NewObject<THtmlEditor>(form.get());
    editor->SetCanvasClass(TProbeCanvas::StaticClass());
    editor->DocumentClass = DocumentClassOf<TCountingDocument>();
    editor->SetBounds(0, 0, 400, 300);
    editor->SetParent(form.get());
  }
  void TearDown() override { form.reset(); }

  TCountingDocument* Doc() { return static_cast<TCountingDocument*>(editor->Doc()); }
  // Loads Html (16 px text, no margins unless the fixture gives some).
  void Load(const String& Html) { editor->HTML()->SetText(Html); }
  TElement* Body() { return Doc()->Body(); }
  // The n-th text element (0-based) in document order.
  TTextElement* Text(int N) {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && N-- == 0) return t;
    return nullptr;
  }
  TTextElement* TextOf(const String& Content) {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->Content() == Content) return t;
    return nullptr;
  }
  TElement* ByTag(const String& Tag, int N = 0) {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->Tag() == Tag && N-- == 0) return e;
    return nullptr;
  }
  THeadlessPlatform& HP() { return HeadlessPlatform(); }
  TBitmap* Paint() { return HP().PaintForm(form.get()); }
  String BodyHTML() { return Body()->InnerHTML(); }

  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
};

// A style that makes positions easy to read: no margins, 16 px text.
// Each styled element from From on, in document order, with its text and
// background colours: a restyle of part of a page must leave them as a
// whole restyle does.
inline std::string StyledColours(TElement* From) {
  std::string r;
  for (TElement* e = From; e; e = e->NextElement())
    if (e->FStyle && !e->IsText())
      r += StringToUTF8(e->Tag()) + " " + std::to_string(e->FStyle->TextColor()) + "/" +
           std::to_string(e->FStyle->BackgroundColor()) + "\n";
  return r;
}

inline constexpr char16_t kFlat[] =
    u"<html><head><style>p,ul,ol,li,table,pre,h1{margin:0;padding:0} td{padding:0}"
    u" table{border-spacing:0}</style></head><body style=\"margin:0;font-size:16px\">";

}  // namespace ht::test
