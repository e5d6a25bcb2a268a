#include <algorithm>

#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

TEST(GifQuantize, FewColoursKeepTheirExactValuesInTreeOrder) {
  // Ten colours that differ in the top six bits of some channel.
  std::vector<uint32_t> Colors;  // 0xRRGGBB
  for (int I = 0; I < 10; ++I) Colors.push_back(uint32_t(I * 24) << 16 | uint32_t(252 - I * 20) << 8 | uint32_t(I * 12));
  TGifBitmap Src;
  Fill24(Src, 10, 3, [&](int X, int) { return Colors[static_cast<size_t>(X)]; });
  std::vector<uint8_t> Before = Src.Data();
  auto Out = ReduceColors(Src, rmQuantize, dmFloydSteinberg, 8, {});
  EXPECT_EQ(Src.Data(), Before);
  ASSERT_EQ(Out->Palette().size(), 256u);
  auto Key = [](uint32_t C) {
    int R = C >> 16, G = (C >> 8) & 255, B = C & 255, K = 0;
    for (int L = 0; L < 6; ++L) K = K * 8 + (((R >> (7 - L)) & 1) << 2 | ((G >> (7 - L)) & 1) << 1 | ((B >> (7 - L)) & 1));
    return K;
  };
  std::vector<uint32_t> Sorted = Colors;
  std::sort(Sorted.begin(), Sorted.end(), [&](uint32_t A, uint32_t B) { return Key(A) < Key(B); });
  for (size_t I = 0; I < 10; ++I) {
    const TGIFColor& P = Out->Palette()[I];
    EXPECT_EQ(uint32_t(P.Red) << 16 | uint32_t(P.Green) << 8 | P.Blue, Sorted[I]) << I;
  }
  // Exact colours dither to themselves.
  for (int X = 0; X < 10; ++X) {
    const TGIFColor& P = Out->Palette()[Out->GetScanLine(2)[X]];
    EXPECT_EQ(uint32_t(P.Red) << 16 | uint32_t(P.Green) << 8 | P.Blue, Colors[static_cast<size_t>(X)]);
  }
}

TEST(GifQuantize, NearestColourLookup) {
  TGIFPalette Pal = {{0, 0, 0}, {20, 0, 0}, {90, 96, 96}, {110, 96, 96}};
  TFastColorLookup L(Pal);
  TRGBTriple T;
  // Equally near entries: the lower index wins.
  EXPECT_EQ(L.Lookup(10u << 16, &T), 0);
  // Red 97 and 103 share a cell: the first answer stays for both, though
  // 103 lies nearer entry 3.
  EXPECT_EQ(L.Lookup(0x616060, &T), 2);
  EXPECT_EQ(L.Lookup(0x676060, &T), 2);
  EXPECT_EQ(T.rgbtRed, 90);
  TFastColorLookup Empty({});
  EXPECT_EQ(Empty.Lookup(0x123456, &T), 0);
}

TEST(GifQuantize, ErrorLimitsAndUniformRuns) {
  TGIFPalette Pal = {{10, 20, 30}, {200, 100, 50}};
  TFastColorLookup L(Pal);
  TFloydSteinbergDitherer D(4, L);
  EXPECT_EQ(D.ErrorLimit(40), 28);
  EXPECT_EQ(D.ErrorLimit(100), 32);
  EXPECT_EQ(D.ErrorLimit(-20), -18);
  EXPECT_EQ(D.ErrorLimit(15), 15);
  TGifBitmap Src;
  Fill24(Src, 7, 5, [](int, int) { return 0xC86432u; });
  auto Out = ReduceColors(Src, rmPalette, dmFloydSteinberg, 8, Pal);
  for (uint8_t I : Out->Data()) EXPECT_EQ(I, 1);
}

TEST(GifQuantize, SerpentineWalkCoversEveryPixel) {
  for (int W : {1, 2, 9}) {
    TGifBitmap Src;
    Fill24(Src, W, 6, [](int X, int Y) { return (X + Y) % 2 ? 0xFFFFFFu : 0u; });
    TGIFPalette Pal = {{0, 0, 0}, {255, 255, 255}};
    auto Out = ReduceColors(Src, rmPalette, dmNearest, 8, Pal);
    for (int Y = 0; Y < 6; ++Y)
      for (int X = 0; X < W; ++X) EXPECT_EQ(Out->GetScanLine(Y)[X], (X + Y) % 2) << W;
  }
}

TEST(GifQuantize, WriterViewChecks) {
  TGifBitmap B;
  EXPECT_GIF_ERROR(TDIBWriter(B, gpf16bit, 2, 2, {}), "Unsupported PixelFormat");
  EXPECT_GIF_ERROR(TDIBWriter(B, gpf8bit, 0, 2, {}), "Invalid image dimensions");
}

