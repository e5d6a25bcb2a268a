// A form like a host window's: the editor, a second focusable control and an
// action list holding one action of each class, all bound to the editor
// except the table actions, which take the editor as their target. Every
// OnAfterAction call is logged with the action's class name.
#pragma once

#include <string>
#include <vector>

#include "editor/fhteditactions/fhteditactions.h"
#include "htmledit/edit_test_util.h"

namespace ht::test {

class ActionsTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    other = NewObject<TEdit>(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 320, 100, 24);
    list = NewObject<TActionList>(form.get());
    editor->fOnAfterAction = [this](THtmlEditor*, TObject* A) { After.push_back(StringToUTF8(A->ClassName())); };
    HP().MessagesAsked.clear();
    HP().QueriesAsked.clear();
  }
  void TearDown() override {
    HP().OnModal = nullptr;
    // Answers a test left unused must not reach the next test.
    while (HP().QueuedFileDialogs()) {
      TOpenDialog d;
      d.Execute();
    }
    while (MessageDlg(u"", mtConfirmation, {mbYes}) != mrCancel) {
    }
    EditTest::TearDown();
  }
  template <class T>
  T* Add(bool Bound = true) {
    T* a = NewObject<T>(form.get());
    a->SetActionList(list);
    if (Bound) a->SetEditor(editor);
    return a;
  }
  // Places the caret in the n-th text at Char and gives the editor the focus.
  void Caret(int N, int Char) {
    editor->SetFocus();
    ASSERT_NE(Text(N), nullptr);
    editor->CarettoElement(Text(N), Char, true, false);
  }
  void Idle() { HP().Advance(1); }
  std::string Data(const char* Rel) { return std::string(HT_TEST_DATA) + "/" + Rel; }
  String Out(const char* Name) { return UTF8ToString(std::string(HT_TEST_OUTPUT) + "/" + Name); }

  TEdit* other = nullptr;
  TActionList* list = nullptr;
  std::vector<std::string> After;
};

}  // namespace ht::test
