// Box shadows of the base surface. A small box is drawn into a bitmap of
// its own, blurred and copied; a large one is cut from a cached square
// template (corners copied, edges stretched from a one-pixel strip at the
// template's middle), so a big shadow costs one blur per distinct style.
#include "htcanvas/shadowcache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "htcanvas/canvas.h"

namespace ht {

int ShadowRound(double V) {
  if (!(V == V)) return 0;
  const double r = std::nearbyint(V);
  if (r >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

bool SanitizeShadowProps(THtShadowProps& P) {
  const TRectF& R = P.R;
  if (!std::isfinite(R.Left) || !std::isfinite(R.Top) || !std::isfinite(R.Right) ||
      !std::isfinite(R.Bottom) || !(R.Width() > 0) || !(R.Height() > 0) ||
      !std::isfinite(R.Width()) || !std::isfinite(R.Height()))
    return false;
  if (!std::isfinite(P.Blur) || P.Blur < 0) P.Blur = 0;
  P.Blur = std::min(P.Blur, kMaxShadowBlur);
  if (!std::isfinite(P.HOffset)) P.HOffset = 0;
  if (!std::isfinite(P.VOffset)) P.VOffset = 0;
  if (!std::isfinite(P.MaxBorderRadius) || P.MaxBorderRadius < 0) P.MaxBorderRadius = 0;
  P.MaxBorderRadius = std::min(P.MaxBorderRadius, std::min(R.Width(), R.Height()) / 2);
  return true;
}

int ShadowSpread(float Blur) { return ShadowRound(static_cast<double>(Blur) * 3); }

TRectF ShadowRect(const THtShadowProps& P) {
  const float s = static_cast<float>(ShadowSpread(P.Blur));
  return TRectF{P.R.Left + P.HOffset - s, P.R.Top + P.VOffset - s, P.R.Right + P.HOffset + s,
                P.R.Bottom + P.VOffset + s};
}

int ShadowTemplateSide(const THtShadowProps& P) {
  // Each term rounded by itself; summed wide so extreme offsets cannot wrap.
  const int64_t side =
      4 * static_cast<int64_t>(ShadowSpread(P.Blur)) +
      ShadowRound(static_cast<double>(P.MaxBorderRadius) * 2) +
      ShadowRound(std::max(std::fabs(static_cast<double>(P.HOffset)),
                           std::fabs(static_cast<double>(P.VOffset)))) +
      5;
  return static_cast<int>(std::min<int64_t>(side, std::numeric_limits<int>::max()));
}

bool SameShadowTemplate(const THtShadowProps& A, const THtShadowProps& B) {
  return A.Color == B.Color && HtSameValue(A.MaxBorderRadius, B.MaxBorderRadius) &&
         HtSameValue(A.HOffset, B.HOffset) && HtSameValue(A.VOffset, B.VOffset) &&
         HtSameValue(A.Blur, B.Blur) && A.HasBackground == B.HasBackground;
}

namespace {

// Clips one axis of a piece to 0 .. Side of the template, moving the
// destination by as much (scaled); False when nothing is left.
bool ClipAxis(float& DStart, float& DSize, int& SStart, int& SEnd, int Side) {
  if (!(DSize > 0) || SEnd <= SStart) return false;
  const float k = DSize / static_cast<float>(SEnd - SStart);
  if (SStart < 0) {
    DStart += static_cast<float>(-static_cast<int64_t>(SStart)) * k;
    DSize -= static_cast<float>(-static_cast<int64_t>(SStart)) * k;
    SStart = 0;
  }
  if (SEnd > Side) {
    DSize -= static_cast<float>(static_cast<int64_t>(SEnd) - Side) * k;
    SEnd = Side;
  }
  return DSize > 0 && SEnd > SStart;
}

}  // namespace

int ShadowNinePatch(const TRect& D, int Side, int c, int cd, int hx, int vy, int hd, int vd,
                    THtShadowPiece (&Out)[8]) {
  const int W = Side, H = Side;
  const float l = static_cast<float>(D.Left), t = static_cast<float>(D.Top);
  const float r = static_cast<float>(D.Right), b = static_cast<float>(D.Bottom);
  const float dw = r - l, dh = b - t;
  const float fc = static_cast<float>(cd), fh = static_cast<float>(hd),
              fv = static_cast<float>(vd);
  struct TRaw {
    float X, Y, W, H;
    int64_t SL, ST, SR, SB;
  };
  // Destinations as (left, top, width, height); sources as (left, top,
  // right, bottom) of the template. Sums are wide: offsets may be extreme.
  const int64_t C = c, HX = hx, VY = vy;
  const TRaw raw[8] = {
      {l, t, fc, fc, 0, 0, C, C},                                  // top-left corner
      {r - fc, t, fc, fc, W - C, 0, W, C},                         // top-right corner
      {l, b - fc, fc, fc, 0, H - C, C, H},                         // bottom-left corner
      {r - fc, b - fc, fc, fc, W - C, H - C, W, H},                // bottom-right corner
      {l + fc, t, dw - 2 * fc, fc - fv, C, 0, C + 1, C - VY},      // top edge
      {l + fc, b - fc - fv, dw - 2 * fc, fc + fv, C, H - C - VY, C + 1, H},  // bottom edge
      {l, t + fc, fc - fh, dh - 2 * fc, 0, C, C - HX, C + 1},      // left edge
      {r - fc - fh, t + fc, fc + fh, dh - 2 * fc, W - C - HX, C, W, C + 1},  // right edge
  };
  auto narrow = [](int64_t V) {
    return static_cast<int>(std::clamp<int64_t>(V, std::numeric_limits<int>::min() / 2,
                                                std::numeric_limits<int>::max() / 2));
  };
  int n = 0;
  for (const TRaw& p : raw) {
    float x = p.X, y = p.Y, w = p.W, h = p.H;
    int sl = narrow(p.SL), st = narrow(p.ST), sr = narrow(p.SR), sb = narrow(p.SB);
    if (!ClipAxis(x, w, sl, sr, W) || !ClipAxis(y, h, st, sb, H)) continue;
    Out[n++] = THtShadowPiece{TRectF{x, y, x + w, y + h}, TRect{sl, st, sr, sb}};
  }
  return n;
}

namespace {

// Fills the shadow's shape on a nested canvas: the border path when given,
// else the box rounded with the largest radius, else the plain box.
void FillShadowShape(THtCanvas* C, THtBrush* Brush, const THtPath* Path, const TRectF& R,
                     float Radius) {
  if (Path)
    C->FillPath(Brush, Path);
  else if (Radius > 0)
    C->FillRoundRect(Brush, R, Radius, Radius);
  else
    C->FillRectangle(Brush, R);
}

// A canvas of the same class drawing into B; ended and freed by its owner.
// The scene names the bitmap as well as its canvas: a surface blurs only
// pixels it can reach, and without the bitmap the shadow stayed sharp.
std::unique_ptr<THtCanvas> NestedCanvas(const THtCanvas* Self, THtBitmap* B) {
  std::unique_ptr<THtCanvas> C(Self->CanvasClass()->Create());
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, B->Width(), B->Height()}, B->Canvas());
  scene.Bitmap = B;
  C->BeginScene(scene);
  return C;
}

// The lowest alpha bit is cleared in the shadow colour.
constexpr uint32_t kShadowColorMask = 0xFEFFFFFF;

}  // namespace

void THtCanvas::DrawShadow(const THtPath* Path, const THtShadowProps& AProps) {
  THtShadowProps P = AProps;
  if (!SanitizeShadowProps(P)) return;
  const int s = ShadowSpread(P.Blur);
  const TRectF SR = ShadowRect(P);
  const double area = static_cast<double>(P.R.Width()) * P.R.Height();
  const int side = ShadowTemplateSide(P);
  const int c = std::max(0, ShadowRound((side - 10) / 2.0));
  // The nine-patch needs a template of bounded size and a shadow at least
  // two corners wide and high; anything else is drawn whole.
  const bool cached = area >= kShadowCacheMinArea && side <= kMaxShadowTemplateSide &&
                      SR.Width() >= 2.0f * c && SR.Height() >= 2.0f * c;

  if (!cached) {
    const int bw = ShadowRound(SR.Width()), bh = ShadowRound(SR.Height());
    if (bw <= 0 || bh <= 0 || static_cast<int64_t>(bw) * bh > kMaxShadowPixels) return;
    std::unique_ptr<THtBitmap> B(BitmapClass()->Create(bw, bh, true));
    B->FillRect(TRect{0, 0, B->Width(), B->Height()}, 0);
    {
      auto C = NestedCanvas(this, B.get());
      THtBrush* brush = C->GetBrush(P.Color & kShadowColorMask);
      C->SaveState();
      C->TranslateTransform(P.HOffset - SR.Left, P.VOffset - SR.Top);
      C->SetSmoothingMode(false);
      FillShadowShape(C.get(), brush, Path, P.R, P.MaxBorderRadius);
      C->RestoreState();
      // A blur of B is a Gaussian of deviation B / 2, which two rounds of
      // box passes of radius B / 2 follow within a few levels.
      C->BlurRect(TRectF{0, 0, static_cast<float>(B->Width()), static_cast<float>(B->Height())},
                  nullptr, P.Blur / 2);
      // Clear the area under the box so that the shadow does not show
      // through an element that is not fully opaque.
      if (!(P.HasBackground && (P.BackgroundColor >> 24) == 0xFF)) {
        C->TranslateTransform(-SR.Left, -SR.Top);
        C->SetCompositingMode(false);
        brush->SetColor(0x00FFFFFF);
        if (P.MaxBorderRadius > 0) C->SetSmoothingMode(true);
        FillShadowShape(C.get(), brush, Path, P.R, P.MaxBorderRadius);
      }
      C->EndScene();
    }
    DrawBitmap(B.get(), SR, TRect{0, 0, B->Width(), B->Height()},
               static_cast<float>(P.Opacity) / 255);
    return;
  }

  if (!FShadowCache) {
    auto cache = std::make_unique<THtShadowCache>();
    cache->B = BitmapClass()->Create(side, side, true);
    // A blur that is not a number matches nothing: the cache starts invalid.
    cache->Props.Blur = std::numeric_limits<float>::quiet_NaN();
    FShadowCache = cache.release();
  }
  THtShadowCache* cache = FShadowCache;
  if (!SameShadowTemplate(cache->Props, P)) {
    // Invalid until the template is complete, so a failed render is redone.
    cache->Props.Blur = std::numeric_limits<float>::quiet_NaN();
    THtBitmap* B = cache->B;
    if (B->Width() != side) B->SetSize(side, side);
    B->FillRect(TRect{0, 0, B->Width(), B->Height()}, 0);
    {
      auto C = NestedCanvas(this, B);
      C->SetSmoothingMode(false);
      THtBrush* brush = C->GetBrush(P.Color & kShadowColorMask);
      const float fs = static_cast<float>(s), fside = static_cast<float>(side);
      FillShadowShape(C.get(), brush, nullptr, TRectF{fs, fs, fside - fs, fside - fs},
                      P.MaxBorderRadius);
      C->BlurRect(TRectF{0, 0, fside, fside}, nullptr, P.Blur / 2);
      // The box itself lies where the shadow is, less the offsets.
      if (!P.HasBackground) {
        C->SetCompositingMode(false);
        brush->SetColor(0x00FFFFFF);
        FillShadowShape(C.get(), brush, nullptr,
                        TRectF{fs - P.HOffset, fs - P.VOffset, fside - fs - P.HOffset, fside - fs - P.VOffset},
                        P.MaxBorderRadius);
      }
      C->EndScene();
    }
    cache->Props = P;
  }

  const int hx = ShadowRound(P.HOffset), vy = ShadowRound(P.VOffset);
  int cd = c, hd = hx, vd = vy;
  TRectF d = SR;
  const THtMatrixFlag kind = CurrentMatrix()->Flags;
  const bool device = kind == mfIdentity || kind == mfTranslation || kind == mfScale;
  if (device) {
    // Place the pieces in whole device pixels so the seams do not show.
    const THtMatrixData& M = *CurrentMatrix();
    cd = ShadowRound(static_cast<double>(c) * M.XScale());
    hd = ShadowRound(static_cast<double>(P.HOffset) * M.XScale());
    vd = ShadowRound(static_cast<double>(P.VOffset) * M.YScale());
    d = M.TransformRect(SR);
  }
  const TRect D{ShadowRound(d.Left), ShadowRound(d.Top), ShadowRound(d.Right),
                ShadowRound(d.Bottom)};
  THtShadowPiece pieces[8];
  const int n = ShadowNinePatch(D, side, c, cd, hx, vy, hd, vd, pieces);
  if (device) {
    SaveState();
    MatrixTransform(THtMatrixData::Identity(), false);
  }
  try {
    for (int i = 0; i < n; ++i)
      if (DocumentRectInView(pieces[i].Dest))
        DrawBitmap(cache->B, pieces[i].Dest, pieces[i].Src, 1.0f);
  } catch (...) {
    if (device) RestoreState();
    throw;
  }
  if (device) RestoreState();
}

}  // namespace ht
