// THtDocument: the band paint. An edit that laid one block out in place
// notes the band of the view it changed (down to the view's bottom when
// what follows moved); the next paint repaints only those bands into the
// kept picture, provided the picture was painted with the same view,
// offsets, scale, selection and hover, and nothing else changed it since.
#include <algorithm>
#include <cmath>
#include <limits>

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

std::vector<TRect> THtDocument::BandRectsFor(const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                             bool Scrolled) {
  std::vector<TRect> rects;
  const TKeptPicture now = BandPictureState(*this, ViewPort, Clip, Width, Height);
  if (PaintBands.empty() || PaintBandsWhole || Scrolled || !KeptPicture.Valid || Paged || Transparent ||
      NeedFullRepaint() || Changed || NeedRecalc || SubscribedtoAnimation || HasAnimatedImages)
    return rects;
  TKeptPicture kept = KeptPicture;
  kept.Valid = false;
  if (!(kept == now)) return rects;
  // Bitmap coordinates: the clip's corner is the origin.
  const double scale = Scene.Scale;
  const double originY = ViewPort.Top - Clip.Top + static_cast<double>(FDocOffsetY) * scale;
  const int w = Clip.Right - Clip.Left, h = Clip.Bottom - Clip.Top;
  for (const auto& [top, bottom] : PaintBands) {
    const int t = std::max(0, FloorInt(originY + top * scale));
    const int b = std::isfinite(bottom) ? std::min(h, CeilInt(originY + bottom * scale)) : h;
    if (t < b) rects.push_back(TRect{0, t, w, b});
  }
  // Bands wholly outside the view change nothing on it; a band must still
  // be painted for the paint to count as one.
  if (rects.empty()) rects.push_back(TRect{0, 0, 0, 0});
  return rects;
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
