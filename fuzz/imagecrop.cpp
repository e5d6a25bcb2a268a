// The engine's image converter on hostile bytes: the first byte picks the
// decoder (PNG, JPEG, GIF) and a crop rectangle; the rest are the encoded
// bytes. Whatever decodes is cropped inside its bounds and encoded as PNG,
// and the PNG must decode again to the cropped size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "htcanvas/bitmapdata.h"
#include "htmldraw/replaced/imageconverter.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t flags = Data[0];
  const THtBytes bytes(Data + 1, Data + Size);
  THtImageConverterAdapter c;
  std::unique_ptr<THtBitmapData> px;
  switch (flags % 3) {
    case 0: c.PNGtoBitmap(bytes, px); break;
    case 1: c.JPEGtoBitmap(bytes, px); break;
    default: c.GIFtoBitmap(bytes, px); break;
  }
  if (!px) return 0;
  const int w = px->Width(), h = px->Height();
  // A few bytes of GIF may make a screen of tens of millions of pixels (a
  // frame placed far out raises the screen to hold it, as the format
  // says): decoding it is the decoders' test. Cropping and the PNG round
  // trip of such a picture only timed zlib on hundreds of megabytes.
  if (int64_t{w} * h > (int64_t{1} << 22)) return 0;
  const int l = ((flags >> 2) & 3) * w / 4, t = ((flags >> 4) & 3) * h / 4;
  const TRect r{l, t, std::max(l + 1, w - ((flags >> 6) & 1) * w / 3), h};
  if (r.Right > w) return 0;
  px->Crop(r);
  THtBytes png;
  c.BitmaptoPNG(*px, png);
  if (png.empty()) std::abort();
  std::unique_ptr<THtBitmapData> back;
  c.PNGtoBitmap(png, back);
  if (!back || back->Width() != r.Right - r.Left || back->Height() != r.Bottom - r.Top) std::abort();
  return 0;
}
