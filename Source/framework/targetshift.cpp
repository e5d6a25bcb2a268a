#include "framework/targetshift.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "framework/canvas.h"

namespace ht {

bool ShiftTargetRows(TCanvas& Canvas, int Width, int Height, int DY) {
  cairo_t* cr = Canvas.Context();
  if (!cr || Canvas.BeginSceneCount() > 0 || DY == 0 || std::abs(DY) >= Height) return false;
  cairo_surface_t* s = cairo_get_target(cr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(s) != Width ||
      cairo_image_surface_get_height(s) != Height)
    return false;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  if (!data || stride < Width * 4) return false;
  // The rows are one block: a single overlapping move, from the last row
  // that stays to the first.
  const int rows = Height - std::abs(DY);
  const size_t bytes = static_cast<size_t>(rows - 1) * static_cast<size_t>(stride) + static_cast<size_t>(Width) * 4;
  unsigned char* from = data + static_cast<ptrdiff_t>(DY < 0 ? -DY : 0) * stride;
  unsigned char* to = data + static_cast<ptrdiff_t>(DY > 0 ? DY : 0) * stride;
  std::memmove(to, from, bytes);
  cairo_surface_mark_dirty(s);
  return true;
}

}  // namespace ht
