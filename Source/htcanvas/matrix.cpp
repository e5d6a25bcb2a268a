/*
 * Does the arithmetic of 2D affine transforms and writes them as transform text. Each matrix
 * carries a kind flag, and Multiply, TransformRect and the text output choose their path by it, so
 * code that writes Data directly must call UpdateFlags or set the right kind itself. Multiply puts
 * the new transform before the existing one, while Translate, Scale and Rotate put it after. The
 * stack keeps its working matrix outside the list and stores only the saved states in it.
 */
#include "htcanvas/matrix.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/format.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtCustomMatrix, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtCustomMatrixStack, THtObjectList)

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;


String Num(float V) { return FloatToText(V, 4); }

}  // namespace

// The tolerance grows with the smaller magnitude but never falls below 1e-4: 1000 and 1000.05 are
// the same (tolerance 0.1), 1 and 1.001 are not. NaN equals nothing.
bool HtSameValue(float A, float B) {
  float eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f);
  return A > B ? (A - B) <= eps : (B - A) <= eps;
}

THtMatrixData THtMatrixData::Make(float m11, float m12, float m21, float m22, float m31,
                                  float m32) {
  THtMatrixData m;
  m.Init(m11, m12, m21, m22, m31, m32);
  return m;
}

void THtMatrixData::Init(float m11, float m12, float m21, float m22, float m31, float m32) {
  Data[0] = m11;
  Data[1] = m12;
  Data[2] = m21;
  Data[3] = m22;
  Data[4] = m31;
  Data[5] = m32;
  UpdateFlags();
}

void THtMatrixData::Reset() {
  Data[0] = 1;
  Data[1] = 0;
  Data[2] = 0;
  Data[3] = 1;
  Data[4] = 0;
  Data[5] = 0;
  Flags = mfIdentity;
}

// Replaces the whole matrix; the angle is in degrees. 90 maps (1, 0) to (0, 1), which looks
// clockwise where y points down.
void THtMatrixData::CreateRotation(float AAngle) {
  double a = AAngle * kDegToRad;
  float c = static_cast<float>(std::cos(a));
  float s = static_cast<float>(std::sin(a));
  Init(c, s, -s, c, 0, 0);
}

void THtMatrixData::Multiply(const THtMatrixData& M) {
  switch (M.Flags) {
    case mfIdentity:
      return;
    case mfTranslation: {
      const float tx = M.a31(), ty = M.a32();
      // M's offset acts first, so it passes through the existing scale and rotation: under a scale
      // of 2, an offset of 5 adds 10.
      Data[4] += tx * a11() + ty * a21();
      Data[5] += tx * a12() + ty * a22();
      if (Flags == mfIdentity) Flags = mfTranslation;
      return;
    }
    default:
      break;
  }
  // All six results are computed before Data is written, since each one reads elements that the
  // assignments below replace.
  const float n11 = M.a11() * a11() + M.a12() * a21();
  const float n12 = M.a11() * a12() + M.a12() * a22();
  const float n21 = M.a21() * a11() + M.a22() * a21();
  const float n22 = M.a21() * a12() + M.a22() * a22();
  const float n31 = M.a31() * a11() + M.a32() * a21() + a31();
  const float n32 = M.a31() * a12() + M.a32() * a22() + a32();
  Data[0] = n11;
  Data[1] = n12;
  Data[2] = n21;
  Data[3] = n22;
  Data[4] = n31;
  Data[5] = n32;
  // A scale applied to a matrix without rotation cannot create one: the
  // flag follows from the signs of the diagonal alone.
  if ((M.Flags == mfScale || M.Flags == mfNegativeScale) &&
      (Flags == mfIdentity || Flags == mfTranslation))
    Flags = (a11() < -1e-8f || a22() < -1e-8f) ? mfNegativeScale : mfScale;
  else
    UpdateFlags();
}

// Acts after the existing transform, so the offset is added unscaled. Moving back to zero leaves
// the kind at mfTranslation, and IsIdentity then stays false.
void THtMatrixData::Translate(float dx, float dy) {
  Data[4] += dx;
  Data[5] += dy;
  if (Flags == mfIdentity && (dx != 0 || dy != 0)) Flags = mfTranslation;
}

void THtMatrixData::Scale(float ScaleX, float ScaleY) {
  Data[0] *= ScaleX;
  Data[2] *= ScaleX;
  // The existing offset is scaled too, because the scale acts last: an offset of 10 under Scale(2,
  // 1) becomes 20.
  Data[4] *= ScaleX;
  Data[1] *= ScaleY;
  Data[3] *= ScaleY;
  Data[5] *= ScaleY;
  UpdateFlags();
}

void THtMatrixData::Rotate(float Angle) {
  THtMatrixData r;
  r.CreateRotation(Angle);
  // Self . R: the rotation acts after the existing transform.
  const float n11 = a11() * r.a11() + a12() * r.a21();
  const float n12 = a11() * r.a12() + a12() * r.a22();
  const float n21 = a21() * r.a11() + a22() * r.a21();
  const float n22 = a21() * r.a12() + a22() * r.a22();
  const float n31 = a31() * r.a11() + a32() * r.a21();
  const float n32 = a31() * r.a12() + a32() * r.a22();
  Init(n11, n12, n21, n22, n31, n32);
}

