// Word prediction at the caret, with a predictor that learned "the quick"
// twice, on the measuring surface.
#include "editor_test_util.h"

#include "editor/htpredict/htpredict.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class PredictionTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    auto p = std::make_shared<THtWordPredictor>();
    p->Parse(u"the quick");
    p->Parse(u"the quick");
    HtWordPredictor = p;
  }
  void TearDown() override {
    EditorTest::TearDown();
    HtWordPredictor.reset();
  }
  void LoadBody(const String& Body) { Load(String(kFlat) + Body + u"</body></html>"); }
};

TEST_F(PredictionTest, AtTheEndOfAWordThePredictedRestShows) {
  LoadBody(u"<p>the qu</p>");
  editor->CarettoElement(Text(0), 7, true, false);
  THtLineBlock* run = editor->CurrentRun(false);
  ASSERT_EQ(run->Text(), u"qu");
  ASSERT_EQ(run->LineStart()->Text(), u"the");
  editor->UpdatePrediction();
  EXPECT_EQ(editor->FPredictedWord, u"quick");
  EXPECT_EQ(editor->FPredictedTail, u"ick");

  // Painted faintly, one unit right of the caret's run.
  const TRectF r = run->RealRect();
  Paint();
  const std::string log = ProbeOf(Doc())->Text();
  const size_t at = log.find("DrawString \"ick\"");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("opacity=.4"), std::string::npos) << line;
  EXPECT_NE(line.find("at=(" + std::to_string(int(r.Right + 1)) + ","), std::string::npos) << line;

  // Tab inserts the rest and a space; the caret stays after them.
  EXPECT_TRUE(editor->AcceptPrediction());
  EXPECT_EQ(Body()->InnerText(), u"the quick\u00A0");  // a space at the line's end is kept as U+00A0
  EXPECT_EQ(editor->FPredictedWord, u"");
  EXPECT_FALSE(editor->AcceptPrediction());
}

TEST_F(PredictionTest, OnlyAtTheEndOfAWord) {
  struct Case {
    const char16_t* Body;
    int Caret;
    const char16_t* Word;
  } cases[] = {
      {u"<p>the qu</p>", 7, u"quick"},
      {u"<p>the quxz</p>", 6, u""},     // in the middle of a word
      {u"<p>the q</p>", 6, u"quick"},
      {u"<p>the Q</p>", 6, u"quick"},   // a capital start matches in lower case
      {u"<p>the&nbsp;</p>", 5, u"quick"},  // nothing typed yet: the next word
      {u"<p>a the qu</p>", 9, u"quick"},
      {u"<p>the. qu</p>", 9, u""},      // a sentence end clears the words before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Body));
    LoadBody(c.Body);
    editor->CarettoElement(Text(0), c.Caret, true, false);
    editor->UpdatePrediction();
    EXPECT_EQ(editor->FPredictedWord, String(c.Word));
  }
}

TEST_F(PredictionTest, TypingPredictsAndACaretMoveClears) {
  LoadBody(u"<p>the&nbsp;</p>");
  editor->CarettoElement(Text(0), 5, true, false);
  editor->AddChar(u'q');
  ASSERT_EQ(Body()->InnerText(), u"the q");
  EXPECT_EQ(editor->FPredictedWord, u"quick");
  EXPECT_EQ(editor->FPredictedTail, u"uick");
  editor->CaretPrevious();
  EXPECT_EQ(editor->FPredictedWord, u"");
  // Without a predictor typing predicts nothing.
  HtWordPredictor.reset();
  editor->CarettoEndof(Text(0));
  editor->AddChar(u'u');
  EXPECT_EQ(editor->FPredictedWord, u"");
}

}  // namespace
}  // namespace ht::test
