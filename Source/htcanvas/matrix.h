// 2D affine matrices of the drawing surface: the value record with its kind
// flag (identity, translation, axis scale, mirror, rotation) that selects the
// fast paths, an object wrapper, and a stack of wrappers for code that walks
// nested transforms.
//
// Points are row vectors: (x, y) maps to
//   (x*a11 + y*a21 + a31, x*a12 + y*a22 + a32).
// Multiply(M) makes M act first; Translate, Scale and Rotate act last.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"

namespace ht {

// The runtime's comparison of two singles with its default tolerance
// (relative 1e-4, at least 1e-4 absolute).
bool HtSameValue(float A, float B);

HT_ENUM(THtMatrixFlag, uint8_t, mfIdentity, mfTranslation, mfScale, mfNegativeScale, mfRotation)

struct THtMatrixData {
  // a11, a12, a21, a22, a31, a32
  float Data[6] = {1, 0, 0, 1, 0, 0};
  THtMatrixFlag Flags = mfIdentity;

  float& a11() { return Data[0]; }
  float& a12() { return Data[1]; }
  float& a21() { return Data[2]; }
  float& a22() { return Data[3]; }
  float& a31() { return Data[4]; }
  float& a32() { return Data[5]; }
  float a11() const { return Data[0]; }
  float a12() const { return Data[1]; }
  float a21() const { return Data[2]; }
  float a22() const { return Data[3]; }
  float a31() const { return Data[4]; }
  float a32() const { return Data[5]; }

  static THtMatrixData Identity() { return THtMatrixData(); }
  static THtMatrixData Make(float m11, float m12, float m21, float m22, float m31, float m32);

  void Init(float m11, float m12, float m21, float m22, float m31, float m32);
  void Reset();
  void CreateRotation(float AAngle);
  // Self := M . Self (M acts first).
  void Multiply(const THtMatrixData& M);
  void Translate(float dx, float dy);
  void Scale(float ScaleX, float ScaleY);
  void Rotate(float Angle);
  void Adjoint();
  // Inverts; false (and the identity) only for a singular matrix.
  bool Inverse();
  TPointF TransformPoint(const TPointF& P) const;
  TPoint TransformPoint(const TPoint& P) const;
  TRectF TransformRect(const TRectF& R) const;
  float XScale() const;
  float YScale() const;
  float ScaleFactor() const;
  bool HasRotation() const { return Flags == mfRotation; }
  bool SameScaleRotate(const THtMatrixData* M) const;
  void UpdateFlags();
  String AsString(bool UsePX) const;
  String AsStringScaleRotate() const;

  bool operator==(const THtMatrixData& O) const;
};
using PHtMatrixData = THtMatrixData*;

class THtCustomMatrix : public TObject {
  HT_SIMPLE_CLASS(THtCustomMatrix)
 public:
  THtCustomMatrix() = default;
  THtCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy);
  static THtCustomMatrix* CreateScaled(float ScaleX, float ScaleY);
  static THtCustomMatrix* CreateRotation(float AAngle);

  void Reset() { Matrix.Reset(); }
  void Translate(float dx, float dy) { Matrix.Translate(dx, dy); }
  void Scale(float ScaleX, float ScaleY) { Matrix.Scale(ScaleX, ScaleY); }
  void Rotate(float Angle) { Matrix.Rotate(Angle); }
  float Determinant() const;
  bool Inverse() { return Matrix.Inverse(); }
  bool IsIdentity() const { return Matrix.Flags == mfIdentity; }
  bool HasRotation() const { return Matrix.HasRotation(); }
  THtCustomMatrix* Clone() const;
  TPointF TransformPoint(const TPointF& P) const { return Matrix.TransformPoint(P); }
  TRectF TransformRect(const TRectF& R) const { return Matrix.TransformRect(R); }
  void Multiply(const THtCustomMatrix& M) { Matrix.Multiply(M.Matrix); }
  void MultiplyData(const THtMatrixData& Data) { Matrix.Multiply(Data); }
  void Assign(const THtCustomMatrix& M) { Matrix = M.Matrix; }
  void GetMatrixData(THtMatrixData& Data) const { Data = Matrix; }
  String AsString(bool UsePX) const;
  String AsStringScaleRotate() const { return Matrix.AsStringScaleRotate(); }

  THtMatrixData Matrix;
};

class THtCustomMatrixStack : public THtObjectList {
  HT_SIMPLE_CLASS(THtCustomMatrixStack)
 public:
  explicit THtCustomMatrixStack(bool AOwnsObjects = true);
  ~THtCustomMatrixStack() override;

  void Multiply(const THtMatrixData& M) { CurrentMatrix->MultiplyData(M); }
  void SaveState();
  // Raises "Assertion failure" on an empty stack.
  void RestoreState();

  THtCustomMatrix* CurrentMatrix;
};

}  // namespace ht
