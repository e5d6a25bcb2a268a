// Plain rectangle and point records, integer and single-precision, with the
// intersection, containment and rounding helpers that layout and painting use.
#pragma once

#include <cstdint>

namespace ht {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TPointF {
  float X = 0;
  float Y = 0;
  bool operator==(const TPointF&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool operator==(const TRectF&) const = default;
};

// Touching edges do not intersect.
bool RectsIntersect(const TRect& A, const TRect& B);
bool RectsIntersectF(const TRectF& A, const TRectF& B);
// A lies inside B (edges may coincide).
bool RectInRect(const TRect& A, const TRect& B);
// (max Left, max Top, min Right, min Bottom); may be empty or inverted.
TRectF IntersectRectF(const TRectF& A, const TRectF& B);
// Left/Top edges inside, Right/Bottom edges outside.
bool RectFContainsPoint(const TRectF& R, const TPoint& P);
bool RectFContainsPointF(const TRectF& R, const TPointF& P);
// Each coordinate to the nearest integer, halves to even; coordinates beyond
// the 32-bit range are clamped to it (NaN gives 0).
TRect RoundRectF(const TRectF& R);
TPoint RoundPointF(const TPointF& P);
TRectF RectToRectF(const TRect& R);
// R moved by (X, Y).
inline TRectF Shifted(const TRectF& R, float X, float Y) {
  return TRectF{R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y};
}
TPointF PointToPointF(const TPoint& P);

}  // namespace ht
