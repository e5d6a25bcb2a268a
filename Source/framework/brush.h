// Framework brushes: TBrush fills (a colour, a linear or radial gradient,
// or a bitmap) and TStrokeBrush, a brush with a line width, join, cap and
// dash pattern. The canvas turns them into cairo sources when it draws.
#pragma once

#include <vector>

#include "base/object.h"
#include "framework/graphtypes.h"

namespace ht {

class TBitmap;

struct TGradientPoint {
  TAlphaColor Color = 0;
  double Offset = 0;
};

struct TBrushGradient {
  TGradientStyle Style = gsLinear;
  // Linear: the gradient line, relative to the bounds of the shape being
  // filled ((0, 0) its top-left corner, (1, 1) its bottom-right corner);
  // points count from StartPosition (0) to StopPosition (1).
  TPointD StartPosition{0, 0};
  TPointD StopPosition{0, 1};
  // Radial: the circle of RadialRadius around RadialCenter in user units,
  // scaled by RadialScale about its centre; points count from the edge (0)
  // to the centre (1).
  TPointD RadialCenter;
  double RadialRadius = 0;
  TPointD RadialScale{1, 1};
  std::vector<TGradientPoint> Points;
};

struct TBrushBitmap {
  TBitmap* Bitmap = nullptr;  // not owned
  TWrapMode WrapMode = wmTile;
  // Size of one tile in user units; 0 takes the bitmap's own size.
  double TileWidth = 0;
  double TileHeight = 0;
};

class TBrush : public TObject {
  HT_SIMPLE_CLASS(TBrush)
 public:
  TBrush(TBrushKind AKind, TAlphaColor AColor) : Kind(AKind), Color(AColor) {}

  TBrushKind Kind;
  TAlphaColor Color;
  TBrushGradient Gradient;
  TBrushBitmap Bitmap;
};

class TStrokeBrush : public TBrush {
  HT_SIMPLE_CLASS(TStrokeBrush)
 public:
  TStrokeBrush(TBrushKind AKind, TAlphaColor AColor) : TBrush(AKind, AColor) {}

  // Dash sdCustom with the pattern (in multiples of the thickness) and its
  // offset.
  void SetCustomDash(const std::vector<double>& APattern, double AOffset);
  // The dash pattern in multiples of the thickness: empty for a solid line.
  std::vector<double> DashPattern() const;

  double Thickness = 1;
  TStrokeJoin Join = sjMiter;
  TStrokeCap Cap = scFlat;
  TStrokeDash Dash = sdSolid;
  std::vector<double> CustomDash;
  double DashOffset = 0;
};

}  // namespace ht
