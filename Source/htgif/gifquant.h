// Colour reduction: an octree quantiser builds a palette, a cached
// nearest-colour lookup maps pixels to it, plainly or with Floyd-Steinberg
// error diffusion along a serpentine path. Colours passed as one value here
// are red x 65536 + green x 256 + blue (a 24-bit pixel read little-endian).
#pragma once

#include <array>
#include <memory>

#include "htgif/gifbitmap.h"

namespace ht {

enum TColorReduction { rmNone, rmQuantize, rmPalette };
enum TDitherMode { dmNearest, dmFloydSteinberg };

struct TRGBTriple {
  uint8_t rgbtBlue, rgbtGreen, rgbtRed;
};
struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
using TRGBQuadArray = std::vector<TRGBQuad>;

class TDIB : public TObject {
 public:
  TDIB(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat)
      : FBitmap(ABitmap), FPixelFormat(APixelFormat) {}
  TGifBitmap& Bitmap() { return FBitmap; }

 protected:
  TGifBitmap& FBitmap;
  THtGIFPixelFormat FPixelFormat;
};

// Sets the bitmap's format (a resize, not a conversion).
class TDIBReader : public TDIB {
 public:
  TDIBReader(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat);
};

// Sizes the bitmap for writing: 8 or 24 bits, non-zero size.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat, int AWidth, int AHeight,
             const TGIFPalette& APalette);

 private:
  TGIFPalette FPalette;
};

class TOctreeNode;
using TReducibleNodes = std::array<TOctreeNode*, 8>;

class TOctreeNode : public TObject {
 public:
  ~TOctreeNode() override;
  bool IsLeaf = false;
  int PixelCount = 0;
  // 64-bit sums: a large one-colour area would overflow 32 bits.
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;
  TReducibleNodes Child{};
};

class TColorQuantizer : public TObject {
 public:
  TColorQuantizer(int MaxColors, int ColorBits);
  ~TColorQuantizer() override;
  void GetColorTable(TRGBQuadArray& RGBQuadArray);

 protected:
  void AddColor(TOctreeNode*& Node, uint8_t R, uint8_t G, uint8_t B, int Level);
  TOctreeNode* CreateNode(int Level);
  void ReduceTree();

  TOctreeNode* FTree = nullptr;
  int FLeafCount = 0;
  TReducibleNodes FReducibleNodes{};
  int FMaxColors;
  int FColorBits;
};

class TDIBQuantizer : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  bool ProcessImage(TDIBReader& DIB);
};

// A palette of MaxColors entries (black past the last leaf).
TGIFPalette QuantizeColors(TDIBReader& DIB, int MaxColors, int ColorBits);

class TFastColorLookup : public TObject {
 public:
  explicit TFastColorLookup(const TGIFPalette& Palette);
  uint8_t Lookup(uint32_t RGB, TRGBTriple* Res);
  int Colors() const { return FColors; }

 private:
  int FColors = 0;
  std::array<TGIFColor, 256> FPaletteEntries{};
  std::unique_ptr<int16_t[]> FInverseLookup;
};

class TDitherEngine : public TObject {
 public:
  TDitherEngine(int AWidth, TFastColorLookup& Lookup);
  virtual void Reset();
  virtual uint8_t Dither(uint32_t RGB, TRGBTriple* Res);
  virtual void NextLine();

  int Direction() const { return FDirection; }
  int Column() const { return FColumn; }
  int Width() const { return FWidth; }
  int ErrorLimit(int I) const { return FErrorLimit[static_cast<size_t>(I + 255)]; }

 protected:
  int FDirection = 1;
  int FColumn = 0;
  TFastColorLookup& FLookup;
  int FWidth;
  std::array<int, 511> FErrorLimit{};
};

class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int AWidth, TFastColorLookup& Lookup);
  void Reset() override;
  uint8_t Dither(uint32_t RGB, TRGBTriple* Res) override;
  void NextLine() override;

 private:
  std::vector<int> ErrorsR, ErrorsG, ErrorsB;
  int ErrorPos = 0;  // the current cell of all three arrays
  int CurrentErrorR = 0, CurrentErrorG = 0, CurrentErrorB = 0;
  int BelowErrorR = 0, BelowErrorG = 0, BelowErrorB = 0;
  int BelowPrevErrorR = 0, BelowPrevErrorG = 0, BelowPrevErrorB = 0;
};

// Converts a buffer of another format to 24 bits (blue, green, red) in
// place: 32-bit pixels are red, green, blue, alpha; 16-bit ones 5-5-5;
// 8-bit ones are expanded through the palette. Other formats are resized.
void ConvertToBGR24(TGifBitmap& Bitmap);

// A new 8-bit palette bitmap from Source (a 24-bit copy with rmNone). The
// source is never changed: the work runs on a private copy.
std::unique_ptr<TGifBitmap> ReduceColors(const TGifBitmap& Source, TColorReduction ColorReduction,
                                         TDitherMode DitherMode, int ReductionBits,
                                         const TGIFPalette& Palette);

}  // namespace ht
