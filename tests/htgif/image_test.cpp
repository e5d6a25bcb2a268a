/*
 * Builds small images in memory and checks how frames are composed, measured, added and copied.
 * The helpers fill a four-colour global table and append solid frames; selecting a frame index
 * then makes the image compose all frames up to it, applying each earlier frame's disposal. Tests
 * with several frames read the 32-bit result through Pixel, while a lone frame yields an 8-bit
 * palette bitmap. Errors are checked by their message.
 */
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// Red is in the low byte and blue in the third, the order used by the colour tables and by Pixel.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// A frame of W x H at (L, T) filled with index Fill, on G's global table.
THtGIFFrame* AddFrame(THtGifImage& G, int L, int T, int W, int H, uint8_t Fill,
                      TFrameDisposalMethod D = fdmUnspecified) {
  // Constructing the frame with &G already adds it to G's frames, so the order of AddFrame calls
  // is the order of play.
  auto* F = new THtGIFFrame(&G);
  F->SetBounds(L, T, W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) F->GetScanline(Y)[X] = Fill;
  // No extension is made for the unspecified method; DelayAndBounds relies on starting without
  // one.
  if (D != fdmUnspecified) {
    auto* X = new TGIFGraphicControlExtension(F);
    X->SetDisposal(D);
  }
  return F;
}

void Rgbw(THtGifImage& G) {
  for (uint32_t C : {kRed, kGreen, kBlue, kWhite}) G.GlobalColorTable().Add(C);
}

