// Drawing attribute objects: brushes, pens, fonts (with their cache of
// measured widths), encoded images with format detection, off-screen
// bitmaps, pages of paged output and prepared text layouts. Each backend
// derives its own classes and hands them out through the canvas class
// functions, so these are created only through their class references
// (the virtual constructors of the metaclasses below).
#pragma once

#include <atomic>

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "htcanvas/canvastypes.h"
#include "htcanvas/matrix.h"
#include "htdictionary/dictionary.h"
#include "htmlcss/fontstyles.h"
#include "htutils/geometry.h"

namespace ht {

class THtBrush;
class THtPen;
class THtFont;
class THtImage;
class THtBitmap;
class THtPage;
class THtFontCollection;

// --- Brush ------------------------------------------------------------------

HT_ENUM(THtBrushKind, uint8_t, hbSolid, hbGradient, hbRadial, hbImage)

class THtBrushClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtBrush* Create(uint32_t AColor) const = 0;
  virtual THtBrush* CreateGradient(const TRectF& R, uint32_t StartColor, uint32_t EndColor,
                                   float AAngle, const TRectF& AFillRect) const = 0;
  virtual THtBrush* CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy,
                                         float AFX, float AFY, float ARadius,
                                         const THtMatrixData& AMatrix) const = 0;
};
template <class T>
class THtBrushClassOf : public THtBrushClass {
 public:
  using THtBrushClass::THtBrushClass;
  THtBrush* Create(uint32_t AColor) const override { return NewObject<T>(AColor); }
  THtBrush* CreateGradient(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
                           const TRectF& AFillRect) const override {
    return NewObject<T>(R, StartColor, EndColor, AAngle, AFillRect);
  }
  THtBrush* CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX,
                                 float AFY, float ARadius,
                                 const THtMatrixData& AMatrix) const override {
    return NewObject<T>(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix);
  }
};

class THtBrush : public TObject {
  HT_CLASS(THtBrush, THtBrushClass)
 public:
  // The three constructors behind Create, CreateGradient and
  // CreateRadialGradient of the class reference.
  explicit THtBrush(uint32_t AColor);
  THtBrush(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
           const TRectF& AFillRect);
  THtBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY,
           float ARadius, const THtMatrixData& AMatrix);
  THtBrush(const THtBrush&) = delete;
  THtBrush& operator=(const THtBrush&) = delete;

  virtual uint32_t GetColor() const { return FColor; }
  virtual void SetColor(uint32_t Value) { FColor = Value; }
  // Stores the stops; a last stop short of 1.0 gets a closing stop at 1.0
  // with its colour. Arrays of unequal length are cut to the shorter one.
  virtual void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors);
  virtual THtBrush* Clone() const;

  uint32_t Color() const { return GetColor(); }
  // Colour of a linear gradient at a point.
  uint32_t CalcGradientColor(float X, float Y);

 protected:
  uint32_t FColor = 0;

 public:
  THtBrushKind Kind = hbSolid;
  float OffsetX = 0, OffsetY = 0;
  float CX = 0, CY = 0;
  float FX = 0, FY = 0;
  float Radius = 0;
  THtMatrixData Matrix;
  float Angle = 0;
  TRectF GradientRect;
  TRectF FillRect;
  TCardinalArray GradientColors;
  TSingleArray GradientPositions;
  THtImage* Image = nullptr;  // not owned
};

// --- Pen --------------------------------------------------------------------

HT_ENUM(THtLineJoin, uint8_t, ljMiter, ljBevel, ljRound)
HT_ENUM(THtLineCap, uint8_t, lcFlat, lcSquare, lcRound)
HT_ENUM(THtPenStyle, uint8_t, hpsSolid, hpsDash, hpsDot, hpsDashDot, hpsDashDotDot, hpsClear)
HT_ENUM(THtLineDrawMode, uint8_t, ldmCopy, ldmXOR)

class THtPenClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtPen* Create(uint32_t AColor, float AWidth) const = 0;
};
template <class T>
class THtPenClassOf : public THtPenClass {
 public:
  using THtPenClass::THtPenClass;
  THtPen* Create(uint32_t AColor, float AWidth) const override { return NewObject<T>(AColor, AWidth); }
};

