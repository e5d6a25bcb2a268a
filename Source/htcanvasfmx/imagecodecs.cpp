#include "htcanvasfmx/imagecodecs.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/exceptions.h"
#include "base/stream.h"
#include "framework/bitmap.h"
#include "framework/codecs.h"
#include "htcanvas/bitmapdata.h"

namespace ht {

namespace {

uint16_t U16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t U32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
         (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24);
}
int64_t Abs64(int32_t V) { return V < 0 ? -int64_t(V) : int64_t(V); }

// A new bitmap of the size, or nullptr when the size is not allowed.
std::unique_ptr<TBitmap> NewBitmap(int64_t W, int64_t H) {
  if (W <= 0 || H <= 0 || !BitmapSizeAllowed(W, H)) return nullptr;
  return std::make_unique<TBitmap>(static_cast<int>(W), static_cast<int>(H));
}

// The 32-bit pixels of a decoded DIB (bytes B, G, R, A, opaque) into a
// bitmap of the same size.
bool Adopt32(THtBitmapData& D, TBitmap& Bitmap) {
  if (D.PixelBits() != 32 || D.Width() <= 0 || D.Height() <= 0) return false;
  auto b = NewBitmap(D.Width(), D.Height());
  if (!b) return false;
  TBitmapData px;
  if (!b->Map(px)) return false;
  const size_t row = static_cast<size_t>(D.Width()) * 4;
  if (D.Data().size() < row * static_cast<size_t>(D.Height())) return false;
  for (int y = 0; y < D.Height(); ++y)
    std::memcpy(px.ScanLine(y), D.Data().data() + row * static_cast<size_t>(y), row);
  b->Unmap();
  Bitmap.SwapPixels(*b);
  return true;
}

// The header fields a DIB reader needs checked before it allocates.
struct TDibInfo {
  uint32_t HeaderSize = 0;
  int64_t Width = 0, Height = 0;
  int BitCount = 0;
  uint32_t Compression = 0;
  uint32_t ColorsUsed = 0;
};

bool ReadDibInfo(const uint8_t* P, size_t N, TDibInfo& I) {
  if (N < 12) return false;
  I.HeaderSize = U32(P);
  if (I.HeaderSize == 12) {
    I.Width = U16(P + 4);
    I.Height = U16(P + 6);
    I.BitCount = U16(P + 10);
    return true;
  }
  if (I.HeaderSize < 40 || N < 40) return false;
  I.Width = Abs64(static_cast<int32_t>(U32(P + 4)));
  I.Height = static_cast<int32_t>(U32(P + 8));
  I.BitCount = U16(P + 14);
  I.Compression = U32(P + 16);
  I.ColorsUsed = U32(P + 32);
  return true;
}

bool SupportedDib(const TDibInfo& I) {
  // Run-length and embedded compressions are not read.
  if (I.Compression != 0 && I.Compression != 3) return false;
  switch (I.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

// Reads a DIB held in Bytes into 32-bit pixels; Height is the picture's own
// height (positive: rows from the bottom).
bool LoadDib(const uint8_t* Bytes, size_t Count, const TDibInfo& I, THtBitmapData& D) {
  TMemoryStream st;
  st.WriteBuffer(Bytes, static_cast<int64_t>(Count));
  st.SetPosition(0);
  D.LoadfromDIB(st, THtBytes(), 24, I.Height > 0);
  // Palette pictures come out as red, green, blue bytes; direct ones as
  // blue, green, red.
  if (I.BitCount <= 8) D.BGRtoRGB();
  D.Convertto32(nullptr);
  return D.PixelBits() == 32 && D.Width() == I.Width && D.Height() == Abs64(int32_t(I.Height));
}

}  // namespace

bool DecodeBMP(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  if (!Bytes || Count < 14 + 12 || Bytes[0] != 'B' || Bytes[1] != 'M') return false;
  TDibInfo info;
  if (!ReadDibInfo(Bytes + 14, Count - 14, info) || !SupportedDib(info)) return false;
  if (info.Width <= 0 || info.Height == 0 ||
      !BitmapSizeAllowed(info.Width, Abs64(int32_t(info.Height))))
    return false;
  try {
    THtBitmapData d(1, 1, 32);
    if (!LoadDib(Bytes + 14, Count - 14, info, d)) return false;
    return Adopt32(d, Bitmap);
  } catch (const Exception&) {
    return false;
  }
}

bool DecodeICO(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  if (!Bytes || Count < 6 || U16(Bytes) != 0 || (U16(Bytes + 2) != 1 && U16(Bytes + 2) != 2))
    return false;
  const size_t n = U16(Bytes + 4);
  if (n == 0 || Count < 6 + 16 * n) return false;
  // The largest entry, the deeper one among equals.
  size_t best = n;
  int64_t bestArea = -1;
  int bestBits = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = Bytes + 6 + 16 * i;
    const int64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const int bits = U16(e + 6);
    const uint64_t size = U32(e + 8), offset = U32(e + 12);
    if (offset >= Count || size > Count - offset) continue;
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = i;
      bestArea = w * h;
      bestBits = bits;
    }
  }
  if (best == n) return false;
  const uint8_t* e = Bytes + 6 + 16 * best;
  const uint8_t* data = Bytes + U32(e + 12);
  const size_t size = U32(e + 8);
  if (DetectCodecFormat(data, size) == cfPNG) return DecodePNG(data, size, Bitmap);

