// Box shadows on the screen surface, read back as pixels: the blur spreads
// the shadow as a Gaussian whose standard deviation is half the blur, and
// nothing is left under a box without a background.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fmx_test_util.h"

namespace ht {
namespace {

using test::TBitmapScene;

int Alpha(uint32_t Pixel) { return static_cast<int>(Pixel >> 24); }

// The coverage a Gaussian edge of deviation Sigma has at Distance outside
// it (negative inside).
int GaussianEdge(double Distance, double Sigma) {
  return static_cast<int>(std::lround(255 * 0.5 * std::erfc(Distance / (Sigma * std::sqrt(2.0)))));
}

TEST(ScreenShadows, BlurIsAGaussianOfHalfTheBlurAndTheBoxStaysClear) {
  struct TCase {
    const char* Name;
    TRectF Box;
    float Radius, Blur, VOffset;
  } cases[] = {
      // Drawn whole into a bitmap of its own.
      {"small box", TRectF{40, 30, 120, 70}, 0, 8, 6},
      {"small rounded box", TRectF{40, 30, 120, 70}, 8, 8, 6},
      // Cut from the cached template.
      {"large box", TRectF{40, 30, 260, 230}, 0, 8, 6},
      {"large rounded box", TRectF{40, 30, 260, 230}, 12, 6, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRectF& b = c.Box;
    const int w = static_cast<int>(b.Right) + 40, h = static_cast<int>(b.Bottom) + 40;
    TBitmapScene t(w, h);
    t.Begin();
    t.C->DrawShadow(nullptr, ShadowProps(b, c.Radius, true, 0, c.VOffset, c.Blur, 0xFF000000, 255, false));
    t.End();
    const double sigma = c.Blur / 2;
    const int midX = static_cast<int>((b.Left + b.Right) / 2), midY = static_cast<int>((b.Top + b.Bottom) / 2);
    // Under the box: nothing, up to its bottom edge.
    for (int y = static_cast<int>(b.Top); y < static_cast<int>(b.Bottom); ++y)
      EXPECT_EQ(Alpha(t.At(midX, y)), 0) << "under the box at y " << y;
    // Below it, down the middle: the shadow's lower edge (the box's
    // bottom moved by the offset) fades as the Gaussian does.
    const float edge = b.Bottom + c.VOffset;
    for (int y = static_cast<int>(b.Bottom); y < h; ++y) {
      const int expected = GaussianEdge(y + 0.5 - edge, sigma);
      EXPECT_NEAR(Alpha(t.At(midX, y)), expected, 8) << "below at y " << y;
    }
    // Beside it, at mid height: the blur reaches sideways as far.
    for (int x = static_cast<int>(b.Right); x < w; ++x)
      EXPECT_NEAR(Alpha(t.At(x, midY)), GaussianEdge(x + 0.5 - b.Right, sigma), 8) << "beside at x " << x;
  }
}

}  // namespace
}  // namespace ht
