// THtImageConverterAdapter: the engine's image converter, registered at
// start-up, through which the editor crops pictures. PNG and JPEG decode
// through the framework codecs (which refuse pictures larger than their
// bytes allow before allocating), GIF through htgif (its composed first frame),
// and PNG is encoded by the framework. Pixel buffers are 32-bit with
// straight alpha, bytes B, G, R, A.
#include "htmldraw/replaced/imageconverter.h"

#include <array>
#include <bit>

#include <cstring>

#include "base/exceptions.h"
#include "base/stream.h"
#include "framework/bitmap.h"
#include "framework/codecs.h"
#include "htcanvas/bitmapdata.h"
#include "htgif/gifimage.h"

namespace ht {

namespace {

std::unique_ptr<THtBitmapData> FromBitmap(TBitmap& B) {
  if (B.IsEmpty()) return nullptr;
  TBitmapData px;
  if (!B.Map(px)) return nullptr;
  std::unique_ptr<THtBitmapData> d(NewObject<THtBitmapData>(B.Width(), B.Height(), 32));
  for (int y = 0; y < B.Height(); ++y) UnpremultiplyRow(px.ScanLine(y), d->GetScanLine(y), B.Width());
  B.Unmap();
  return d;
}

// Composed GIF pixels (8-bit palette indexes or 32-bit R, G, B, A) as a
// 32-bit buffer.
std::unique_ptr<THtBitmapData> FromGif(TGifBitmap& G) {
  const int w = std::abs(G.Width()), h = std::abs(G.Height());
  const int size = G.PixelSize();
  if (w <= 0 || h <= 0 || !BitmapSizeAllowed(w, h)) return nullptr;
  if (G.Data().size() < static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(size)) return nullptr;
  std::unique_ptr<THtBitmapData> d(NewObject<THtBitmapData>(w, h, 32));
  // What a pixel turns into is asked once, not per pixel: a screen of tens
  // of millions of pixels asked its format and transparency (a virtual
  // call) for each one.
  const bool indexed = G.PixelFormat() == gpf8bit;
  if (!indexed && size != 4) return d;
  std::array<uint32_t, 256> bgra{};  // an index's four bytes; 0 stays transparent
  if (indexed) {
    const TGIFPalette& pal = G.Palette();
    const int transparent = G.Transparent() ? G.TransparentIndex() : -1;
    for (int i = 0; i < 256; ++i) {
      if (i == transparent) continue;
      const TGIFColor c = i < static_cast<int>(pal.size()) ? pal[static_cast<size_t>(i)] : TGIFColor{};
      const uint8_t px[4] = {c.Blue, c.Green, c.Red, 255};
      std::memcpy(&bgra[static_cast<size_t>(i)], px, 4);
    }
  }
  const uint8_t* data = G.Data().data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = data + static_cast<size_t>(y) * static_cast<size_t>(w) * static_cast<size_t>(size);
    uint8_t* o = d->GetScanLine(y);
    if (indexed) {
      for (int x = 0; x < w; ++x, o += 4)
        if (const uint32_t v = bgra[s[x]]) std::memcpy(o, &v, 4);
    } else {
      // R, G, B, A to B, G, R, A a pixel at a time: red and blue swap.
      for (int x = 0; x < w; ++x, o += 4) {
        uint32_t v;
        std::memcpy(&v, s + 4 * x, 4);
        if constexpr (std::endian::native == std::endian::little)
          v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
        else
          v = (v & 0x00FF00FFu) | (v >> 16 & 0xFF00u) | (v & 0xFF00u) << 16;
        std::memcpy(o, &v, 4);
      }
    }
  }
  return d;
}

}  // namespace

String THtImageConverterAdapter::MetafiletoHTML(TObject*, const THtBytes&, int, int, uint64_t, bool) {
  // No metafile decoder on this platform.
  return String();
}

void THtImageConverterAdapter::PNGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) {
  TBitmap b;
  Bitmap = DecodePNG(Data.data(), Data.size(), b) ? FromBitmap(b) : nullptr;
}

void THtImageConverterAdapter::JPEGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) {
  TBitmap b;
  Bitmap = DecodeJPEG(Data.data(), Data.size(), b) ? FromBitmap(b) : nullptr;
}

void THtImageConverterAdapter::GIFtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) {
  Bitmap.reset();
  try {
    TMemoryStream st;
    st.Write(Data.data(), static_cast<int64_t>(Data.size()));
    st.SetPosition(0);
    THtGifImage gif;
    gif.LoadFromStream(st);
    // A screen no bitmap can hold, or far larger than its bytes can fill,
    // is not composed only to be refused.
    if (gif.Empty() || !PictureSizeAllowed(gif.BitmapRect().Right, gif.BitmapRect().Bottom, Data.size())) return;
    if (TGifBitmap* g = gif.Bitmap()) Bitmap = FromGif(*g);
  } catch (const Exception&) {
    Bitmap.reset();
  }
}

void THtImageConverterAdapter::BitmaptoPNG(THtBitmapData& Bitmap, THtBytes& Data) {
  Data.clear();
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (w <= 0 || h <= 0 || Bitmap.PixelBits() != 32 || !BitmapSizeAllowed(w, h)) return;
  TBitmap b(w, h);
  TBitmapData px;
  if (!b.Map(px)) return;
  for (int y = 0; y < h; ++y) {
    std::memcpy(px.ScanLine(y), Bitmap.GetScanLine(y), static_cast<size_t>(w) * 4);
    PremultiplyRow(px.ScanLine(y), w);
  }
  b.Unmap();
  const std::vector<uint8_t> png = EncodePNG(b);
  Data.assign(png.begin(), png.end());
}

void RegisterEngineImageConverter() {
  THtDocumentConverter::RegisterImageConverter(std::make_shared<THtImageConverterAdapter>());
}

}  // namespace ht
