// Pixel read-back from framework bitmaps for drawing tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/bitmap.h"

namespace ht::test {

// The premultiplied ARGB value of a pixel; 0xDEADBEEF outside the bitmap.
inline uint32_t Pixel(TBitmap& B, int X, int Y) {
  TBitmapData d;
  if (!B.Map(d) || X < 0 || Y < 0 || X >= d.Width || Y >= d.Height) return 0xDEADBEEF;
  const uint8_t* p = d.ScanLine(Y) + 4 * X;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Every pixel of B, rows top to bottom; empty for no bitmap.
inline std::vector<uint32_t> Pixels(TBitmap* B) {
  std::vector<uint32_t> px;
  TBitmapData d;
  if (!B || !B->Map(d)) return px;
  for (int y = 0; y < B->Height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(d.ScanLine(y));
    px.insert(px.end(), row, row + B->Width());
  }
  B->Unmap();
  return px;
}

// Every channel of A within Tolerance of B's.
inline bool ChannelsNear(uint32_t A, uint32_t B, int Tolerance) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)) > Tolerance) return false;
  return true;
}

}  // namespace ht::test
