// TBitmap: an ARGB32 cairo image surface (premultiplied, bytes B, G, R, A in
// memory) with its own canvas. Pixels are reached by mapping the bitmap;
// pictures are loaded through the framework codecs and saved as PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

struct _cairo_surface;

namespace ht {

class TCanvas;

HT_EXCEPTION_CLASS(EBitmapSizeError, Exception)

// Direct pixel access to a mapped bitmap.
struct TBitmapData {
  uint8_t* Data = nullptr;
  int Pitch = 0;
  int Width = 0;
  int Height = 0;
  uint8_t* ScanLine(int Row) const { return Data + static_cast<ptrdiff_t>(Pitch) * Row; }
};

class TBitmap : public TObject {
  HT_SIMPLE_CLASS(TBitmap)
 public:
  TBitmap() : TBitmap(0, 0) {}
  // Raises EBitmapSizeError beyond 32,767 pixels a side or 2^28 in all.
  TBitmap(int AWidth, int AHeight);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
  // A new size, all pixels transparent; the canvas draws on the new pixels.
  void SetSize(int AWidth, int AHeight);
  // The canvas drawing on this bitmap, made on first use.
  TCanvas* Canvas();

  // Flushes pending drawing and hands out the pixels; false for an empty
  // bitmap.
  bool Map(TBitmapData& Data);
  // Tells the canvas that the pixels were changed directly.
  void Unmap();

  // The two bitmaps exchange their pixels (and their canvases' targets).
  void SwapPixels(TBitmap& Other);
  // A copy of Source's pixels and size.
  void Assign(const TBitmap& Source);
  // Every pixel set to the colour (premultiplied from ARGB).
  void Clear(uint32_t Color);

  // Decodes a PNG, JPEG or TIFF picture; false (the bitmap unchanged) when
  // the bytes are not one or cannot be decoded.
  bool LoadFromBytes(const uint8_t* Bytes, size_t Count);
  bool LoadFromFile(const String& FileName);
  // PNG bytes; empty for an empty bitmap.
  std::vector<uint8_t> SaveToPngBytes() const;
  void SaveToFile(const String& FileName) const;

  _cairo_surface* Surface() const { return FSurface; }
  // Takes over an ARGB32 image surface of the allowed size.
  void AdoptSurface(_cairo_surface* Surface);

 private:
  _cairo_surface* FSurface = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace ht
