// Value types of the framework's graphics: double-precision points,
// rectangles and the canvas matrix, colours, and the small enumerations of
// brushes, strokes and rectangle corners.
#pragma once

#include <cstdint>

namespace ht {

using TAlphaColor = uint32_t;  // ARGB, not premultiplied

struct TPointD {
  double X = 0;
  double Y = 0;
  bool operator==(const TPointD&) const = default;
};

struct TRectD {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool operator==(const TRectD&) const = default;
};

// The canvas matrix, row vectors: (x, y) maps to
//   (x*m11 + y*m21 + m31, x*m12 + y*m22 + m32).
struct TMatrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;

  static TMatrix Scale(double SX, double SY) { return TMatrix{SX, 0, 0, SY, 0, 0}; }
  static TMatrix Translation(double DX, double DY) { return TMatrix{1, 0, 0, 1, DX, DY}; }
  // Self acts first, then M.
  TMatrix operator*(const TMatrix& M) const;
  TPointD Apply(const TPointD& P) const;
  // Every entry finite and the determinant usable for an inverse.
  bool Usable() const;
  bool Invert(TMatrix& Res) const;
  bool operator==(const TMatrix&) const = default;
};

// The box of the four mapped corners of R.
TRectD MapRect(const TMatrix& M, const TRectD& R);

enum TCorner : uint8_t { crTopLeft = 1, crTopRight = 2, crBottomLeft = 4, crBottomRight = 8 };
using TCorners = uint8_t;
inline constexpr TCorners AllCorners = crTopLeft | crTopRight | crBottomLeft | crBottomRight;

// Round: elliptical corners; Bevel: a straight cut between the two radius
// points.
enum TCornerType : uint8_t { ctRound, ctBevel };

enum TBrushKind : uint8_t { bkNone, bkSolid, bkGradient, bkBitmap };
enum TGradientStyle : uint8_t { gsLinear, gsRadial };
// Tile: the bitmap repeats from the user-space origin (at its own size or
// the brush's tile size); TileStretch: one copy stretched over the filled
// shape's bounds.
enum TWrapMode : uint8_t { wmTile, wmTileStretch };
enum TStrokeDash : uint8_t { sdSolid, sdDash, sdDot, sdDashDot, sdDashDotDot, sdCustom };
enum TStrokeJoin : uint8_t { sjMiter, sjRound, sjBevel };
enum TStrokeCap : uint8_t { scFlat, scRound, scSquare };

}  // namespace ht
