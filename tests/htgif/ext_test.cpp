/*
 * Checks how GIF extension blocks are read, kept on a frame and written back. Most tests place
 * hand-written extension bytes before a tiny image, load the result, then compare the frame's
 * extension objects and their saved bytes with the input. Others construct an extension directly
 * on a frame, which attaches it there without a further call. Where a save differs from what was
 * loaded, as with short identities and comment text, the exact new bytes are spelled out.
 */
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// The image is 2 x 1 with pixels 1 and 2 and a four-entry global table. An empty Ext gives a frame
// with no extensions, and 0x3B is the trailer that ends the file.
Bytes WithExt(const Bytes& Ext) {
  Bytes B = Header(2, 1, 4);
  B.insert(B.end(), Ext.begin(), Ext.end());
  ImageDescriptor(B, 0, 0, 2, 1);
  Bytes D = Encode(Bytes{1, 2}, 2, 1, 2);
  B.insert(B.end(), D.begin(), D.end());
  B.push_back(0x3B);
  return B;
}

// The bytes a frame's extensions save to.
Bytes SavedExtensions(THtGIFFrame* F) {
  TMemoryStream S;
  F->Extensions().SaveToStream(S);
  return S.Bytes();
}

// The length byte is fixed at 11, so Ident11 must have exactly 11 characters. Blocks must bring
// its own sub-block lengths and the closing zero.
Bytes AppExt(const char* Ident11, const Bytes& Blocks) {
  Bytes B = {0x21, 0xFF, 11};
  AppendStr(B, Ident11);
  B.insert(B.end(), Blocks.begin(), Blocks.end());
  return B;
}

TEST(GifExtensions, ApplicationExtensionsRoundTripByteForByte) {
  struct Case {
    Bytes Ext;
    bool IsLoop;
  } Cases[] = {
      {AppExt("NETSCAPE2.0", {3, 1, 0, 0, 0}), true},
      {AppExt("ANIMEXTS1.0", {3, 1, 5, 0, 0}), true},
      {AppExt("XMP DataXMP", {2, 'a', 'b', 1, 'c', 3, 'd', 'e', 'f', 0}), false},
  };
  for (const Case& C : Cases) {
    THtGifImage G;
    Load(G, WithExt(C.Ext));
    ASSERT_EQ(G.Frames()[0]->Extensions().Count(), 1);
    TGIFExtension* E = G.Frames()[0]->Extensions()[0];
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(E) != nullptr, C.IsLoop);
    EXPECT_EQ(SavedExtensions(G.Frames()[0]), C.Ext);
  }
}

TEST(GifExtensions, NewLoopingExtensionIsWrittenExactly) {
  THtGifImage G;
  Load(G, WithExt({}));
  new TGIFAppExtNSLoop(G.Frames()[0]);
  Bytes Expected = AppExt("NETSCAPE2.0", {3, 1, 0, 0, 0});
  EXPECT_EQ(SavedExtensions(G.Frames()[0]), Expected);
  EXPECT_EQ(G.LoopCount(), 0);
}

TEST(GifExtensions, LoopCounts) {
  struct Case {
    Bytes Blocks;
    // The stored count is the little-endian word after the block's first byte, and a nonzero count
    // reads back one higher: 3 gives 4, 2 gives 3. Zero stays 0.
    int Loops;
  } Cases[] = {{{3, 1, 0, 0, 0}, 0}, {{3, 1, 3, 0, 0}, 4}, {{3, 9, 2, 0, 0}, 3}, {{6, 2, 0, 1, 0, 0, 0, 0}, 0}};
  for (const Case& C : Cases) {
    THtGifImage G;
    Load(G, WithExt(AppExt("NETSCAPE2.0", C.Blocks)));
    EXPECT_EQ(G.LoopCount(), C.Loops);
  }
  THtGifImage G;
  Load(G, WithExt({}));
  // Without a looping extension the animation plays once, which differs from the 0 of a stored
  // zero count.
  EXPECT_EQ(G.LoopCount(), 1);
  EXPECT_GIF_ERROR(Load(G, WithExt(AppExt("NETSCAPE2.0", {2, 1, 0, 0}))), "Invalid GIF data");
}

TEST(GifExtensions, TenByteIdentityBecomesElevenOnSave) {
  Bytes Ext = {0x21, 0xFF, 10};
  AppendStr(Ext, "ABCDEFGHIJ");
  Append(Ext, {1, 7, 0});
  THtGifImage G;
  Load(G, WithExt(Ext));
  ASSERT_EQ(G.Frames()[0]->Extensions().Count(), 1);
  EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(G.Frames()[0]->Extensions()[0]), nullptr);
  Bytes Expected = {0x21, 0xFF, 11};
  AppendStr(Expected, "ABCDEFGHIJ");
  // The missing eleventh identity byte is written as zero, ahead of the sub-block holding 7.
  Append(Expected, {0, 1, 7, 0});
  EXPECT_EQ(SavedExtensions(G.Frames()[0]), Expected);
}

