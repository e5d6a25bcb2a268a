/*
 * Keeps a scene's dirty area as update rectangles and fills the plain records used for text and
 * shadow drawing. Init starts with the clip equal to the viewport, and AddUpdateRect can only grow
 * that clip from there. Scrolling first widens the rectangles already listed, then adds the
 * uncovered strips through AddUpdateRect, so these pass the same tests as other rectangles.
 */
#include "htcanvas/canvastypes.h"

#include <algorithm>

namespace ht {

const THtTextStyle EmptyTextStyle{};

void TRectArray::Add(const TRect& R) {
  // Growing gives this copy its own elements, as the runtime's SetLength does.
  if (!FItems)
    FItems = std::make_shared<std::vector<TRect>>();
  else if (FItems.use_count() > 1)
    FItems = std::make_shared<std::vector<TRect>>(*FItems);
  FItems->push_back(R);
}

void THtCanvasScene::Init(const TRect& AViewPort, TObject* ACanvas) {
  Canvas = ACanvas;
  Window = 0;
  ViewPort = AViewPort;
  ClipRect = AViewPort;
  OffsetX = OffsetY = 0;
  ScrollX = ScrollY = 0;
  Scale = 1.0f;
  Bitmap = nullptr;
  UpdateRects.Clear();
  EditorMode = false;
}

// Empty rectangles, those outside the viewport and those an entry already covers are dropped. R is
// stored unclipped: with a viewport from 0 to 100, an R from 90 to 120 overlaps by 10, is kept
// whole and moves ClipRect.Right to 120.
void THtCanvasScene::AddUpdateRect(const TRect& R) {
  if (R.Top >= R.Bottom || R.Left >= R.Right) return;
  if (!RectsIntersect(R, ViewPort)) return;
  const int w = std::min(R.Right, ViewPort.Right) - std::max(R.Left, ViewPort.Left);
  const int h = std::min(R.Bottom, ViewPort.Bottom) - std::max(R.Top, ViewPort.Top);
  if (w <= 0 || h <= 0) return;
  for (const TRect& u : UpdateRects)
    if (RectInRect(R, u)) return;
  UpdateRects.Add(R);
  ClipRect.Left = std::min(ClipRect.Left, R.Left);
  ClipRect.Top = std::min(ClipRect.Top, R.Top);
  ClipRect.Right = std::max(ClipRect.Right, R.Right);
  ClipRect.Bottom = std::max(ClipRect.Bottom, R.Bottom);
}

// Writes in place, so copies of the array that share its elements see the widened rectangles too.
// ClipRect is not touched.
void THtCanvasScene::ExpandUpdateRects(int ALeft, int ATop, int ARight, int ABottom) {
  for (TRect& r : UpdateRects) {
    r.Left = std::max(ViewPort.Left, r.Left - ALeft);
    r.Top = std::max(ViewPort.Top, r.Top - ATop);
    r.Right = std::min(ViewPort.Right, r.Right + ARight);
    r.Bottom = std::min(ViewPort.Bottom, r.Bottom + ABottom);
  }
}

void THtCanvasScene::AddScrollUpdateRects(int dx, int dy, int Width, int Height, int Stride,
                                          uint8_t** psrc, uint8_t** pdest) {
  const ptrdiff_t stride = Stride;
  if (dx > 0) {
    // A pixel takes 4 bytes, so dx = 5 moves the pointer by 20.
    if (pdest) *pdest += 4 * static_cast<ptrdiff_t>(dx);
    ExpandUpdateRects(0, 0, dx, 0);
  } else if (dx < 0) {
    if (psrc) *psrc += 4 * static_cast<ptrdiff_t>(-dx);
    ExpandUpdateRects(-dx, 0, 0, 0);
  }
  // Bottom-up buffers (negative stride) move the other pointer; a pointer
  // the caller did not pass is never touched.
  if (dy > 0) {
    if (pdest) {
      if (Stride <= 0) {
        if (psrc) *psrc -= dy * stride;
      } else {
        *pdest += dy * stride;
      }
    }
    ExpandUpdateRects(0, 0, 0, dy);
  } else if (dy < 0) {
    if (psrc) {
      if (Stride <= 0) {
        if (pdest) *pdest += dy * stride;
      } else {
        *psrc -= dy * stride;
      }
    }
    ExpandUpdateRects(0, -dy, 0, 0);
  }
  // Added after the widening, so the strips keep their exact size: dx = -5 with Width 100 gives a
  // strip from 95 to 100.
  if (dx > 0)
    AddUpdateRect(TRect{0, 0, dx, Height});
  else if (dx < 0)
    AddUpdateRect(TRect{Width + dx, 0, Width, Height});
  if (dy > 0)
    AddUpdateRect(TRect{0, 0, Width, dy});
  else if (dy < 0)
    AddUpdateRect(TRect{0, Height + dy, Width, Height});
}

void THtTextStyle::Reset() {
  *this = THtTextStyle();
  // The field default is 0, as in EmptyTextStyle, so it has to be set here.
  Opacity = 1.0f;
}

THtTextStyle THtTextStyle::Default() {
  THtTextStyle s;
  s.Reset();
  return s;
}

THtShadowProps ShadowProps(const TRectF& R, float MaxBorderRadius, bool OneBorderRadius,
                           float HOffset, float VOffset, float Blur, uint32_t Color,
                           uint8_t Opacity, bool Inset) {
  THtShadowProps p;
  p.R = R;
  p.MaxBorderRadius = MaxBorderRadius;
  p.OneBorderRadius = OneBorderRadius;
  p.HOffset = HOffset;
  p.VOffset = VOffset;
  p.Blur = Blur;
  p.Color = Color;
  p.Opacity = Opacity;
  p.Inset = Inset;
  return p;
}

}  // namespace ht
