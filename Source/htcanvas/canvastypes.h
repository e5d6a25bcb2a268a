// Plain records and value types shared by the drawing surface and its
// attribute objects: arrays, the text drawing record, the scene handed to
// BeginScene, the box-shadow record, the colour matrix and the surface flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htutils/geometry.h"

namespace ht {

using TCardinalArray = std::vector<uint32_t>;
using TSingleArray = std::vector<float>;
using TPointFArray = std::vector<TPointF>;
using THtBytes = std::vector<uint8_t>;

// Page orientation of paged output and multipage sheets.
HT_ENUM(TCSSOrientation, uint8_t, coPortrait, coLandscape, coDefault)

// A dynamic array of integer rectangles with the sharing rules of the
// runtime's dynamic arrays: a copy shares the elements (a write through one
// copy is seen by the other) until one of them changes its length, which
// gives that copy its own elements. The scene's update rectangles rely on
// this: BeginScene widens the rectangles the caller handed in.
class TRectArray {
 public:
  int Count() const { return FItems ? static_cast<int>(FItems->size()) : 0; }
  bool Empty() const { return Count() == 0; }
  TRect& operator[](int Index) const { return (*FItems)[static_cast<size_t>(Index)]; }
  void Add(const TRect& R);
  void Clear() { FItems.reset(); }
  TRect* begin() const { return FItems ? FItems->data() : nullptr; }
  TRect* end() const { return FItems ? FItems->data() + FItems->size() : nullptr; }

 private:
  std::shared_ptr<std::vector<TRect>> FItems;
};

// The scene a surface draws: target, viewport, dirty area, offsets, zoom.
struct THtCanvasScene {
  TObject* Canvas = nullptr;
  uintptr_t Window = 0;
  TRect ViewPort;
  TRect ClipRect;
  TRectArray UpdateRects;
  float OffsetX = 0;
  float OffsetY = 0;
  float Scale = 1.0f;
  float ScrollX = 0;
  float ScrollY = 0;
  TObject* Bitmap = nullptr;
  // Rows of Bitmap above the scene's picture: the picture starts there.
  int BitmapTop = 0;
  // The colour a scene on a bitmap starts from. A painter that sets it
  // clears with it before drawing anything; that Clear then costs nothing.
  uint32_t Background = 0;
  bool EditorMode = false;
  // The scene draws over the picture Bitmap holds: nothing is cleared
  // first (a mark laid over kept pixels).
  bool OverBitmap = false;

  void Init(const TRect& AViewPort, TObject* ACanvas);
  void AddUpdateRect(const TRect& R);
  void ExpandUpdateRects(int ALeft, int ATop, int ARight, int ABottom);
  // For a backend that scrolls its back buffer by copying rows; psrc and
  // pdest (either may be null) are the caller's row pointers.
  void AddScrollUpdateRects(int dx, int dy, int Width, int Height, int Stride, uint8_t** psrc,
                            uint8_t** pdest);
};

struct THtTextStyle;
using PHtTextStyle = THtTextStyle*;

// Text drawing attributes, passed by reference to every text operation.
struct THtTextStyle {
  float WordSpacing = 0;
  float LetterSpacing = 0;
  float Opacity = 0;
  TCSSTextOverflow Overflow = toClip;
  bool Shadow = false;
  bool RTL = false;
  uint32_t Color = 0;
  uint32_t ShadowColor = 0;
  uint32_t DecorationColor = 0;
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
  float ShadowX = 0;
  float ShadowY = 0;
  float ShadowBlur = 0;
  TCSSWritingMode WritingMode = wmHorizontalTB;
  String FontFeatures;

  void Assign(const THtTextStyle* ASource) {
    if (ASource) *this = *ASource;
  }
  // Every field cleared, Opacity 1.
  void Reset();
  static THtTextStyle Default();
};

// The all-zero text style passed where a style is needed only for measuring.
extern const THtTextStyle EmptyTextStyle;

// One box shadow handed to DrawShadow.
struct THtShadowProps {
  TRectF R;
  float MaxBorderRadius = 0;
  bool OneBorderRadius = false;
  float HOffset = 0;
  float VOffset = 0;
  float Blur = 0;
  uint32_t Color = 0;
  uint32_t BackgroundColor = 0;
  uint8_t Opacity = 0;
  bool Inset = false;
  bool HasBackground = false;
};

// Fills every field but BackgroundColor and HasBackground.
THtShadowProps ShadowProps(const TRectF& R, float MaxBorderRadius, bool OneBorderRadius,
                           float HOffset, float VOffset, float Blur, uint32_t Color,
                           uint8_t Opacity, bool Inset);

// A 5 x 5 colour matrix, row by row.
using THtColorMatrix = float[25];
using PHtColorMatrix = float*;

HT_ENUM(THtCanvasFlag, uint8_t, hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing,
        hcfSupportsTextLayouts, hcfSupportsSimpleLayouts, hcfFullRepaint, hcfSupportsImageRef,
        hcfHasVSync, hcfIntCoordinates)
using THtCanvasFlags = TSet<THtCanvasFlag>;

inline TRectF RectFFromSize(float Left, float Top, float Width, float Height) {
  return TRectF{Left, Top, Left + Width, Top + Height};
}

}  // namespace ht
