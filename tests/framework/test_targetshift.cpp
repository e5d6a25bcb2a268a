// Moving a bitmap's rows in place for a scrolled view: each kept row lands
// exactly DY rows away, the uncovered rows keep what they held, and a move
// that cannot be exact is refused with nothing changed.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/targetshift.h"
#include "framework_test_util.h"

namespace ht {
namespace {

using test::Pixel;

// Row y in a colour of its own (opaque, so premultiplying keeps it).
uint32_t RowColor(int Y) { return 0xFF000000u | uint32_t(Y * 20) << 8 | uint32_t(255 - Y); }

void FillRows(TBitmap& B) {
  TBitmapData d;
  ASSERT_TRUE(B.Map(d));
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      const uint32_t c = RowColor(y);
      std::memcpy(d.ScanLine(y) + 4 * x, &c, 4);
    }
  B.Unmap();
}

TEST(TargetShift, RowsMoveByExactlyDYAndUncoveredRowsStay) {
  constexpr int kW = 7, kH = 10;  // an odd width: rows are padded in memory
  const struct {
    int DY;
    bool Moved;
  } cases[] = {{3, true}, {-3, true}, {1, true}, {-(kH - 1), true}, {kH, false}, {-kH, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DY);
    TBitmap b(kW, kH);
    FillRows(b);
    EXPECT_EQ(ShiftTargetRows(*b.Canvas(), kW, kH, c.DY), c.Moved);
    for (int y = 0; y < kH; ++y) {
      const int from = y - (c.Moved ? c.DY : 0);
      // A row the move uncovered keeps its old pixels.
      const uint32_t want = from >= 0 && from < kH ? RowColor(from) : RowColor(y);
      EXPECT_EQ(Pixel(b, 0, y), want) << y;
      EXPECT_EQ(Pixel(b, kW - 1, y), want) << y;
    }
  }
}

// Rows from From down move; the rows above stay, as do rows no moved row
// lands on.
TEST(TargetShift, RowsFromARowOnMoveAlone) {
  constexpr int kW = 5, kH = 12;
  const struct {
    int From, DY;
    bool Moved;
  } cases[] = {{4, 3, true},  {4, -3, true}, {1, -3, true},  {0, 2, true},  {kH - 1, 1, true},
               {kH - 1, -4, true}, {9, 3, true}, {kH, 1, false}, {-1, 1, false}, {4, 0, false}, {4, kH, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " by " << c.DY);
    TBitmap b(kW, kH);
    FillRows(b);
    EXPECT_EQ(ShiftTargetRowsFrom(*b.Canvas(), kW, kH, c.From, c.DY), c.Moved);
    for (int y = 0; y < kH; ++y) {
      const int from = y - c.DY;
      const bool landed = c.Moved && from >= c.From && from < kH;
      const uint32_t want = landed ? RowColor(from) : RowColor(y);
      EXPECT_EQ(Pixel(b, 0, y), want) << y;
      EXPECT_EQ(Pixel(b, kW - 1, y), want) << y;
    }
  }
}

TEST(TargetShift, RefusesAnotherSizeOrAnOpenScene) {
  TBitmap b(6, 6);
  FillRows(b);
  EXPECT_FALSE(ShiftTargetRows(*b.Canvas(), 6, 7, 1));
  EXPECT_FALSE(ShiftTargetRows(*b.Canvas(), 5, 6, 1));
  b.Canvas()->BeginScene();
  EXPECT_FALSE(ShiftTargetRows(*b.Canvas(), 6, 6, 1));
  b.Canvas()->EndScene();
  for (int y = 0; y < 6; ++y) EXPECT_EQ(Pixel(b, 3, y), RowColor(y)) << y;
  // Drawing after the move lands on the moved pixels.
  ASSERT_TRUE(ShiftTargetRows(*b.Canvas(), 6, 6, -2));
  TCanvas* c = b.Canvas();
  c->BeginScene();
  c->FillRect(TRectD{0, 4, 6, 6}, 0, 0, 0, 1, TBrush(bkSolid, 0xFF123456));
  c->EndScene();
  EXPECT_EQ(Pixel(b, 3, 0), RowColor(2));
  EXPECT_EQ(Pixel(b, 3, 3), RowColor(5));
  EXPECT_EQ(Pixel(b, 3, 4), 0xFF123456u);
}

}  // namespace
}  // namespace ht
