#include "htutils/geometry.h"

#include <cmath>

namespace ht {

namespace {

// Ties to even in the default rounding mode; a coordinate outside int32 would
// be undefined behaviour to convert, so it is clamped.
int32_t RoundCoord(float V) {
  double r = std::nearbyint(static_cast<double>(V));
  if (!(r == r)) return 0;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

bool RectsIntersect(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectsIntersectF(const TRectF& A, const TRectF& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectInRect(const TRect& A, const TRect& B) {
  return A.Left >= B.Left && A.Right <= B.Right && A.Top >= B.Top && A.Bottom <= B.Bottom;
}

TRectF IntersectRectF(const TRectF& A, const TRectF& B) {
  return TRectF{A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
                A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
}

bool RectFContainsPoint(const TRectF& R, const TPoint& P) {
  // Compared in double: a large integer coordinate is not exact as a single.
  double x = P.X, y = P.Y;
  return R.Left <= x && x < R.Right && R.Top <= y && y < R.Bottom;
}

bool RectFContainsPointF(const TRectF& R, const TPointF& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

TRect RoundRectF(const TRectF& R) {
  return TRect{RoundCoord(R.Left), RoundCoord(R.Top), RoundCoord(R.Right), RoundCoord(R.Bottom)};
}

TPoint RoundPointF(const TPointF& P) { return TPoint{RoundCoord(P.X), RoundCoord(P.Y)}; }

TRectF RectToRectF(const TRect& R) {
  return TRectF{static_cast<float>(R.Left), static_cast<float>(R.Top),
                static_cast<float>(R.Right), static_cast<float>(R.Bottom)};
}

TPointF PointToPointF(const TPoint& P) {
  return TPointF{static_cast<float>(P.X), static_cast<float>(P.Y)};
}

}  // namespace ht