// The inverse without the division by the determinant. Swapping the diagonal and negating the
// other elements does not change the kind of the matrix, so Flags can stay.
void THtMatrixData::Adjoint() {
  const float m11 = a11(), m12 = a12(), m21 = a21(), m22 = a22(), m31 = a31(), m32 = a32();
  Data[0] = m22;
  Data[1] = -m12;
  Data[2] = -m21;
  Data[3] = m11;
  Data[4] = m21 * m32 - m31 * m22;
  Data[5] = -(m11 * m32 - m31 * m12);
}

bool THtMatrixData::Inverse() {
  // Computed in double: a small but regular matrix (a zoom of 0.005) must
  // invert exactly; only a determinant of zero, or one whose inverse leaves
  // the single range, has no inverse.
  const double m11 = a11(), m12 = a12(), m21 = a21(), m22 = a22(), m31 = a31(), m32 = a32();
  const double det = m11 * m22 - m12 * m21;
  // A zero determinant gives infinities or NaN here rather than a trap, and the checks below turn
  // them into a failure.
  double inv[6] = {m22 / det,  -m12 / det, -m21 / det,
                   m11 / det,  (m21 * m32 - m31 * m22) / det,
                   -(m11 * m32 - m31 * m12) / det};
  bool ok = det != 0 && std::isfinite(det);
  for (double v : inv)
    if (!std::isfinite(v) || std::fabs(v) > 3.4e38) ok = false;
  if (!ok) {
    Reset();
    return false;
  }
  for (int i = 0; i < 6; ++i) Data[i] = static_cast<float>(inv[i]);
  UpdateFlags();
  return true;
}

TPointF THtMatrixData::TransformPoint(const TPointF& P) const {
  return TPointF{P.X * a11() + P.Y * a21() + a31(), P.X * a12() + P.Y * a22() + a32()};
}

TPoint THtMatrixData::TransformPoint(const TPoint& P) const {
  const float x = static_cast<float>(P.X), y = static_cast<float>(P.Y);
  // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  return TPoint{RoundEven(x * a11() + y * a21() + a31()), RoundEven(x * a12() + y * a22() + a32())};
}

TRectF THtMatrixData::TransformRect(const TRectF& R) const {
  switch (Flags) {
    case mfIdentity:
      return R;
    case mfTranslation:
      return TRectF{R.Left + a31(), R.Top + a32(), R.Right + a31(), R.Bottom + a32()};
    // Both factors count as non-negative for this kind, so the edges keep their order. Mirrored
    // matrices take the general path, which sorts them.
    case mfScale:
      return TRectF{R.Left * a11() + a31(), R.Top * a22() + a32(), R.Right * a11() + a31(),
                    R.Bottom * a22() + a32()};
    default:
      break;
  }
  TPointF p1 = TransformPoint(TPointF{R.Left, R.Top});
  TPointF p2 = TransformPoint(TPointF{R.Right, R.Bottom});
  TRectF res{std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::max(p1.X, p2.X),
             std::max(p1.Y, p2.Y)};
  // With rotation or skew two corners are not enough. The unit square turned by 45 degrees maps
  // (0, 0) and (1, 1) to the same x; the other two corners supply the width, about -0.71 to 0.71.
  if (a12() != 0 || a21() != 0) {
    for (const TPointF& c : {TPointF{R.Right, R.Top}, TPointF{R.Left, R.Bottom}}) {
      TPointF p = TransformPoint(c);
      res.Left = std::min(res.Left, p.X);
      res.Top = std::min(res.Top, p.Y);
      res.Right = std::max(res.Right, p.X);
      res.Bottom = std::max(res.Bottom, p.Y);
    }
  }
  return res;
}

float THtMatrixData::XScale() const { return std::fabs(a11()) + std::fabs(a12()); }
float THtMatrixData::YScale() const { return std::fabs(a21()) + std::fabs(a22()); }
// The true length of the transformed x unit vector; the y axis is not considered. XScale adds
// magnitudes instead, so a pure 45 degree rotation gives about 1.41 there and 1 here.
float THtMatrixData::ScaleFactor() const { return std::sqrt(a11() * a11() + a12() * a12()); }

bool THtMatrixData::SameScaleRotate(const THtMatrixData* M) const {
  if (!M) return false;
  for (int i = 0; i < 4; ++i)
    if (std::fabs(Data[i] - M->Data[i]) > 1e-6f) return false;
  return true;
}

