/*
 * Shifts pixel rows of a cairo image surface by moving its memory directly. The two simpler calls
 * pass down to ShiftTargetRowsWithin, which makes its checks before it touches a pixel.
 */
#include "framework/targetshift.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/canvas.h"

namespace ht {

bool ShiftTargetRows(TCanvas& Canvas, int Width, int Height, int DY) {
  return ShiftTargetRowsFrom(Canvas, Width, Height, 0, DY);
}

bool ShiftTargetRowsFrom(TCanvas& Canvas, int Width, int Height, int From, int DY) {
  // ShiftTargetRowsWithin would return true with no rows moved for so large a DY; here it is a
  // failure.
  if (std::abs(DY) >= Height || From < 0 || From >= Height) return false;
  return ShiftTargetRowsWithin(Canvas, Width, Height, From, Height, DY, 0, Height);
}

bool ShiftTargetRowsWithin(TCanvas& Canvas, int Width, int Height, int First, int Last, int DY, int Top, int Bottom,
                           int* Moved) {
  if (Moved) *Moved = 0;
  cairo_t* cr = Canvas.Context();
  if (!cr || Canvas.BeginSceneCount() > 0 || DY == 0 || First < 0 || Last > Height || First >= Last || Top < 0 ||
      Bottom > Height || Top >= Bottom)
    return false;
  cairo_surface_t* s = cairo_get_target(cr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(s) != Width ||
      cairo_image_surface_get_height(s) != Height)
    return false;
  // Pending cairo drawing must reach the memory before it is read directly.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  if (!data || stride < Width * 4) return false;
  // The rows are one block: a single overlapping move of the old rows
  // that land inside Top..Bottom.
  const int64_t first = std::max<int64_t>(First, int64_t(Top) - DY);
  // With 100 rows, all in range, and DY = -30, old rows 30..99 land on 0..69. The 64-bit sums
  // cannot overflow.
  const int64_t last = std::min<int64_t>(Last, int64_t(Bottom) - DY);  // one past
  if (first < last) {
    // The last row counts only its pixels, not its stride padding.
    const size_t bytes =
        static_cast<size_t>(last - first - 1) * static_cast<size_t>(stride) + static_cast<size_t>(Width) * 4;
    std::memmove(data + static_cast<ptrdiff_t>(first + DY) * stride, data + static_cast<ptrdiff_t>(first) * stride,
                 bytes);
    if (Moved) *Moved = static_cast<int>(last - first);
  }
  // Makes cairo drop anything it cached of the old pixels.
  cairo_surface_mark_dirty(s);
  return true;
}

}  // namespace ht
