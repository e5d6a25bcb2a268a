// The window's start-up with and without a statistics file in the current
// directory, and the units' start-up and shutdown around the program.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "demo/units.h"
#include "editor/hteditcontextitems/styleitems.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htpredict/htpredict.h"
#include "htcanvas/canvas.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/dom/htglobal.h"
#include "mainform_fixture.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

// Runs each case in a folder of its own as the current directory; the
// window is created by the test, after the folder is filled.
class MainFormStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDemoTest();
    HtWordPredictor.reset();
    Application().ShownExceptions.clear();
    Saved = fs::current_path();
    Dir = fs::temp_directory_path() / ("tessivo-start-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    fs::current_path(Dir);
  }
  void TearDown() override {
    form.reset();
    InputState().Reset();
    HtWordPredictor.reset();
    Application().ShownExceptions.clear();
    fs::current_path(Saved);
    fs::remove_all(Dir);
  }
  void Create() { form.reset(CreateMainForm(StoredMainForm())); }
  void WriteStatistics(const std::string& Bytes) { std::ofstream(Dir / "predict.dat", std::ios::binary) << Bytes; }
  // Statistics of a predictor that read "the quick brown fox" twice.
  static std::string GoodStatistics() {
    THtWordPredictor p;
    p.Parse(u"the quick brown fox");
    p.Parse(u"the quick brown fox");
    const fs::path tmp = fs::temp_directory_path() / "tessivo-start-good.dat";
    p.SavetoFile(UTF8ToString(tmp.string()));
    std::ifstream in(tmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(tmp);
    return bytes;
  }
  THtmlEditor* Editor() { return form->HtmlEditor1; }
  // A document of one empty paragraph, then Text typed key by key.
  void TypeInNewParagraph(const String& Text) {
    Editor()->HTML()->SetText(u"<html><body><p>&nbsp;</p></body></html>");
    for (TElement* e = Editor()->Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e)) {
        Editor()->CarettoElement(t, 1, true, false);
        break;
      }
    for (Char c : Text) Type(c);
  }
  void Type(Char C) {
    HeadlessPlatform().KeyPress(form.get(), static_cast<uint16_t>(std::towupper(C)), {}, String(1, C));
  }
  String LastParagraph() {
    TElement* last = nullptr;
    for (TElement* e = Editor()->Doc(); e; e = e->NextElement())
      if (e->Tag() == u"p") last = e;
    return last ? last->InnerText() : String();
  }

  fs::path Saved, Dir;
  TOwned<TMainForm> form;
};

TEST_F(MainFormStartTest, WithoutStatisticsNothingIsPredicted) {
  Create();
  EXPECT_EQ(HtWordPredictor, nullptr);
  EXPECT_TRUE(Application().ShownExceptions.empty());
  TypeInNewParagraph(u"the q");
  EXPECT_EQ(Editor()->FPredictedWord, u"");
}

TEST_F(MainFormStartTest, StatisticsPredictFromTheFirstKeystroke) {
  WriteStatistics(GoodStatistics());
  Create();
  ASSERT_NE(HtWordPredictor, nullptr);
  EXPECT_TRUE(Application().ShownExceptions.empty());
  TypeInNewParagraph(u"the ");
  EXPECT_EQ(Editor()->FPredictedWord, u"quick");
  Type(u'q');
  EXPECT_EQ(Editor()->FPredictedWord, u"quick");
  // Tab takes the prediction and a space, and the next word is offered.
  HeadlessPlatform().KeyPress(form.get(), vkTab, {});
  // (Word correction, on in the stored definition, capitalises the
  // sentence.)
  EXPECT_EQ(LastParagraph(), u"The quick\u00A0");
  EXPECT_EQ(form->Focused(), Editor());
  EXPECT_EQ(Editor()->FPredictedWord, u"brown");
}

// A damaged file changes nothing in the stored predictor; the window opens
// with every other start-up step done and the error on the exception
// display.
TEST_F(MainFormStartTest, DamagedStatisticsLeaveAnEmptyPredictor) {
  const std::string good = GoodStatistics();
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"negative count", std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(4)},
      {"text", "the quick brown fox\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteStatistics(c.Bytes);
    Application().ShownExceptions.clear();
    Create();
    ASSERT_NE(HtWordPredictor, nullptr);
    EXPECT_EQ(HtWordPredictor->Predict(u"the", u"q"), u"");
    ASSERT_EQ(Application().ShownExceptions.size(), 1u);
    EXPECT_FALSE(Application().ShownExceptions[0].Message.empty());
    EXPECT_TRUE(Editor()->Options().Contains(eoClearPastedFormatting));
    EXPECT_EQ(form->Focused(), Editor());
    EXPECT_GT(form->FontCombo->Count(), 0);
    TypeInNewParagraph(u"the q");
    EXPECT_EQ(Editor()->FPredictedWord, u"");
    form.reset();
    HtWordPredictor.reset();
  }
}

// The program's start-up fills the process-wide services; the shutdown in
// reverse order empties them and stops the engine's threads. Run in a child
// process so that nothing else has started the units.
TEST(DemoUnitsDeathTest, ShutdownUndoesTheStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string wrong;
        auto check = [&](bool Ok, const char* What) {
          if (!Ok) wrong += std::string(What) + "; ";
        };
        LoadFontConfiguration(HT_FONT_CONFIG);
        RegisterDemoResources();
        StartDemoUnits();
        check(DefaultCanvasClass != nullptr, "no canvas class");
        check(HtStyleBook != nullptr, "no style book");
        check(HtPreview != nullptr, "no preview");
        check(HtGlobalIfExists() != nullptr, "no engine service");
        {
          TOwned<TMainForm> f(CreateMainForm(StoredMainForm()));
          check(f->HtmlEditor1 && f->HtmlEditor1->Doc(), "no document");
          GetAnimationThread();
        }
        StopDemoUnits();
        check(DefaultCanvasClass == nullptr, "canvas class left");
        check(HtStyleBook == nullptr, "style book left");
        check(HtPreview == nullptr, "preview left");
        check(HtLiveSpellChecker == nullptr, "spell checker left");
        check(HtWordPredictor == nullptr, "predictor left");
        check(!AnimationThreadExists(), "animation ticker left");
        std::fprintf(stderr, "%s\n", wrong.empty() ? "stopped" : wrong.c_str());
        std::exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "stopped");
}

// Without a display the program says so on standard error and ends with
// status 1 (its units started and stopped again).
TEST(DemoProgram, WithoutADisplayItExitsWithStatusOne) {
  const std::string command = "cd '" + fs::temp_directory_path().string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TESSIVO_PATH "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_NE(out.find("tessivo: cannot open a display"), std::string::npos) << out;
}

}  // namespace
}  // namespace ht::test
