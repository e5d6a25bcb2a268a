// Shortcuts typed into the main window reach the actions of its list: the
// first action carrying a shortcut owns it.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/fhteditactions/fhteditactions.h"
#include "mainform_fixture.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

class MainFormKeysTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Editor()->fOnAfterAction = [this](THtmlEditor*, TObject* A) { Actions.push_back(static_cast<TComponent*>(A)->Name()); };
    Dir = fs::temp_directory_path() / ("tessivo-keys-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    MainFormTest::TearDown();
    fs::remove_all(Dir);
  }
  void Ctrl(char16_t Key) { HeadlessPlatform().KeyPress(form.get(), static_cast<uint16_t>(Key), {ssCtrl}); }
  // The word "two" of "one two three" selected.
  void SelectTwo() {
    Load(u"<html><body><p>one two three</p></body></html>");
    Editor()->CarettoElement(TextOf(u"one two three"), 6, true, false);
    Editor()->SelectWordAtCursor();
    ASSERT_TRUE(Editor()->Selected());
  }
  std::vector<String> Actions;
  fs::path Dir;
};

TEST_F(MainFormKeysTest, FormatShortcutsToggleThroughTheirActions) {
  const struct {
    char16_t Key;
    const char16_t* Action;
    bool (THtEditorTextStyle::*Get)() const;
  } cases[] = {
      {u'B', u"HtmlEditHtActionFontBold1", &THtEditorTextStyle::Bold},
      {u'I', u"HtmlEditHtActionFontItalic1", &THtEditorTextStyle::Italic},
      {u'U', u"HtmlEditHtActionFontUnderline1", &THtEditorTextStyle::Underline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.Key));
    SelectTwo();
    const String plain = BodyHTML();
    Actions.clear();
    Ctrl(c.Key);
    EXPECT_TRUE((Editor()->TextStyle.*c.Get)());
    EXPECT_NE(BodyHTML(), plain);
    Ctrl(c.Key);
    EXPECT_FALSE((Editor()->TextStyle.*c.Get)());
    ASSERT_EQ(Actions.size(), 2u);
    EXPECT_EQ(Actions[0], c.Action);
    EXPECT_EQ(Actions[1], c.Action);
  }
}

// Ctrl+S belongs to the save action (first in the list); the strike-out
// action that also carries it never runs, whether the save can run or not.
TEST_F(MainFormKeysTest, CtrlSSavesAndNeverStrikesOut) {
  SelectTwo();
  const String plain = BodyHTML();
  // Unmodified: the save action is disabled and nothing happens.
  ASSERT_FALSE(Editor()->Modified());
  Ctrl(u'S');
  EXPECT_EQ(BodyHTML(), plain);
  EXPECT_FALSE(Editor()->TextStyle.StrikeOut());
  EXPECT_TRUE(Actions.empty());

  // Modified and without a file name: the save-as dialog asks for one.
  Editor()->TextStyle.SetBold(true);
  ASSERT_TRUE(Editor()->Modified());
  const fs::path file = Dir / "saved.html";
  HeadlessPlatform().QueueFileDialog(UTF8ToString(file.string()));
  const int dialogs = HeadlessPlatform().FileDialogsShown;
  Ctrl(u'S');
  EXPECT_EQ(HeadlessPlatform().FileDialogsShown, dialogs + 1);
  EXPECT_FALSE(Editor()->TextStyle.StrikeOut());
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("two"), std::string::npos);
  EXPECT_EQ(saved.str().find("line-through"), std::string::npos);
  EXPECT_EQ(saved.str().find("<s>"), std::string::npos);
  EXPECT_FALSE(Editor()->Modified());
  ASSERT_FALSE(Actions.empty());
  EXPECT_EQ(Actions.back(), u"HtmlEditHtFileSaveAs1");
}

TEST_F(MainFormKeysTest, CtrlOOpensTheChosenFile) {
  const fs::path file = Dir / "other.html";
  std::ofstream(file) << "<html><body><p>Opened from disk</p></body></html>";
  HeadlessPlatform().QueueFileDialog(UTF8ToString(file.string()));
  const int dialogs = HeadlessPlatform().FileDialogsShown;
  Ctrl(u'O');
  EXPECT_EQ(HeadlessPlatform().FileDialogsShown, dialogs + 1);
  EXPECT_EQ(Editor()->Doc()->Body()->InnerText(), u"Opened from disk");
  ASSERT_FALSE(Actions.empty());
  EXPECT_EQ(Actions.back(), u"HtmlEditHtFileOpen1");

  // A cancelled dialog keeps the document.
  HeadlessPlatform().QueueFileDialog(std::nullopt);
  Ctrl(u'O');
  EXPECT_EQ(HeadlessPlatform().FileDialogsShown, dialogs + 2);
  EXPECT_EQ(Editor()->Doc()->Body()->InnerText(), u"Opened from disk");
}

}  // namespace
}  // namespace ht::test
