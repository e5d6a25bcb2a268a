#include "framework/targetshift.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/canvas.h"

namespace ht {

bool ShiftTargetRows(TCanvas& Canvas, int Width, int Height, int DY) {
  return ShiftTargetRowsFrom(Canvas, Width, Height, 0, DY);
}

bool ShiftTargetRowsFrom(TCanvas& Canvas, int Width, int Height, int From, int DY) {
  cairo_t* cr = Canvas.Context();
  if (!cr || Canvas.BeginSceneCount() > 0 || DY == 0 || std::abs(DY) >= Height || From < 0 || From >= Height)
    return false;
  cairo_surface_t* s = cairo_get_target(cr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(s) != Width ||
      cairo_image_surface_get_height(s) != Height)
    return false;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  if (!data || stride < Width * 4) return false;
  // The rows are one block: a single overlapping move of the old rows
  // that land inside the image.
  const int first = DY < 0 ? std::max(From, -DY) : From;
  const int last = DY > 0 ? Height - DY : Height;  // one past
  if (first < last) {
    const size_t bytes =
        static_cast<size_t>(last - first - 1) * static_cast<size_t>(stride) + static_cast<size_t>(Width) * 4;
    std::memmove(data + static_cast<ptrdiff_t>(first + DY) * stride, data + static_cast<ptrdiff_t>(first) * stride,
                 bytes);
  }
  cairo_surface_mark_dirty(s);
  return true;
}

}  // namespace ht
