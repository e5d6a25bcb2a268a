// A headless editor with one toolbar item on a floating panel: clicks and
// hovers go through the panels' element routing, as the pointer would.
#pragma once

#include <functional>

#include "live_test_util.h"

namespace ht::test {

class BlockItemsTest : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    HP().OnModal = nullptr;
  }
  void TearDown() override {
    toolbar.reset();
    HP().OnModal = nullptr;
    LiveItemTest::TearDown();
  }

  // A floating toolbar holding one item of the class; the item.
  template <class T>
  T* Toolbar() {
    toolbar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
    toolbar->Add(T::StaticClass());
    toolbar->Show(0, 0);
    return static_cast<T*>(toolbar->GetItem(0));
  }
  // The first element of Panel's document with the id, or with the
  // attribute Name of value Value.
  static TElement* ById(THtEditContextPanel* Panel, const String& Id) {
    return FirstElementById(Panel ? Panel->Document() : nullptr, Id);
  }
  static TElement* ByAttr(THtEditContextPanel* Panel, const String& Name, const String& Value) {
    for (TElement* e = Panel && Panel->Document() ? Panel->Document()->NextElement() : nullptr; e;
         e = e->NextElement())
      if (e->HasAttribute(Name) && e->GetAttribute(Name) == Value) return e;
    return nullptr;
  }
  // Clicks the item's own button (opening or closing its submenu).
  void ClickButton(THtEditContextItem* Item) {
    TElement* b = ById(toolbar.get(), Item->Id);
    ASSERT_NE(b, nullptr);
    toolbar->OnElementClick(b, mbLeft, {});
  }
  static void Click(THtEditContextPanel* Panel, TElement* E) {
    ASSERT_NE(E, nullptr);
    Panel->OnElementClick(E, mbLeft, {});
  }
  static void Hover(THtEditContextPanel* Panel, TElement* E) {
    ASSERT_NE(E, nullptr);
    Panel->OnElementEnter(E);
  }
  int UndoCount() { return editor->History->Count(); }
  // Selects characters From..To - 1 of the text Content (1-based), the
  // caret at the start.
  void SelectIn(const String& Content, int From, int To) {
    TTextElement* t = TextOf(Content);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, From, true, false);
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    sel->StartPos = From;
    sel->SetStartElement(t);
    sel->EndPos = To;
    sel->SetEndElement(t);
  }
  // Answers the next colour dialog: OK with Color, or Cancel.
  void AnswerColorDialog(bool Ok, uint32_t Color = 0) {
    HP().OnModal = [Ok, Color](TCustomForm& F) {
      for (int i = 0; i < F.ComponentCount(); ++i)
        if (auto* p = ObjectAs<TColorPanel>(F.Components(i))) p->SetColor(Color);
      if (auto* b = ObjectAs<TButton>(F.FindComponent(Ok ? u"OkButton" : u"CancelButton"))) b->Click();
    };
  }

  TOwned<THtEditContextPanel> toolbar;
};

inline std::string U8(const String& S) { return StringToUTF8(S); }

}  // namespace ht::test
