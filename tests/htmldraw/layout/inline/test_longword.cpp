// Words longer than their line, cut at each line end (word-wrap:
// break-word), on the measuring surface (8 px per character).
#include <gtest/gtest.h>

#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

class LongWordTest : public RunFixture {};

// A word of many pieces ("name.name.name": text splitting makes a run of
// each name and each dot, as of a long path) or of one run, cut into
// hundreds of lines: the runs line breaking steps over per piece stay the
// same from 2,000 to 20,000 pieces. Each cut looked for the run it cuts
// from the end of its text's runs, steps that grew with the word's length.
TEST_F(LongWordTest, CuttingStaysLinearInTheWordsLength) {
  const struct {
    const char* what;
    const char16_t* piece;
  } cases[] = {{"pieces", u"name."}, {"one run", u"names"}};
  for (const auto& c : cases) {
    const int counts[2] = {2000, 20000};
    double perPiece[2] = {};
    for (int k = 0; k < 2; ++k) {
      String word;
      for (int i = 0; i < counts[k]; ++i) word += c.piece;
      doc = BuildDocument(u"<body style='margin:0'><p id=p style='width:100px;word-wrap:break-word'>" + word +
                          u"</p></body>");
      const int64_t before = LineRunSteps;
      doc->CalcSize(800, 600);
      perPiece[k] = static_cast<double>(LineRunSteps - before) / counts[k];
      // 12 characters of a 100 px line hold at most 2.4 pieces.
      ASSERT_GE(El(u"p")->SelfFlow->LineCount(), counts[k] * 5 / 13) << c.what;
    }
    EXPECT_LT(perPiece[0], 20) << c.what;
    EXPECT_LE(perPiece[1], perPiece[0] * 1.1) << c.what;
  }
}

}  // namespace
}  // namespace ht::test
