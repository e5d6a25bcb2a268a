// Pixel read-back helpers for tests that draw on framework bitmaps.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "framework/framework.h"
#include "support/bitmap_pixels.h"

namespace ht::test {

inline cairo_status_t CanvasStatus(TCanvas* C) { return cairo_status(C->Context()); }

}  // namespace ht::test
