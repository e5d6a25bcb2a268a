// Editing in and around lists and tables, shrunk from long random runs:
// each sequence must leave a tree that HTML holds (it reads back
// unchanged), and undoing it step by step gives back the document before
// it, redoing it the document after it.
#include <functional>

#include "edit_property.h"
#include "editor_test_util.h"

namespace ht::test {

class UndoTablesTest : public EditorTest {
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
    C.Steps();
    const String after = BodyHTML();
    EXPECT_NE(after.find(C.Holds), String::npos) << StringToUTF8(after);
    EXPECT_EQ(editproperty::InvalidPlace(Body()), String()) << StringToUTF8(after);
    EXPECT_EQ(editproperty::Reread(after), after);
    const int states = editor->History->Count();
    for (int i = 0; i < states; ++i) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    for (int i = 0; i < states; ++i) editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
  }

  int limit = 30;
};

TEST_F(UndoTablesTest, EnterOverSelections) {
  const Case cases[] = {
      {"a selection from loose text into a list in a table's cell",
       u"<i><b>&nbsp;</b></i><ol><li><table><tbody><tr><td><ul><li>x</li><li>y</li></ul>t1</td><td>t2</td></tr>"
       u"</tbody></table></li></ol><p>n</p>",
       [this] {
         Select(u"y", 2, u"\u00A0", 2);
         Press(vkReturn, {}, u"\r");
       },
       u"t2"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(UndoTablesTest, EnterInEmptyLastItems) {
  const Case cases[] = {
      {"a list standing straight in another list",
       u"<div><ul><ol><li>&nbsp;</li></ol></ul><p>end</p></div>",
       [this] {
         At(u"\u00A0", 1);
         Press(vkReturn, {}, u"\r");
       },
       u"<p>&nbsp;</p><p>end</p>"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(UndoTablesTest, PasteIntoCells) {
  const Case cases[] = {
      {"a list pasted after bold over a selection from a paragraph into a cell",
       u"<div><p>&nbsp;</p><table><tbody><tr><td>t<b>bold</b></td><td>&nbsp;</td></tr></tbody></table></div>"
       u"<p>Q.</p><table border=\"1\"><tbody></tbody></table>",
       [this] {
         Select(TextOf(u"t"), 1, Text(0), 2);
         Press('B', {ssCtrl}, String());
         PasteHtml(u"<ul><li>x</li><li>y</li></ul>");
       },
       u"</div><p>Q.</p>"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace ht::test
