// Box shadows drawn by the base surface (DrawShadow): the geometry of the
// shadow bitmap, of the cached square template of large shadows and of the
// nine pieces it is cut into, with the bounds that keep CSS values (a huge
// blur, radius or offset) from asking for unbounded bitmaps or draw calls.
#pragma once

#include <cstdint>

#include "htcanvas/canvastypes.h"
#include "htutils/geometry.h"

namespace ht {

// Boxes of at least this many square pixels use the cached template.
constexpr float kShadowCacheMinArea = 40000;
// The largest blur radius honoured; a larger one is drawn with this one.
constexpr float kMaxShadowBlur = 200;
// The largest side of the cached template; a shadow that needs more is
// drawn whole when its bitmap is within kMaxShadowPixels.
constexpr int kMaxShadowTemplateSide = 4096;
// The most pixels a temporary shadow bitmap may have; a shadow that needs
// more is not drawn.
constexpr int64_t kMaxShadowPixels = 16 * 1024 * 1024;
// The most tiles DrawTiledImage draws for one call.
constexpr int64_t kMaxImageTiles = 262144;

// Halves to even, NaN to 0, clamped to the range of int.
int ShadowRound(double V);

// The props with the numbers CSS can make unusable brought into range: a
// blur that is not finite or negative becomes 0 and one above
// kMaxShadowBlur that bound; a corner radius lies in 0 .. half the smaller
// side of R (a larger one draws the same shape); offsets that are not
// finite become 0. False when R is no drawable box (empty, inverted or not
// finite): nothing is drawn then.
bool SanitizeShadowProps(THtShadowProps& P);

// The spread of the blur in pixels: Round(Blur x 3).
int ShadowSpread(float Blur);

// The box moved by the offsets and grown by the spread on every side.
TRectF ShadowRect(const THtShadowProps& P);

// The side of the square template of a large shadow.
int ShadowTemplateSide(const THtShadowProps& P);

// Whether a template rendered for A serves B: the same colour, radius,
// offsets, blur and background flag (the box size and opacity take no part).
bool SameShadowTemplate(const THtShadowProps& A, const THtShadowProps& B);

// One piece of the nine-patch: where it goes and which part of the
// template it copies.
struct THtShadowPiece {
  TRectF Dest;
  TRect Src;
};

// The eight pieces (corners, then top, bottom, left, right edge) of a
// template of side Side placed on D; c is the corner size in the template,
// cd its size on D, hx/vy the offsets in template pixels, hd/vd on D.
// Pieces are clipped to the template and pieces without area are dropped,
// so no piece has a negative size or reads outside the template. Returns
// the number of pieces written to Out.
int ShadowNinePatch(const TRect& D, int Side, int c, int cd, int hx, int vy, int hd, int vd,
                    THtShadowPiece (&Out)[8]);

}  // namespace ht
