// Helpers for the GIF codec tests: hand-built streams, code packing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "htgif/htgif.h"

namespace ht::giftest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& B, std::initializer_list<int> V) {
  for (int X : V) B.push_back(static_cast<uint8_t>(X));
}
inline void AppendStr(Bytes& B, const char* S) {
  while (*S) B.push_back(static_cast<uint8_t>(*S++));
}
inline void AppendU16(Bytes& B, int V) { Append(B, {V & 255, (V >> 8) & 255}); }

// LSB-first packing of (code, width) pairs.
inline Bytes PackCodes(const std::vector<std::pair<int, int>>& Codes) {
  Bytes Out;
  uint32_t Acc = 0;
  int Bits = 0;
  for (auto [C, W] : Codes) {
    Acc |= uint32_t(C) << Bits;
    Bits += W;
    while (Bits >= 8) {
      Out.push_back(static_cast<uint8_t>(Acc));
      Acc >>= 8;
      Bits -= 8;
    }
  }
  if (Bits > 0) Out.push_back(static_cast<uint8_t>(Acc));
  return Out;
}

// Data as sub-blocks of at most 255 bytes, with or without the terminator.
inline Bytes SubBlocks(const Bytes& Data, bool Terminator = true) {
  Bytes Out;
  for (size_t I = 0; I < Data.size(); I += 255) {
    size_t N = std::min<size_t>(255, Data.size() - I);
    Out.push_back(static_cast<uint8_t>(N));
    Out.insert(Out.end(), Data.begin() + static_cast<long>(I), Data.begin() + static_cast<long>(I + N));
  }
  if (Terminator) Out.push_back(0);
  return Out;
}

// "GIF89a", screen W x H, a global table of N grey entries (N a power of 2,
// 0 for none).
inline Bytes Header(int W, int H, int N, const char* Sig = "GIF89a") {
  Bytes B;
  AppendStr(B, Sig);
  AppendU16(B, W);
  AppendU16(B, H);
  int Bits = 0;
  while (N > 0 && (2 << Bits) < N) ++Bits;
  Append(B, {N > 0 ? 0x80 | (Bits << 4) | Bits : 0, 0, 0});
  for (int I = 0; I < N; ++I) Append(B, {I * 16 & 255, I * 16 & 255, I * 16 & 255});
  return B;
}

inline void ImageDescriptor(Bytes& B, int L, int T, int W, int H, int Packed = 0) {
  B.push_back(0x2C);
  AppendU16(B, L);
  AppendU16(B, T);
  AppendU16(B, W);
  AppendU16(B, H);
  B.push_back(static_cast<uint8_t>(Packed));
}

// A few bytes that claim a W x H frame (one pixel coded) at the corner of a
// 6 x 1024 screen, then a 1 x 1 frame: the screen grows to hold the first.
inline Bytes ClaimedFrameGif(int W, int H) {
  Bytes B = Header(6, 1024, 4);
  for (const auto& [FW, FH] : {std::pair{W, H}, std::pair{1, 1}}) {
    ImageDescriptor(B, 0, 0, FW, FH);
    // Code size 2, one sub-block: clear, index 1, end (3 bits each).
    Append(B, {2, 2, 0x4C, 0x01, 0});
  }
  B.push_back(0x3B);
  return B;
}

// Indices encoded with the codec's own encoder (minimum code size 2..8).
inline Bytes Encode(const Bytes& Indices, int W, int H, int Bits, bool Interlaced = false) {
  TMemoryStream S;
  TLZWEncoder E;
  E.Compress(S, Bits, W, H, Indices.data(), 1 << Bits, Interlaced);
  return S.Bytes();
}

inline void Load(THtGifImage& G, const Bytes& B) {
  TMemoryStream S;
  S.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
  S.SetPosition(0);
  G.LoadFromStream(S);
}

inline Bytes Save(THtGifImage& G) {
  TMemoryStream S;
  G.SaveToStream(S);
  return S.Bytes();
}

inline std::string Message(const Exception& E) { return E.what(); }

#define EXPECT_GIF_ERROR(Stmt, Msg)                                 \
  do {                                                              \
    try {                                                           \
      Stmt;                                                         \
      ADD_FAILURE() << "no exception, expected " << (Msg);          \
    } catch (const ::ht::EHtGIFException& E) {                      \
      EXPECT_EQ(std::string(E.what()), std::string(Msg));           \
    }                                                               \
  } while (0)

// A 24-bit bitmap of W x H from a colour function (x, y) -> 0xRRGGBB.
template <class F>
inline void Fill24(TGifBitmap& B, int W, int H, F Color) {
  B.SetPixelFormat(gpf24bit);
  B.SetWidth(W);
  B.SetHeight(H);
  for (int Y = 0; Y < H; ++Y) {
    uint8_t* P = B.GetScanLine(Y);
    for (int X = 0; X < W; ++X) {
      uint32_t C = Color(X, Y);
      P[3 * X] = uint8_t(C);
      P[3 * X + 1] = uint8_t(C >> 8);
      P[3 * X + 2] = uint8_t(C >> 16);
    }
  }
}

// An 8-bit palette bitmap of W x H holding Indices.
inline void Fill8(TGifBitmap& B, int W, int H, const Bytes& Indices, const TGIFPalette& Pal) {
  B.SetPixelFormat(gpf8bit);
  B.SetWidth(W);
  B.SetHeight(H);
  B.SetPalette(Pal);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.GetScanLine(Y)[X] = Indices[static_cast<size_t>(Y * W + X)];
}

}  // namespace ht::giftest
