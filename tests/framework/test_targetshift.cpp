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

// A block of rows (a picture kept inside a taller image) moves within the
// rows Top..Bottom: a row landing outside them is dropped, every row
// outside them stays, and Moved counts the rows written.
TEST(TargetShift, RowsOfABlockMoveWithinTheirRange) {
  constexpr int kW = 5, kH = 16;
  const struct {
    int First, Last, DY, Top, Bottom;
    bool Moved;
    int Written;
  } cases[] = {
      {4, 10, 2, 4, 10, true, 4},     // down inside the range: the last two dropped
      {4, 10, -3, 4, 10, true, 3},    // up: the first three dropped
      {4, 10, -4, 0, 10, true, 6},    // up out of its range into a wider one
      {4, 10, 5, 8, 16, true, 6},     // down into another range: the block lands whole
      {2, 8, 9, 8, 16, true, 5},      // a jump past its old rows: the last one dropped
      {4, 10, 12, 4, 10, true, 0},    // every row lands outside: nothing written
      {4, 10, 0, 4, 10, false, 0},    // no move
      {4, 17, 1, 0, 16, false, 0},    // rows beyond the image
      {4, 10, 1, 0, 17, false, 0},    // a range beyond the image
      {10, 4, 1, 0, 16, false, 0},    // no rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.First << ".." << c.Last << " by " << c.DY << " in " << c.Top << ".."
                                    << c.Bottom);
    TBitmap b(kW, kH);
    FillRows(b);
    int written = -1;
    EXPECT_EQ(ShiftTargetRowsWithin(*b.Canvas(), kW, kH, c.First, c.Last, c.DY, c.Top, c.Bottom, &written), c.Moved);
    EXPECT_EQ(written, c.Written);
    for (int y = 0; y < kH; ++y) {
      const int from = y - c.DY;
      const bool landed = c.Moved && from >= c.First && from < c.Last && y >= c.Top && y < c.Bottom;
      const uint32_t want = landed ? RowColor(from) : RowColor(y);
      EXPECT_EQ(Pixel(b, 0, y), want) << y;
      EXPECT_EQ(Pixel(b, kW - 1, y), want) << y;
    }
  }
}

// A picture's rows moved in place and shown on a window in the same pass:
// the picture ends as the plain move leaves it, and the window, inside its
// clip, shows the moved rows where the picture has them (offset by where
// the picture goes); everything else on the window stays. Refused cases
// change nothing.
TEST(TargetShift, MovedRowsShownOnAWindowAsTheyLand) {
  constexpr int kW = 6, kH = 9, kWinW = 12, kWinH = 16;
  constexpr uint32_t kOld = 0xFF102030u;
  // Each pixel of its own colour, so that a column or row off shows.
  auto color = [](int X, int Y) { return 0xFF000000u | uint32_t(Y * 25) << 8 | uint32_t(X * 40); };
  const struct {
    const char* Name;
    int DY;
    double Left, Top;              // where the picture goes on the window (user units)
    TMatrix Matrix;                // the window's
    std::vector<TRectD> Clip;      // device units; none: the whole window
    bool Moved;
  } cases[] = {
      {"down", 2, 3, 4, TMatrix{}, {}, true},
      {"up", -3, 3, 4, TMatrix{}, {}, true},
      {"up by all but one row", -(kH - 1), 0, 0, TMatrix{}, {}, true},
      {"under a translation", -2, 1, 1, TMatrix::Translation(2, 3), {}, true},
      {"cut by a clip of two rects", -2, 3, 4, TMatrix{}, {{4, 0, 7, 9}, {0, 10, 12, 12}}, true},
      {"partly off the window", 3, 8, 10, TMatrix{}, {}, true},
      {"between pixels", -2, 3.5, 4, TMatrix{}, {}, false},
      {"scaled", -2, 3, 4, TMatrix::Scale(2, 2), {}, false},
      {"by the picture's height", kH, 3, 4, TMatrix{}, {}, false},
      {"not at all", 0, 3, 4, TMatrix{}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap pic(kW, kH), win(kWinW, kWinH);
    {
      TBitmapData d;
      ASSERT_TRUE(pic.Map(d));
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint32_t v = color(x, y);
          std::memcpy(d.ScanLine(y) + 4 * x, &v, 4);
        }
      pic.Unmap();
    }
    TCanvas* w = win.Canvas();
    w->BeginScene();
    w->Clear(kOld);
    w->EndScene();
    w->BeginScene(c.Clip.empty() ? nullptr : &c.Clip);
    w->SetMatrix(c.Matrix);
    EXPECT_EQ(w->MoveRowsShowing(*pic.Canvas(), kW, kH, c.DY, c.Left, c.Top), c.Moved);
    w->EndScene();
    auto inClip = [&](int X, int Y) {
      if (c.Clip.empty()) return true;
      for (const TRectD& r : c.Clip)
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return true;
      return false;
    };
    const int ox = static_cast<int>(c.Left + c.Matrix.Apply(TPointD{0, 0}).X);
    const int oy = static_cast<int>(c.Top + c.Matrix.Apply(TPointD{0, 0}).Y);
    for (int y = 0; y < kH; ++y) {
      const int from = y - c.DY;
      const bool landed = c.Moved && from >= 0 && from < kH;
      for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(pic, x, y), landed ? color(x, from) : color(x, y)) << x << "," << y;
    }
    for (int y = 0; y < kWinH; ++y)
      for (int x = 0; x < kWinW; ++x) {
        const int px = x - ox, py = y - oy, from = py - c.DY;
        const bool shown = c.Moved && inClip(x, y) && px >= 0 && px < kW && py >= 0 && py < kH && from >= 0 &&
                           from < kH;
        EXPECT_EQ(Pixel(win, x, y), shown ? color(px, from) : kOld) << x << "," << y;
      }
  }
  // The picture's own canvas is no window for it, and a picture in a scene
  // is not moved.
  TBitmap pic(kW, kH), win(kWinW, kWinH);
  EXPECT_FALSE(pic.Canvas()->MoveRowsShowing(*pic.Canvas(), kW, kH, 1, 0, 0));
  pic.Canvas()->BeginScene();
  EXPECT_FALSE(win.Canvas()->MoveRowsShowing(*pic.Canvas(), kW, kH, 1, 0, 0));
  pic.Canvas()->EndScene();
  EXPECT_FALSE(win.Canvas()->MoveRowsShowing(*pic.Canvas(), kW, kH + 1, 1, 0, 0));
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
