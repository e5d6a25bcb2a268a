// Saving, whole-document selection and the word, element and generated
// HTML queries.
#include <filesystem>
#include <fstream>

#include "edit_test_util.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {

class EditorIOTest : public EditTest {
 protected:
  // Calls straight through Doc(), so a test must load a document before using it.
  String SelectedText() { return Doc()->GetSelectedText(); }
};

TEST_F(EditorIOTest, SelectWordAtCursor) {
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    // Text picks a text element counted from zero, while Char is a caret position counted from
    // one. In "say hello there" position 5 is just before the "h" and position 4 just before the
    // space.
    int Text, Char;
    const char16_t* Selected;  // "" : nothing selected
  } cases[] = {
      {u"inside a word", u"<p>say hello there</p>", 0, 7, u"hello"},
      {u"at the word's start", u"<p>say hello there</p>", 0, 5, u"hello"},
      {u"first word of the line", u"<p>say hello</p>", 0, 1, u"say"},
      {u"word across inline elements", u"<p>ab<b>cd</b>ef gh</p>", 1, 2, u"abcdef"},
      {u"on a space", u"<p>say hello</p>", 0, 4, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    // The word may run over several text elements. With the caret in "cd", the selection extends
    // back over "ab" and forward over "ef", and stops at the space before "gh".
    editor->SelectWordAtCursor();
    EXPECT_EQ(SelectedText(), String(c.Selected));
    // The first character of an empty string is the terminating zero, so this expects no selection
    // exactly for the cases with no text.
    EXPECT_EQ(editor->Selected(), *c.Selected != 0);
  }
}

