#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// A file of one 2 x 2 frame over a 4-entry global table, with Ext before
// the image.
Bytes OneFrame(const Bytes& Ext = {}, const char* Sig = "GIF89a") {
  Bytes B = Header(2, 2, 4, Sig);
  B.insert(B.end(), Ext.begin(), Ext.end());
  ImageDescriptor(B, 0, 0, 2, 2);
  Bytes D = Encode(Bytes{0, 1, 2, 3}, 2, 2, 2);
  B.insert(B.end(), D.begin(), D.end());
  B.push_back(0x3B);
  return B;
}

TEST(GifStream, SignatureVariantsLoad) {
  struct Case {
    Bytes Prefix;
    const char* Sig;
  } Cases[] = {{{}, "GIF89a"}, {{}, "gif89a"}, {{}, "GIF90z"}, {{1, 2, 3, 4}, "GIF87a"}};
  for (const Case& C : Cases) {
    Bytes B = C.Prefix;
    Bytes F = OneFrame({}, C.Sig);
    B.insert(B.end(), F.begin(), F.end());
    THtGifImage G;
    Load(G, B);
    ASSERT_EQ(G.Frames().Count(), 1) << C.Sig;
    EXPECT_EQ(G.Frames()[0]->GetPixel(1, 1), 3);
  }
  THtGifImage G;
  Bytes Bad = OneFrame();
  Bad[0] = 'X';
  EXPECT_GIF_ERROR(Load(G, Bad), "Bad GIF signature");
}

TEST(GifStream, HeaderPackedFieldsAndPaddedTable) {
  THtGifImage G;
  G.GlobalColorTable().Add(0x0000FF);
  G.GlobalColorTable().Add(0x00FF00);
  G.GlobalColorTable().Add(0xFF0000);
  auto* F = new THtGIFFrame(&G);
  F->SetBounds(0, 0, 1, 1);
  Bytes Out = Save(G);
  EXPECT_EQ(Out[10], 0x91);
  // Red, green, blue, then one black entry.
  EXPECT_EQ(Bytes(Out.begin() + 13, Out.begin() + 25),
            (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));
  EXPECT_EQ(Out[25], 0x2C);

  THtGifImage Empty;
  new THtGIFFrame(&Empty);
  Empty.Frames()[0]->ColorTable().Add(0);
  Empty.Frames()[0]->SetBounds(0, 0, 1, 1);
  EXPECT_EQ(Save(Empty)[10], 0x77);
}

std::string Signature(THtGifImage& G) {
  Bytes B = Save(G);
  return std::string(B.begin(), B.begin() + 6);
}

TEST(GifStream, VersionFollowsTheFrames) {
  THtGifImage G;
  Load(G, OneFrame());
  G.SetAspectRatio(49);
  EXPECT_EQ(Signature(G), "GIF87a");
  G.Frames()[0]->SetDelay(5);
  EXPECT_EQ(Signature(G), "GIF89a");
  THtGifImage None;
  EXPECT_GIF_ERROR(Save(None), "Cannot save empty GIF");
}

TEST(GifStream, DescriptorSizeRepairs) {
  struct Case {
    int L, W, H, WantW, WantH;
  } Cases[] = {{65000, 1000, 1, 464, 1}, {0, 0, 2, 5, 3}, {1, 3, 0, 5, 3}};
  for (const Case& C : Cases) {
    Bytes B = Header(5, 3, 2);
    ImageDescriptor(B, C.L, 0, C.W, C.H);
    Bytes D = Encode(Bytes(16, 1), 16, 1, 2);
    B.insert(B.end(), D.begin(), D.end());
    B.push_back(0x3B);
    THtGifImage G;
    Load(G, B);
    ASSERT_EQ(G.Frames().Count(), 1);
    EXPECT_EQ(G.Frames()[0]->Width(), C.WantW);
    EXPECT_EQ(G.Frames()[0]->Height(), C.WantH);
  }
}

TEST(GifStream, BytesBetweenAndAfterBlocks) {
  Bytes B = OneFrame();
  B.pop_back();
  Bytes Garbage = B;
  Append(Garbage, {0x99, 0x2C, 0x2C});
  Bytes Zeros = B;
  Append(Zeros, {0, 0, 0});
  for (const Bytes& Case : {Garbage, Zeros}) {
    THtGifImage G;
    Load(G, Case);
    EXPECT_EQ(G.Frames().Count(), 1);
  }
}

