/*
 * Tests the LZW coder and decoder for GIF image data, together and apart. Round trips push random
 * pixels through both, while hand-packed code sequences reach cases the encoder need not produce,
 * such as a missing end code or a code that refers to itself. ScanCodes follows an encoded stream
 * independently of the decoder to check code widths and the moment of the table reset. The last
 * test covers how bytes are cut into sub-blocks.
 */
#include <random>

#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// Stream starts with the minimum code size byte, followed by the sub-blocks. Decoded, when given,
// receives the decoder's result, which tells data that was passed over from data that was decoded.
Bytes Decode(const Bytes& Stream, int W, int H, bool Interlaced, bool* Decoded = nullptr) {
  TMemoryStream S;
  S.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
  S.SetPosition(0);
  Bytes Out;
  bool R = DecodeGIFImageData(S, W, H, Interlaced, 0, Out);
  if (Decoded) *Decoded = R;
  return Out;
}

TEST(GifLzw, RoundTripsAcrossSizesAndCodeWidths) {
  struct Case {
    int W, H, Bits;
    bool Interlaced;
  } Cases[] = {{1, 1, 1, false}, {7, 3, 2, false}, {64, 64, 8, false}, {33, 17, 4, true},
               {300, 200, 8, false}, {5, 9, 3, true}, {255, 1, 8, false}};
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 Rng(7);
  for (const Case& C : Cases) {
    Bytes In(static_cast<size_t>(C.W * C.H));
    for (auto& P : In) P = static_cast<uint8_t>(Rng() % (1u << C.Bits));
    Bytes Out = Decode(Encode(In, C.W, C.H, C.Bits, C.Interlaced), C.W, C.H, C.Interlaced);
    EXPECT_EQ(Out, In) << C.W << "x" << C.H << " bits " << C.Bits;
  }
}

TEST(GifLzw, InterlacedFramesDecodeEveryRowOnce) {
  // The stream carries rows in interlaced order; each row holds its own
  // number, so a row written twice or skipped shows up.
  const std::vector<std::vector<int>> Orders = {
      {0}, {0, 1}, {0, 4, 2, 1, 3}, {0, 8, 4, 2, 6, 1, 3, 5, 7}};
  const int W = 3;
  for (const auto& Order : Orders) {
    int H = static_cast<int>(Order.size());
    Bytes Stored;
    for (int Row : Order)
      for (int X = 0; X < W; ++X) Stored.push_back(static_cast<uint8_t>(Row + 1));
    // Encoded without interlacing so that Stored keeps its order; placing the rows is then left to
    // the decoder alone.
    Bytes Out = Decode(Encode(Stored, W, H, 4), W, H, true);
    Bytes Expected;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) Expected.push_back(static_cast<uint8_t>(Y + 1));
    EXPECT_EQ(Out, Expected) << "height " << H;
  }
}

TEST(GifLzw, DataWithoutEndCodeKeepsItsPixelsAndTheNextBlockReads) {
  // Clear, 1, 2, 3 at 3 bits, then the terminator: no end code.
  Bytes Data = {2};
  // With code size 2, the clear code is 4, the end code is 5 and the first free code is 6.
  Bytes Codes = SubBlocks(PackCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}}));
  Data.insert(Data.end(), Codes.begin(), Codes.end());
  Data.push_back(0x3B);
  TMemoryStream S;
  S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  S.SetPosition(0);
  Bytes Out;
  ASSERT_TRUE(DecodeGIFImageData(S, 5, 1, false, 0, Out));
  // Pixels the data never reached stay 0.
  EXPECT_EQ(Out, (Bytes{1, 2, 3, 0, 0}));
  // Reading the trailer next shows that the sub-block terminator was consumed as well.
  EXPECT_EQ(ReadStreamByte(S), 0x3B);
}

TEST(GifLzw, TwoLeadingClearCodesDecodeAsOne) {
  Bytes Data = {2};
  Bytes Codes = SubBlocks(PackCodes({{4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}}));
  Data.insert(Data.end(), Codes.begin(), Codes.end());
  EXPECT_EQ(Decode(Data, 2, 1, false), (Bytes{1, 2}));
}

TEST(GifLzw, MinimumCodeSizeLimits) {
  bool Decoded = true;
  // A code size of 13 is passed over with a false result and no pixels, while 12 raises an error.
  Bytes Out = Decode(Bytes{13, 1, 0, 0}, 2, 2, false, &Decoded);
  EXPECT_FALSE(Decoded);
  EXPECT_TRUE(Out.empty());
  EXPECT_GIF_ERROR(Decode(Bytes{12, 2, 0, 0, 0}, 2, 2, false), "LZW ClearCode too large");
}

