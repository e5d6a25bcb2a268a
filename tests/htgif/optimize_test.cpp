/*
 * Checks the passes that shrink a GIF: sorting colour tables, merging repeated pixels into
 * transparency, cropping, cleaning up extensions and sharing one global table. FrameOf builds
 * frames with their own palette, so the tests can follow how pixel indices are renumbered when a
 * table changes. Merging and cropping build on each other: pixels equal to the frame before become
 * transparent, and the crop then removes the transparent border.
 */
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// The bitmap's palette becomes the frame's local table. Adding does not set a position, so the
// bounds are set afterwards, with the size unchanged.
THtGIFFrame* FrameOf(THtGifImage& G, int L, int T, int W, int H, const Bytes& Px, const TGIFPalette& Pal) {
  TGifBitmap B;
  Fill8(B, W, H, Px, Pal);
  THtGIFFrame* F = G.Add(&B);
  F->SetBounds(L, T, W, H);
  return F;
}

TEST(GifOptimize, LocalTableSortsByUseAndDropsUnused) {
  THtGifImage G;
  TGIFPalette Pal = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
  // Usage 1, 5, 0, 3.
  Bytes Px = {0, 1, 1, 1, 1, 1, 3, 3, 3};
  THtGIFFrame* F = FrameOf(G, 0, 0, 9, 1, Px, Pal);
  EXPECT_TRUE(F->ColorTable().Optimize());
  EXPECT_TRUE(F->ColorTable().Optimized());
  // Index 1 with five uses moves to 0, index 3 with three to 1, and index 0 with one to 2. Index 2
  // is never used and goes, and the pixels are renumbered to match.
  EXPECT_EQ(F->ColorTable().Colors(), (TGIFPalette{{20, 0, 0}, {40, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(Bytes(F->Data(), F->Data() + 9), (Bytes{2, 0, 0, 0, 0, 0, 1, 1, 1}));
  // Already in order: only the flag changes.
  THtGifImage H;
  THtGIFFrame* S = FrameOf(H, 0, 0, 3, 1, {0, 0, 1}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  EXPECT_TRUE(S->ColorTable().Optimize());
  // The unused third colour survives here, since no sorting was needed.
  EXPECT_EQ(S->ColorTable().Count(), 3);
  THtGifImage None;
  None.GlobalColorTable().Add(1);
  None.GlobalColorTable().Add(2);
  // A global table that no frame uses is left alone and reports false.
  EXPECT_FALSE(None.GlobalColorTable().Optimize());
}

TGIFPalette RGB() { return {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; }

TEST(GifOptimize, IdenticalFramesMergeAndCrop) {
  struct Case {
    TGIFOptimizeOptions Options;
    int Delay;
    int Frames;
    int Width;
  } Cases[] = {{{ooMerge}, 0, 2, 2}, {{ooMerge, ooCrop}, 0, 1, 2}, {{ooMerge, ooCrop}, 5, 2, 1}};
  // The second frame repeats the first, so merging makes all of it transparent. Cropping then
  // drops it if its delay is 0, but with delay 5 it stays as a frame one pixel wide to keep the
  // timing.
  for (const Case& C : Cases) {
    THtGifImage G;
    THtGIFFrame* A = FrameOf(G, 0, 0, 2, 2, {0, 1, 2, 0}, RGB());
    new TGIFGraphicControlExtension(A);
    A->GraphicControlExtension()->SetDisposal(fdmNoDisposal);
    THtGIFFrame* B = FrameOf(G, 0, 0, 2, 2, {0, 1, 2, 0}, RGB());
    B->SetDelay(C.Delay);
    G.Optimize(C.Options);
    ASSERT_EQ(G.Frames().Count(), C.Frames);
    if (C.Frames == 1) continue;
    THtGIFFrame* M = G.Frames()[1];
    EXPECT_TRUE(M->Transparent());
    // The three colours take 0 to 2, so the transparent slot is appended as entry 3, in black.
    EXPECT_EQ(M->GraphicControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(M->ColorTable().GetColor(3), 0u);
    EXPECT_EQ(M->Width(), C.Width);
    for (int I = 0; I < M->DataSize(); ++I) EXPECT_EQ(M->Data()[I], 3);
  }
}

TEST(GifOptimize, MergeNeverReusesAnIndexTheFrameShows) {
  THtGifImage G;
  for (uint32_t C : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0u}) G.GlobalColorTable().Add(C);
  auto Make = [&](const Bytes& Px) {
    auto* F = new THtGIFFrame(&G);
    F->SetBounds(0, 0, 2, 1);
    F->GetScanline(0)[0] = Px[0];
    F->GetScanline(0)[1] = Px[1];
    return F;
  };
  THtGIFFrame* A = Make({0, 1});
  THtGIFFrame* B = Make({0, 3});
  THtGIFFrame* Other = Make({2, 2});
  // Index 3 now serves as the transparent one elsewhere on the shared table, yet B shows it as a
  // real colour in its second pixel.
  Other->MakeTransparent(3);
  (void)A;
  B->Merge(A);
  ASSERT_TRUE(B->Transparent());
  int T = B->GraphicControlExtension()->TransparentColorIndex();
  // Reusing 3 would make B's black pixel vanish, so the merge has to pick another index.
  EXPECT_NE(T, 3);
  EXPECT_EQ(B->GetPixel(0, 0), T);
  EXPECT_EQ(B->GetPixel(1, 0), 3);
}

TEST(GifOptimize, CropKeepsTheOpaqueArea) {
  THtGifImage G;
  Bytes Px(100, 2);
  Px[4 * 10 + 3] = 1;
  THtGIFFrame* F = FrameOf(G, 5, 6, 10, 10, Px, RGB());
  F->MakeTransparent(2);
  F->Crop();
  // The one opaque pixel is at (3, 4) in a frame placed at (5, 6), giving 8, 10 with right and
  // bottom one further.
  EXPECT_EQ(F->BoundsRect(), (TGIFRect{8, 10, 9, 11}));
  EXPECT_EQ(F->GetPixel(0, 0), 1);
  // Cropping leaves the screen at its former width, 5 + 10.
  EXPECT_EQ(G.Width(), 15);
}

TEST(GifOptimize, CleanupDisposalAndExtensions) {
  // A second frame of 4 x 4 hides the first one's area from (1,1) to (3,3) entirely, so clearing
  // it is pointless. At 2 x 2 part of it stays in view and the disposal must be kept.
  for (int Second : {4, 2}) {
    THtGifImage G;
    THtGIFFrame* A = FrameOf(G, 1, 1, 2, 2, {0, 0, 0, 0}, RGB());
    A->SetDelay(5);
    A->GraphicControlExtension()->SetDisposal(fdmBackground);
    FrameOf(G, 0, 0, Second, Second, Bytes(static_cast<size_t>(Second * Second), 1), RGB())->SetDelay(5);
    new TGIFAppExtNSLoop(A);
    auto* C = new TGIFCommentExtension(A);
    C->SetText({u"x"});
    G.Optimize({ooCleanup});
    EXPECT_EQ(A->GraphicControlExtension()->Disposal(), Second == 4 ? fdmUnspecified : fdmBackground);
    EXPECT_EQ(A->Extensions().Count(), 2);  // the control block and the loop
    EXPECT_EQ(G.LoopCount(), 0);
  }
  THtGifImage One;
  THtGIFFrame* F = FrameOf(One, 0, 0, 1, 1, {0}, RGB());
  new TGIFAppExtNSLoop(F);
  new TGIFCommentExtension(F);
  One.Optimize({ooCleanup});
  // With a single frame there is nothing to loop, so the looping extension goes along with the
  // comment.
  EXPECT_EQ(F->Extensions().Count(), 0);
}

TEST(GifOptimize, EmptyOptionSetChangesNothing) {
  THtGifImage G;
  FrameOf(G, 0, 0, 2, 1, {0, 1}, RGB())->SetDelay(4);
  FrameOf(G, 0, 0, 2, 1, {0, 1}, RGB())->MakeTransparent(2);
  // Saved bytes are compared, so a change to tables, extensions or pixels would show.
  Bytes Before = Save(G);
  G.Optimize({});
  EXPECT_EQ(Save(G), Before);
}

TEST(GifOptimize, SharedColourTable) {
  THtGifImage G;
  THtGIFFrame* A = FrameOf(G, 0, 0, 2, 1, {0, 1}, {{255, 0, 0}, {0, 9, 0}});
  THtGIFFrame* B = FrameOf(G, 0, 0, 2, 1, {0, 0}, {{7, 7, 7}, {255, 0, 0}});
  B->SetPixel(1, 0, 1);
  B->MakeTransparent(0);
  G.OptimizeColorTable();
  // The local tables are emptied, so both frames now read their renumbered pixels through the
  // global one, padded to 256 entries.
  EXPECT_EQ(A->ColorTable().Count(), 0);
  EXPECT_EQ(B->ColorTable().Count(), 0);
  EXPECT_EQ(G.GlobalColorTable().Count(), 256);
  EXPECT_TRUE(G.GlobalColorTable().Optimized());
  // Red used three times comes first; the transparent slot follows the
  // kept colours.
  EXPECT_EQ(G.GlobalColorTable().GetColor(0), 0x0000FFu);
  EXPECT_EQ(A->GetPixel(0, 0), 0);
  EXPECT_EQ(B->GetPixel(1, 0), 0);
  EXPECT_EQ(B->GetPixel(0, 0), B->GraphicControlExtension()->TransparentColorIndex());
  // Red and the dark green take 0 and 1. The grey was seen only through the transparent index, so
  // it is not kept and the transparent slot is 2.
  EXPECT_EQ(B->GraphicControlExtension()->TransparentColorIndex(), 2);
}

}  // namespace
}  // namespace ht
