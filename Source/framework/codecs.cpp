/*
 * Turns PNG, JPEG and TIFF bytes in memory into premultiplied 32-bit cairo surfaces and writes a
 * bitmap back out as PNG. DecodePicture picks the decoder from the leading bytes. The decoders
 * share one path: read the header, test the claimed size against the byte count, allocate a
 * surface, fill it in B, G, R, A order and hand it to the bitmap as the last step. Until then the
 * surface belongs to the decoder, so an early exit has to free both it and the library's own
 * state, and the bitmap keeps its old picture.
 */
#include "framework/codecs.h"

#include <cairo.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <new>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "framework/bitmap.h"

namespace ht {

namespace {

// Cairo reports a failed allocation through an error surface, not a null pointer, so the status is
// tested and that surface released. The flush is cairo's condition for touching the pixels
// directly.
cairo_surface_t* NewPixels(int W, int H) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  return s;
}

// Cairo has to be told that its pixels were changed directly before it uses them again. The
// callers let go of S here: none of them destroys it afterwards.
void Finish(cairo_surface_t* S, TBitmap& Bitmap) {
  cairo_surface_mark_dirty(S);
  Bitmap.AdoptSurface(S);
}

}  // namespace

// The sides are tested first, which keeps the product far from overflow. A 32767 x 8192 picture
// passes with 268,427,264 pixels; one row more makes 268,460,031, above 2^28, and is refused.
bool BitmapSizeAllowed(int64_t Width, int64_t Height) {
  return Width >= 0 && Height >= 0 && Width <= kMaxBitmapSide && Height <= kMaxBitmapSide &&
         Width * Height <= kMaxBitmapPixels;
}

bool PictureSizeAllowed(int64_t Width, int64_t Height, size_t ByteCount) {
  if (!BitmapSizeAllowed(Width, Height)) return false;
  // An 8000 x 8000 picture has 64,000,000 pixels, more than the free 16,777,216, so its file needs
  // at least 62,500 bytes. From 262,144 bytes on, only the bitmap limits count.
  const int64_t pixels = Width * Height;
  // Counts above kMaxBitmapPixels / kPixelsPerPictureByte pass any size a
  // bitmap holds (and the product cannot overflow).
  return pixels <= kFreePicturePixels ||
         ByteCount >= static_cast<size_t>(kMaxBitmapPixels / kPixelsPerPictureByte) ||
         pixels <= static_cast<int64_t>(ByteCount) * kPixelsPerPictureByte;
}

TCodecFormat DetectCodecFormat(const uint8_t* B, size_t N) {
  if (!B || N < 4) return cfUnknown;
  if (N >= 8 && std::memcmp(B, "\x89PNG\r\n\x1a\n", 8) == 0) return cfPNG;
  if (B[0] == 0xFF && B[1] == 0xD8 && B[2] == 0xFF) return cfJPEG;
  // The byte order mark, then 42 written in that order. BigTIFF carries 43 there and comes out as
  // unknown.
  if ((B[0] == 'I' && B[1] == 'I' && B[2] == 42 && B[3] == 0) ||
      (B[0] == 'M' && B[1] == 'M' && B[2] == 0 && B[3] == 42))
    return cfTIFF;
  return cfUnknown;
}

// Works in place, with alpha in byte 3. Adding 127 rounds to nearest: 200 at alpha 128 gives 25727
// / 255 = 100. Alpha 0 clears the colours.
void PremultiplyRow(uint8_t* Row, int Width) {
  for (int x = 0; x < Width; ++x, Row += 4) {
    const unsigned a = Row[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) Row[c] = static_cast<uint8_t>((Row[c] * a + 127) / 255);
  }
}

// The way back is not exact: 100 at alpha 128 gives 25564 / 128 = 199 where PremultiplyRow may
// have started from 200. Alpha 0 would divide by zero, and the cap at 255 catches a colour larger
// than its alpha.
void UnpremultiplyRow(const uint8_t* Source, uint8_t* Dest, int Width) {
  for (int x = 0; x < Width; ++x, Source += 4, Dest += 4) {
    const unsigned a = Source[3];
    Dest[3] = static_cast<uint8_t>(a);
    for (int c = 0; c < 3; ++c)
      Dest[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (Source[c] * 255 + a / 2) / a));
  }
}

// --- PNG ----------------------------------------------------------------------

