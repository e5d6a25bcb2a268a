/*
 * Loads real GIF files from the test data folder and checks decoding and composition on them. The
 * interlaced file covers row placement, the transparent one the difference between a single-frame
 * palette bitmap and a 32-bit composition, and the animated one timing, disposal and a save and
 * reload. Expected pixels depend on the contents of those files, so changing a fixture means
 * changing the numbers here.
 */
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

String Fixture(const char* Name) { return UTF8ToString(std::string(HT_TEST_DATA) + "/gif/" + Name); }

TEST(GifFixtures, InterlacedFileDecodesRowsInPlace) {
  THtGifImage G;
  G.LoadfromFile(Fixture("interlaced.gif"));
  ASSERT_EQ(G.Frames().Count(), 1);
  THtGIFFrame* F = G.Frames()[0];
  EXPECT_TRUE(F->Interlaced());
  // Interlaced storage starts with rows 0, 8, 4. Left in that order, row 1 would show row 8's
  // index 0 instead of 1.
  for (int Y = 0; Y < 9; ++Y)
    for (int X = 0; X < 5; ++X) EXPECT_EQ(F->GetPixel(X, Y), Y % 4) << X << "," << Y;
}

TEST(GifFixtures, SingleImageKeepsItsTransparentIndex) {
  THtGifImage G;
  G.LoadfromFile(Fixture("transparent.gif"));
  ASSERT_EQ(G.Frames().Count(), 1);
  // With one frame, the image's own bitmap must carry the same palette data and transparency as
  // the frame's.
  for (TGifBitmap* B : {G.Frames()[0]->Bitmap(), G.Bitmap()}) {
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->PixelFormat(), gpf8bit);
    EXPECT_TRUE(B->Transparent());
    EXPECT_EQ(B->TransparentIndex(), 2);
    EXPECT_EQ(B->TransparentColor(), 0x787878u);  // the grey at index 2
    EXPECT_EQ(B->GetScanLine(0)[0], 2);
    EXPECT_EQ(B->GetScanLine(1)[1], 0);
  }
  // Composing again after another frame came in gives alpha, not the flag.
  auto* F = new THtGIFFrame(&G);
  // The new frame covers just pixel (0,0), so the checks below look at pixels 3 and 1 of that row,
  // where frame 0 decides the alpha.
  F->SetBounds(0, 0, 1, 1);
  G.SetFrameIndex(1);
  EXPECT_FALSE(G.Bitmap()->Transparent());
  EXPECT_EQ(G.Bitmap()->PixelFormat(), gpf32bit);
  EXPECT_EQ(G.Bitmap()->GetScanLine(0)[4 * 3 + 3], 0);  // index 2 of frame 0 left nothing
  EXPECT_EQ(G.Bitmap()->GetScanLine(0)[4 * 1 + 3], 255);
}

TEST(GifFixtures, AnimationKeepsTimingLoopsAndComposes) {
  THtGifImage G;
  G.LoadfromFile(Fixture("animation.gif"));
  ASSERT_EQ(G.Frames().Count(), 3);
  EXPECT_EQ(G.LoopCount(), 3);
  EXPECT_EQ(G.Frames()[0]->Delay(), 10);
  EXPECT_EQ(G.Frames()[1]->Delay(), 20);
  EXPECT_TRUE(G.Frames()[1]->Transparent());
  EXPECT_EQ(G.Frames()[1]->ColorTable().Count(), 2);
  EXPECT_EQ(G.Frames()[0]->Extensions().Count(), 3);
  G.SetFrameIndex(1);
  const uint8_t* P = G.Bitmap()->GetScanLine(1);
  // Four bytes per pixel with red first, so 4 * 1 is the red byte of pixel 1.
  EXPECT_EQ(P[4 * 1], 255);      // red from frame 1
  EXPECT_EQ(P[4 * 2 + 0], 60);   // frame 0 shows through the transparent pixel
  G.SetFrameIndex(2);
  EXPECT_EQ(G.Bitmap()->GetScanLine(1)[4 * 1 + 3], 0);  // frame 1's area cleared to the background
  TMemoryStream S;
  G.SaveToStream(S);
  THtGifImage R;
  // Saving leaves the position at the end, so the reload must start with a rewind.
  S.SetPosition(0);
  R.LoadFromStream(S);
  ASSERT_EQ(R.Frames().Count(), 3);
  EXPECT_EQ(R.LoopCount(), 3);
}

}  // namespace
}  // namespace ht
