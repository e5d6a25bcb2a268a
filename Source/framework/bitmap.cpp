/*
 * Keeps a cairo image surface and an optional canvas in step. The constructor, SetSize and Assign
 * build a complete new surface and hand it to AdoptSurface, which replaces the old one and points
 * an existing canvas at the new pixels. Direct access starts with Map, which flushes cairo's
 * drawing, and ends with Unmap, which tells cairo that the pixels changed. Pictures are read and
 * written through the codec functions.
 */
#include "framework/bitmap.h"

#include <cairo.h>

#include <cstring>

#include "base/stream.h"
#include "framework/canvas.h"
#include "framework/codecs.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBitmap, TObject)

namespace {

// Negative sides count as 0, so (-5, 10) gives an empty surface. It throws before the caller has
// changed anything, so a failed SetSize or Assign leaves the old pixels in place.
cairo_surface_t* NewSurface(int W, int H) {
  if (W < 0) W = 0;
  if (H < 0) H = 0;
  if (!BitmapSizeAllowed(W, H)) throw EBitmapSizeError(u"Bitmap size too big");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Cairo reports failure through a surface in an error state, not through null.
    cairo_surface_destroy(s);
    throw EOutOfMemory(u"Out of memory");
  }
  return s;
}

}  // namespace

TBitmap::TBitmap(int AWidth, int AHeight) { AdoptSurface(NewSurface(AWidth, AHeight)); }

TBitmap::~TBitmap() {
  FCanvas.reset();
  cairo_surface_destroy(FSurface);
}

// Takes over the caller's reference. The size is read from the surface itself, so FWidth and
// FHeight cannot disagree with it.
void TBitmap::AdoptSurface(_cairo_surface* Surface) {
  cairo_surface_t* old = FSurface;
  FSurface = Surface;
  FWidth = cairo_image_surface_get_width(Surface);
  FHeight = cairo_image_surface_get_height(Surface);
  // SetContext takes its own reference, so the local one is dropped. It also resets the canvas:
  // open scenes and the matrix do not carry over.
  if (FCanvas) {
    cairo_t* cr = cairo_create(FSurface);
    FCanvas->SetContext(cr);
    cairo_destroy(cr);
  }
  if (old) cairo_surface_destroy(old);
}

void TBitmap::SetSize(int AWidth, int AHeight) { AdoptSurface(NewSurface(AWidth, AHeight)); }

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    cairo_t* cr = cairo_create(FSurface);
    FCanvas = std::make_unique<TCanvas>(cr);
    cairo_destroy(cr);
  }
  return FCanvas.get();
}

bool TBitmap::Map(TBitmapData& Data) {
  if (IsEmpty()) return false;
  cairo_surface_flush(FSurface);
  Data.Data = cairo_image_surface_get_data(FSurface);
  Data.Pitch = cairo_image_surface_get_stride(FSurface);
  Data.Width = FWidth;
  Data.Height = FHeight;
  return Data.Data != nullptr;
}

void TBitmap::Unmap() { cairo_surface_mark_dirty(FSurface); }

void TBitmap::SwapPixels(TBitmap& Other) {
  // Each canvas goes on drawing on the pixels it drew on, now the other
  // bitmap's: the canvases exchange their contexts as well.
  if (FCanvas || Other.FCanvas) {
    // SwapTarget needs a canvas on both sides, so a missing one is made first.
    Canvas();
    Other.Canvas();
    FCanvas->SwapTarget(*Other.FCanvas);
  }
  std::swap(FSurface, Other.FSurface);
  std::swap(FWidth, Other.FWidth);
  std::swap(FHeight, Other.FHeight);
}

// Copies row by row because the two strides may differ; only Width * 4 bytes of each row are
// pixels.
void TBitmap::Assign(const TBitmap& Source) {
  if (&Source == this) return;
  cairo_surface_t* s = NewSurface(Source.FWidth, Source.FHeight);
  cairo_surface_flush(Source.FSurface);
  const int n = cairo_image_surface_get_stride(s);
  const int m = cairo_image_surface_get_stride(Source.FSurface);
  const uint8_t* from = cairo_image_surface_get_data(Source.FSurface);
  uint8_t* to = cairo_image_surface_get_data(s);
  if (from && to)
    for (int y = 0; y < Source.FHeight; ++y)
      std::memcpy(to + static_cast<ptrdiff_t>(n) * y, from + static_cast<ptrdiff_t>(m) * y,
                  static_cast<size_t>(Source.FWidth) * 4);
  cairo_surface_mark_dirty(s);
  AdoptSurface(s);
}

void TBitmap::Clear(uint32_t Color) {
  cairo_t* cr = cairo_create(FSurface);
  // SOURCE replaces the old pixels, alpha included, where OVER would blend: 0x80FF0000 is stored
  // premultiplied as 0x80800000.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0,
                        (Color & 0xFF) / 255.0, (Color >> 24) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(FSurface);
}

bool TBitmap::LoadFromBytes(const uint8_t* Bytes, size_t Count) {
  return DecodePicture(Bytes, Count, *this);
}

bool TBitmap::LoadFromFile(const String& FileName) {
  TMemoryStream st;
  try {
    st.LoadFromFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  return LoadFromBytes(st.Memory(), st.Bytes().size());
}

std::vector<uint8_t> TBitmap::SaveToPngBytes() const { return EncodePNG(*this); }

void TBitmap::SaveToFile(const String& FileName) const {
  // Encoded before the file is created, so an exception from the encoder leaves an existing file
  // untouched.
  const std::vector<uint8_t> bytes = SaveToPngBytes();
  TFileStream st(FileName, fmCreate);
  st.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace ht
