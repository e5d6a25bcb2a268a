// Editing sequences checked step by step: each leaves a tree HTML holds
// (it reads back unchanged), undoing it state by state gives back the
// document before it and redoing it the document after it.
#pragma once

#include <functional>
#include <string>

#include "edit_property.h"
#include "editor_test_util.h"

namespace ht::test {

// An editor shown and focused that keeps every state of a test, with the
// clipboard empty before and after.
class UndoFixture : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    limit = EditorHistoryLimit;
    EditorHistoryLimit = 1000;
    SetClipboard(nullptr);
    form->Show();
    editor->SetFocus();
  }
  void TearDown() override {
    EditorHistoryLimit = limit;
    SetClipboard(nullptr);
    EditorTest::TearDown();
  }
  void At(const String& Content, int Char) { editor->CarettoElement(TextOf(Content), Char, true, false); }
  // A selection from a place in one text back or on to the caret's place
  // in another, as a drag leaves it.
  void Select(TTextElement* From, int FromChar, TTextElement* To, int ToChar) {
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    editor->CarettoElement(To, ToChar, true, false);
    sel->StartPos = FromChar;
    sel->SetStartElement(From);
    sel->EndPos = ToChar;
    sel->SetEndElement(To);
  }
  void Select(const String& From, int FromChar, const String& To, int ToChar) {
    Select(TextOf(From), FromChar, TextOf(To), ToChar);
  }
  void Press(uint16_t Key, TShiftState Shift, const String& Text) { HP().KeyPress(form.get(), Key, Shift, Text); }
  void PasteHtml(const String& Fragment) {
    SetClipboard(nullptr);
    const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment-->" + Fragment +
                                       u"<!--EndFragment-->\r\n</body></html>");
    HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
    Press('V', {ssCtrl}, String());
  }

  struct Case {
    const char* Name;
    const char16_t* Body;
    std::function<void()> Steps;
    const char16_t* Holds;  // a piece the body holds after the steps
  };

  void Check(const Case& C) {
    SCOPED_TRACE(C.Name);
    Load(String(kFlat) + C.Body + u"</body></html>");
    editor->History->Clear();
    editor->RedoHistory->Clear();
    const String before = BodyHTML();
    // A sequence shrunk from a long run may start from a tree HTML cannot
    // hold (a heading straight in a list): the commands need not mend it.
    const bool validBefore = editproperty::InvalidPlace(Body()).empty();
    C.Steps();
    const String after = BodyHTML();
    EXPECT_NE(after.find(C.Holds), String::npos) << StringToUTF8(after);
    if (validBefore) {
      EXPECT_EQ(editproperty::InvalidPlace(Body()), String()) << StringToUTF8(after);
    }
    EXPECT_EQ(editproperty::Reread(after), after);
    const int states = editor->History->Count();
    // A command that changes nothing leaves nothing to undo.
    if (after == before) {
      EXPECT_EQ(states, 0);
    }
    for (int i = 0; i < states; ++i) {
      editor->Undo();
      // The caret stays on an element the layout placed.
      if (TElement* c = editor->Current()) {
        EXPECT_TRUE(c->Container && c->FStyle) << "undo " << i;
      }
    }
    EXPECT_EQ(BodyHTML(), before);
    for (int i = 0; i < states; ++i) editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
  }

 private:
  int limit = 30;
};

}  // namespace ht::test
