// A headless editor with a floating toolbar of the items under test, on the
// measuring surface: clicks and hovers go through the panels' element
// events, as the host panels deliver them.
#pragma once

#include <string>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"
#include "htmledit/editor_test_util.h"

namespace ht::test {

class LiveItemTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditContextItemsStartup();
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();
    InputState().Reset();
    form->Show();
    editor->SetFocus();
  }
  void TearDown() override {
    bar.reset();
    EditorTest::TearDown();
    DefaultCanvasClass = savedCanvas;
  }

  // A floating toolbar holding items of these classes, shown.
  void MakeBar(std::initializer_list<CHtEditContextItem> Classes, bool Docked = false) {
    bar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
    for (CHtEditContextItem c : Classes) bar->Add(c);
    if (Docked) {
      bar->AllowCollapse = true;
      bar->ShowOn(form.get(), alBottom);
    } else {
      bar->Show(10, 10);
    }
  }
  template <class T>
  T* Item(int Index = 0) {
    return static_cast<T*>(bar->GetItem(Index));
  }

  // The first element of Doc whose attribute Name is Value.
  static TElement* Find(THtDocument* Doc, const String& Name, const String& Value) {
    for (TElement* e = Doc ? Doc->NextElement() : nullptr; e; e = e->NextElement())
      if (e->HasAttribute(Name) && e->GetAttribute(Name) == Value) return e;
    return nullptr;
  }
  TElement* Button(const String& Id) { return Find(bar->Document(), u"id", Id); }
  void Click(const String& Id) {
    TElement* b = Button(Id);
    ASSERT_NE(b, nullptr) << Narrow(Id);
    bar->OnElementClick(b, mbLeft, {});
  }
  // An element of Item's open submenu.
  TElement* Choice(THtEditContextItem* Item, const String& Name, const String& Value) {
    return Item->Submenu() ? Find(Item->Submenu()->Document(), Name, Value) : nullptr;
  }
  void Hover(THtEditContextItem* Item, TElement* E) {
    ASSERT_NE(E, nullptr);
    Item->Submenu()->OnElementEnter(E);
    Item->Submenu()->OnElementExit(E);
  }
  void SubClick(THtEditContextItem* Item, TElement* E) {
    ASSERT_NE(E, nullptr);
    Item->Submenu()->OnElementClick(E, mbLeft, {});
  }

  // Selects characters From..To - 1 of text A to text B (0-based texts,
  // 1-based characters); the caret at the selection's start.
  void Select(int A, int From, int B, int To) {
    editor->CarettoElement(Text(A), From, true, false);
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    sel->StartPos = From;
    sel->SetStartElement(Text(A));
    sel->EndPos = To;
    sel->SetEndElement(Text(B));
  }
  int Undos() { return editor->History->Count(); }
  int Redos() { return editor->RedoHistory->Count(); }
  static std::string Narrow(const String& S) { return StringToUTF8(S); }

  TOwned<THtEditContextPanel> bar;
  const THtCanvasClass* savedCanvas = nullptr;
};

}  // namespace ht::test
