// TElement: the CSS transform of an element as its own matrix M, composed
// around the transform origin and pushed on the surface while the element
// paints, and the joint matrix MJoint from the root down to the element,
// which hit testing and client rectangles read.
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmlcss/transforms.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

// A length argument with its percentage base.
float Pixels(TMeasure M, const float& Base) {
  M.Parent = &Base;
  return M.ToPixels();
}

// A scale factor: a number, or a percentage of 1.
float Factor(const TMeasure& M) { return M.FMUnit == muPercent ? M.FValue / 100 : M.ToPixels(); }

bool NearZero(float V) { return HtSameValue(V, 0); }

bool FiniteMatrix(const THtMatrixData& M) {
  for (float v : M.Data)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

void TElement::GetTransformOrigin(float& OX, float& OY, float CX, float CY, const TTransform& T) {
  const TRectF b = BorderRect();
  const float w = b.Width(), h = b.Height();
  const TMeasureFlags& fx = T.OriginX.Flags;
  const TMeasureFlags& fy = T.OriginY.Flags;
  if (fx.Contains(mfLeft))
    OX = b.Left;
  else if (fx.Contains(mfRight))
    OX = b.Right;
  else if (fx.Contains(mfCenter))
    OX = b.Left + w / 2;
  else
    OX = b.Left + Pixels(T.OriginX, w);
  if (fy.Contains(mfTop))
    OY = b.Top;
  else if (fy.Contains(mfBottom))
    OY = b.Bottom;
  else if (fy.Contains(mfCenter))
    OY = b.Top + h / 2;
  else
    OY = b.Top + Pixels(T.OriginY, h);
  OX += CX;
  OY += CY;
}

bool TElement::CalcTransformMatrix(float CX, float CY) {
  M.Reset();
  if (!FStyle || !FStyle->HasTransform()) {
    delete std::exchange(MJoint, nullptr);
    return true;
  }
  TTransform t;
  FStyle->GetTransform(t, true);
  float ox = 0, oy = 0;
  GetTransformOrigin(ox, oy, CX, CY, t);
  const TRectF b = BorderRect();
  const float w = b.Width(), h = b.Height();
  // A factor of (nearly) zero leaves a singular matrix, which neither
  // paints anything nor can be inverted for hit testing.
  bool ok = true;
  M.Translate(-ox, -oy);
  for (auto it = t.Items.rbegin(); it != t.Items.rend(); ++it) {
    const std::vector<TMeasure>& a = it->Args;
    if (a.empty()) continue;
    switch (it->Kind) {
      case ttTranslate:
      case ttTranslate3d:
        M.Translate(Pixels(a[0], w), a.size() > 1 ? Pixels(a[1], h) : 0);
        break;
      case ttTranslateX:
        M.Translate(Pixels(a[0], w), 0);
        break;
      case ttTranslateY:
        M.Translate(0, Pixels(a[0], h));
        break;
      case ttRotate: {
        const float angle = a[0].ToPixels();
        if (NearZero(angle)) break;
        // rotate(angle, cx, cy) turns about the given point.
        const bool centre = a.size() == 3;
        if (centre) M.Translate(-a[1].FValue, -a[2].FValue);
        M.Rotate(angle);
        if (centre) M.Translate(a[1].FValue, a[2].FValue);
        break;
      }
      case ttRotateX: {
        const float angle = a[0].ToPixels();
        if (NearZero(angle)) break;
        const float c = static_cast<float>(std::cos(angle * 0.017453292519943295));
        if (NearZero(c)) ok = false;
        M.Scale(1, c);
        break;
      }
      case ttScale: {
        const float sx = Factor(a[0]), sy = a.size() > 1 ? Factor(a[1]) : sx;
        if (HtSameValue(sx, 1) && HtSameValue(sy, 1)) break;
        if (NearZero(sx) || NearZero(sy)) ok = false;
        M.Scale(sx, sy);
        break;
      }
      case ttScaleX:
      case ttScaleY: {
        const float f = Factor(a[0]);
        if (HtSameValue(f, 1)) break;
        if (NearZero(f)) ok = false;
        if (it->Kind == ttScaleX)
          M.Scale(f, 1);
        else
          M.Scale(1, f);
        break;
      }
      case ttMatrix: {
        if (a.size() < 6) break;
        THtMatrixData n = THtMatrixData::Make(a[0].ToPixels(), a[1].ToPixels(), a[2].ToPixels(), a[3].ToPixels(),
                                              a[4].ToPixels(), a[5].ToPixels());
        if (NearZero(n.a11() * n.a22() - n.a12() * n.a21())) ok = false;
        n.Multiply(M);
        M = n;
        break;
      }
      default:
        break;
    }
  }
  M.Translate(ox, oy);
  M.UpdateFlags();
  // Factors near the limits of a Single overflow while composing; such a
  // matrix would put the surface in an error state.
  if (!FiniteMatrix(M)) {
    M.Reset();
    return false;
  }
  return ok;
}

void TElement::InheritJointMatrix() {
  delete std::exchange(MJoint, nullptr);
  for (TElement* p = Parent(); p; p = p->Parent())
    if (p->MJoint) {
      MJoint = p->MJoint->Clone();
      return;
    }
  MJoint = new THtCustomMatrix();
}

bool TElement::ApplyTransform(float CX, float CY) {
  const bool ok = CalcTransformMatrix(CX, CY);
  if (M.Flags != mfIdentity) {
    InheritJointMatrix();
    MJoint->Matrix.Multiply(M);
    if (ok && Document && Document->Surface) {
      Document->Surface->SaveState();
      Document->Surface->MatrixTransform(M, true);
    }
  } else {
    delete std::exchange(MJoint, nullptr);
  }
  return ok;
}

void TElement::RestoreTransform() {
  if (M.Flags != mfIdentity && Document && Document->Surface) Document->Surface->RestoreState();
}

}  // namespace ht
