// Device-independent pixel buffers: a byte array with a width, a height, a
// pixel size in bits and a row stride. Loads device-independent bitmaps,
// converts 1- to 32-bit data into 32-bit ARGB pixels (optionally through a
// colour space), applies transparency masks, converts CMYK, combines,
// crops, flips and resizes.
//
// Pixel layouts:
//   1 bit   8 pixels per byte, leftmost pixel in the most significant bit
//   2, 4    packed; the unpacking conversions take the least significant
//           bits first, Resize and Crop the most significant first
//   8       one byte per pixel (grey level, palette index or mask value)
//   16      little-endian 5-5-5 words (blue bits 0-4, green 5-9, red 10-14)
//   24      three bytes as the source gives them (a DIB gives B, G, R)
//   32      one little-endian ARGB value (bytes B, G, R, A)
#pragma once

#include <cstdint>

#include "base/object.h"
#include "htcanvas/canvastypes.h"
#include "htutils/geometry.h"

namespace ht {

class TStream;

enum THtPixelOperation : uint8_t { poOr, poAnd, poXor, poNXor, poCopy };

// The conversion interface accepted by the 32-bit conversions. The base
// class is the identity; converters that register themselves bring their
// own descendants.
class THtColorSpace : public TObject {
  HT_SIMPLE_CLASS(THtColorSpace)
 public:
  virtual uint32_t ConvertColor(uint32_t C);
  // Opaque a/b/c in the low three bytes (each Trunc(x * 255 + 0.5)); d is
  // ignored.
  virtual uint32_t ConvertFloat(double A, double B, double C, double D);
  virtual int InComponentCount();
  virtual int OutComponentCount();
  virtual bool IsIdentity();
  // Converts a whole 8-bit buffer at once; False when not handled (the
  // caller then converts through a 256-entry table).
  virtual bool Convert8to32(const uint8_t* SourceData, uint32_t* DestData, int SourceWidth,
                            int SourceHeight, int SourceStride);
};

class THtBitmapData;
class THtBitmapDataClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtBitmapData* Create(int AWidth, int AHeight, int ABits) const = 0;
};
template <class T>
class THtBitmapDataClassOf : public THtBitmapDataClass {
 public:
  using THtBitmapDataClass::THtBitmapDataClass;
  THtBitmapData* Create(int AWidth, int AHeight, int ABits) const override {
    return NewObject<T>(AWidth, AHeight, ABits);
  }
};

class THtBitmapData : public TObject {
  HT_CLASS(THtBitmapData, THtBitmapDataClass)
 public:
  // A zero-filled buffer of CalcStride(AWidth, ABits) x AHeight bytes.
  THtBitmapData(int AWidth, int AHeight, int ABits);
  THtBitmapData(const THtBitmapData&) = delete;
  THtBitmapData& operator=(const THtBitmapData&) = delete;
  THtBitmapData(THtBitmapData&&) = default;
  THtBitmapData& operator=(THtBitmapData&&) = default;

  // Bytes per row: AWidth * ABits bits rounded up to whole bytes, then to a
  // multiple of 4. ABits outside 1..48, a negative width or a stride beyond
  // the 32-bit range are assertion failures.
  static int CalcStride(int AWidth, int ABits);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int PixelBits() const { return FBits; }
  int Stride() const { return FStride; }
  int PixelBytes() const { return FBits / 8; }
  THtBytes& Data() { return FData; }
  const THtBytes& Data() const { return FData; }

  // Width and height changes recompute the stride and resize the data; rows
  // are not re-laid out.
  void SetWidth(int Value);
  void SetHeight(int Value);
  // Adopts pixel rows of Length(AData) div AHeight bytes each: the array
  // itself when that is the stride, otherwise each row copied into a row of
  // the stride. AHeight <= 0, ABits <= 0 and rows too short for their
  // pixels are assertion failures.
  void SetData(THtBytes AData, int AWidth, int AHeight, int ABits);

  // Row Index (0-based); an index outside the rows is an assertion failure.
  uint8_t* GetScanLine(int Index);
  // 1, 8, 24 and 32 bits; 0 (or nothing) outside the buffer and for other
  // pixel sizes.
  uint32_t GetPixel(int X, int Y) const;
  void SetPixel(int X, int Y, uint32_t Value);

  // Reads a DIB (information or core header, palette, pixels) at the
  // stream's position. Pixel data comes from the header's image size, else
  // AData when given, else the stream. Palette images are expanded to ABits
  // (24: the palette's red, green, blue bytes; 8: its first byte). Header
  // values are distrusted: colour counts are capped to what the bit depth
  // allows, indexes beyond the palette give zero bytes, sizes are checked
  // against the bytes at hand.
  void LoadfromDIB(TStream& ST, const THtBytes& AData, int ABits, bool AFlip);

  void Convertto32(THtColorSpace* AColorSpace);
  void BGRtoRGB();
  void CMYKtoRGBA();
  void InvertComponents();
  void FlipVertical();
  // Keeps CropRect (Left/Top inclusive, Right/Bottom exclusive), which must
  // lie inside the buffer (assertion failure otherwise).
  void Crop(const TRect& CropRect);
  // Nearest neighbour for 1-, 4-, 8- and 32-bit data.
  void Resize(int NewWidth, int NewHeight);
  void Clear(uint32_t AColor);

  void ApplyMask(THtBitmapData& AMask);
  // Raises "Mask bits N" for 24-bit data with a mask that is neither 1- nor
  // 8-bit.
  void Convertto32Mask(THtBitmapData& AMask);
  void ApplyColorMask(uint32_t AColor);
  void ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1,
                           uint8_t B2);
  void ConverttoMask();
  void Combine(const THtBitmapData& ASource, int X, int Y, THtPixelOperation AOperation);

  // A flag for users of the buffer; nothing here reads or sets it.
  bool IsClear = false;

 protected:
  int FWidth = 0;
  int FHeight = 0;
  THtBytes FData;
  int FBits = 0;
  int FStride = 0;

 private:
  void TakeOver(THtBitmapData& Other);
  void ApplyAlphaBytes(const uint8_t* Mask, int MaskWidth, int MaskHeight, int MaskStride);
};

}  // namespace ht