bool DecodePNG(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  if (!Bytes || Count == 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, Bytes, Count)) return false;
  if (!PictureSizeAllowed(image.width, image.height, Count) || image.width == 0 || image.height == 0) {
    png_image_free(&image);
    return false;
  }
  // Set after the header read, which fills in the file's own format. It asks for 8-bit channels in
  // the byte order of a little-endian ARGB32 surface.
  image.format = PNG_FORMAT_BGRA;
  cairo_surface_t* s = NewPixels(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!s) {
    png_image_free(&image);
    return false;
  }
  const int stride = cairo_image_surface_get_stride(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  if (!png_image_finish_read(&image, nullptr, data, stride, nullptr)) {
    png_image_free(&image);
    cairo_surface_destroy(s);
    return false;
  }
  for (unsigned y = 0; y < image.height; ++y)
    PremultiplyRow(data + static_cast<ptrdiff_t>(stride) * y, static_cast<int>(image.width));
  Finish(s, Bitmap);
  return true;
}

std::vector<uint8_t> EncodePNG(const TBitmap& Bitmap) {
  std::vector<uint8_t> out;
  if (Bitmap.IsEmpty()) return out;
  cairo_surface_t* s = Bitmap.Surface();
  cairo_surface_flush(s);
  const int w = Bitmap.Width(), h = Bitmap.Height();
  const int stride = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  // The surface holds premultiplied pixels. An opaque picture (a rendered
  // page) reads the same straight and is written from the surface itself;
  // only one with see-through pixels is unpremultiplied into a copy.
  bool opaque = true;
  for (int y = 0; y < h && opaque; ++y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(stride) * y;
    for (int x = 0; x < w; ++x)
      if (row[x * 4 + 3] != 255) {
        opaque = false;
        break;
      }
  }
  std::unique_ptr<uint8_t[]> straight;
  const uint8_t* pixels = data;
  png_int_32 rowStride = stride;
  if (!opaque) {
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    straight.reset(new uint8_t[rowBytes * static_cast<size_t>(h)]);
    for (int y = 0; y < h; ++y)
      UnpremultiplyRow(data + static_cast<ptrdiff_t>(stride) * y, straight.get() + rowBytes * static_cast<size_t>(y), w);
    pixels = straight.get();
    rowStride = static_cast<png_int_32>(rowBytes);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_BGRA;
  // One pass into room for the largest stream the picture can make: asking
  // libpng for the size first compresses the whole picture twice. The room
  // the stream does not reach is never written, so it costs no memory.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  // When only room is lacking, libpng puts the size it needs into size, so the second round
  // allocates that much. Any other failure leaves the result empty.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    const png_alloc_size_t room = size;
    if (png_image_write_to_memory(&image, buffer.get(), &size, 0, pixels, rowStride, nullptr)) {
      out.assign(buffer.get(), buffer.get() + size);
      break;
    }
    // A failure that names a larger size only lacked room.
    if (size <= room) break;
  }
  return out;
}

// --- JPEG ---------------------------------------------------------------------
// libjpeg reports errors by longjmp: the frames between setjmp and the
// library calls hold no objects with destructors.

namespace {

// Mgr has to stay the first member: JpegErrorExit gets a pointer to it and casts that back to the
// whole structure.
struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr Info) {
  std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1);
}

void JpegSilent(j_common_ptr, int) {}
void JpegNoOutput(j_common_ptr) {}

