/*
 * Checks that the screen canvas keeps its matrix, clip and saved levels in step with the cairo
 * context of the bitmap it draws on. A scene supplies bitmap and canvas, and the canvas calls go
 * between its Begin and End. The transform tests mainly read the cairo matrix back while the scene
 * is open, whereas the clip tests judge by pixels and by the canvas's own state. SaveState and
 * RestoreState bracket a level, and what was changed inside must be undone when it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fmx_test_util.h"

namespace ht {
namespace {

using test::TBitmapScene;

// The cairo matrix must stay InitialMatrix applied after FCurrentMatrix.
void ExpectMatricesAgree(TBitmapScene& T, const char* Name, float Scale) {
  THtMatrixData expected = T.C->InitialMatrix;
  expected.Multiply(*T.C->CurrentMatrix());
  cairo_matrix_t m;
  cairo_get_matrix(T.Bitmap().Canvas()->Context(), &m);
  // Listed in the order of Data, so entry i means the same coefficient on both sides.
  const double got[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(got[i], expected.Data[i], 1e-3) << Name << " scale " << Scale << " entry " << i;
}

// The comparison runs after each step, not just at the end, because a later RestoreState or
// replacement could hide a matrix that had drifted.
TEST(ScreenCanvasTransforms, FrameworkMatrixFollowsEverySequence) {
  using TStep = std::function<void(THtCanvasFMX&)>;
  // The unequal off-diagonal entries and the offset make a transposed matrix or a swapped
  // multiplication order visible. The determinant is 1 - 0.5 * 0.25 = 0.875, so the matrix can be
  // inverted and cairo accepts it.
  const THtMatrixData shear = THtMatrixData::Make(1, 0.5f, 0.25f, 1, 7, -3);
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  };
  const TCase cases[] = {
      {"translate scale rotate",
       {[](THtCanvasFMX& c) { c.TranslateTransform(10, 5); },
        [](THtCanvasFMX& c) { c.ScaleTransform(2, 3); },
        [](THtCanvasFMX& c) { c.RotateTransform(30); }}},
      {"matrix added", {[&](THtCanvasFMX& c) { c.MatrixTransform(shear, true); }}},
      {"matrix replaced",
       {[](THtCanvasFMX& c) { c.ScaleTransform(4, 4); },
        [&](THtCanvasFMX& c) { c.MatrixTransform(shear, false); },
        [](THtCanvasFMX& c) { c.TranslateTransform(1, 2); }}},
      {"saved and restored",
       {[](THtCanvasFMX& c) { c.TranslateTransform(3, 3); },
        [](THtCanvasFMX& c) { c.SaveState(); },
        [](THtCanvasFMX& c) { c.RotateTransform(90); },
        [](THtCanvasFMX& c) { c.IntersectClip(TRectF{0, 0, 5, 5}); },
        [](THtCanvasFMX& c) { c.ScaleTransform(0.5f, 2); },
        [](THtCanvasFMX& c) { c.RestoreState(); },
        [](THtCanvasFMX& c) { c.TranslateTransform(-1, 0); }}},
      {"nested levels",
       {[](THtCanvasFMX& c) { c.SaveState(); },
        [](THtCanvasFMX& c) { c.ScaleTransform(2, 2); },
        [](THtCanvasFMX& c) { c.SaveState(); },
        [&](THtCanvasFMX& c) { c.MatrixTransform(shear, false); },
        [](THtCanvasFMX& c) { c.RestoreState(); },
        [](THtCanvasFMX& c) { c.RotateTransform(-45); }}},
  };
  // Scale 2 is needed to notice a lost InitialMatrix.
  for (float scale : {1.0f, 2.0f})
    for (const TCase& tc : cases) {
      TBitmapScene t(20, 20, scale);
      t.Begin();
      for (const TStep& step : tc.Steps) {
        step(*t.C);
        ExpectMatricesAgree(t, tc.Name, scale);
      }
      t.End();
    }
}

TEST(ScreenCanvasTransforms, ReplacedMatrixKeepsTheScreenScale) {
  TBitmapScene t(20, 10, 2);
  t.Begin();
  // Passing false drops the earlier framework matrix but must keep the screen scale: the user
  // origin moves to 10 and is then doubled to device x 20. Without the scale it would land on 10.
  t.C->MatrixTransform(THtMatrixData::Make(1, 0, 0, 1, 10, 0), false);
  cairo_t* cr = t.Bitmap().Canvas()->Context();
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  EXPECT_DOUBLE_EQ(x, 20);
  EXPECT_DOUBLE_EQ(y, 0);
  t.End();
}

// The three matrices are singular, NaN and infinite. Cairo puts a context into a lasting error
// state when given a matrix it can't invert, so the canvas has to hold such a matrix back and skip
// drawing itself.
TEST(ScreenCanvasTransforms, UnusableMatricesDrawNothingUntilTheirLevelEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const THtMatrixData& m :
       {THtMatrixData::Make(0, 0, 0, 1, 0, 0), THtMatrixData::Make(nan, 0, 0, 1, 0, 0),
        THtMatrixData::Make(1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0)}) {
    TBitmapScene t(10, 10);
    t.Begin();
    t.C->SaveState();
    t.C->MatrixTransform(m, true);
    t.C->FillRectangle(t.Brush(0xFF000000), 0, 0, 10, 10);
    t.C->IntersectClip(TRectF{0, 0, 10, 10});
    // Checked while the bad matrix is still current, after both a fill and a clip have been tried
    // under it.
    EXPECT_EQ(t.Status(), CAIRO_STATUS_SUCCESS);
    t.C->RestoreState();
    EXPECT_EQ(t.At(5, 5), 0u);
    // The same fill works once the level is closed, which shows that the suppression belongs to
    // the level and not to the canvas.
    t.C->FillRectangle(t.Brush(0xFF000000), 0, 0, 10, 10);
    t.End();
    EXPECT_EQ(t.At(5, 5), 0xFF000000u);
  }
}

// The circle has centre 20,20 and radius 20. The middle of pixel 3,3 lies 16.5 away on both axes,
// about 23.3 in all, so it is outside the circle though inside its bounds.
TEST(ScreenCanvasClip, ACirclePathClipsExactlyAndEndsWithItsLevel) {
  TBitmapScene t(40, 40);
  t.Begin();
  t.C->SaveState();
  auto circle = test::NewPath(t.C.get());
  circle->AddEllipse(0, 0, 40, 40);
  t.C->IntersectClip(circle.get());
  EXPECT_FALSE(t.C->FClipRegionData.empty());
  t.C->FillRectangle(t.Brush(0xFFFF0000), 0, 0, 40, 40);
  t.C->RestoreState();
  EXPECT_TRUE(t.C->FClipRegionData.empty());
  // The strip covers rows 0 and 1 only, so it reaches pixel 1,1 but leaves the corner probe at 3,3
  // untouched.
  t.C->FillRectangle(t.Brush(0xFF0000FF), 0, 0, 40, 2);
  t.End();
  EXPECT_EQ(t.At(20, 20), 0xFFFF0000u);
  EXPECT_EQ(t.At(3, 3), 0u);       // a corner of the bounding box
  EXPECT_EQ(t.At(36, 36), 0u);
  EXPECT_EQ(t.At(1, 1), 0xFF0000FFu);  // after the level the clip is gone
}

TEST(ScreenCanvasClip, EvenOddPathsClipByTheirOwnRule) {
  TBitmapScene t(30, 30);
  t.Begin();
  auto ring = test::NewPath(t.C.get());
  ring->AddRectangle(0, 0, 30, 30);
  ring->AddRectangle(10, 10, 10, 10);
  // Pixel 15,15 lies in both rectangles, and two crossings count as outside under the even-odd
  // rule. Under the winding rule two rectangles running the same way would fill it.
  ring->SetFillModeWinding(false);
  t.C->SaveState();
  t.C->IntersectClip(ring.get());
  t.C->FillRectangle(t.Brush(0xFF000000), 0, 0, 30, 30);
  t.C->RestoreState();
  t.End();
  EXPECT_EQ(t.At(5, 5), 0xFF000000u);
  EXPECT_EQ(t.At(15, 15), 0u);
}

// Framework state is saved lazily: SaveState only pushes an entry, a transform leaves its Saved
// empty, and the first clip in the level fills it.
TEST(ScreenCanvasClip, OnlyALevelThatClipsSavesFrameworkState) {
  TBitmapScene t(10, 10);
  t.Begin();
  t.C->SaveState();
  t.C->TranslateTransform(2, 2);
  // An ASSERT, because calling back() on an empty stack would be undefined.
  ASSERT_EQ(t.C->StateStack.size(), 1u);
  EXPECT_FALSE(t.C->StateStack.back().Saved.has_value());
  t.C->IntersectClip(TRectF{0, 0, 3, 3});
  EXPECT_TRUE(t.C->StateStack.back().Saved.has_value());
  t.C->RestoreState();
  t.End();
}

TEST(ScreenCanvasClip, SmoothingAndCompositingReachTheFrameworkCanvas) {
  TBitmapScene t(10, 10);
  t.Begin();
  cairo_t* cr = t.Bitmap().Canvas()->Context();
  t.C->SetSmoothingMode(false);
  EXPECT_EQ(cairo_get_antialias(cr), CAIRO_ANTIALIAS_NONE);
  t.C->SetSmoothingMode(true);
  EXPECT_EQ(cairo_get_antialias(cr), CAIRO_ANTIALIAS_DEFAULT);
  t.C->FillRectangle(t.Brush(0xFFFFFFFF), 0, 0, 10, 10);
  // With compositing off the fill replaces the white instead of blending. The pixel is read
  // premultiplied, so red FF at alpha 80 becomes 80, giving 80800000; blending over opaque white
  // would have left alpha at FF.
  t.C->SetCompositingMode(false);
  t.C->FillRectangle(t.Brush(0x80FF0000), 0, 0, 10, 10);
  t.C->SetCompositingMode(true);
  t.End();
  EXPECT_EQ(t.At(5, 5), 0x80800000u);
}

}  // namespace
}  // namespace ht
