// THeaderImage: the picture class of the measuring and probe surfaces. It
// keeps the encoded bytes (so saving and cropping see them) and reads the
// size from the header of a PNG, GIF, JPEG or BMP, without decoding pixels;
// bytes without a readable size leave the picture not loaded.
//
// TestPng(W, H) gives the header of a W x H PNG, enough for layout tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/stream.h"
#include "htcanvas/attributes.h"

namespace ht::test {

inline bool ReadImageHeaderSize(const uint8_t* B, size_t N, int& W, int& H) {
  auto be16 = [&](size_t I) { return static_cast<int>(B[I] << 8 | B[I + 1]); };
  auto le16 = [&](size_t I) { return static_cast<int>(B[I] | B[I + 1] << 8); };
  auto be32 = [&](size_t I) {
    return static_cast<int64_t>(static_cast<uint32_t>(B[I]) << 24 | B[I + 1] << 16 | B[I + 2] << 8 | B[I + 3]);
  };
  auto le32 = [&](size_t I) {
    return static_cast<int64_t>(static_cast<int32_t>(B[I] | B[I + 1] << 8 | B[I + 2] << 16 |
                                                     static_cast<uint32_t>(B[I + 3]) << 24));
  };
  auto accept = [&](int64_t X, int64_t Y) {
    if (X <= 0 || Y <= 0 || X > 1000000 || Y > 1000000) return false;
    W = static_cast<int>(X);
    H = static_cast<int>(Y);
    return true;
  };
  if (N >= 24 && B[0] == 0x89 && B[1] == 'P' && B[2] == 'N' && B[3] == 'G') return accept(be32(16), be32(20));
  if (N >= 10 && B[0] == 'G' && B[1] == 'I' && B[2] == 'F') return accept(le16(6), le16(8));
  if (N >= 26 && B[0] == 'B' && B[1] == 'M') {
    const int64_t h = le32(22);
    return accept(le32(18), h < 0 ? -h : h);
  }
  if (N >= 4 && B[0] == 0xFF && B[1] == 0xD8) {
    size_t i = 2;
    while (i + 9 < N) {
      if (B[i] != 0xFF) return false;
      const uint8_t m = B[i + 1];
      if (m >= 0xC0 && m <= 0xC3) return accept(be16(i + 7), be16(i + 5));
      i += 2 + static_cast<size_t>(be16(i + 2));
    }
  }
  return false;
}

class THeaderImage : public THtImage {
  HT_CLASS(THeaderImage, THtImageClass)
 public:
  TStream* GetStream() override { return FStream.get(); }
  void LoadFromBytes(const THtBytes& ABytes, bool Deferred) override {
    THtImage::LoadFromBytes(ABytes, Deferred);
    FStream = std::make_unique<TMemoryStream>();
    FStream->Write(ABytes.data(), static_cast<int64_t>(ABytes.size()));
    int w = 0, h = 0;
    Loaded = ReadImageHeaderSize(ABytes.data(), ABytes.size(), w, h);
    Width = Loaded ? w : 0;
    Height = Loaded ? h : 0;
  }

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

inline auto THeaderImage::StaticClass() noexcept -> const THtImageClass* {
  static const THtImageClassOf<THeaderImage> meta(u"THeaderImage", THtImage::StaticClass());
  return &meta;
}
inline const TClass* THeaderImage::ClassType() const noexcept { return StaticClass(); }

// The signature and IHDR chunk of a W x H PNG (no pixel data).
inline THtBytes TestPng(uint32_t W, uint32_t H) {
  THtBytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {W, H})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  for (uint8_t c : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(c);
  return b;
}

}  // namespace ht::test
