// Row heights: rows grown for cells spanning them, rows fitted to a
// declared table height, and the header's height.
#include <gtest/gtest.h>

#include <vector>

#include "support/engine.h"

namespace ht::test {
namespace {

// Fixture for tests that work on row heights directly. Rows builds a real table but then
// overwrites each row's OuterRect, so the arithmetic under test starts from known numbers, not
// from measured text.
class RowsTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;
  TTableElement* t = nullptr;

  // A table of N rows of the given heights stacked from 0.
  void Rows(const String& Html, const std::vector<float>& Heights) {
    doc = BuildDocument(u"<body>" + Html + u"</body>");
    // The search runs only while t is null. A test that calls Rows a second time has to reset t
    // first, or t keeps pointing into the document just replaced.
    for (TElement* e = doc->NextElement(); e && !t; e = e->NextElement()) t = ObjectAs<TTableElement>(e);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->RowCount, static_cast<int>(Heights.size()));
    float y = 0;
    for (int i = 0; i < t->RowCount; ++i) {
      // With heights 10, 20, 30 and a spacing of 2 the rows lie at 0-10, 12-32 and 34-64.
      t->Row(i)->OuterRect = TRectF{0, y, 100, y + Heights[size_t(i)]};
      y += Heights[size_t(i)] + static_cast<float>(t->VCellSpacing);
    }
  }
  std::vector<float> Heights() {
    std::vector<float> h;
    for (int i = 0; i < t->RowCount; ++i) h.push_back(t->Row(i)->OuterRect.Height());
    return h;
  }
};

const char16_t kThreeRows[] = u"<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>";

TEST_F(RowsTest, RangeHeights) {
  Rows(kThreeRows, {10, 20, 30});
  // 10 + 2 + 20 + 2 + 30; the spacing counts only between rows.
  EXPECT_EQ(t->RowRangeHeight(0, 3), 64);
  // The range is cut at the last row, leaving 20 + 2 + 30. The empty range below gives minus one
  // spacing, not 0.
  EXPECT_EQ(t->RowRangeHeight(1, 9), 52);
  EXPECT_EQ(t->RowRangeHeight(3, 1), -2);
}

TEST_F(RowsTest, SpanningCellGrowsItsRowsByEqualShares) {
  struct Case {
    float span;
    std::vector<float> want;
  };
  // Rows of 10 with spacing 2 are 34 high together.
  const Case cases[] = {{44, {13, 13, 14}},     // 10 more: shares of 3, the last 4
                        {34.4f, {10, 10, 10}},  // 0.4 more: shares round to 0, one pass
                        {30, {10, 10, 10}},     // fits already
                        {100, {32, 32, 32}}};
  for (const Case& c : cases) {
    Rows(kThreeRows, {10, 10, 10});
    t->Row(0)->SetSpanHeight(3, c.span);
    t->GrowSpannedRows(0);
    EXPECT_EQ(Heights(), c.want) << c.span;
    t = nullptr;
  }
}

TEST_F(RowsTest, SpanBeyondTheLastRowStopsThere) {
  Rows(kThreeRows, {10, 10, 10});
  // Only rows 1 and 2 exist, 22 high with their spacing. The missing 18 is split between them, 9
  // each, and row 0 keeps its height.
  t->Row(1)->SetSpanHeight(5, 40);
  t->GrowSpannedRows(1);
  EXPECT_EQ(Heights(), (std::vector<float>{10, 19, 19}));
}

TEST_F(RowsTest, StretchAndShrink) {
  Rows(kThreeRows, {100, 100, 100});
  t->Row(1)->HasDefiniteHeight = true;
  // Row 1 is definite, so rows 0 and 2 take 100 each. The last row of the range is included.
  t->StretchRows(0, 2, 200);
  EXPECT_EQ(Heights(), (std::vector<float>{200, 100, 200}));
  t->Row(0)->HasDefiniteHeight = t->Row(2)->HasDefiniteHeight = true;
  t->StretchRows(0, 2, 30);  // every row definite: all share
  EXPECT_EQ(Heights(), (std::vector<float>{210, 110, 210}));
  t->ShrinkRows(0, 2, 50);  // no relative heights: nothing
  EXPECT_EQ(Heights(), (std::vector<float>{210, 110, 210}));
  t->Row(0)->HasRelativeHeight = t->Row(2)->HasRelativeHeight = true;
  // Only the relative rows give way, 105 each.
  t->ShrinkRows(0, 2, 210);
  EXPECT_EQ(Heights(), (std::vector<float>{105, 110, 105}));
  // An excessive amount stops at height 0 and is not passed on to row 1.
  t->ShrinkRows(0, 2, 1e9f);
  EXPECT_EQ(Heights(), (std::vector<float>{0, 110, 0}));
}

TEST_F(RowsTest, HeaderHeight) {
  Rows(u"<table><thead><tr><td>h</td></tr><tr><td>h</td></tr></thead><tr><td>b</td></tr></table>", {10, 15, 20});
  // 10 + 2 + 15: the two thead rows and the spacing between them, without the body row. Collapsed
  // makes it 1 less.
  EXPECT_EQ(t->HeaderHeight(), 27);
  t->Collapsed = true;
  EXPECT_EQ(t->HeaderHeight(), 26);
  t = nullptr;
  Rows(kThreeRows, {1, 1, 1});
  EXPECT_EQ(t->HeaderHeight(), 0);
}

TEST_F(RowsTest, LayoutStartsANewPagination) {
  Rows(kThreeRows, {1, 1, 1});
  // Each field first gets a value other than the one expected below, so a layout that left it
  // alone would fail the test.
  t->PageFirstRow = t->PageFirstHeaderRow = t->PageLastHeaderRow = 2;
  t->PageDrawnRow = t->PageDrawnHeaderRow = 1;
  t->HeaderRepeat = false;
  doc->CalcSize(300, 300);
  EXPECT_EQ(t->PageFirstRow, 0);
  EXPECT_EQ(t->PageFirstHeaderRow, 0);
  EXPECT_EQ(t->PageLastHeaderRow, 0);
  EXPECT_EQ(t->PageDrawnRow, -1);
  EXPECT_EQ(t->PageDrawnHeaderRow, -1);
  EXPECT_TRUE(t->HeaderRepeat);
}

}  // namespace
}  // namespace ht::test