TEST(GifStream, OversizedScreenIsRejectedBeforeAllocation) {
  Bytes B = Header(65535, 65535, 2);
  THtGifImage G;
  EXPECT_GIF_ERROR(Load(G, B), "Invalid image size");
  Bytes F = Header(4, 4, 2);
  ImageDescriptor(F, 0, 0, 60000, 60000);
  Append(F, {2, 2, 4, 5, 0, 0x3B});
  EXPECT_GIF_ERROR(Load(G, F), "Invalid image size");
}

TEST(GifStream, TruncatedFilesKeepEarlierFramesOrFailCleanly) {
  THtGifImage Src;
  Load(Src, OneFrame());
  Src.Add(Src.Frames()[0]);
  Src.Frames()[1]->SetDelay(20);
  Src.Frames()[1]->SetInterlaced(true);
  Bytes Full = Save(Src);
  for (size_t N = 0; N < Full.size(); ++N) {
    THtGifImage G;
    try {
      Load(G, Bytes(Full.begin(), Full.begin() + static_cast<long>(N)));
    } catch (const EHtGIFException&) {
    }
    EXPECT_LE(G.Frames().Count(), 2) << N;
    for (int I = 0; I < G.Frames().Count(); ++I) {
      THtGIFFrame* F = G.Frames()[I];
      EXPECT_EQ(F->DataSize(), F->Empty() ? F->DataSize() : F->Width() * F->Height());
    }
  }
}

TEST(GifColorTable, GrowthLimitsAndErrors) {
  struct Case {
    int N, Size;
  } Cases[] = {{1, 16}, {20, 32}, {200, 224}, {250, 256}};
  for (const Case& C : Cases) {
    THtGifImage G;
    G.GlobalColorTable().Grow(C.N);
    EXPECT_EQ(static_cast<int>(G.GlobalColorTable().Data().size()), C.Size) << C.N;
  }
  THtGifImage G;
  TGIFColorTable& T = G.GlobalColorTable();
  EXPECT_GIF_ERROR(T.GetColor(5), "Color table is empty");
  T.Add(0x010203);
  T.Add(0x040506);
  T.Add(0x070809);
  EXPECT_EQ(T.GetColor(5), 0x010203u);
  EXPECT_EQ(T.IndexOf(0xABCDEF), -1);
  T.SetOptimized(true);
  EXPECT_EQ(T.IndexOf(0xABCDEF), -1);
  EXPECT_EQ(T.AddUnique(0xABCDEF), 3);
  EXPECT_EQ(T.AddUnique(0x040506), 1);
  EXPECT_EQ(T.BitsPerPixel(), 2);
  EXPECT_GIF_ERROR(T.Delete(4), "Bad color index");
  EXPECT_GIF_ERROR(T.SetColor(-1, 0), "Bad color index");
  T.Delete(0);
  EXPECT_EQ(T.GetColor(0), 0x040506u);
  while (T.Count() < 256) T.Add(static_cast<uint32_t>(T.Count()));
  EXPECT_GIF_ERROR(T.Add(1), "Too many colors");
}

TEST(GifStream, SaveThenLoadKeepsFramesDelaysAndLoops) {
  THtGifImage G;
  for (int K = 0; K < 3; ++K) {
    TGifBitmap B;
    Fill8(B, 4, 3, Bytes{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2},
          {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {static_cast<uint8_t>(K * 50), 9, 9}});
    THtGIFFrame* F = G.Add(&B);
    F->SetDelay(7 * (K + 1));
    F->SetLeft(K);
  }
  G.Frames()[2]->SetInterlaced(true);
  auto* Loop = new TGIFAppExtNSLoop(G.Frames()[0]);
  Loop->SetLoops(3);
  Bytes Out = Save(G);
  THtGifImage R;
  Load(R, Out);
  ASSERT_EQ(R.Frames().Count(), 3);
  EXPECT_EQ(R.LoopCount(), 4);
  for (int K = 0; K < 3; ++K) {
    THtGIFFrame* A = G.Frames()[K];
    THtGIFFrame* B = R.Frames()[K];
    EXPECT_EQ(B->Delay(), A->Delay());
    EXPECT_EQ(B->BoundsRect(), A->BoundsRect());
    EXPECT_EQ(Bytes(B->Data(), B->Data() + B->DataSize()), Bytes(A->Data(), A->Data() + A->DataSize()));
    EXPECT_EQ(B->ColorTable().Colors(), A->ColorTable().Colors());
  }
  EXPECT_EQ(Save(R), Out);
}

}  // namespace
}  // namespace ht