// Valid only for a 32-bit composition, so G needs more than one frame. Alpha ends up in the top
// byte, which is why opaque colours are compared with 0xFF000000 added.
uint32_t Pixel(THtGifImage& G, int X, int Y) {
  const uint8_t* P = G.Bitmap()->GetScanLine(Y) + 4 * X;
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

TEST(GifImage, DisposalToBackground) {
  THtGifImage G;
  Rgbw(G);
  G.SetBackgroundColorIndex(2);
  AddFrame(G, 0, 0, 4, 1, 0, fdmBackground);
  AddFrame(G, 0, 0, 1, 1, 1);
  AddFrame(G, 3, 0, 1, 1, 3);
  G.SetFrameIndex(1);
  EXPECT_EQ(Pixel(G, 0, 0), kGreen | 0xFF000000u);
  // The background colour with alpha 0 where frame 0 was.
  EXPECT_EQ(Pixel(G, 1, 0), kBlue);
  EXPECT_EQ(Pixel(G, 3, 0), kBlue);
  G.SetDrawBackgroundColor(0x11223344);
  G.SetFrameIndex(0);
  // Going back to 0 and forward again composes afresh, now clearing with the chosen colour, its
  // alpha byte included.
  G.SetFrameIndex(1);
  EXPECT_EQ(Pixel(G, 2, 0), 0x11223344u);
}

TEST(GifImage, DisposalToPreviousRestoresWhatWasUnder) {
  THtGifImage G;
  Rgbw(G);
  AddFrame(G, 0, 0, 4, 1, 0);
  AddFrame(G, 0, 0, 2, 1, 1, fdmPreviousFrame);
  AddFrame(G, 3, 0, 1, 1, 2);
  G.SetFrameIndex(1);
  EXPECT_EQ(Pixel(G, 1, 0), kGreen | 0xFF000000u);
  // Frame 1's disposal takes effect on leaving it: its two green pixels return to frame 0's red
  // before frame 2 is drawn.
  G.SetFrameIndex(2);
  EXPECT_EQ(Pixel(G, 0, 0), kRed | 0xFF000000u);
  EXPECT_EQ(Pixel(G, 1, 0), kRed | 0xFF000000u);
  EXPECT_EQ(Pixel(G, 3, 0), kBlue | 0xFF000000u);
}

TEST(GifImage, FrameIndexClampsAndRecomposesBackwards) {
  THtGifImage G;
  Rgbw(G);
  AddFrame(G, 0, 0, 2, 1, 0);
  AddFrame(G, 0, 0, 1, 1, 1);
  AddFrame(G, 1, 0, 1, 1, 2);
  G.SetFrameIndex(5);
  EXPECT_EQ(G.FrameIndex(), 2);
  EXPECT_EQ(Pixel(G, 1, 0), kBlue | 0xFF000000u);
  // Composing forwards cannot take frame 2 away, so this step back has to rebuild from earlier
  // frames: pixel 1 turns from blue to red.
  G.SetFrameIndex(1);
  EXPECT_EQ(G.FrameIndex(), 1);
  EXPECT_EQ(Pixel(G, 0, 0), kGreen | 0xFF000000u);
  EXPECT_EQ(Pixel(G, 1, 0), kRed | 0xFF000000u);
  G.SetFrameIndex(-3);
  EXPECT_EQ(G.FrameIndex(), 0);
}

TEST(GifImage, TransparentPixelsLeaveWhatIsThere) {
  THtGifImage G;
  Rgbw(G);
  AddFrame(G, 0, 0, 2, 1, 0);
  THtGIFFrame* F = AddFrame(G, 0, 0, 2, 1, 3);
  F->MakeTransparent(3);
  // Pixel 0 keeps the transparent index 3 and shows frame 0, while pixel 1 becomes opaque green.
  F->SetPixel(1, 0, 1);
  G.SetFrameIndex(1);
  EXPECT_EQ(Pixel(G, 0, 0), kRed | 0xFF000000u);
  EXPECT_EQ(Pixel(G, 1, 0), kGreen | 0xFF000000u);
}

TEST(GifImage, SingleFrameComposesToItsPaletteBitmap) {
  THtGifImage G;
  Rgbw(G);
  AddFrame(G, 0, 0, 3, 2, 2);
  G.SetFrameIndex(0);
  EXPECT_EQ(G.Bitmap()->PixelFormat(), gpf8bit);
  EXPECT_EQ(G.Bitmap()->Width(), 3);
  EXPECT_EQ(G.Bitmap()->GetScanLine(1)[2], 2);
}

// The size of Bitmap is known before anything is composed.
TEST(GifImage, BitmapRectIsTheSingleFramesOrTheScreens) {
  THtGifImage G;
  Load(G, ClaimedFrameGif(40, 3));
  ASSERT_EQ(G.Frames().Count(), 2);
  // The frame is wider than the 6 x 1024 screen but lower, so the width comes from the frame and
  // the height from the screen.
  EXPECT_EQ(G.BitmapRect(), (TGIFRect{0, 0, 40, 1024}));
  EXPECT_EQ(G.Bitmap()->Width(), 40);
  EXPECT_EQ(G.Bitmap()->Height(), 1024);
  THtGifImage One;
  Rgbw(One);
  AddFrame(One, 30, 2, 10, 1, 0);
  // A lone frame's offset of (30, 2) is left out of the rectangle.
  EXPECT_EQ(One.BitmapRect(), (TGIFRect{0, 0, 10, 1}));
  EXPECT_EQ(One.Bitmap()->Width(), 10);
  EXPECT_EQ(One.Bitmap()->Height(), 1);
}

TEST(GifImage, DelayAndBounds) {
  THtGifImage G;
  Rgbw(G);
  THtGIFFrame* F = AddFrame(G, 30, 0, 10, 1, 0);
  // 10 is the delay reported when the frame has no control extension; setting a delay creates one.
  EXPECT_EQ(F->Delay(), 10);
  EXPECT_EQ(F->GraphicControlExtension(), nullptr);
  F->SetDelay(25);
  ASSERT_NE(F->GraphicControlExtension(), nullptr);
  EXPECT_EQ(F->Delay(), 25);
  G.SetWidth(10);
  // The screen cannot shrink below its frames, and this one ends at 30 + 10 = 40.
  EXPECT_EQ(G.Width(), 40);
  F->SetPixel(0, 0, 2);
  TGifBitmap* B = F->Bitmap();
  F->SetPixel(0, 0, 2);
  // Writing the value already there, or the same bounds, keeps the frame's cached bitmap, so the
  // pointer does not change.
  EXPECT_EQ(F->Bitmap(), B);
  F->SetBoundsRect(F->BoundsRect());
  EXPECT_EQ(F->Bitmap(), B);
  EXPECT_GIF_ERROR(F->GetPixel(10, 0), "Invalid pixel coordinates");
  EXPECT_GIF_ERROR(F->SetPixel(0, 0, 9), "Color not in color table");
  // 65000 + 1000 exceeds 65535, the largest value a 16-bit GIF size field holds.
  EXPECT_GIF_ERROR(F->SetBounds(65000, 0, 1000, 1), "Invalid image size");
  EXPECT_GIF_ERROR(G.SetReductionBits(2), "Invalid Bits Per Pixel value");
}

TEST(GifImage, AddReducesOrRejectsBitmaps) {
  THtGifImage G;
  G.SetColorReduction(rmNone);
  TGifBitmap Many;
  Fill24(Many, 300, 1, [](int X, int) { return uint32_t(X) * 101u; });
  EXPECT_GIF_ERROR(G.Add(&Many), "Too many colors");
  // The refused bitmap must not leave a half-built frame behind.
  EXPECT_EQ(G.Frames().Count(), 0);
  TGifBitmap Some;
  Fill24(Some, 20, 10, [](int X, int Y) { return uint32_t((Y * 20 + X) % 200) * 77u; });
  THtGIFFrame* F = G.Add(&Some);
  ASSERT_EQ(F->ColorTable().Count(), 200);
  // Entries follow first appearance. The bitmap function gives 0xRRGGBB while the table keeps red
  // lowest, so the outer bytes swap: entry 1 is 77 = 0x4D, expected as 0x4D0000.
  for (int I = 0; I < 200; ++I) EXPECT_EQ(F->ColorTable().GetColor(I), (uint32_t(I) * 77u & 0xFF) << 16 |
                                                 ((uint32_t(I) * 77u >> 8) & 0xFF) << 8 | (uint32_t(I) * 77u >> 16));
  EXPECT_GIF_ERROR(G.Add(&G.Header()), "Object type not supported for operation");
}

TEST(GifImage, PaletteRequestWithoutAnyTableFails) {
  THtGifImage G;
  AddFrame(G, 0, 0, 1, 1, 0);
  EXPECT_GIF_ERROR(G.Frames()[0]->Bitmap(), "No global or local color table defined");
}

TEST(GifImage, AssignCopiesFramesWithTheirColours) {
  THtGifImage G;
  Rgbw(G);
  AddFrame(G, 0, 0, 2, 2, 1)->SetDelay(3);
  AddFrame(G, 1, 1, 1, 1, 2);
  THtGifImage C;
  C.Assign(&G);
  ASSERT_EQ(C.Frames().Count(), 2);
  EXPECT_EQ(C.Frames()[0]->Delay(), 3);
  // The source frame used the global table; its copy carries those four colours in a table of its
  // own.
  EXPECT_EQ(C.Frames()[1]->ColorTable().Count(), 4);
  C.SetFrameIndex(1);
  G.SetFrameIndex(1);
  EXPECT_EQ(C.Bitmap()->Data(), G.Bitmap()->Data());
}

}  // namespace
}  // namespace ht
