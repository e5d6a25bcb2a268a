/*
 * Draws on small bitmaps through their canvas and compares the pixels read back, as 32-bit
 * premultiplied ARGB, with values worked out by hand or by a simple model. Drawing goes between
 * BeginScene and EndScene, which also set and lift the clip and restore the matrix. Tests with
 * extreme numbers look mainly at the status of the cairo context: an error there is sticky and
 * silently stops later drawing, so bad values have to be caught before cairo sees them. The test
 * of direct writes also reads a running counter to tell whether the canvas wrote the rows itself
 * or left them to cairo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "framework_test_util.h"

namespace ht {
namespace {

using test::CanvasStatus;
using test::Pixel;

// NaN compares false with everything, so a range check written as a rejection of values too small
// or too large lets it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FrameworkCanvas, FillsClearsAndBlends) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->BeginScene();
  c->Clear(0xFFFFFFFF);
  TBrush red(bkSolid, 0x80FF0000);
  // After the rectangle come two corner radii, the set of rounded corners and the opacity. Alpha
  // 0x80 over white leaves 255 - 128 = 127 of green and blue, hence 0xFFFF7F7F.
  c->FillRect(TRectD{0, 0, 5, 10}, 0, 0, 0, 1, red);
  c->SetBlending(false);
  c->FillRect(TRectD{5, 0, 10, 10}, 0, 0, 0, 1, red);
  c->EndScene();
  EXPECT_EQ(Pixel(b, 2, 2), 0xFFFF7F7Fu) << std::hex << Pixel(b, 2, 2);
  // Blending off replaces the pixel with the premultiplied colour.
  EXPECT_EQ(Pixel(b, 7, 2), 0x80800000u) << std::hex << Pixel(b, 7, 2);
}

TEST(FrameworkCanvas, SceneClipIsTheUnionOfRectanglesInDeviceUnits) {
  TBitmap b(20, 10);
  TCanvas* c = b.Canvas();
  // Pixel 17 tells whether the clips stay unscaled: doubled, the second would span 30 to 40 and
  // miss the bitmap. Pixel 10 lies in the gap and would be painted if the bounding box of the two
  // were used.
  const std::vector<TRectD> clips{{0, 0, 5, 10}, {15, 0, 20, 10}};
  c->SetMatrix(TMatrix::Scale(2, 2));
  c->BeginScene(&clips);
  c->Clear(0xFF0000FF);
  c->EndScene();
  EXPECT_EQ(Pixel(b, 2, 5), 0xFF0000FFu);
  EXPECT_EQ(Pixel(b, 10, 5), 0u);
  EXPECT_EQ(Pixel(b, 17, 5), 0xFF0000FFu);
  // Ending the scene brings back the matrix it began with.
  EXPECT_EQ(c->Matrix(), TMatrix::Scale(2, 2));
}

TEST(FrameworkCanvas, UnusableMatrixDrawsNothingAndNeverReachesCairo) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  TBrush black(bkSolid, 0xFF000000);
  c->BeginScene();
  // In turn: a determinant of 0, a NaN entry, an infinite offset, and finite entries whose
  // determinant, 1e600, overflows a double. cairo answers a matrix it cannot invert with an error
  // that stays on the context.
  for (const TMatrix& m : {TMatrix::Scale(0, 1), TMatrix{kNaN, 0, 0, 1, 0, 0},
                           TMatrix::Translation(kInf, 0), TMatrix{1e300, 0, 0, 1e300, 0, 0}}) {
    // Each round multiplies onto the current matrix, so without the restore the first bad one
    // would spoil all later rounds. The restore must also drop the clip: pixel (5, 5) lies just
    // outside 0..5, and the last fill has to reach it.
    const TCanvasSaveState s = c->SaveState();
    c->MultiplyMatrix(m);
    c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, black);
    c->IntersectClipRect(TRectD{0, 0, 5, 5});
    EXPECT_EQ(CanvasStatus(c), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(Pixel(b, 5, 5), 0u);
    c->RestoreState(s);
  }
  EXPECT_TRUE(c->MatrixUsable());
  c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, black);
  c->EndScene();
  EXPECT_EQ(Pixel(b, 5, 5), 0xFF000000u);
}

TEST(FrameworkCanvas, BadNumbersDrawNothingOrAreClampedWithoutBreakingTheContext) {
  struct TCase {
    const char* Name;
    // The canvas comes with a plain black brush and stroke; cases that need another build their
    // own or capture one of the dash brushes by reference.
    std::function<void(TCanvas*, const TBrush&, const TStrokeBrush&)> Draw;
  };
  // cairo puts a context into an error state for a dash array that is all zeros or has a negative
  // entry, so neither zeroDash nor negativeDash may be passed on as it is.
  TStrokeBrush zeroDash(bkSolid, 0xFF000000);
  zeroDash.SetCustomDash({0, 0}, 0);
  // Taken literally, a dash and a gap of 1e-12 repeat 5e17 times along the 1e6 long line of its
  // case, far too many to produce one by one. The NaN offset is a second fault in the same brush.
  TStrokeBrush tinyDash(bkSolid, 0xFF000000);
  tinyDash.SetCustomDash({1e-12, 1e-12}, kNaN);
  TStrokeBrush negativeDash(bkSolid, 0xFF000000);
  negativeDash.SetCustomDash({-1, 2}, 0);
  const TCase cases[] = {
      {"nan rect", [](TCanvas* c, const TBrush& b, const TStrokeBrush&) {
         c->FillRect(TRectD{kNaN, 0, 10, 10}, 0, 0, AllCorners, 1, b);
       }},
      {"nan radius", [](TCanvas* c, const TBrush& b, const TStrokeBrush&) {
         c->FillRect(TRectD{2, 2, 8, 8}, kNaN, kInf, AllCorners, 1, b);
       }},
      {"infinite line", [](TCanvas* c, const TBrush&, const TStrokeBrush& s) {
         c->DrawLine(TPointD{-kInf, 0}, TPointD{kInf, 1e300}, 1, s);
       }},
      {"huge arc", [](TCanvas* c, const TBrush&, const TStrokeBrush& s) {
         // Near 1e30 neighbouring doubles are about 1.4e14 apart, so taking 360 off such an angle
         // changes nothing; reducing it by repeated steps would not end.
         c->DrawArc(TPointD{5, 5}, TPointD{1e30, 1e30}, 1e30, -1e30, 1, s);
       }},
      {"nan opacity", [](TCanvas* c, const TBrush& b, const TStrokeBrush&) {
         c->FillEllipse(TRectD{0, 0, 10, 10}, kNaN, b);
       }},
      {"zero dash", [&](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         c->DrawLine(TPointD{0, 5}, TPointD{10, 5}, 1, zeroDash);
       }},
      {"tiny dash", [&](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         c->DrawLine(TPointD{0, 5}, TPointD{1e6, 5}, 1, tinyDash);
       }},
      {"negative dash", [&](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         c->DrawLine(TPointD{0, 5}, TPointD{10, 5}, 1, negativeDash);
       }},
      {"huge width", [](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         TStrokeBrush w(bkSolid, 0xFF000000);
         w.Thickness = 1e300;
         c->DrawLine(TPointD{0, 5}, TPointD{10, 5}, 1, w);
       }},
      {"tiny radial", [](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         TBrush g(bkGradient, 0);
         g.Gradient.Style = gsRadial;
         // Two radii are tried on one context: one far below a pixel, and then 1e15, far beyond
         // the bitmap.
         g.Gradient.RadialRadius = 1e-9;
         g.Gradient.Points = {{0xFF000000, 0}, {0xFFFFFFFF, 1}};
         c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, g);
         g.Gradient.RadialRadius = 1e15;
         c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, g);
       }},
      {"far linear", [](TCanvas* c, const TBrush&, const TStrokeBrush&) {
         TBrush g(bkGradient, 0);
         // Both the line and its colour points are bad here: the positions hold a NaN and a huge
         // value, and the offsets are NaN and 1e300 where 0 to 1 is the normal range.
         g.Gradient.StartPosition = {-1e300, kNaN};
         g.Gradient.StopPosition = {1e-300, 1e-300};
         g.Gradient.Points = {{0xFF000000, kNaN}, {0xFFFFFFFF, 1e300}};
         c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, g);
       }},
      {"nan clip", [](TCanvas* c, const TBrush& b, const TStrokeBrush&) {
         c->IntersectClipRect(TRectD{0, kNaN, 1, 1});
         c->FillRect(TRectD{0, 0, 10, 10}, 0, 0, 0, 1, b);
       }},
  };
  // A new bitmap for each case, because an error left on a shared context would be reported
  // against the cases after it. Only the status is checked; what was drawn is left open.
  for (const TCase& tc : cases) {
    TBitmap b(10, 10);
    TCanvas* c = b.Canvas();
    c->BeginScene();
    TBrush brush(bkSolid, 0xFF000000);
    TStrokeBrush stroke(bkSolid, 0xFF000000);
    tc.Draw(c, brush, stroke);
    EXPECT_EQ(CanvasStatus(c), CAIRO_STATUS_SUCCESS) << tc.Name;
    c->EndScene();
  }
}

TEST(FrameworkCanvas, ExtremeButInvertibleMatricesKeepTheContextUsable) {
  TBitmap src(4, 4);
  src.Clear(0xFFFF0000);
  TBrush tiles(bkBitmap, 0);
  // The brush points at src, so src has to live as long as the brush is used.
  tiles.Bitmap.Bitmap = &src;
  TBrush lin(bkGradient, 0);
  lin.Gradient.Points = {{0xFF000000, 0}, {0xFFFFFFFF, 1}};
  TBrush rad = lin;
  rad.Gradient.Style = gsRadial;
  rad.Gradient.RadialRadius = 3;
  TStrokeBrush dashed(bkSolid, 0xFF000000);
  dashed.Dash = sdDashDot;
  // Scaling by f and 1 / f keeps the determinant at about 1, so the matrix can be inverted
  // although its axes differ by up to 1e30. With f = 1e15 the edge at 1e6 lands at 1e21 device
  // pixels, far outside the range of cairo's fixed-point coordinates.
  for (double f : {1e15, 1e-15, 1e7, 1e-7}) {
    TBitmap b(10, 10);
    TCanvas* c = b.Canvas();
    c->BeginScene();
    c->SetMatrix(TMatrix{f, 0, 0, 1 / f, 5, 5});
    c->FillRect(TRectD{-1e6, -1e6, 1e6, 1e6}, 0, 0, 0, 1, tiles);
    c->FillRect(TRectD{0, 0, 1, 1}, 0.5, 0.5, AllCorners, 0.5, lin);
    c->FillEllipse(TRectD{0, 0, 3, 3}, 1, rad);
    c->DrawLine(TPointD{0, 0}, TPointD{1e5, 1}, 1, dashed);
    c->DrawBitmap(src, TRectD{0, 0, 4, 4}, TRectD{0, 0, 1, 1}, 1, false);
    c->IntersectClipRect(TRectD{0, 0, 2, 2});
    EXPECT_EQ(CanvasStatus(c), CAIRO_STATUS_SUCCESS) << f;
    c->EndScene();
  }
}

TEST(FrameworkCanvas, GradientsRunBetweenTheirPositionsAndRadialPointsCountFromTheEdge) {
  TBitmap b(100, 10);
  TCanvas* c = b.Canvas();
  TBrush lin(bkGradient, 0);
  // Linear positions are fractions of the filled rectangle: 0 to 1 runs across all 100 pixels. The
  // centre of pixel 0 is at 0.5%, which gives blue a value of about 1, below the limit of 8.
  lin.Gradient.StartPosition = {0, 0.5};
  lin.Gradient.StopPosition = {1, 0.5};
  lin.Gradient.Points = {{0xFFFF0000, 0}, {0xFF0000FF, 1}};
  c->BeginScene();
  c->FillRect(TRectD{0, 0, 100, 10}, 0, 0, 0, 1, lin);
  c->EndScene();
  EXPECT_LT(Pixel(b, 0, 5) & 0xFF, 0x08u);
  EXPECT_GT((Pixel(b, 0, 5) >> 16) & 0xFF, 0xF0u);
  EXPECT_GT(Pixel(b, 99, 5) & 0xFF, 0xF0u);

  TBitmap r(41, 41);
  TBrush rad(bkGradient, 0);
  rad.Gradient.Style = gsRadial;
  // Unlike the linear positions, centre and radius are in the rectangle's units. 20.5 is the
  // middle of pixel 20, and the middle of pixel (20, 0) is exactly 20 away, on the edge where
  // point 0 applies.
  rad.Gradient.RadialCenter = {20.5, 20.5};
  rad.Gradient.RadialRadius = 20;
  // Green at the edge (0), red at the centre (1).
  rad.Gradient.Points = {{0xFF00FF00, 0}, {0xFFFF0000, 1}};
  r.Canvas()->BeginScene();
  r.Canvas()->FillRect(TRectD{0, 0, 41, 41}, 0, 0, 0, 1, rad);
  r.Canvas()->EndScene();
  EXPECT_GT((Pixel(r, 20, 20) >> 16) & 0xFF, 0xF0u);
  EXPECT_GT((Pixel(r, 20, 0) >> 8) & 0xFF, 0xF0u);
}

TEST(FrameworkCanvas, BitmapsDrawExactlyAtTheirOwnSizeAndScale) {
  TBitmap src(2, 2);
  {
    TBitmapData d;
    ASSERT_TRUE(src.Map(d));
    const uint32_t px[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80800000};
    // Row by row: i / 2 is the row and i % 2 the column, so px[2] is the lower left pixel. The
    // values go in raw, so the last one is given already premultiplied, with red no larger than
    // its alpha.
    for (int i = 0; i < 4; ++i) std::memcpy(d.ScanLine(i / 2) + 4 * (i % 2), &px[i], 4);
    src.Unmap();
  }
  TBitmap dst(8, 8);
  TCanvas* c = dst.Canvas();
  c->BeginScene();
  c->DrawBitmap(src, TRectD{0, 0, 2, 2}, TRectD{1, 1, 3, 3}, 1, false);
  // Enlarged to double size: target (7, 4) shows source column 1 of row 0, green, and (5, 7) shows
  // column 0 of row 1, blue. The exact values hold only if neighbouring source pixels are not
  // mixed.
  c->DrawBitmap(src, TRectD{0, 0, 2, 2}, TRectD{4, 4, 8, 8}, 1, true);
  c->EndScene();
  EXPECT_EQ(Pixel(dst, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(dst, 2, 2), 0x80800000u);
  EXPECT_EQ(Pixel(dst, 7, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(dst, 5, 7), 0xFF0000FFu);
  EXPECT_EQ(Pixel(dst, 0, 0), 0u);
}

// Clears and copies of whole pixels write the target's rows directly;
// the pixels are those cairo gives: inside the clip (and the copy's
// destination) the colour or the source's pixel, elsewhere what was there.
// Cases cairo must draw (translucent colours, clips or places between
// pixels, scaling, blending, fading) leave the rows to it.
TEST(FrameworkCanvas, DirectClearsAndCopiesGiveCairosPixels) {
  enum TOp { opClear, opCopy };
  struct TCase {
    const char* Name;
    TOp Op;
    uint32_t Color;              // the clear's colour
    std::vector<TRectD> Clips;   // device units; none: the whole bitmap
    double TX, TY;               // the matrix's translation
    bool Group;                  // drawn inside a pushed group
    TRectD Src, Dest;            // the copy's rectangles (user units)
    // True expects exactly one direct write, false none.
    bool Direct;
  };
  const TCase cases[] = {
      {"opaque clear, two clip rectangles", opClear, 0xFF123456, {{1, 1, 5, 4}, {7, 6, 12, 9}}, 0, 0, false, {}, {}, true},
      {"clear of whole rows", opClear, 0xFF00FF00, {{0, 2, 13, 7}}, 0, 0, false, {}, {}, true},
      {"clear of the whole bitmap", opClear, 0xFFFF0000, {}, 0, 0, false, {}, {}, true},
      {"transparent clear", opClear, 0x00FF0000, {{2, 3, 9, 8}}, 0, 0, false, {}, {}, true},
      {"clear under a translation", opClear, 0xFF0000FF, {{3, 2, 8, 10}}, 3, -2, false, {}, {}, true},
      {"clear in a group", opClear, 0xFFABCDEF, {{4, 3, 10, 9}}, 0, 0, true, {}, {}, true},
      {"copy cut by the clip", opCopy, 0, {{0, 0, 6, 11}, {8, 0, 13, 11}}, 0, 0, false, {1, 2, 8, 7}, {2, 3, 9, 8}, true},
      {"copy of whole rows", opCopy, 0, {}, 0, 0, false, {0, 0, 13, 11}, {0, 0, 13, 11}, true},
      {"copy past the bitmap's edge", opCopy, 0, {}, 0, 0, false, {-2, -1, 5, 4}, {4, 5, 11, 10}, true},
      {"copy under a translation", opCopy, 0, {{1, 1, 12, 10}}, 2, 1, false, {0, 0, 6, 6}, {3, 2, 9, 8}, true},
      {"copy in a group", opCopy, 0, {{2, 2, 11, 9}}, 0, 0, true, {3, 3, 9, 9}, {1, 1, 7, 7}, true},
      {"translucent clear", opClear, 0x80FF0000, {{1, 1, 5, 5}}, 0, 0, false, {}, {}, false},
      {"clip between pixels", opClear, 0xFF00FF00, {{1.5, 1, 5, 5}}, 0, 0, false, {}, {}, false},
      {"translation between pixels", opCopy, 0, {}, 0.5, 0, false, {0, 0, 4, 4}, {1, 1, 5, 5}, false},
      {"scaled copy", opCopy, 0, {}, 0, 0, false, {0, 0, 4, 4}, {1, 1, 9, 9}, false},
      {"copy ending inside a pixel", opCopy, 0, {}, 0, 0, false, {0, 0, 3.5, 3}, {1, 1, 4.5, 4}, false},
  };
  // Unequal sides, so that a swap of x and y or of width and height shows.
  constexpr int kW = 13, kH = 11;
  // Every pixel its own opaque value, so a pixel written wrongly or left
  // alone wrongly shows.
  auto fill = [](TBitmap& B, uint32_t Seed) {
    TBitmapData d;
    ASSERT_TRUE(B.Map(d));
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        // The unsigned product wraps, and the shift by 8 leaves 24 bits, so the alpha byte stays
        // 0xFF whatever the seed.
        const uint32_t v = 0xFF000000u | ((Seed + static_cast<uint32_t>(y * 977 + x * 131)) * 2654435761u >> 8);
        std::memcpy(d.ScanLine(y) + 4 * x, &v, 4);
      }
    B.Unmap();
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TBitmap src(kW, kH), dst(kW, kH);
    fill(src, 7);
    fill(dst, 1000);
    // Taken before the scene begins, as the value expected wherever the drawing must not reach.
    std::vector<uint32_t> before(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) before[static_cast<size_t>(y * kW + x)] = Pixel(dst, x, y);
    TCanvas* c = dst.Canvas();
    // The counter is a running total, so the difference across the scene is what counts.
    const uint64_t direct = DirectPixelWriteCount();
    c->BeginScene(k.Clips.empty() ? nullptr : &k.Clips);
    // A group sends the drawing to a temporary cairo surface, so direct writes must go to that
    // surface's rows and not to the bitmap's. The pop and paint further down bring the result to
    // dst.
    if (k.Group) cairo_push_group(c->Context());
    c->SetMatrix(TMatrix::Translation(k.TX, k.TY));
    if (k.Op == opClear) {
      c->Clear(k.Color);
    } else {
      // With blending off and an opacity of 1 the copy replaces pixels, so the expected value is
      // the source's alone.
      c->SetBlending(false);
      c->DrawBitmap(src, k.Src, k.Dest, 1, true);
    }
    if (k.Group) {
      c->SetMatrix(TMatrix());
      cairo_pop_group_to_source(c->Context());
      cairo_paint(c->Context());
    }
    c->EndScene();
    EXPECT_EQ(DirectPixelWriteCount() - direct, k.Direct ? 1u : 0u);
    // Cases left to cairo are judged by the counter only; the model below handles whole pixels and
    // no scaling or mixing.
    if (!k.Direct) continue;
    // Rectangles include their left and top edges but not the right and bottom: x = 5 is outside
    // {1, 1, 5, 4}. An empty list matches no rectangle and then counts as the whole bitmap, as the
    // null passed to BeginScene does.
    auto inside = [](const std::vector<TRectD>& Rs, double X, double Y) {
      for (const TRectD& r : Rs)
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return true;
      return Rs.empty();
    };
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t want = before[static_cast<size_t>(y * kW + x)];
        if (inside(k.Clips, x, y)) {
          if (k.Op == opClear) {
            // A group starts transparent: its transparent clear shows nothing.
            if (!(k.Group && (k.Color >> 24) == 0)) want = (k.Color >> 24) == 0 ? 0 : k.Color;
          } else {
            // The destination pixel and the source pixel it shows, both
            // cut to the bitmaps.
            const double ux = x - k.TX, uy = y - k.TY;
            // Takes the device pixel back to user units and then into the source. With translation
            // (2, 1) and a destination starting at (3, 2), target pixel (5, 3) becomes (3, 2) and
            // shows source pixel (0, 0).
            const int sx = static_cast<int>(std::floor(ux - k.Dest.Left + k.Src.Left));
            const int sy = static_cast<int>(std::floor(uy - k.Dest.Top + k.Src.Top));
            // A destination pixel whose source lies off the bitmap keeps its old value. In the
            // case past the edge, target (4, 5) maps to source (-2, -1) and is left alone; (6, 6)
            // is the first to be copied.
            if (ux >= k.Dest.Left && ux < k.Dest.Right && uy >= k.Dest.Top && uy < k.Dest.Bottom && sx >= 0 &&
                sy >= 0 && sx < kW && sy < kH)
              want = Pixel(src, sx, sy);
          }
        }
        // Counts all wrong pixels but prints just the first three, so a shifted copy does not
        // flood the log.
        if (Pixel(dst, x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << Pixel(dst, x, y) << " want " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FrameworkBitmap, SwapsPixelsMapsAndRejectsOversizedBitmaps) {
  TBitmap a(4, 4), b(2, 3);
  a.Clear(0xFFFF0000);
  b.Clear(0xFF00FF00);
  // Fetched before the swap, to see whether the same canvas object follows its bitmap to the new
  // pixels.
  TCanvas* ca = a.Canvas();
  // The sizes change places with the pixels: a, which was 4 x 4, is 2 x 3 afterwards.
  a.SwapPixels(b);
  EXPECT_EQ(a.Width(), 2);
  EXPECT_EQ(a.Height(), 3);
  EXPECT_EQ(Pixel(a, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(Pixel(b, 3, 3), 0xFFFF0000u);
  // The canvas object stays with its bitmap and draws on the new pixels.
  EXPECT_EQ(a.Canvas(), ca);
  ca->BeginScene();
  ca->Clear(0xFF0000FF);
  ca->EndScene();
  EXPECT_EQ(Pixel(a, 1, 2), 0xFF0000FFu);
  // b now holds what used to be a's pixels; drawing through a's old canvas must no longer reach
  // them.
  EXPECT_EQ(Pixel(b, 0, 0), 0xFFFF0000u);
  // The first has only 40000 pixels and is refused for the length of one side; the second would
  // take 1.6e9 bytes at four bytes a pixel.
  EXPECT_THROW(TBitmap(40000, 1), EBitmapSizeError);
  EXPECT_THROW(TBitmap(20000, 20000), EBitmapSizeError);
  // A bitmap without a size has no rows to map. Map says so with false, and its data must not be
  // used then.
  TBitmap e;
  TBitmapData d;
  EXPECT_FALSE(e.Map(d));
}

}  // namespace
}  // namespace ht
