// THtImageConverterAdapter: the engine's image converter, registered at
// start-up, through which the editor crops pictures. PNG and JPEG decode
// through the framework codecs (which refuse pictures beyond the bitmap
// limit before allocating), GIF through htgif (its composed first frame),
// and PNG is encoded by the framework. Pixel buffers are 32-bit with
// straight alpha, bytes B, G, R, A.
#include "htmldraw/replaced/imageconverter.h"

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
  const TGIFPalette& pal = G.Palette();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = G.Data().data() + static_cast<size_t>(y) * static_cast<size_t>(w) * static_cast<size_t>(size);
    uint8_t* o = d->GetScanLine(y);
    for (int x = 0; x < w; ++x, o += 4) {
      if (G.PixelFormat() == gpf8bit) {
        const int idx = s[x];
        if (G.Transparent() && idx == G.TransparentIndex()) continue;
        const TGIFColor c = idx < static_cast<int>(pal.size()) ? pal[static_cast<size_t>(idx)] : TGIFColor{};
        o[0] = c.Blue;
        o[1] = c.Green;
        o[2] = c.Red;
        o[3] = 255;
      } else if (size == 4) {
        const uint8_t* p = s + 4 * x;
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
        o[3] = p[3];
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
    // A screen no bitmap can hold is not composed only to be refused.
    if (gif.Empty() || !BitmapSizeAllowed(gif.BitmapRect().Right, gif.BitmapRect().Bottom)) return;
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
