// The GIF codec's plain pixel buffer. Frames decode into 8-bit palette
// buffers, the image composes into a 32-bit one (bytes red, green, blue,
// alpha), the quantiser works on 24-bit ones (bytes blue, green, red). Size,
// format and palette operations are virtual so a backend can derive its own
// buffer class; rows are contiguous from the top.
#pragma once

#include "htgif/gifcommon.h"

namespace ht {

enum THtGIFPixelFormat {
  gpfDevice, gpf1bit, gpf4bit, gpf8bit, gpf15bit, gpf16bit, gpf24bit, gpf32bit, gpfCustom
};

// Bytes per pixel of a buffer format.
int GIFPixelSize(THtGIFPixelFormat Format);

struct TGIFRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGIFRect&) const = default;
};

class TGifBitmap;

class TGifBitmapClass : public TClass {
 public:
  using TClass::TClass;
  virtual TGifBitmap* Create() const = 0;
};
template <class T>
class TGifBitmapClassOf : public TGifBitmapClass {
 public:
  using TGifBitmapClass::TGifBitmapClass;
  TGifBitmap* Create() const override { return NewObject<T>(); }
};

class TGifBitmap : public TGIFPersistent {
  HT_CLASS(TGifBitmap, TGifBitmapClass)
 public:
  TGifBitmap();

  // From another TGifBitmap: pixels, size, palette and format (not the
  // transparency). Anything else fails with "Incompatible types".
  void Assign(TGIFPersistent* Source) override;

  virtual uint8_t* GetScanLine(int Row);
  virtual int GetHeight() const;
  virtual int GetWidth() const;
  virtual void SetHeight(int Value);
  virtual void SetWidth(int Value);
  virtual void SetPixelFormat(THtGIFPixelFormat Value);
  virtual void SetPalette(const TGIFPalette& Value);
  virtual bool GetTransparent() const;
  virtual void SetTransparent(bool Value);
  virtual bool Empty() const;

  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  const TGIFPalette& Palette() const { return FPalette; }
  bool Transparent() const { return GetTransparent(); }
  int TransparentIndex() const { return FTransparentIndex; }
  void SetTransparentIndex(int Value) { FTransparentIndex = Value; }
  uint32_t TransparentColor() const;
  void SetTransparentColor(uint32_t Value) { FTransparentColor = Value; }
  int PixelSize() const { return GIFPixelSize(FPixelFormat); }
  uint8_t* Bits() { return FData.data(); }
  const std::vector<uint8_t>& Data() const { return FData; }

  // The top-left pixel as the system reads it: the byte of an 8-bit buffer,
  // the 16-bit value of a 16-bit one, the three bytes of a 24-bit one; 0 for
  // other formats or an empty buffer.
  uint32_t GetPixel(int Col, int Row) const;
  // 24-bit buffers take the three low bytes, 32-bit ones the whole value.
  void Fill(uint32_t AColor);
  void FillRect(const TGIFRect& Rect, uint32_t AColor);
  // Fills the buffer from device-independent rows padded to 4 bytes; Flip
  // for bottom-up data. Missing source bytes read as 0.
  void SetBits(const std::vector<uint8_t>& AData, int ABitsPerPixel, bool Flip);

 protected:
  void Resize();

  TGIFPalette FPalette;
  std::vector<uint8_t> FData;
  int FWidth = 0;
  int FHeight = 0;
  THtGIFPixelFormat FPixelFormat = gpf24bit;
  bool FTransparent = false;
  int FTransparentIndex = 0;
  uint32_t FTransparentColor = 0;
};

}  // namespace ht
