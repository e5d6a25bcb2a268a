// Pixel read-back helpers for tests that draw on framework bitmaps.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "framework/framework.h"

namespace ht::test {

// The premultiplied ARGB value of a pixel.
inline uint32_t PixelAt(TBitmap& B, int X, int Y) {
  TBitmapData d;
  if (!B.Map(d) || X < 0 || Y < 0 || X >= d.Width || Y >= d.Height) return 0xDEADBEEF;
  const uint8_t* p = d.ScanLine(Y) + 4 * X;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline cairo_status_t CanvasStatus(TCanvas* C) { return cairo_status(C->Context()); }

// A bitmap filled with one colour.
inline void FillBitmap(TBitmap& B, uint32_t Color) { B.Clear(Color); }

}  // namespace ht::test
