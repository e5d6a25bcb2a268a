/*
 * Paints one fixed scene of lines, shapes, gradients, paths, images and a blur, and compares the
 * result with the reference image named "sampler". The painter needs a canvas whose scene is
 * already open: the test begins the scene, paints, reads the status, ends the scene and only then
 * compares. Each group of shapes has its own area of the 320 by 240 bitmap, so moving or
 * recolouring one changes the picture and calls for a new reference.
 */
#include <gtest/gtest.h>

#include "image_test_util.h"
#include "support/png_compare.h"

namespace ht {
namespace {

using test::TBitmapScene;
using test::Bytes;
using test::TGifFrameSpec;

// One scene with every drawing operation of the screen surface.
void PaintSampler(THtCanvasFMX& C) {
  C.Clear(0xFFFFFFFF);
  // Lines, a dashed one and arcs.
  THtPen* pen = C.GetPen(0xFF203080, 3);
  C.DrawLine(pen, 10, 10, 90, 30);
  std::unique_ptr<THtPen> dashed(C.PenClass()->Create(0xFFC02020, 2));
  dashed->SetStyle(hpsDash);
  C.DrawLine(dashed.get(), 10, 40, 90, 40);
  dashed->SetDashes({6, 2, 2, 2});
  C.DrawLine(dashed.get(), 10, 48, 90, 48);
  C.DrawArc(pen, 100, 10, 40, 40, 0, 270);
  C.DrawArc(C.GetPen(0xFF008000, 2), 150, 10, 40, 40, 90, -135);
  // Ellipses and rectangles.
  C.FillEllipse(C.GetBrush(0xFF40A0E0), 200, 10, 50, 30);
  C.DrawEllipse(C.GetPen(0xFF000000, 1), 200, 10, 50, 30);
  C.FillRectangle(C.GetBrush(0x8000C000), 260, 10, 50, 40);
  C.DrawRectangle(C.GetPen(0xFF600060, 4), 10, 60, 60, 40);
  C.RoundRect(C.GetPen(0xFFE08000, 3), TRectF{80, 60, 150, 100}, 12, 8);
  // Gradients: a CSS one and a radial one.
  const TRectF g{160, 60, 240, 100};
  std::unique_ptr<THtBrush> lin(C.BrushClass()->CreateGradient(g, 0, 0, 90, g));
  lin->SetGradientColors({0, 0.5f, 1}, {0xFFFF0000, 0xFFFFFF00, 0xFF0000FF});
  C.FillRectangle(lin.get(), g.Left, g.Top, g.Width(), g.Height());
  std::unique_ptr<THtBrush> rad(
      C.BrushClass()->CreateRadialGradient(0, 0, 280, 80, 280, 80, 25, THtMatrixData()));
  rad->SetGradientColors({0, 0.3f, 1}, {0xFFFFFFFF, 0xFF00A000, 0xFF003000});
  C.FillEllipse(rad.get(), 255, 55, 50, 50);
  // Paths: curves, an even-odd ring, a rotated figure.
  std::unique_ptr<THtPath> curve(C.PathClass()->Create(false));
  curve->Parse(u"M10 120 C40 100 60 160 90 130 S130 110 140 140");
  C.DrawPath(C.GetPen(0xFF8000FF, 2), curve.get());
  std::unique_ptr<THtPath> ring(C.PathClass()->Create(false));
  ring->AddEllipse(150, 110, 50, 50);
  ring->AddEllipse(162, 122, 26, 26);
  // Even-odd filling leaves the inner ellipse open because points inside it lie within two
  // outlines. The band is 12 wide: 150 to 162 on the left, 188 to 200 on the right.
  ring->SetFillModeWinding(false);
  C.FillPath(C.GetBrush(0xFFB03060), ring.get());
  C.SaveState();
  C.TranslateTransform(240, 135);
  C.RotateTransform(30);
  // The rectangle is centred on the origin, so it turns about its own middle, which the
  // translation put at (240, 135).
  C.FillRectangle(C.GetBrush(0xC0208080), -20, -10, 40, 20);
  C.RestoreState();
  // Images: a bitmap, a picture under a round clip, tiles with bevelled
  // corners and a GIF frame.
  const std::vector<uint32_t> px = test::DistinctPixels(8, 6);
  THtBitmapFMX bmp(8, 6, false);
  {
    TBitmapData d;
    bmp.Bitmap->Map(d);
    // 32 bytes are one row of 8 four-byte pixels. Rows are copied singly because px is tightly
    // packed, while ScanLine gives each destination row's own start.
    for (int y = 0; y < 6; ++y) std::memcpy(d.ScanLine(y), &px[size_t(y) * 8], 32);
    bmp.Bitmap->Unmap();
  }
  C.DrawBitmap(&bmp, TRectF{10, 170, 42, 194}, TRect{0, 0, 8, 6}, 1);
  auto img = test::ImageOf(test::PngOf(8, 6, px));
  C.SaveState();
  std::unique_ptr<THtPath> clip(C.PathClass()->Create(true));
  clip->AddEllipse(50, 165, 50, 50);
  C.IntersectClip(clip.get());
  C.DrawImage(img.get(), TRectF{50, 165, 100, 215}, 1);
  // Without this restore the round clip, which ends at x 100, would hide the tiles starting at x
  // 110.
  C.RestoreState();
  C.DrawTiledImage(img.get(), 8, 6, TRectF{110, 170, 190, 230}, TPointF{3, 2}, true, true, 0.8f,
                   10);
  auto gif = test::ImageOf(test::MakeGif(
      4, 4, {0xFF8000, 0x0080FF},
      {TGifFrameSpec{0, 0, 4, 4, Bytes(16, 0), 5}, TGifFrameSpec{1, 1, 2, 2, {1, 1, 1, 1}, 5}}, 0));
  gif->AdvanceFrame(50);
  C.DrawImage(gif.get(), TRectF{200, 170, 240, 210}, 1);
  // A blurred dot.
  C.FillRectangle(C.GetBrush(0xFF000000), 270, 190, 10, 10);
  // This must follow the fill, since it blurs pixels already drawn. The area leaves 20 units
  // around the dot for it to spread into.
  C.BlurRect(TRectF{250, 170, 300, 220}, nullptr, 4);
}

TEST(ScreenSampler, MatchesItsReferenceImage) {
  TBitmapScene t(320, 240);
  t.Begin();
  PaintSampler(*t.C);
  // A cairo context keeps its first error, so one check after all the painting is enough.
  EXPECT_EQ(t.Status(), CAIRO_STATUS_SUCCESS);
  t.End();
  EXPECT_TRUE(test::MatchesReferenceImage(t.Bitmap(), "sampler"));
}

}  // namespace
}  // namespace ht
