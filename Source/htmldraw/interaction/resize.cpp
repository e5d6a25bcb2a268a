// Interactive resizing: the handle zones around a designer-selected box,
// their cursors, the pending user size while the pointer moves (with the
// aspect ratio of images kept unless Shift was held), and the width and
// height written into the style at the button up.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

using namespace boxrules;

bool IsImage(TElement* E) { return ObjectAs<TImageElement>(E) != nullptr; }
bool KeepsRatio(const TElement* E) { return E->FTag == u"img" || E->FTag == u"svg"; }
bool LeftHandle(int H) { return H == 1 || H == 4 || H == 6; }
bool TopHandle(int H) { return H == 1 || H == 2 || H == 3; }
bool CornerHandle(int H) { return H == 1 || H == 3 || H == 6 || H == 8; }
// A size in whole pixels, never below 1.
int SizePx(float V) { return std::max(1, RoundInt(V)); }

}  // namespace

int SizingHandleAt(const TRectF& R, float x, float y) {
  const bool top = y >= R.Top - 4 && y <= R.Top + 8;
  const bool bottom = y >= R.Bottom - 8 && y <= R.Bottom + 4;
  const bool left = x >= R.Left - 4 && x <= R.Left + 8;
  const bool right = x >= R.Right - 8 && x <= R.Right + 4;
  const bool middleY = std::fabs(y - (R.Top + R.Bottom) / 2) <= 4;
  const bool middleX = std::fabs(x - (R.Left + R.Right) / 2) <= 4;
  if (top && left) return 1;
  if (bottom && left) return 6;
  if (top && right) return 3;
  if (bottom && right) return 8;
  if (middleY && left) return 4;
  if (top && middleX) return 2;
  if (middleY && right) return 5;
  if (bottom && middleX) return 7;
  return 0;
}

TCursor SizingCursor(int Code) {
  switch (Code) {
    case 1: case 8: return crSizeNWSE;
    case 2: case 7: return crSizeNS;
    case 3: case 6: return crSizeNESW;
    case 4: case 5: return crSizeWE;
    default: return crDefault;
  }
}

void TElement::BeginSizing(bool Horizontal, bool Vertical, float, float) {
  THtDocument* doc = Document;
  if (!doc) return;
  doc->SizingElement = this;
  const TElementResize rz = FStyle ? FStyle->Resize() : erNone;
  if (Horizontal && (rz == erBoth || rz == erHorizontal)) Flags.Include(efHSizeTracking);
  if (Vertical && (rz == erBoth || rz == erVertical)) Flags.Include(efVSizeTracking);
  doc->SizingHandle = Horizontal && Vertical ? 8 : Vertical ? 7 : 5;
}

void TElement::TrackSizing(float X, float Y) {
  THtDocument* doc = Document;
  if (!doc) return;
  // The box stands in the space its ancestors' transforms (and drawings)
  // set up: the page point is carried there through their inverses, as
  // hit testing carries it, so the edge follows the pointer.
  const TPointF P = AncestorsTransformPoint(TPointF{X, Y});
  const TRectF BR = BorderRect();
  const int handle = doc->SizingHandle;
  const float w = InnerWidth, h = InnerHeight;
  if (Flags.Contains(efHSizeTracking)) {
    const float v = LeftHandle(handle) ? BR.Right + SurfaceLeft() + InnerDeltaX() - P.X
                                       : P.X - BR.Left - SurfaceLeft() - InnerDeltaX();
    int width = SizePx(Bounded(v));
    const int pending = UserWidth();
    // A jump below 10 px from well above is a slip of the pointer.
    if (pending != 0 && width < 10 && pending - width > 20) width = pending;
    SetUserWidth(width);
    if (doc->ProportionalImageResize && KeepsRatio(this) && !doc->CropMode && w != 0)
      SetUserHeight(SizePx(static_cast<float>(width) * h / w));
    doc->Cursor = crSizeWE;
    if (!(IsImage(this) && Flags.Contains(efDesignerSelected))) doc->NeedRecalc = true;
    doc->RepaintLater();
  }
  if (Flags.Contains(efVSizeTracking)) {
    // Quirk: the vertical rule measures from RealTop where the horizontal
    // one measures from SurfaceLeft.
    const float v = TopHandle(handle) ? BR.Bottom + RealTop() + InnerDeltaY() - P.Y
                                      : P.Y - BR.Top - RealTop() - InnerDeltaY();
    const int height = SizePx(Bounded(v));
    SetUserHeight(height);
    if (IsImage(this) && (CornerHandle(handle) || doc->ProportionalImageResize) && !doc->CropMode && w != 0 &&
        h != 0)
      SetUserWidth(SizePx(static_cast<float>(height) * w / h));
    doc->Cursor = crSizeNS;
    if (!Flags.Contains(efDesignerSelected)) doc->NeedRecalc = true;
    doc->RepaintLater();
  }
}

void TElement::ApplyUserSize() {
  // The pending size is the content's; a border box also counts its
  // borders (InnerDeltaX holds only the paddings), a padding box its
  // paddings.
  const TBoxSizing bs = FStyle ? FStyle->BoxSizing() : bsContentbox;
  float dx = 0, dy = 0;
  if (bs == bsBorderbox || bs == bsPaddingbox) {
    dx = InnerDeltaX();
    dy = InnerDeltaY();
  }
  if (bs == bsBorderbox) {
    dx += BorderLeft + BorderRight;
    dy += BorderTop + BorderBottom;
  }
  if (const int w = UserWidth(); w > 0) AddCSS(u"width:" + IntToStr(w + RoundInt(dx)) + u"px;", true);
  if (const int h = UserHeight(); h > 0) AddCSS(u"height:" + IntToStr(h + RoundInt(dy)) + u"px;", true);
  NotifyParent(this, 0, 0);
  EndSizing();
}

}  // namespace ht
