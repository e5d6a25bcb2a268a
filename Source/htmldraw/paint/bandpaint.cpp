// THtDocument: the band paint. An edit that laid one block out in place
// notes the band of the view it changed (down to the view's bottom when
// what follows moved); the next paint repaints only those bands into the
// kept picture, provided the picture was painted with the same view,
// offsets, scale, selection and hover, and nothing else changed it since.
// A view scrolled vertically by whole pixels (the caret's new line below
// the view) moves the kept picture and adds the strip it uncovered.
#include <algorithm>
#include <cmath>
#include <limits>

#include "htmldraw/paint/bandpaint.h"

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"

namespace ht {

namespace {

// Beyond this many bands between two paints the paint is whole.
constexpr size_t kMaxPaintBands = 8;
// Ink may reach past a block's box by a glyph's overhang, an outline or
// the designer's frame: the band is that much taller on each side.
constexpr float kBandMargin = 16;

// What the picture of a paint depends on besides the boxes.
THtDocument::TKeptPicture BandPictureState(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width,
                                           int Height) {
  THtDocument::TKeptPicture k;
  k.Changes = D.PictureChanges.load(std::memory_order_relaxed);
  k.LayoutPass = D.LayoutPass;
  k.ViewPort = ViewPort;
  k.ClipRect = Clip;
  k.OffsetX = D.FDocOffsetX;
  k.OffsetY = D.FDocOffsetY;
  k.Scale = D.Surface ? D.Surface->ScaleFactor() : 0;
  k.ScreenScale = D.Surface ? D.Surface->ScreenScale() : 0;
  k.Width = Width;
  k.Height = Height;
  k.Background = D.DefaultBackgroundColor;
  if (const TDocSelection* sel = D.Selection; sel && !sel->IsEmpty()) {
    k.SelStart = sel->StartElement;
    k.SelEnd = sel->EndElement;
    k.StartPos = sel->StartPos;
    k.EndPos = sel->EndPos;
    k.CellMode = sel->CellMode;
  }
  k.Hover = D.HoverElement;
  k.Sizing = D.SizingElement;
  k.EnableSelection = D.EnableSelection;
  k.TouchEnabled = D.TouchEnabled;
  k.EditorMode = D.EditorMode;
  return k;
}

int FloorInt(double V) { return static_cast<int>(std::floor(std::clamp(V, -1e9, 1e9))); }
int CeilInt(double V) { return static_cast<int>(std::ceil(std::clamp(V, -1e9, 1e9))); }

}  // namespace

void THtDocument::NotePaintBand(TElement* Root, bool Below) {
  if (PaintBandsWhole) return;
  const TBaseElementStyle* s = Root ? Root->FStyle : nullptr;
  if (!s || Root->Flags.Contains(efHasOutOfFlowElements)) {
    PaintBandsWhole = true;
    return;
  }
  // A transformed ancestor paints the block elsewhere than its box says.
  for (TElement* e = Root; e && e != this; e = e->Parent())
    if (e->FStyle && e->FStyle->HasTransform()) {
      PaintBandsWhole = true;
      return;
    }
  const float top = Root->RealTop() + Root->OuterRect.Top;
  const float bottom = Root->RealTop() + Root->OuterRect.Bottom;
  const float margin = kBandMargin + InkReach;
  if (!std::isfinite(top) || !std::isfinite(bottom)) {
    PaintBandsWhole = true;
    return;
  }
  // Overlapping bands become one (the same block laid out key after key).
  std::pair<float, float> band{top - margin, Below ? std::numeric_limits<float>::infinity() : bottom + margin};
  for (size_t i = 0; i < PaintBands.size();) {
    const auto& [t, b] = PaintBands[i];
    if (t <= band.second && band.first <= b) {
      band = {std::min(band.first, t), std::max(band.second, b)};
      PaintBands.erase(PaintBands.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (PaintBands.size() >= kMaxPaintBands) {
    PaintBandsWhole = true;
    return;
  }
  PaintBands.push_back(band);
}

namespace {

// Both band paints: in place, and (Shift given) after a vertical scroll of
// whole pixels since the kept picture, which then moves by Shift rows.
std::vector<TRect> BandRects(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                             float ScrollX, float ScrollY, int* Shift) {
  std::vector<TRect> rects;
  if (Shift) *Shift = 0;
  if (D.PaintBandsWhole || !D.KeptPicture.Valid || D.Paged || D.Transparent || D.NeedFullRepaint() || D.Changed ||
      D.NeedRecalc || D.SubscribedtoAnimation || D.HasAnimatedImages)
    return rects;
  const THtDocument::TKeptPicture now = BandPictureState(D, ViewPort, Clip, Width, Height);
  THtDocument::TKeptPicture kept = D.KeptPicture;
  kept.Valid = false;
  const int w = Clip.Right - Clip.Left, h = Clip.Bottom - Clip.Top;
  const double scale = D.Scene.Scale;
  // Rows (view units) the picture moves down; 0 unscrolled.
  int moved = 0;
  if (ScrollX != 0 || ScrollY != 0 || now.OffsetY != kept.OffsetY) {
    // Boxes fixed to the view, or painted through a filter, do not move
    // with the page.
    if (!Shift || ScrollX != 0 || !D.RepaintAreas.empty()) return rects;
    const double dy = (static_cast<double>(now.OffsetY) - kept.OffsetY) * scale;
    const double device = dy * now.ScreenScale;
    if (!std::isfinite(device) || std::fabs(dy + ScrollY) > 1e-3 || std::fabs(dy - std::nearbyint(dy)) > 1e-3 ||
        std::fabs(device - std::nearbyint(device)) > 1e-3 || std::fabs(dy) >= h || std::fabs(device) >= Height)
      return rects;
    moved = static_cast<int>(std::nearbyint(dy));
    if (moved == 0) return rects;
    kept.OffsetY = now.OffsetY;
    *Shift = static_cast<int>(std::nearbyint(device));
  } else if (D.PaintBands.empty()) {
    return rects;
  }
  if (!(kept == now)) {
    if (Shift) *Shift = 0;
    return rects;
  }
  // Bitmap coordinates: the clip's corner is the origin.
  const double originY = ViewPort.Top - Clip.Top + static_cast<double>(D.FDocOffsetY) * scale;
  for (const auto& [top, bottom] : D.PaintBands) {
    const int t = std::max(0, FloorInt(originY + top * scale));
    const int b = std::isfinite(bottom) ? std::min(h, CeilInt(originY + bottom * scale)) : h;
    if (t < b) rects.push_back(TRect{0, t, w, b});
  }
  // The strip the scroll uncovered, unless a band covers it already.
  if (moved != 0) {
    const TRect strip = moved > 0 ? TRect{0, 0, w, moved} : TRect{0, h + moved, w, h};
    if (std::none_of(rects.begin(), rects.end(), [&](const TRect& r) { return RectInRect(strip, r); }))
      rects.push_back(strip);
  }
  // Bands wholly outside the view change nothing on it; a band must still
  // be painted for the paint to count as one.
  if (rects.empty()) rects.push_back(TRect{0, 0, 0, 0});
  return rects;
}

}  // namespace

std::vector<TRect> THtDocument::BandRectsFor(const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                             bool Scrolled) {
  // A scroll since the kept picture counts as one when the host says so.
  return BandRects(*this, ViewPort, Clip, Width, Height, 0, Scrolled ? 1 : 0, nullptr);
}

bool PictureOnlyMoved(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height) {
  if (D.PaintBandsWhole || !D.PaintBands.empty() || !D.KeptPicture.Valid || D.Paged || D.Transparent || D.Changed ||
      D.NeedRecalc || D.SubscribedtoAnimation || D.HasAnimatedImages)
    return false;
  const THtDocument::TKeptPicture now = BandPictureState(D, ViewPort, Clip, Width, Height);
  THtDocument::TKeptPicture kept = D.KeptPicture;
  kept.Valid = false;
  kept.OffsetX = now.OffsetX;
  kept.OffsetY = now.OffsetY;
  return kept == now;
}

std::vector<TRect> ScrolledBandRects(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                     float ScrollX, float ScrollY, int& Shift) {
  return BandRects(D, ViewPort, Clip, Width, Height, ScrollX, ScrollY, &Shift);
}

std::vector<TRect> THtDocument::PendingBandRects() {
  const TKeptPicture& k = KeptPicture;
  std::vector<TRect> rects = BandRectsFor(k.ViewPort, k.ClipRect, k.Width, k.Height, false);
  // The caller invalidates only these on the screen: should the paint be
  // whole after all, it asks for the rest (KeepPicture).
  if (!rects.empty()) BandsPromised = true;
  for (TRect& r : rects) {
    r.Left += k.ClipRect.Left;
    r.Right += k.ClipRect.Left;
    r.Top += k.ClipRect.Top;
    r.Bottom += k.ClipRect.Top;
  }
  return rects;
}

void THtDocument::KeepPicture(bool Usable, const TRect& ViewPort, const TRect& Clip, int Width, int Height) {
  PaintBands.clear();
  PaintBandsWhole = false;
  KeptPicture = BandPictureState(*this, ViewPort, Clip, Width, Height);
  // A repaint asked for while painting finds the picture out of date.
  KeptPicture.Valid = Usable && !NeedRepaint;
}

}  // namespace ht