class THtPen : public TObject {
  HT_CLASS(THtPen, THtPenClass)
 public:
  THtPen(uint32_t AColor, float AWidth);
  THtPen(const THtPen&) = delete;
  THtPen& operator=(const THtPen&) = delete;

  virtual uint32_t GetColor() const { return FColor; }
  virtual float GetWidth() const { return FWidth; }
  virtual bool GetAlignInset() const { return false; }
  virtual THtPenStyle GetStyle() const { return FPenStyle; }
  virtual THtLineJoin GetLineJoin() const { return FLineJoin; }
  virtual float GetDashOffset() const { return FDashOffset; }
  virtual THtLineCap GetLineCap() const { return FLineCap; }
  virtual void SetColor(uint32_t Value) { FColor = Value; }
  virtual void SetWidth(float Value) { FWidth = Value; }
  virtual void SetAlignInset(bool Value) { (void)Value; }
  virtual void SetStyle(THtPenStyle Value) { FPenStyle = Value; }
  virtual void SetLineJoin(THtLineJoin Value) { FLineJoin = Value; }
  virtual void SetDashOffset(float Value) { FDashOffset = Value; }
  virtual void SetLineCap(THtLineCap Value) { FLineCap = Value; }
  // Stores the pattern relative to the current width (set the width first).
  virtual void SetDashes(const TSingleArray& ADashes);
  virtual THtPen* Clone() const;
  virtual void Assign(const THtPen* ASource);

  uint32_t Color() const { return GetColor(); }
  float Width() const { return GetWidth(); }
  bool AlignInset() const { return GetAlignInset(); }
  THtPenStyle Style() const { return GetStyle(); }
  THtLineJoin LineJoin() const { return GetLineJoin(); }
  THtLineCap LineCap() const { return GetLineCap(); }
  float DashOffset() const { return GetDashOffset(); }

 protected:
  THtLineJoin FLineJoin = ljMiter;
  THtLineCap FLineCap = lcFlat;
  uint32_t FColor = 0;
  float FWidth = 0;
  THtPenStyle FPenStyle = hpsSolid;
  float FDashOffset = 0;

 public:
  THtLineDrawMode Mode = ldmCopy;
  // Dash lengths divided by the pen width, so the pattern scales with it.
  TSingleArray Dashes;
};

// --- Font -------------------------------------------------------------------


// A font's measured widths, keyed by the measured text. Layout looks a
// width up for every word it meets, at random places in a table that long
// documents push out of the caches; so an entry is one 32-byte slot that
// holds the text itself when it is short (most words are), and a hit costs
// one cache line. A longer text keeps its characters on the heap.
class TFontWidthCache {
 public:
  TFontWidthCache() = default;
  ~TFontWidthCache();
  TFontWidthCache(const TFontWidthCache&) = delete;
  TFontWidthCache& operator=(const TFontWidthCache&) = delete;

  bool Find(StringView Key, float& W) const;
  // Adds Key's width, or replaces the width it has.
  void Put(StringView Key, float W);
  int Count() const { return FCount; }

 private:
  static constexpr int kInline = 12;
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct TSlot {
    // The key's characters when Len <= kInline; else Heap owns them (an
    // aligned pointer, which the leak checker's scan sees).
    union {
      Char Chars[kInline];
      Char* Heap;
    };
    float Width;
    uint32_t Len;  // kEmpty: a free slot
    const Char* Key() const { return Len <= static_cast<uint32_t>(kInline) ? Chars : Heap; }
  };
  static_assert(sizeof(TSlot) == 32, "two slots a cache line");
  // The slot holding Key, or the free slot where it would go.
  TSlot* Probe(StringView Key) const;
  void Grow();

  TSlot* FSlots = nullptr;
  uint32_t FMask = 0;  // slot count - 1 (the count is a power of two)
  int FShift = 64;     // 64 - log2(slot count): the hash's top bits pick the home slot
  int FCount = 0;
};

class THtFontClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtFont* Create(THtFontCollection* AOwner, const String& AFamily, float AHeight,
                          THtFontStyles AStyle) const = 0;
};
template <class T>
class THtFontClassOf : public THtFontClass {
 public:
  using THtFontClass::THtFontClass;
  THtFont* Create(THtFontCollection* AOwner, const String& AFamily, float AHeight,
                  THtFontStyles AStyle) const override {
    return NewObject<T>(AOwner, AFamily, AHeight, AStyle);
  }
};

class THtFont : public TObject {
  HT_CLASS(THtFont, THtFontClass)
 public:
  THtFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle);
  THtFont(const THtFont&) = delete;
  THtFont& operator=(const THtFont&) = delete;
  ~THtFont() override;

  virtual void SetScale(float Value) { FScale = Value; }
  virtual void SetStyle(THtFontStyles Value) { FStyle = Value; }
  // Width cached for ALength characters of s from the 1-based AFirstChar;
  // a range outside s is never found.
  virtual bool GetWidth(const String& s, int AFirstChar, int ALength, float& W) const;
  virtual void AddWidth(const String& s, float W);
  virtual void AddWidth(const String& s, int AFirstChar, int ALength, float W);

  const String& FontKey() const { return FFontKey; }
  void SetFontKey(const String& Value) { FFontKey = Value; }
  float Size() const { return FSize; }
  float Height() const { return FHeight; }
  const String& Family() const { return FFamily; }
  float Scale() const { return FScale; }
  THtFontStyles Style() const { return FStyle; }
  const TFontWidthCache* Widths() const { return &FWidths; }
  THtFontCollection* Owner() const { return FOwner; }

  // The key's field, read by the font collection's dictionary.
  String FFontKey;

 protected:
  float FSize;
  float FHeight;
  String FFamily;
  float FScale = 1.0f;
  THtFontStyles FStyle;
  TFontWidthCache FWidths;
  THtFontCollection* FOwner;

 public:
  String RealName;
  std::vector<String> FontFeatureSettings;
  float FixedCharWidth = 0, MinCharWidth = 0, SpaceWidth = 0;
  bool Custom = false;
  bool Fixed = false;
  float Ascent = 0, Descent = 0, LineHeight = 0;
  float UnderlinePosition = 0, UnderlineThikness = 0, StrikeoutPosition = 0;
};

// --- Images -----------------------------------------------------------------

// The part of an image the style engine refers to.
class TBaseHtImage : public TObject {
  HT_SIMPLE_CLASS(TBaseHtImage)
 public:
  int32_t Width = 0;
  int32_t Height = 0;
  bool Loaded = false;
};

// Encoded-format code from the first bytes (at least 6): 3 JPEG, 4 PNG,
// 5 GIF, 2 BMP, 6 SVG, 7 ICO, 8 TIFF; Previous when nothing matches.
uint8_t DetectImageType(const uint8_t* Bytes, size_t Count, uint8_t Previous = 0);

class THtImageClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtImage* Create() const = 0;
  // Loads s (one byte per character) unless it is empty.
  THtImage* CreateFromString(const String& s) const;
  // Loads b unless it is empty.
  THtImage* CreateFromBytes(const THtBytes& b) const;
};
template <class T>
class THtImageClassOf : public THtImageClass {
 public:
  using THtImageClass::THtImageClass;
  THtImage* Create() const override { return NewObject<T>(); }
};

class THtImage : public TBaseHtImage {
  HT_CLASS(THtImage, THtImageClass)
 public:
  THtImage() = default;
  THtImage(const THtImage&) = delete;
  THtImage& operator=(const THtImage&) = delete;
  ~THtImage() override;

  virtual TStream* GetStream() { return nullptr; }
  virtual bool EnsureDecoded() { return Loaded; }
  virtual void LoadFromString(const String& s);
  virtual void LoadFromBytes(const THtBytes& ABytes, bool Deferred);
  virtual bool AdvanceFrame(int ElapsedMs) {
    (void)ElapsedMs;
    return false;
  }