TEST(GifQuantize, PhotoLikeImageReducesToAValidFrame) {
  THtGifImage G;
  TGifBitmap Src;
  Fill24(Src, 64, 48, [](int X, int Y) { return uint32_t(X * 4) << 16 | uint32_t(Y * 5) << 8 | uint32_t((X * Y) & 255); });
  THtGIFFrame* F = G.Add(&Src);
  EXPECT_LE(F->ColorTable().Count(), 256);
  EXPECT_EQ(F->Width(), 64);
  Bytes Saved = Save(G);
  THtGifImage R;
  Load(R, Saved);
  ASSERT_EQ(R.Frames().Count(), 1);
  EXPECT_EQ(Bytes(R.Frames()[0]->Data(), R.Frames()[0]->Data() + R.Frames()[0]->DataSize()),
            Bytes(F->Data(), F->Data() + F->DataSize()));
}

TEST(GifBitmap, SetBitsConversions) {
  struct Case {
    int W, Bits;
    Bytes Data;
    THtGIFPixelFormat Start;
    Bytes Row0;
  } Cases[] = {
      {8, 1, {0x80, 0, 0, 0}, gpf24bit, {1, 0, 0, 0, 0, 0, 0, 0}},
      {2, 4, {0x12, 0, 0, 0}, gpf24bit, {1, 2}},
      {2, 16, {0xFF, 0x7F, 0x01, 0x00}, gpf24bit, {255, 255, 255, 8, 0, 0}},
      {1, 32, {1, 2, 3, 4}, gpf24bit, {1, 2, 3}},
  };
  for (const Case& C : Cases) {
    TGifBitmap B;
    B.SetPixelFormat(C.Start);
    B.SetWidth(C.W);
    B.SetHeight(1);
    B.SetBits(C.Data, C.Bits, false);
    EXPECT_EQ(Bytes(B.GetScanLine(0), B.GetScanLine(0) + C.Row0.size()), C.Row0) << C.Bits;
  }
  // 8-bit rows 4 bytes apart in the source, 3 apart in the buffer.
  for (bool Flip : {false, true}) {
    TGifBitmap B;
    B.SetPixelFormat(gpf8bit);
    B.SetWidth(3);
    B.SetHeight(2);
    B.SetBits({1, 2, 3, 9, 4, 5, 6, 9}, 8, Flip);
    Bytes Want = Flip ? Bytes{4, 5, 6, 1, 2, 3} : Bytes{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(B.Data(), Want);
  }
  TGifBitmap Short;
  Short.SetPixelFormat(gpf8bit);
  Short.SetWidth(4);
  Short.SetHeight(4);
  Short.SetBits({7}, 8, false);
  EXPECT_EQ(Short.Data()[0], 7);
  EXPECT_EQ(Short.Data()[15], 0);
}

TEST(GifBitmap, AssignAndFormat) {
  TGifBitmap A;
  Fill8(A, 2, 1, {1, 0}, {{1, 2, 3}, {4, 5, 6}});
  A.SetTransparent(true);
  A.SetTransparentIndex(1);
  EXPECT_EQ(A.TransparentColor(), 0x060504u);
  TGifBitmap B;
  B.Assign(&A);
  EXPECT_FALSE(B.Transparent());
  EXPECT_EQ(B.Data(), A.Data());
  EXPECT_EQ(B.PixelFormat(), gpf8bit);
  std::vector<uint8_t> Kept = B.Data();
  B.SetPixelFormat(gpf8bit);
  EXPECT_EQ(B.Data(), Kept);
  THtGifImage G;
  EXPECT_GIF_ERROR(B.Assign(&G), "Incompatible types");
}

TEST(GifBitmap, ConvertDIBMakesALoadableGif) {
  const int W = 5, H = 3;
  Bytes Dib;
  auto U32 = [&](uint32_t V) { Append(Dib, {int(V & 255), int(V >> 8 & 255), int(V >> 16 & 255), int(V >> 24)}); };
  int Stride = (W * 24 + 31) / 32 * 4;
  U32(40); U32(W); U32(H); Append(Dib, {1, 0, 24, 0}); U32(0); U32(uint32_t(Stride * H)); U32(0); U32(0); U32(0); U32(0);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) Append(Dib, {X * 50, Y * 80, 200});
    for (int P = W * 3; P < Stride; ++P) Dib.push_back(0);
  }
  TMemoryStream S;
  S.WriteBuffer(Dib.data(), static_cast<int64_t>(Dib.size()));
  S.SetPosition(0);
  std::vector<uint8_t> Gif;
  THtGifImage::ConvertDIB(S, Gif, true, false);
  THtGifImage G;
  Load(G, Gif);
  ASSERT_EQ(G.Frames().Count(), 1);
  EXPECT_EQ(G.Frames()[0]->Width(), W);
  EXPECT_EQ(G.Frames()[0]->Height(), H);
  EXPECT_LE(G.Frames()[0]->ActiveColorTable().Count(), 256);
}

}  // namespace
}  // namespace ht