// Any off-diagonal element above 1e-6 makes the kind mfRotation, so skews land there as well.
// Factors within 1e-4 of 1 count as 1, but the offset must be exactly zero for mfIdentity.
void THtMatrixData::UpdateFlags() {
  if (std::fabs(a12()) <= 1e-6f && std::fabs(a21()) <= 1e-6f) {
    if (a11() < -1e-7f || a22() < -1e-7f)
      Flags = mfNegativeScale;
    else if (HtSameValue(a11(), 1) && HtSameValue(a22(), 1))
      Flags = (a31() == 0 && a32() == 0) ? mfIdentity : mfTranslation;
    else
      Flags = mfScale;
  } else {
    Flags = mfRotation;
  }
}

String THtMatrixData::AsString(bool UsePX) const {
  const bool scaleKind = Flags == mfScale || Flags == mfNegativeScale;
  const bool translated = a31() != 0 || a32() != 0;
  if (Flags == mfRotation || (scaleKind && translated))
    return u"matrix(" + Num(a11()) + u"," + Num(a12()) + u"," + Num(a21()) + u"," + Num(a22()) +
           u"," + Num(a31()) + u"," + Num(a32()) + u")";
  String s;
  if (translated) {
    if (UsePX)
      s = u"translate(" + Num(a31()) + u"px," + Num(a32()) + u"px)";
    else
      s = u"translate(" + Num(a31()) + u"," + Num(a32()) + u")";
  }
  if (scaleKind) s += u" scale(" + Num(a11()) + u"," + Num(a22()) + u")";
  return s;
}

String THtMatrixData::AsStringScaleRotate() const {
  if (Flags == mfRotation)
    return Format(u"matrix(%s,%s,%s,%s,0,0)", {Num(a11()), Num(a12()), Num(a21()), Num(a22())});
  if (a11() != 1 || a22() != 1) return Format(u" scale(%s,%s)", {Num(a11()), Num(a22())});
  return String();
}

// Exact comparison, including the kind: equal numbers with different flags are unequal.
bool THtMatrixData::operator==(const THtMatrixData& O) const {
  for (int i = 0; i < 6; ++i)
    if (Data[i] != O.Data[i]) return false;
  return Flags == O.Flags;
}

// --- THtCustomMatrix --------------------------------------------------------

THtCustomMatrix::THtCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy) {
  Matrix.Init(m11, m12, m21, m22, dx, dy);
}

THtCustomMatrix* THtCustomMatrix::CreateScaled(float ScaleX, float ScaleY) {
  return new THtCustomMatrix(ScaleX, 0, 0, ScaleY, 0, 0);
}

THtCustomMatrix* THtCustomMatrix::CreateRotation(float AAngle) {
  auto* m = new THtCustomMatrix();
  m->Matrix.CreateRotation(AAngle);
  return m;
}

float THtCustomMatrix::Determinant() const {
  return Matrix.a11() * Matrix.a22() - Matrix.a12() * Matrix.a21();
}

THtCustomMatrix* THtCustomMatrix::Clone() const {
  auto* m = new THtCustomMatrix();
  m->Matrix = Matrix;
  return m;
}

String THtCustomMatrix::AsString(bool UsePX) const {
  const THtMatrixData& m = Matrix;
  if (m.Flags == mfRotation)
    return Format(u"matrix(%s,%s,%s,%s,%s,%s)", {Num(m.a11()), Num(m.a12()), Num(m.a21()),
                                                 Num(m.a22()), Num(m.a31()), Num(m.a32())});
  String s;
  // In transform text the rightmost function acts first, so writing translate before scale leaves
  // the offset unscaled, just as a31 and a32 are.
  if (m.a31() != 0 || m.a32() != 0)
    s = Format(UsePX ? u" translate(%spx,%spx)" : u" translate(%s,%s)", {Num(m.a31()), Num(m.a32())});
  // Tests the exact values, whereas THtMatrixData::AsString goes by the kind and leaves out a
  // scale within the tolerance of 1.
  if (m.a11() != 1 || m.a22() != 1) s += Format(u" scale(%s,%s)", {Num(m.a11()), Num(m.a22())});
  return s;
}

// --- THtCustomMatrixStack ---------------------------------------------------

THtCustomMatrixStack::THtCustomMatrixStack(bool AOwnsObjects)
    : THtObjectList(AOwnsObjects), CurrentMatrix(new THtCustomMatrix()) {}

// CurrentMatrix is never in the list, so the list's own clean-up does not cover it.
THtCustomMatrixStack::~THtCustomMatrixStack() { delete CurrentMatrix; }

// The present object goes onto the list and a copy becomes current, so a pointer taken earlier
// from CurrentMatrix now refers to the saved state.
void THtCustomMatrixStack::SaveState() {
  THtCustomMatrix* copy = CurrentMatrix->Clone();
  Add(CurrentMatrix);
  CurrentMatrix = copy;
}

void THtCustomMatrixStack::RestoreState() {
  HT_ASSERT(Count() > 0, "htcanvas");
  auto* saved = static_cast<THtCustomMatrix*>(Items(Count() - 1));
  // Takes the matrix out of the list without freeing it, since it becomes the current one.
  Extract(saved);
  delete CurrentMatrix;
  CurrentMatrix = saved;
}

}  // namespace ht