  // The encoded bytes: empty without a stream.
  THtBytes GetImageBytes();

  bool Borrowed = false;
  bool IsPage = false;
  bool ContentBorrowed = false;
  TObject* Content = nullptr;
  bool Animated = false;
  uint8_t ImageType = 0;
  // 0 none, 1 queued or loading, 2 loaded, 3 failed. The image loader sets
  // it from its own thread, after the picture is complete.
  std::atomic<uint8_t> LoadState{0};
  bool Vector = false;  // the content is a recorded (vector) picture
  // A drawing that states only its proportions (a viewBox without a width
  // or height): Width and Height give the ratio, not a size, so the picture
  // takes the width its box offers.
  bool RatioOnly = false;
  String URL;
};

// --- Bitmap -----------------------------------------------------------------

class THtBitmapClass : public TClass {
 public:
  using TClass::TClass;
  // The base class is abstract: its own reference raises EAbstractError.
  virtual THtBitmap* Create(int AWidth, int AHeight, bool DIB) const;
};
template <class T>
class THtBitmapClassOf : public THtBitmapClass {
 public:
  using THtBitmapClass::THtBitmapClass;
  THtBitmap* Create(int AWidth, int AHeight, bool DIB) const override {
    return NewObject<T>(AWidth, AHeight, DIB);
  }
};

class THtBitmap : public TObject {
  HT_CLASS(THtBitmap, THtBitmapClass)
 public:
  THtBitmap(int AWidth, int AHeight, bool DIB);
  THtBitmap(const THtBitmap&) = delete;
  THtBitmap& operator=(const THtBitmap&) = delete;

  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual TObject* GetCanvas() const = 0;
  virtual void FillRect(const TRect& R, uint32_t Color) = 0;
  virtual void CopyFromCanvas(TObject* Canvas, const TRect& R) {
    (void)Canvas;
    (void)R;
  }
  virtual void DrawOnCanvas(TObject* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) = 0;
  virtual void SetSize(int NewWidth, int NewHeight) = 0;

  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  TObject* Canvas() const { return GetCanvas(); }

  // 1 when the first pixel row is the bottom row.
  int32_t VerticalInverted = 1;
};

// --- Page -------------------------------------------------------------------

class THtPageClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtPage* Create(float AWidthMM, float AHeightMM, int ANumber, int ADPI) const = 0;
};
template <class T>
class THtPageClassOf : public THtPageClass {
 public:
  using THtPageClass::THtPageClass;
  THtPage* Create(float AWidthMM, float AHeightMM, int ANumber, int ADPI) const override {
    return NewObject<T>(AWidthMM, AHeightMM, ANumber, ADPI);
  }
};

class THtPage : public TObject {
  HT_CLASS(THtPage, THtPageClass)
 public:
  THtPage(float AWidthMM, float AHeightMM, int ANumber, int ADPI);
  THtPage(const THtPage&) = delete;
  THtPage& operator=(const THtPage&) = delete;

  virtual THtImage* AsImage(int AWidth, int DPI) {
    (void)AWidth;
    (void)DPI;
    return nullptr;
  }
  // Raise "Metafile is not implemented for class " + class name.
  virtual THtBytes AsMetaFileBytes();
  virtual TObject* AsMetaFile();

  int32_t Number;
  float WidthMM, HeightMM;
  int32_t WidthPx, HeightPx, DPI;
  TCSSOrientation Orientation;
  bool Disabled = false;
};

// --- Prepared text layout ---------------------------------------------------

class THtTextObject : public TObject {
  HT_SIMPLE_CLASS(THtTextObject)
 public:
  virtual void SetColor(uint32_t Color, int FirstChar, int Length) = 0;
  virtual void SetStyle(THtFontStyles Style, int FirstChar, int Length, uint32_t AUnderlineColor,
                        TCSSTextDecorationStyle AUnderlineStyle) = 0;
  virtual void SetAlignment(THAlign Align) = 0;

  bool Ellipsis = false;
  bool Shadow = false;
  float ShadowX = 0, ShadowY = 0;
  uint32_t ShadowColor = 0;
};

}  // namespace ht
