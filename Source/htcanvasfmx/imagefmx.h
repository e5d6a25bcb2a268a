// THtImageFMX: the screen canvas's image. It takes encoded bytes, decodes
// them at once or on first use into a framework bitmap, keeps SVG text
// undecoded, and animates GIF images frame by frame; a frame is composed
// only when the image is drawn. TFMXGIFBitmap keeps a GIF frame buffer in a
// framework bitmap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/stream.h"
#include "framework/bitmap.h"
#include "htcanvas/attributes.h"
#include "htgif/gifbitmap.h"
#include "htgif/gifimage.h"

namespace ht {

class TFMXGIFBitmap : public TGifBitmap {
  HT_CLASS(TFMXGIFBitmap, TGifBitmapClass)
 public:
  TFMXGIFBitmap() = default;

  // From a TFMXGIFBitmap: a copy of its bitmap. From a palette buffer: the
  // palette colours, opaque, the transparent index (when the source is
  // transparent) fully transparent. From a composed 32-bit buffer (red,
  // green, blue, alpha): the pixels premultiplied in the bitmap's order.
  void Assign(TGIFPersistent* Source) override;
  // Brings a bitmap that holds an earlier state of Source up to date by
  // converting only Changed; anything else (no bitmap yet, another size) is
  // a whole Assign.
  void AssignChanged(TGifBitmap* Source, const TGIFRect& Changed);
  // The buffer's row while it holds one; nullptr otherwise.
  uint8_t* GetScanLine(int Row) override;
  int GetHeight() const override;
  int GetWidth() const override;
  void SetHeight(int Value) override;
  void SetWidth(int Value) override;
  bool GetTransparent() const override { return FTransparent; }
  bool Empty() const override;

  // A new bitmap decoded from the picture (empty when it cannot be read);
  // the buffer's format becomes 32-bit and transparent.
  void LoadfromFile(const String& FileName);
  void LoadfromStream(TStream& Source);
  // The bitmap's pixels into the buffer, three bytes per pixel (the first
  // three of each pixel in memory order), not transparent.
  void ExtractData();

  std::unique_ptr<TBitmap> B;
  // Pixels converted from GIF buffers on this thread; tests compare it with
  // a picture's size to see that only what changed is converted.
  static inline thread_local int64_t ConvertedPixels = 0;

 private:
  void Loaded();
  TBitmap& Target();
};

class THtImageFMX : public THtImage {
  HT_CLASS(THtImageFMX, THtImageClass)
 public:
  THtImageFMX() = default;
  ~THtImageFMX() override;

  TStream* GetStream() override { return FStream.get(); }
  bool EnsureDecoded() override;
  // SVG text goes to the byte loader; any other string is read as a picture
  // whose bytes are its UTF-16 code units.
  void LoadFromString(const String& S) override;
  // Empty bytes claim nothing; failures leave the image not loaded.
  void LoadFromBytes(const THtBytes& ABytes, bool Lazy) override;
  // Moves a GIF animation on by ElapsedMs; True when the frame changed.
  bool AdvanceFrame(int ElapsedMs) override;

  // Brings the shown GIF frame up to the current one before drawing.
  void SyncFrame();
  // The decoded picture; nullptr before decoding or after a failure.
  TBitmap* Bitmap() const { return FBitmap; }
  THtGifImage* Gif() const { return FGif.get(); }
  int Frame() const { return FFrame; }
  int Loops() const { return FLoops; }

 private:
  void ResetDecoded();
  void Decode();

  std::unique_ptr<TMemoryStream> FStream;
  TBitmap* FBitmap = nullptr;  // FOwnBitmap's, or the GIF bitmap's
  std::unique_ptr<TBitmap> FOwnBitmap;
  std::unique_ptr<THtGifImage> FGif;
  std::unique_ptr<TFMXGIFBitmap> FGifBitmap;
  int64_t FElapsed = 0;
  // Advanced by the animation ticker's thread while the main thread paints
  // (SyncFrame composes the frame it reads).
  std::atomic<int> FFrame{0};
  int FShownFrame = 0;
  int FLoops = 0;
  bool FDecodePending = false;
};

}  // namespace ht