TEST(GifExtensions, UnreadableExtensionsAreSkippedOverTheirSubBlocks) {
  Bytes Unknown = {0x21, 0xFD, 3, 1, 2, 3, 2, 4, 5, 0};
  Bytes ShortApp = {0x21, 0xFF, 5, 1, 2, 3, 4, 5, 2, 9, 9, 0};
  // The identities of 5 and 12 bytes miss the accepted lengths on both sides of 10 and 11.
  Bytes LongApp = {0x21, 0xFF, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
  for (const Bytes& Ext : {Unknown, ShortApp, LongApp}) {
    THtGifImage G;
    Load(G, WithExt(Ext));
    ASSERT_EQ(G.Frames().Count(), 1);
    EXPECT_EQ(G.Frames()[0]->Extensions().Count(), 0);
    // The second pixel comes out right only if skipping stopped exactly at the zero terminator,
    // with the image descriptor next.
    EXPECT_EQ(G.Frames()[0]->GetPixel(1, 0), 2);
  }
}

TEST(GifExtensions, CommentText) {
  THtGifImage G;
  Load(G, WithExt({0x21, 0xFE, 3, 'a', 'b', 'c', 0}));
  auto* C = dynamic_cast<TGIFCommentExtension*>(G.Frames()[0]->Extensions()[0]);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Text(), std::vector<String>{u"abc"});
  // Each text line is saved with CR and LF, so three letters become a block of five.
  EXPECT_EQ(SavedExtensions(G.Frames()[0]), (Bytes{0x21, 0xFE, 5, 'a', 'b', 'c', 13, 10, 0}));
  C->SetText({String(300, u'x')});
  Bytes S = SavedExtensions(G.Frames()[0]);
  // 300 letters plus CR LF make 302 bytes, split as 255 + 47. The second length byte sits at 2 + 1
  // + 255 = 258, and its block ends in CR at 304 and LF at 305.
  ASSERT_EQ(S.size(), 2u + 1 + 255 + 1 + 47 + 1);
  EXPECT_EQ(S[2], 255);
  EXPECT_EQ(S[258], 47);
  EXPECT_EQ(S[258 + 46], 13);
  EXPECT_EQ(S.back(), 0);
}

TEST(GifExtensions, FirstGraphicControlExtensionCounts) {
  Bytes Two = {0x21, 0xF9, 4, 0, 7, 0, 0, 0, 0x21, 0xF9, 4, 0, 9, 0, 0, 0};
  THtGifImage G;
  Load(G, WithExt(Two));
  THtGIFFrame* F = G.Frames()[0];
  EXPECT_EQ(F->Extensions().Count(), 2);
  EXPECT_EQ(F->Delay(), 7);
  // The second control block has no say in the delay but is still written back.
  EXPECT_EQ(SavedExtensions(F), Two);
}

TEST(GifExtensions, TransparentIndexRule) {
  THtGifImage G;
  auto* F = new THtGIFFrame(&G);
  for (int I = 0; I < 5; ++I) F->ColorTable().Add(0x111111u * static_cast<uint32_t>(I));
  auto* X = new TGIFGraphicControlExtension(F);
  // An index equal to the count appends a black entry, so 5 grows the table to six. The later 7
  // lies beyond the new end and falls back to 0.
  X->SetTransparentColorIndex(5);
  EXPECT_EQ(X->TransparentColorIndex(), 5);
  EXPECT_EQ(F->ColorTable().Count(), 6);
  EXPECT_EQ(F->ColorTable().GetColor(5), 0u);
  X->SetTransparentColorIndex(7);
  EXPECT_EQ(X->TransparentColorIndex(), 0);
  X->SetDisposal(fdmPreviousFrame);
  X->SetTransparent(true);
  EXPECT_EQ(X->Disposal(), fdmPreviousFrame);
  EXPECT_TRUE(F->Transparent());
}

TEST(GifExtensions, DamagedExtensionsFailWithTheirMessage) {
  THtGifImage G;
  EXPECT_GIF_ERROR(Load(G, WithExt({0x21, 0x01, 12, 0, 0})), "Premature end of data");
  THtGifImage H;
  Load(H, WithExt({}));
  auto* C = new TGIFCommentExtension(H.Frames()[0]);
  TMemoryStream S;
  S.WriteBuffer("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  S.SetPosition(0);
  EXPECT_GIF_ERROR(C->LoadFromStream(S), "Internal error: Extension Instance does not match Extension Label");
  // The failed load has moved the position, so the stream is rewound before its first byte is
  // replaced, and again before reading.
  S.SetPosition(0);
  S.WriteBuffer("\x20", 1);
  S.SetPosition(0);
  EXPECT_GIF_ERROR(C->LoadFromStream(S), "Bad extension introducer");
}

}  // namespace
}  // namespace ht
