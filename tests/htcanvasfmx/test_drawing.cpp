/*
 * Draws shapes, tiles and bitmaps through the screen canvas and judges them by the pixels read
 * back after the scene has ended. Where an exact image is hard to write down, a second drawing
 * serves as reference: an ellipse for the rounded rectangle, and the inherited per-tile drawing
 * for the tiled image. Hit tests ask the canvas about paths without opening a scene. The table of
 * NaN, infinite and huge arguments checks that the cairo context stays usable after each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "image_test_util.h"

namespace ht {
namespace {

using test::TBitmapScene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ScreenDrawing, DrawRectangleInksExactlyTheInsideBandAndSquaresThePen) {
  TBitmapScene t(60, 40);
  THtPen* pen = t.Pen(0xFF000000, 4);
  pen->SetLineJoin(ljRound);
  t.Begin();
  t.C->DrawRectangle(pen, 10, 10, 40, 20);
  t.End();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool outer = x >= 10 && x < 50 && y >= 10 && y < 30;
      const bool inner = x >= 14 && x < 46 && y >= 14 && y < 26;
      EXPECT_EQ(t.At(x, y), outer && !inner ? 0xFF000000u : 0u) << x << "," << y;
    }
  // Drawing the rectangle changes the caller's pen itself: the round join set above is a miter
  // afterwards, and the cap is flat.
  auto* fmx = ObjectAs<THtPenFMX>(pen);
  ASSERT_NE(fmx, nullptr);
  EXPECT_EQ(fmx->Pen->Cap, scFlat);
  EXPECT_EQ(pen->LineJoin(), ljMiter);
}

TEST(ScreenDrawing, RoundRectCutsItsRadiiToHalfTheRectangle) {
  TBitmapScene a(40, 20), b(40, 20);
  a.Begin();
  a.C->RoundRect(a.Pen(0xFF000000, 2), TRectF{0, 0, 40, 20}, 50, 50);
  a.End();
  // Radii 20 and 10 make the rectangle an ellipse.
  b.Begin();
  // The rounded rectangle keeps its stroke inside the given box, while an ellipse is stroked along
  // its outline, so the reference is inset by half the pen width of 2.
  b.C->DrawEllipse(b.Pen(0xFF000000, 2), 1, 1, 38, 18);
  b.End();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_TRUE(test::ChannelsNear(a.At(x, y), b.At(x, y), 2)) << x << "," << y;
  EXPECT_EQ(a.At(1, 1), 0u);
}

TEST(ScreenDrawing, TiledImagesBevelTheirCornersAndPlaceTilesLikeThePerTileDrawing) {
  auto img = test::ImageOf(test::PngOf(7, 5, test::DistinctPixels(7, 5)));
  ASSERT_TRUE(img->Loaded);
  {
    // A single red pixel as the tile leaves the corner shape as the only thing to see.
    auto red = test::ImageOf(test::PngOf(1, 1, {0xFFFF0000}));
    TBitmapScene t(40, 40);
    t.Begin();
    t.C->DrawTiledImage(red.get(), 1, 1, TRectF{0, 0, 40, 40}, TPointF{0, 0}, true, true, 1, 10);
    t.End();
    // The bevel of radius 10 runs along x + y = 10. The far corner of pixel (4,4) just reaches
    // that line, so it stays empty, while pixel (6,6) lies fully beyond it.
    EXPECT_EQ(t.At(4, 4), 0u);  // a round corner would paint it
    EXPECT_EQ(t.At(6, 6), 0xFF000000u | 0xFF0000u);
    EXPECT_EQ(t.At(39, 20), 0xFFFF0000u);
  }
  struct TCase {
    TPointF Origin;
    bool RepeatX, RepeatY;
  };
  // The origins lie before, inside and beyond the rectangle's edges, in each combination of the
  // repeat flags, since the first visible tile has to be found differently in each.
  for (const TCase& tc : {TCase{{3, -2}, true, true}, TCase{{-11, 4}, false, true},
                          TCase{{0, 13}, true, false}, TCase{{5, 5}, false, false}}) {
    const TRectF r{2, 3, 38, 30};
    TBitmapScene one(40, 34), each(40, 34);
    one.Begin();
    one.C->DrawTiledImage(img.get(), 7, 5, r, tc.Origin, tc.RepeatX, tc.RepeatY, 1, 0);
    one.End();
    // The drawing every surface inherits: one image per tile, clipped to R.
    each.Begin();
    each.C->SaveState();
    each.C->IntersectClip(r);
    // Naming the base class bypasses the screen canvas's own version. The clip around it does what
    // that version has to do by itself.
    each.C->THtCanvas::DrawTiledImage(img.get(), 7, 5, r, tc.Origin, tc.RepeatX, tc.RepeatY, 1, 0);
    each.C->RestoreState();
    each.End();
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(one.At(x, y), each.At(x, y))
            << x << "," << y << " origin " << tc.Origin.X << "," << tc.Origin.Y;
  }
  // A tile size other than the bitmap's scales the bitmap to it.
  TBitmapScene s(40, 40);
  s.Begin();
  s.C->DrawTiledImage(img.get(), 14, 10, TRectF{0, 0, 40, 40}, TPointF{0, 0}, true, true, 1, 0);
  s.End();
  // Tiles of 14 by 10 repeat after that distance. A step of 7, the bitmap's own width, must land
  // on another colour, or the bitmap was tiled unscaled.
  EXPECT_EQ(s.At(3, 3), s.At(3 + 14, 3 + 10));
  EXPECT_NE(s.At(3, 3), s.At(3 + 7, 3));
}

TEST(ScreenDrawing, HitTestsOnFillsAndStrokes) {
  TBitmapScene t(10, 10);
  auto line = test::NewPath(t.C.get());
  line->AddLine(0, 10, 100, 10);
  // A width of 6 reaches 3 to each side of the line at y = 10, so 12 hits and 14 misses.
  EXPECT_TRUE(t.C->PointOnPath(50, 12, line.get(), 6));
  EXPECT_FALSE(t.C->PointOnPath(50, 14, line.get(), 6));
  auto two = test::NewPath(t.C.get());
  two->AddRectangle(0, 0, 20, 20);
  two->AddLine(50, 0, 50, 40);
  // Both figures of the path are tested, and the middle of the rectangle is on neither outline
  // although it is inside the fill.
  EXPECT_TRUE(t.C->PointOnPath(0.5f, 10, two.get(), 2));
  EXPECT_TRUE(t.C->PointOnPath(50.5f, 30, two.get(), 2));
  EXPECT_FALSE(t.C->PointOnPath(10, 10, two.get(), 2));
  EXPECT_TRUE(t.C->PointInPath(10, 10, two.get()));
  EXPECT_FALSE(t.C->PointInPath(30, 10, two.get()));
  auto empty = test::NewPath(t.C.get());
  // An empty path and a null path are valid questions, and the answer is no.
  EXPECT_FALSE(t.C->PointOnPath(0, 0, empty.get(), 5));
  EXPECT_FALSE(t.C->PointInPath(0, 0, nullptr));
}

// Each row draws with a bad argument on a fresh scene, since an error on a cairo context stays
// there and would make later rows fail as well.
TEST(ScreenDrawing, BadNumbersNeverBreakTheCanvas) {
  auto img = test::ImageOf(test::PngOf(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  using TDraw = std::function<void(THtCanvasFMX&, THtPen*, THtBrush*)>;
  const struct {
    const char* Name;
    TDraw Draw;
  } cases[] = {
      {"nan line", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { c.DrawLine(p, kNaN, 0, 5, 5); }},
      {"infinite rect", [](THtCanvasFMX& c, THtPen*, THtBrush* b) { c.FillRectangle(b, 0, 0, kInf, kInf); }},
      {"huge ellipse", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { c.DrawEllipse(p, -1e30f, 0, 3e30f, 1e30f); }},
      {"nan arc", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { c.DrawArc(p, 0, 0, 10, 10, kNaN, kInf); }},
      {"huge sweep", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { c.DrawArc(p, 0, 0, 10, 10, 0, -1e20f); }},
      {"nan radii", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { c.RoundRect(p, TRectF{0, 0, 10, 10}, kNaN, kInf); }},
      {"nan width", [](THtCanvasFMX& c, THtPen* p, THtBrush*) { p->SetWidth(kNaN); c.DrawLine(p, 0, 0, 5, 5); }},
      {"tiny tiles", [&](THtCanvasFMX& c, THtPen*, THtBrush*) {
         c.DrawTiledImage(img.get(), 1e-6f, 1e-6f, TRectF{0, 0, 10, 10}, TPointF{}, true, true, 1, 0); }},
      {"huge tiles", [&](THtCanvasFMX& c, THtPen*, THtBrush*) {
         c.DrawTiledImage(img.get(), 1e30f, kInf, TRectF{0, 0, 10, 10}, TPointF{kNaN, 1e30f}, true, true, kNaN, kInf); }},
      {"nan image rect", [&](THtCanvasFMX& c, THtPen*, THtBrush*) {
         c.DrawImage(img.get(), TRectF{kNaN, 0, 10, 10}, 1); }},
      {"nan opacity", [&](THtCanvasFMX& c, THtPen*, THtBrush*) {
         c.DrawImage(img.get(), TRectF{0, 0, 10, 10}, kNaN); }},
      {"nan blur", [](THtCanvasFMX& c, THtPen*, THtBrush*) { c.BlurRect(TRectF{0, 0, 10, 10}, nullptr, kNaN); }},
      {"huge blur", [](THtCanvasFMX& c, THtPen*, THtBrush*) { c.BlurRect(TRectF{-1e30f, 0, 1e30f, 5}, nullptr, 1e30f); }},
      {"nan clip", [](THtCanvasFMX& c, THtPen*, THtBrush* b) {
         c.SaveState(); c.IntersectClip(TRectF{kNaN, 0, 1, 1}); c.FillRectangle(b, 0, 0, 5, 5); c.RestoreState(); }},
      {"nan dashes", [](THtCanvasFMX& c, THtPen* p, THtBrush*) {
         p->SetDashes({kNaN, 0}); p->SetDashOffset(kInf); c.DrawLine(p, 0, 0, 10, 0); }},
  };
  for (const auto& tc : cases) {
    TBitmapScene t(10, 10);
    t.Begin();
    // Made for this row and owned here, because some rows put a NaN width or dashes on the pen.
    std::unique_ptr<THtPen> pen(t.C->PenClass()->Create(0xFF000000, 1));
    tc.Draw(*t.C, pen.get(), t.Brush(0xFF000000));
    EXPECT_EQ(t.Status(), CAIRO_STATUS_SUCCESS) << tc.Name;
    // The canvas still draws afterwards.
    t.C->FillRectangle(t.Brush(0xFF0000FF), 0, 0, 10, 10);
    t.End();
    // Opaque blue in the last pixel shows that no clip or state from the bad call was left behind.
    EXPECT_EQ(t.At(9, 9), 0xFF0000FFu) << tc.Name;
  }
}

TEST(ScreenDrawing, BitmapsDrawFromTheirSourceRectangle) {
  TBitmapScene t(10, 10);
  THtBitmapFMX b(4, 4, false);
  b.FillRect(TRect{0, 0, 4, 4}, 0xFF00FF00);
  b.FillRect(TRect{2, 0, 4, 4}, 0xFFFF0000);
  t.Begin();
  // The source rectangle is the red right half, 2 by 4 pixels, stretched to 4 by 8. Pixel (1,7) is
  // therefore red, and (5,5) lies outside the destination.
  t.C->DrawBitmap(&b, TRectF{0, 0, 4, 8}, TRect{2, 0, 4, 4}, 1);
  t.End();
  EXPECT_EQ(t.At(1, 7), 0xFFFF0000u);
  EXPECT_EQ(t.At(5, 5), 0u);

  THtBitmapFMX target(6, 6, false);
  b.DrawOnCanvas(target.GetCanvas(), TRectF{1, 1, 5, 5}, 255, false);
  // Drawn at its own size from (1,1), so target pixel (4,4) shows source pixel (3,3).
  EXPECT_EQ(test::Pixel(*target.Bitmap, 4, 4), 0xFFFF0000u);
  // A translucent picture is laid over the target unless its owner says
  // it is opaque; shown faded it blends either way.
  b.Bitmap->Clear(0x80008000);
  const struct {
    uint8_t Alpha;
    bool AlphaBlend;
    uint32_t Want;
  } shown[] = {{255, true, 0xFF408040}, {128, false, 0xFF5F805F}, {255, false, 0x80004000}};
  // Clear takes the colour unmultiplied, so half-transparent green is stored as 0x80004000. Over
  // grey that gives 0x40 + 0x40 = 0x80 in green and 0x40 in red and blue. At alpha 128 only about
  // a quarter covers the grey, leaving 0x5F. At 255 without blending, the stored pixel replaces
  // the grey, alpha included.
  for (const auto& c : shown) {
    target.Bitmap->Clear(0xFF808080);
    b.DrawOnCanvas(target.GetCanvas(), TRectF{0, 0, 4, 4}, c.Alpha, c.AlphaBlend);
    EXPECT_TRUE(test::ChannelsNear(test::Pixel(*target.Bitmap, 2, 2), c.Want, 2))
        << std::hex << test::Pixel(*target.Bitmap, 2, 2) << " " << int(c.Alpha) << c.AlphaBlend;
  }
  // The target is passed as a plain TObject, so a wrong type can only be found at run time and is
  // reported by an exception.
  TObject notACanvas;
  EXPECT_THROW(b.DrawOnCanvas(&notACanvas, TRectF{0, 0, 1, 1}, 255, false), EInvalidCast);
}

}  // namespace
}  // namespace ht