  TDibInfo info;
  if (!ReadDibInfo(data, size, info) || info.HeaderSize < 40 || !SupportedDib(info)) return false;
  // The stored height covers the picture and its mask.
  const int64_t w = info.Width, h = Abs64(int32_t(info.Height)) / 2;
  if (w <= 0 || h <= 0 || !BitmapSizeAllowed(w, h)) return false;
  const size_t palette =
      info.BitCount <= 8
          ? 4 * static_cast<size_t>(info.ColorsUsed
                                        ? std::min<uint32_t>(info.ColorsUsed, 1u << info.BitCount)
                                        : 1u << info.BitCount)
          : 0;
  const size_t xorStride = static_cast<size_t>(THtBitmapData::CalcStride(static_cast<int>(w), info.BitCount));
  const size_t maskStride = static_cast<size_t>(THtBitmapData::CalcStride(static_cast<int>(w), 1));
  const size_t xorAt = info.HeaderSize + palette;
  const size_t maskAt = xorAt + xorStride * static_cast<size_t>(h);
  if (xorAt > size || xorStride * static_cast<size_t>(h) > size - xorAt) return false;
  const bool hasMask = maskStride * static_cast<size_t>(h) <= size - std::min(size, maskAt);

  auto out = NewBitmap(w, h);
  if (!out) return false;
  TBitmapData px;
  if (!out->Map(px)) return false;
  bool useMask = hasMask;
  if (info.BitCount == 32) {
    bool anyAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* s = data + xorAt + xorStride * static_cast<size_t>(h - 1 - y);
      std::memcpy(px.ScanLine(static_cast<int>(y)), s, static_cast<size_t>(w) * 4);
      for (int64_t x = 0; x < w; ++x) anyAlpha = anyAlpha || s[4 * x + 3] != 0;
    }
    // Old 32-bit icons leave alpha empty and rely on the mask.
    // Icons with an alpha channel ignore the mask.
    useMask = hasMask && !anyAlpha;
    if (!anyAlpha)
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) px.ScanLine(static_cast<int>(y))[4 * x + 3] = 255;
  } else {
    // The reader gets a header with the picture's own height and no image
    // size (that field often counts the mask as well).
    std::vector<uint8_t> dib(data, data + size);
    const int32_t hh = static_cast<int32_t>(h);
    std::memcpy(dib.data() + 8, &hh, 4);
    std::memset(dib.data() + 20, 0, 4);
    TDibInfo own = info;
    own.Height = h;
    try {
      THtBitmapData d(1, 1, 32);
      if (!LoadDib(dib.data(), dib.size(), own, d)) return false;
      for (int64_t y = 0; y < h; ++y)
        std::memcpy(px.ScanLine(static_cast<int>(y)),
                    d.Data().data() + static_cast<size_t>(w) * 4 * static_cast<size_t>(y),
                    static_cast<size_t>(w) * 4);
    } catch (const Exception&) {
      return false;
    }
  }
  if (useMask) {
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* m = data + maskAt + maskStride * static_cast<size_t>(h - 1 - y);
      uint8_t* row = px.ScanLine(static_cast<int>(y));
      for (int64_t x = 0; x < w; ++x)
        if ((m[x >> 3] >> (7 - (x & 7))) & 1) std::memset(row + 4 * x, 0, 4);
    }
  }
  for (int64_t y = 0; y < h; ++y) PremultiplyRow(px.ScanLine(static_cast<int>(y)), static_cast<int>(w));
  out->Unmap();
  Bitmap.SwapPixels(*out);
  return true;
}

bool DecodeImageBytes(uint8_t ImageType, const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  switch (ImageType) {
    case 2:
      return DecodeBMP(Bytes, Count, Bitmap);
    case 7:
      return DecodeICO(Bytes, Count, Bitmap);
    default:
      return DecodePicture(Bytes, Count, Bitmap);
  }
}

}  // namespace ht