TEST_F(EditorIOTest, SelectWordAtCursorNeedsACaretText) {
  LoadBody(u"<p>ab<img src=\"x.png\" width=\"10\" height=\"10\">cd</p>");
  // The image lies directly between "ab" and "cd", yet neither is selected, because the caret's
  // own element must be text.
  editor->CarettoElement(ByTag(u"img"), 1, true, false);
  editor->SelectWordAtCursor();
  EXPECT_FALSE(editor->Selected());
  // A caret left on an element that is no longer in the document.
  LoadBody(u"<p>ab cd</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  TTextElement* t = Text(0);
  t->Parent()->DeleteChild(t);
  editor->SelectWordAtCursor();
  EXPECT_FALSE(editor->Selected());
  EXPECT_EQ(editor->WordAtCursor(), u"");
}

TEST_F(EditorIOTest, WordAtCursor) {
  struct Case {
    const char16_t* Fixture;
    int Text, Char;
    const char16_t* Word;
  } cases[] = {
      {u"<p>say hello there</p>", 0, 8, u"hello"},
      {u"<p>say hello there</p>", 0, 1, u"say"},
      {u"<p>say hello there</p>", 0, 12, u"there"},  // after the space: the next word
  };
  for (const Case& c : cases) {
    // All rows share one fixture, so the caret position is added to tell the cases apart in a
    // failure message.
    SCOPED_TRACE(StringToUTF8(String(c.Fixture)) + " " + std::to_string(c.Char));
    LoadBody(c.Fixture);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    EXPECT_EQ(editor->WordAtCursor(), String(c.Word));
  }
  LoadBody(u"<p>ab<img src=\"x.png\" width=\"10\" height=\"10\">cd</p>");
  editor->CarettoElement(ByTag(u"img"), 1, true, false);
  EXPECT_EQ(editor->WordAtCursor(), u"");
}

TEST_F(EditorIOTest, WordAtAPoint) {
  // 16 px text advances 8 px a character: "hello" spans x 32 to 72.
  LoadBody(u"<p>say hello</p><p>next</p>");
  // Both variables are outputs of WordAt, and they start with values that a successful call must
  // replace.
  TTextElement* e = nullptr;
  int pos = -1;
  // x 44 is 5.5 characters into the line, halfway between the boundaries at 40 and 48, and the
  // later one is taken. Six characters lie before it, which makes position 7 when counting from
  // one.
  EXPECT_EQ(editor->WordAt(44, 8, e, pos), u"hello");
  EXPECT_EQ(e, Text(0));
  EXPECT_EQ(pos, 7);  // the nearest boundary: after the "e"
  // Cleared so that the element left over from the first call cannot satisfy the check below.
  e = nullptr;
  EXPECT_EQ(editor->WordAt(4, 24, e, pos), u"next");
  EXPECT_EQ(e, Text(1));
}

TEST_F(EditorIOTest, QueriesWithoutADocument) {
  EXPECT_EQ(editor->CreateSearchResult(u"x"), u"");
  EXPECT_EQ(editor->CreateTableofContents(), u"");
  EXPECT_EQ(editor->WordAtCursor(), u"");
  EXPECT_EQ(editor->GetElementbyAbsolutePosition(1, false), nullptr);
  EXPECT_FALSE(editor->Selected());
  // These three calls return nothing to check. The test passes if they come back without a
  // document to work on.
  editor->SelectAll();
  editor->SelectWordAtCursor();
  editor->ResetSelection();
}

TEST_F(EditorIOTest, SelectAllAndReset) {
  LoadBody(u"<p>ab</p><p>cd</p>");
  editor->SelectAll();
  EXPECT_TRUE(editor->Selected());
  EXPECT_TRUE(editor->Selection()->AllSelected());
  // Paragraphs are separated by a carriage return and line feed, with none after the last.
  EXPECT_EQ(SelectedText(), u"ab\r\ncd");
  editor->ResetSelection();
  EXPECT_FALSE(editor->Selected());
}

TEST_F(EditorIOTest, GeneratedHtmlAndPositions) {
  LoadBody(u"<h1>Intro</h1><p>find me</p>");
  // Only the presence of the text is checked, which leaves the surrounding markup free to change.
  EXPECT_NE(editor->CreateTableofContents().find(u"Intro"), String::npos);
  EXPECT_NE(editor->CreateSearchResult(u"find").find(u"find"), String::npos);
  EXPECT_EQ(editor->GetElementbyAbsolutePosition(1, false), Doc()->GetElementbyAbsolutePosition(1, false));
}

namespace {

std::string ReadFile(const std::filesystem::path& P) {
  // Binary mode keeps the bytes as written, with no newline translation, which the encoding checks
  // depend on. A file that cannot be opened gives an empty string.
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

class EditorSaveTest : public EditorIOTest {
 protected:
  void SetUp() override {
    EditorIOTest::SetUp();
    // The seed and the address of the fixture go into the name to keep test runs from sharing a
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("htmledit-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // With an error code passed in, a failed removal does not throw, and the base TearDown still
    // runs.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EditorIOTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(EditorSaveTest, SavesInTheEditorsEncoding) {
  // The UTF-16 text holds zero bytes, so its string is built with an explicit length. Otherwise it
  // would end at the first zero.
  struct Case {
    THtmlEncoding Encoding;
    std::string Text;  // "\xE9" as the encoding writes it
  } cases[] = {
      {heDefault, "\xC3\xA9"},
      {heUTF8, "\xC3\xA9"},
      {heUTF16, std::string("\xE9\0", 2)},
      {heANSI, "\xE9"},
  };
  int changes = 0, saves = 0;
  editor->fOnChange = [&](TObject*) { ++changes; };
  editor->fAfterSave = [&](TObject* S) {
    EXPECT_EQ(S, editor);
    ++saves;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Encoding));
    LoadBody(u"<p>caf\u00E9</p>");
    // Position 2 is just after the "c", so the typed character turns "caf" into "cxaf". The search
    // for "cxa" below relies on this.
    editor->CarettoElement(Text(0), 2, true, false);
    editor->AddChar(u'x');
    ASSERT_TRUE(editor->Modified());
    // Loading and typing may have raised events of their own. From here on the counters cover only
    // the change of encoding and the save.
    changes = saves = 0;
    editor->SetEncoding(c.Encoding);
    const std::filesystem::path file = dir / "doc.html";
    editor->SavetoFile(String(file.u16string()));
    EXPECT_EQ(editor->CurrentFile, String(file.u16string()));
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(saves, 1);
    const std::string bytes = ReadFile(file);
    EXPECT_NE(bytes.find(c.Text), std::string::npos);
    // The saved text is the edited one.
    const std::string x = c.Encoding == heUTF16 ? std::string("c\0x\0a\0", 6) : "cxa";
    EXPECT_NE(bytes.find(x), std::string::npos);
  }
}

TEST_F(EditorSaveTest, AFailedSaveChangesNothing) {
  LoadBody(u"<p>ab</p>");
  const std::filesystem::path file = dir / "old.html";
  // This successful save sets CurrentFile and the bytes on disk that the failed saves must leave
  // alone.
  editor->SavetoFile(String(file.u16string()));
  const std::string old = ReadFile(file);
  editor->CarettoElement(Text(0), 2, true, false);
  editor->AddChar(u'x');
  int saves = 0;
  // Attached after the good save, so the expected count is zero.
  editor->fAfterSave = [&](TObject*) { ++saves; };
  // One name is empty, the other lies in a directory that the test never creates.
  const String bad[] = {u"", String((dir / "missing" / "x.html").u16string())};
  for (const String& name : bad) {
    SCOPED_TRACE(StringToUTF8(name));
    EXPECT_THROW(editor->SavetoFile(name), Exception);
    EXPECT_EQ(editor->CurrentFile, String(file.u16string()));
    // The edit made after the good save must still count as unsaved after each failure.
    EXPECT_TRUE(editor->Modified());
  }
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(ReadFile(file), old);
}

}  // namespace ht::test
