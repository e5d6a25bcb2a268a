// Cases of the editing commands: a fixture, a caret, a command, the body
// that results, the caret after it and the undo states it leaves; Undo of
// every state must give the fixture back.
#pragma once

#include <functional>

#include "editor_test_util.h"
#include "editor/htmledit/history.h"

namespace ht::test {

struct EditCase {
  const char16_t* Name;
  const char16_t* Fixture;  // body content
  int Text;                 // caret text (n-th text element), -1: none
  int Char;                 // caret position in it
  std::function<void(THtmlEditor*)> Command;
  const char16_t* Expected;  // body HTML after the command
  int CaretChar;             // -1: not checked
  const char16_t* CaretText;  // content of the caret text; nil: not checked
  int UndoStates;
};

class EditTest : public EditorTest {
 protected:
  void LoadBody(const String& Body) { Load(String(kFlat) + Body + u"</body></html>"); }
  void Run(const EditCase& c) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    if (c.Text >= 0) {
      ASSERT_NE(Text(c.Text), nullptr);
      editor->CarettoElement(Text(c.Text), c.Char, true, false);
    }
    c.Command(editor);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    if (c.CaretChar >= 0) {
      EXPECT_EQ(editor->Caret.CurrentChar, c.CaretChar);
    }
    if (c.CaretText) {
      ASSERT_TRUE(editor->CurrentIsText());
      EXPECT_EQ(editor->CurrentText()->Content(), String(c.CaretText));
    }
    EXPECT_EQ(editor->History->Count(), c.UndoStates);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
};

inline std::function<void(THtmlEditor*)> Keys(const String& S) {
  return [S](THtmlEditor* E) {
    for (Char c : S) E->AddChar(c);
  };
}

}  // namespace ht::test