TEST(GifLzw, SelfReferencingCodeIsRejected) {
  // Clear, then 6 (becomes the previous code), 7 (defines code 6 with
  // itself as prefix), 6.
  Bytes Data = {2};
  // Only codes 0 to 5 exist after the clear, so 6 is used before anything has defined it.
  Bytes Codes = SubBlocks(PackCodes({{4, 3}, {6, 3}, {7, 3}, {6, 3}, {5, 3}}));
  Data.insert(Data.end(), Codes.begin(), Codes.end());
  EXPECT_GIF_ERROR(Decode(Data, 8, 1, false), "Circular decoder table entry");
}

// Walks the codes of an encoded image as a decoder does and reports the
// widest code and the table size at each clear code after the first.
void ScanCodes(const Bytes& Encoded, int& MaxWidth, std::vector<int>& TableAtClear) {
  int S = Encoded[0];
  Bytes Data;
  size_t P = 1;
  while (P < Encoded.size() && Encoded[P] != 0) {
    Data.insert(Data.end(), Encoded.begin() + static_cast<long>(P + 1),
                Encoded.begin() + static_cast<long>(P + 1 + Encoded[P]));
    // Steps over the length byte and its data to the next length byte; a zero there ends the loop.
    P += 1 + Encoded[P];
  }
  // The two codes after the colours are clear and end, so the first free one is Clear + 2, which
  // is 258 for S = 8.
  int Clear = 1 << S, Width = S + 1, Next = Clear + 2;
  bool First = true;
  size_t Bit = 0;
  MaxWidth = 0;
  for (;;) {
    if (Bit + static_cast<size_t>(Width) > Data.size() * 8) break;
    int Code = 0;
    // Codes are packed lowest bit first and may straddle bytes.
    for (int I = 0; I < Width; ++I, ++Bit) Code |= ((Data[Bit / 8] >> (Bit % 8)) & 1) << I;
    MaxWidth = std::max(MaxWidth, Width);
    if (Code == Clear) {
      // A clear on an empty table, like the one that opens the stream, is not recorded.
      if (Next != Clear + 2) TableAtClear.push_back(Next);
      Width = S + 1;
      Next = Clear + 2;
      First = true;
      continue;
    }
    if (Code == Clear + 1) break;
    // The first code after a clear has no predecessor to extend, so it adds no entry; later ones
    // add one each until 4096.
    if (!First && Next < 4096) {
      ++Next;
      // The width grows as soon as the next free code no longer fits: from 9 to 10 bits at 512,
      // and never past 12.
      if (Next == (1 << Width) && Width < 12) ++Width;
    }
    First = false;
  }
}

TEST(GifLzw, LongDataGrowsTo12BitsAndClearsWhenTheTableIsFull) {
  std::mt19937 Rng(1);
  // 200 x 200 random bytes hardly compress, so the table fills more than once.
  Bytes In(40000);
  for (auto& P : In) P = static_cast<uint8_t>(Rng() % 256);
  Bytes Enc = Encode(In, 200, 200, 8);
  int MaxWidth = 0;
  std::vector<int> Clears;
  ScanCodes(Enc, MaxWidth, Clears);
  EXPECT_EQ(MaxWidth, 12);
  ASSERT_FALSE(Clears.empty());
  // The clear comes once code 4094 has been assigned: the decoder's next
  // free code is then 4095.
  for (int N : Clears) EXPECT_EQ(N, 4095);
  EXPECT_EQ(Decode(Enc, 200, 200, false), In);
}

TEST(GifLzw, EncoderChecksIndicesAndCodeSize) {
  Bytes In = {0, 1, 2};
  TMemoryStream S;
  TLZWEncoder E;
  // Two colours allow indices 0 and 1, so the 2 in the data is refused.
  EXPECT_GIF_ERROR(E.Compress(S, 2, 3, 1, In.data(), 2), "Color not in color table");
  Bytes OneBit = Encode(Bytes{0, 1, 1, 0}, 4, 1, 1);
  // One-bit pixels are still written with a minimum code size of 2.
  EXPECT_EQ(OneBit[0], 2);
}

TEST(GifLzw, WriterEndsFullSubBlockDirectlyBeforeTerminator) {
  TMemoryStream S;
  {
    // The inner scope destroys the writer before the terminator is written, so nothing it holds
    // can land after it.
    TGIFWriter W(S);
    Bytes Data(510, 0xAA);
    W.Write(Data.data(), 510);
  }
  WriteStreamByte(S, 0);
  const Bytes& Out = S.Bytes();
  // 510 is two full blocks: 2 * 256 bytes with their lengths, plus the terminator. An extra empty
  // block would add a zero and end the data early.
  ASSERT_EQ(Out.size(), 513u);
  EXPECT_EQ(Out[0], 255);
  EXPECT_EQ(Out[256], 255);
  EXPECT_EQ(Out[512], 0);
}

}  // namespace
}  // namespace ht
