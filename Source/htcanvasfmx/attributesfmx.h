// The screen canvas's attribute objects. Each keeps a framework object
// beside the abstract state and every setter updates both, so drawing hands
// the framework object straight to the framework canvas while recording,
// hit tests and SVG output go on working with the abstract state.
#pragma once

#include <memory>

#include "framework/bitmap.h"
#include "framework/brush.h"
#include "framework/pathdata.h"
#include "htcanvas/attributes.h"
#include "htcanvas/path.h"

namespace ht {

// Framework values of the drawing unit's records.
inline TRectD ToRectD(const TRectF& R) { return TRectD{R.Left, R.Top, R.Right, R.Bottom}; }
inline TPointD ToPointD(float X, float Y) { return TPointD{X, Y}; }
inline TMatrix ToFrameworkMatrix(const THtMatrixData& M) {
  return TMatrix{M.a11(), M.a12(), M.a21(), M.a22(), M.a31(), M.a32()};
}

class THtBrushFMX : public THtBrush {
  HT_CLASS(THtBrushFMX, THtBrushClass)
 public:
  explicit THtBrushFMX(uint32_t AColor);
  THtBrushFMX(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
              const TRectF& AFillRect);
  THtBrushFMX(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY,
              float ARadius, const THtMatrixData& AMatrix);

  uint32_t GetColor() const override { return Brush->Color; }
  void SetColor(uint32_t Value) override;
  void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) override;

  std::unique_ptr<TBrush> Brush;
};

class THtPenFMX : public THtPen {
  HT_CLASS(THtPenFMX, THtPenClass)
 public:
  THtPenFMX(uint32_t AColor, float AWidth);

  uint32_t GetColor() const override { return Pen->Color; }
  float GetWidth() const override { return static_cast<float>(Pen->Thickness); }
  bool GetAlignInset() const override { return false; }
  THtPenStyle GetStyle() const override;
  THtLineJoin GetLineJoin() const override;
  float GetDashOffset() const override;
  void SetColor(uint32_t Value) override;
  void SetWidth(float Value) override;
  void SetAlignInset(bool Value) override { (void)Value; }
  void SetStyle(THtPenStyle Value) override;
  void SetLineJoin(THtLineJoin Value) override;
  void SetDashOffset(float Value) override;
  void SetDashes(const TSingleArray& ADashes) override;

  std::unique_ptr<TStrokeBrush> Pen;

 private:
  void UpdateCustomDash();
};

class THtPathFMXClass : public THtPathClass {
 public:
  using THtPathClass::THtPathClass;
  THtPath* Create(bool AForClip) const override;
  // The framework's arcs take the angle as it is.
  float XEllipse(float Angle, float Rx, float Ry) const override;
};

class THtPathFMX : public THtPath {
  HT_CLASS(THtPathFMX, THtPathFMXClass)
 public:
  explicit THtPathFMX(bool AForClip);

  bool GetFillModeWinding() const override { return FFillModeWinding; }
  void SetFillModeWinding(bool Value) override;
  void BeginPath() override;
  void EndPath() override;
  void Clear() override;
  THtPath* Clone() const override;
  void CloseFigure() override;
  void AddLine(float x1, float y1, float x2, float y2) override;
  void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle,
              float Width) override;
  void AddRectangle(float X, float Y, float w, float h) override;
  using THtPath::AddRectangle;
  void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) override;
  using THtPath::AddRoundRect;
  void AddBeziers(const TPointFArray& Points) override;
  void AddPath(const THtPath* APath) override;
  // The box of the mapped corners of the path's box when M is given.
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(float CX, float CY) override;
  void LineTo(float X, float Y) override;

  TPathData Path;

 private:
  bool FFillModeWinding = true;
};

// The framework path of any path: a screen path's own, otherwise one built
// from the device-independent records (curves flattened).
TPathData FrameworkPathOf(const THtPath* Path);

class THtBitmapFMX : public THtBitmap {
  HT_CLASS(THtBitmapFMX, THtBitmapClass)
 public:
  THtBitmapFMX(int AWidth, int AHeight, bool DIB);

  int GetHeight() const override { return Bitmap->Height(); }
  int GetWidth() const override { return Bitmap->Width(); }
  // The framework canvas of the bitmap.
  TObject* GetCanvas() const override;
  // The whole bitmap is replaced by the colour; a smaller rectangle is
  // filled over what is there.
  void FillRect(const TRect& R, uint32_t Color) override;
  // Canvas must be a framework canvas (EInvalidCast otherwise). Without
  // AlphaBlend the caller vouches that every pixel is opaque.
  void DrawOnCanvas(TObject* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) override;
  void SetSize(int NewWidth, int NewHeight) override { Bitmap->SetSize(NewWidth, NewHeight); }

  std::unique_ptr<TBitmap> Bitmap;
};

}  // namespace ht