// Returns the surface, or nullptr when the data cannot be decoded.
cairo_surface_t* JpegDecode(const uint8_t* Bytes, size_t Count) {
  jpeg_decompress_struct info;
  TJpegError err;
  // Assigned after setjmp and read after longjmp; without volatile its value would be
  // indeterminate there and the surface could not be freed reliably.
  cairo_surface_t* volatile s = nullptr;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilent;
  err.Mgr.output_message = JpegNoOutput;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    if (s) cairo_surface_destroy(s);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, Bytes, static_cast<unsigned long>(Count));
  jpeg_read_header(&info, TRUE);
  if (!PictureSizeAllowed(info.image_width, info.image_height, Count) || info.image_width == 0 ||
      info.image_height == 0) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // libjpeg cannot turn CMYK or YCCK into RGB, so these come out as CMYK and are converted below.
  // Either way a pixel takes four bytes, which lets scanlines land directly in the surface rows.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  s = NewPixels(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  if (!s || info.output_components != 4) longjmp(err.Jump, 1);
  {
    const int stride = cairo_image_surface_get_stride(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = data + static_cast<ptrdiff_t>(stride) * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
      if (cmyk) {
        // Stored inverted (as image editors write CMYK JPEG): a channel is
        // the ink's complement times the black's complement.
        for (unsigned x = 0; x < info.output_width; ++x) {
          uint8_t* p = row + 4 * x;
          // Copied before the same four bytes are overwritten. With c 255, m 128, y 0 and k 255
          // the pixel becomes B 0, G 128, R 255.
          const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
          p[0] = static_cast<uint8_t>(y * k / 255);
          p[1] = static_cast<uint8_t>(m * k / 255);
          p[2] = static_cast<uint8_t>(c * k / 255);
          p[3] = 255;
        }
      } else {
        for (unsigned x = 0; x < info.output_width; ++x) row[4 * x + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return s;
}

}  // namespace

bool DecodeJPEG(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  if (!Bytes || Count == 0) return false;
  cairo_surface_t* s = JpegDecode(Bytes, Count);
  if (!s) return false;
  Finish(s, Bitmap);
  return true;
}

// --- TIFF ---------------------------------------------------------------------

namespace {

struct TTiffSource {
  const uint8_t* Bytes;
  toff_t Size;
  toff_t Pos;
};

tsize_t TiffRead(thandle_t H, tdata_t Buf, tsize_t N) {
  auto* src = static_cast<TTiffSource*>(H);
  if (N <= 0 || src->Pos >= src->Size) return 0;
  const toff_t n = std::min<toff_t>(static_cast<toff_t>(N), src->Size - src->Pos);
  std::memcpy(Buf, src->Bytes + src->Pos, n);
  src->Pos += n;
  return static_cast<tsize_t>(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t TiffSeek(thandle_t H, toff_t Off, int Whence) {
  auto* src = static_cast<TTiffSource*>(H);
  toff_t base = Whence == SEEK_CUR ? src->Pos : Whence == SEEK_END ? src->Size : 0;
  // A negative offset arrives as a huge unsigned number and the sum wraps to the right place: base
  // 100 with -20 gives 80. A wrapped sum is taken as an overflow only when the offset is below
  // 2^63.
  const toff_t pos = base + Off;
  if (pos < base && Off < (toff_t(1) << 63)) return static_cast<toff_t>(-1);
  src->Pos = pos;
  return pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t H) { return static_cast<TTiffSource*>(H)->Size; }
// Answering 0 declines memory mapping, so libtiff reads through TiffRead instead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void TiffQuiet(const char*, const char*, va_list) {}

}  // namespace

bool DecodeTIFF(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  if (!Bytes || Count == 0) return false;
  // libtiff's messages would go to the error output; failures are answered
  // by return values.
  static const bool quiet = [] {
    TIFFSetErrorHandler(TiffQuiet);
    TIFFSetWarningHandler(TiffQuiet);
    return true;
  }();
  (void)quiet;
  TTiffSource src{Bytes, static_cast<toff_t>(Count), 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose,
                             TiffSize, TiffMap, TiffUnmap);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  // A missing tag leaves the zero, which the size test below refuses.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  char emsg[1024];
  if (w == 0 || h == 0 || !PictureSizeAllowed(w, h, Count) || !TIFFRGBAImageOK(tif, emsg)) {
    TIFFClose(tif);
    return false;
  }
  cairo_surface_t* s = NewPixels(static_cast<int>(w), static_cast<int>(h));
  if (!s) {
    TIFFClose(tif);
    return false;
  }
  std::vector<uint32_t> raster;
  bool ok = false;
  // The raster can take up to 1 GiB besides the surface. A failed allocation is caught here so
  // that the TIFF handle and the surface are still released.
  try {
    raster.resize(static_cast<size_t>(w) * h);
    // Premultiplied R, G, B, A bytes (associated alpha), rows from the top.
    ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  TIFFClose(tif);
  if (!ok) {
    cairo_surface_destroy(s);
    return false;
  }
  const int stride = cairo_image_surface_get_stride(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = data + static_cast<ptrdiff_t>(stride) * y;
    const uint32_t* from = raster.data() + static_cast<size_t>(w) * y;
    for (uint32_t x = 0; x < w; ++x) {
      // libtiff packs red in the lowest byte: 0x80402010 is R 10, G 20, B 40, A 80 in hex and is
      // stored as 40 20 10 80.
      const uint32_t v = from[x];
      row[4 * x] = static_cast<uint8_t>(TIFFGetB(v));
      row[4 * x + 1] = static_cast<uint8_t>(TIFFGetG(v));
      row[4 * x + 2] = static_cast<uint8_t>(TIFFGetR(v));
      row[4 * x + 3] = static_cast<uint8_t>(TIFFGetA(v));
    }
  }
  Finish(s, Bitmap);
  return true;
}

// The content alone decides, and there is no second try: when the chosen decoder fails, the
// picture fails.
bool DecodePicture(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap) {
  switch (DetectCodecFormat(Bytes, Count)) {
    case cfPNG:
      return DecodePNG(Bytes, Count, Bitmap);
    case cfJPEG:
      return DecodeJPEG(Bytes, Count, Bitmap);
    case cfTIFF:
      return DecodeTIFF(Bytes, Count, Bitmap);
    case cfUnknown:
      break;
  }
  return false;
}

}  // namespace ht
