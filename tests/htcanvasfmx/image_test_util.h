// Pictures for the image tests: encoded PNG bytes of given pixels, screen
// images made from them, and hand-built GIF files.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "fmx_test_util.h"
#include "htgif/gif_test_util.h"

namespace ht::test {

using Bytes = std::vector<uint8_t>;

// PNG bytes of W x H premultiplied ARGB pixels, row after row.
inline Bytes PngOf(int W, int H, const std::vector<uint32_t>& Pixels) {
  TBitmap b(W, H);
  TBitmapData d;
  b.Map(d);
  for (int y = 0; y < H; ++y)
    std::memcpy(d.ScanLine(y), Pixels.data() + static_cast<size_t>(y) * W, static_cast<size_t>(W) * 4);
  b.Unmap();
  return EncodePNG(b);
}

// A W x H picture whose pixel (x, y) has a colour of its own.
inline std::vector<uint32_t> DistinctPixels(int W, int H) {
  std::vector<uint32_t> px;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      px.push_back(0xFF000000u | uint32_t(x * 30 + 10) << 16 | uint32_t(y * 40 + 5) << 8 | uint32_t((x + y) * 9));
  return px;
}

inline std::unique_ptr<THtImageFMX> ImageOf(const Bytes& B, bool Lazy = false) {
  auto img = std::make_unique<THtImageFMX>();
  img->LoadFromBytes(B, Lazy);
  return img;
}

struct TGifFrameSpec {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  Bytes Indices;
  int Delay = 0;             // hundredths of a second
  int TransparentIndex = -1;
  int Disposal = 0;
};

// A GIF89a file: the screen, a global palette of 0xRRGGBB colours (a power
// of two of them), NETSCAPE loops when Loops >= 0, and the frames.
inline Bytes MakeGif(int W, int H, const std::vector<uint32_t>& Palette,
                     const std::vector<TGifFrameSpec>& Frames, int Loops = -1) {
  using namespace giftest;
  Bytes b;
  AppendStr(b, "GIF89a");
  AppendU16(b, W);
  AppendU16(b, H);
  int bits = 0;
  while ((2 << bits) < static_cast<int>(Palette.size())) ++bits;
  Append(b, {0x80 | (bits << 4) | bits, 0, 0});
  for (int i = 0; i < (2 << bits); ++i) {
    const uint32_t c = i < static_cast<int>(Palette.size()) ? Palette[static_cast<size_t>(i)] : 0;
    Append(b, {int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255});
  }
  if (Loops >= 0) {
    Append(b, {0x21, 0xFF, 11});
    AppendStr(b, "NETSCAPE2.0");
    Append(b, {3, 1});
    AppendU16(b, Loops);
    b.push_back(0);
  }
  for (const TGifFrameSpec& f : Frames) {
    const int t = f.TransparentIndex >= 0 ? 1 : 0;
    Append(b, {0x21, 0xF9, 4, (f.Disposal << 2) | t, f.Delay & 255, (f.Delay >> 8) & 255,
               f.TransparentIndex >= 0 ? f.TransparentIndex : 0, 0});
    ImageDescriptor(b, f.Left, f.Top, f.Width, f.Height);
    // The code size and the data sub-blocks.
    const Bytes data = Encode(f.Indices, f.Width, f.Height, bits + 1);
    b.insert(b.end(), data.begin(), data.end());
  }
  b.push_back(0x3B);
  return b;
}

}  // namespace ht::test
