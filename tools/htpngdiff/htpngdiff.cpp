// htpngdiff a.png b.png diff.png: prints the share of pixels that differ by
// more than 32 in any channel, and writes a difference image: differing
// pixels red, the rest a faded copy of a. Pictures of unequal size are
// compared over the larger extent; a pixel only one of them covers differs.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kThreshold = 32;

cairo_surface_t* ReadPng(const char* Path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(Path);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "htpngdiff: cannot read %s\n", Path);
    cairo_surface_destroy(s);
    return nullptr;
  }
  // One pixel format for both, so channels compare alike.
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                     cairo_image_surface_get_height(s));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_surface_flush(argb);
  return argb;
}

// The pixel at (X, Y) and whether the picture covers it.
bool PixelAt(cairo_surface_t* S, int X, int Y, uint32_t& P) {
  if (X >= cairo_image_surface_get_width(S) || Y >= cairo_image_surface_get_height(S)) return false;
  const unsigned char* row = cairo_image_surface_get_data(S) + static_cast<size_t>(Y) * cairo_image_surface_get_stride(S);
  std::memcpy(&P, row + 4 * static_cast<size_t>(X), 4);
  return true;
}

bool Differs(uint32_t A, uint32_t B) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)) > kThreshold)
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: htpngdiff a.png b.png diff.png\n", stderr);
    return 2;
  }
  cairo_surface_t* a = ReadPng(argv[1]);
  cairo_surface_t* b = a ? ReadPng(argv[2]) : nullptr;
  if (!a || !b) {
    if (a) cairo_surface_destroy(a);
    return 1;
  }
  const int w = std::max(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b));
  const int h = std::max(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
  cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* out = cairo_image_surface_get_data(diff);
  const int stride = cairo_image_surface_get_stride(diff);
  int64_t differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t pa = 0, pb = 0;
      const bool inA = PixelAt(a, x, y, pa), inB = PixelAt(b, x, y, pb);
      const bool differs = !inA || !inB || Differs(pa, pb);
      uint32_t pd = 0xFFFF0000;
      if (differs) {
        ++differing;
      } else {
        // A faded copy: a quarter of each colour over white.
        pd = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t c = (pa >> shift) & 0xFF;
          pd |= (192 + c / 4) << shift;
        }
      }
      std::memcpy(out + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), &pd, 4);
    }
  cairo_surface_mark_dirty(diff);
  const cairo_status_t written = cairo_surface_write_to_png(diff, argv[3]);
  cairo_surface_destroy(diff);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  const int64_t total = static_cast<int64_t>(w) * h;
  std::printf("%.2f%% of pixels differ (%lld of %lld)\n", total ? 100.0 * static_cast<double>(differing) / total : 0.0,
              static_cast<long long>(differing), static_cast<long long>(total));
  if (written != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "htpngdiff: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
