// TPathData: the framework's path, a list of points with kinds (move, line,
// the three points of a cubic curve, close). Arcs, ellipses and rounded
// corners are stored as cubic curves, so the list is all a consumer needs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "framework/graphtypes.h"

struct _cairo;

namespace ht {

enum TPathPointKind : uint8_t { ppMoveTo, ppLineTo, ppCurveTo, ppClose };

struct TPathPoint {
  TPathPointKind Kind = ppMoveTo;
  TPointD Point;
  bool operator==(const TPathPoint&) const = default;
};

// Coordinates beyond this are clamped: the rasteriser's fixed-point range
// would otherwise wrap them round.
inline constexpr double kMaxPathCoordinate = 4.0e6;

class TPathData : public TObject {
  HT_SIMPLE_CLASS(TPathData)
 public:
  TPathData() = default;
  TPathData(const TPathData&) = default;
  TPathData& operator=(const TPathData&) = default;

  void MoveTo(const TPointD& P);
  void LineTo(const TPointD& P);
  void CurveTo(const TPointD& C1, const TPointD& C2, const TPointD& P);
  // Ends the current figure back at its first point; nothing without an
  // open figure.
  void ClosePath();
  // An elliptical arc around Center with the radii, angles in degrees,
  // positive sweeps clockwise on screen; joined to an open figure by a
  // line, otherwise it starts a figure. Sweeps beyond a full turn draw one
  // full turn.
  void AddArc(const TPointD& Center, const TPointD& Radius, double StartAngle, double SweepAngle);
  void AddEllipse(const TRectD& R);
  // A closed rectangle; the corners in Corners get radii (XRadius, YRadius),
  // cut to half the width and height, round or bevelled.
  void AddRectangle(const TRectD& R, double XRadius, double YRadius, TCorners Corners,
                    TCornerType CornerType);
  void AddPath(const TPathData& Other);
  void Clear();
  void ApplyMatrix(const TMatrix& M);
  // The box of all points (curve control points included, so the curves
  // lie inside it); (0, 0, 0, 0) when empty.
  TRectD GetBounds() const;
  // The last point; (0, 0) when empty.
  TPointD LastPoint() const;

  int Count() const { return static_cast<int>(FPoints.size()); }
  bool IsEmpty() const { return FPoints.empty(); }
  const std::vector<TPathPoint>& Points() const { return FPoints; }
  // False once a point was not a number: such a path draws nothing and
  // hits nothing.
  bool Valid() const { return FValid; }
  // The non-zero winding rule, or even-odd.
  bool EvenOdd = false;

  // Hands the figures to a cairo context as its current path.
  void AppendTo(_cairo* Cr) const;

 private:
  TPointD Checked(const TPointD& P);
  void Add(TPathPointKind Kind, const TPointD& P);
  bool HasOpenFigure() const;

  std::vector<TPathPoint> FPoints;
  bool FValid = true;
  int FFigureStart = -1;  // index of the open figure's move, or -1
};

// Point tests on a path in its own coordinates: inside the fill (by the
// path's rule) and within the stroke of width W.
bool PathContainsPoint(const TPathData& Path, const TPointD& P);
bool PathStrokeContainsPoint(const TPathData& Path, const TPointD& P, double W);

}  // namespace ht
