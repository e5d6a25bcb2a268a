// TElement: backgrounds. FillBackground paints the colour over the border
// box (or over each line fragment of an inline box), then the background
// image and the linear or radial gradient. The root, the body and the
// document cover the whole visible surface; an opaque colour there is one
// Clear.
//
// Percentages of the background lengths resolve against a base set just
// before use; the bases go back to the element's InnerWidth / InnerHeight
// afterwards, and every saved surface state and temporary path is undone
// by a scope guard, also when painting raises.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/background.h"
#include "htmlcss/borderrecord.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htutils/colors.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

using namespace boxrules;

// Hostile lengths are kept inside any surface's range.
constexpr float kMaxExtent = 1e6f;
constexpr uint32_t kNoColor = 0x1FFFFFFFu;
// The system highlight (index 13) as a Windows colour.
constexpr int32_t kHighlight = static_cast<int32_t>(0xFF00000Du);

float Finite(float V) { return std::isfinite(V) ? std::clamp(V, -kMaxExtent, kMaxExtent) : 0.0f; }

TRectF FiniteRect(const TRectF& R) { return TRectF{Finite(R.Left), Finite(R.Top), Finite(R.Right), Finite(R.Bottom)}; }

bool Paints(uint32_t C) { return C != kNoColor && (C >> 24) != 0; }

// Whole pixels of a length, saturated far outside any box.
float WholePixels(const TMeasure& M) { return std::nearbyint(Finite(M.ToPixels())); }

// Points the percentage bases of a background at the values given and back
// at the element's inner size when the scope ends.
class TPercentBases {
 public:
  TPercentBases(TElementBackground* B, TStyledHTMLNode* E) : FB(B), FE(E) {}
  TPercentBases(const TPercentBases&) = delete;
  TPercentBases& operator=(const TPercentBases&) = delete;
  ~TPercentBases() {
    const float* w = FE ? &FE->InnerWidth : nullptr;
    const float* h = FE ? &FE->InnerHeight : nullptr;
    FB->SizeWidth.Parent = w;
    FB->SizeHeight.Parent = h;
    FB->PositionX.Parent = w;
    FB->PositionY.Parent = h;
  }

 private:
  TElementBackground* FB;
  TStyledHTMLNode* FE;
};

// The displays whose background is painted per line fragment.
bool LineFragments(TElement* E) {
  if (E->IsText()) return true;
  switch (DisplayOf(E)) {
    case dsInline:
    case dsInlineFlex:
    case dsNone:
      return true;
    default:
      return false;
  }
}

bool IsCanvasOwner(TElement* E) {
  THtDocument* d = E->Document;
  return (d && (d->BodyElement == E || d == E)) || E->Container == E;
}

bool FullySelectedCell(TElement* E) {
  THtDocument* d = E->Document;
  return DisplayOf(E) == dsTableCell && d && d->Selection && !d->HideSelection && d->Selection->FullSelected(E);
}

// The stops of a gradient as brush positions (fractions) and colours. The
// positions never go back (a stop before the one preceding it takes that
// one's position) and stay within 0..1, so a backend gets a valid ramp.
void GradientStops(const TGradient& G, float W, float H, float Opacity, TSingleArray& Positions,
                   TCardinalArray& Colors) {
  const bool vertical = !G.Radial && G.Direction == gsBottom;
  float base = vertical ? H : W;
  float last = 0;
  for (const TGradientStop& s : *G.Stops) {
    TMeasure m = s.Position;
    m.Parent = &base;
    float p = 0;
    if (vertical) {
      p = m.FMUnit == muPercent && m.FValue == 100 ? 1.0f : WholePixels(m) / base;
    } else if (std::fabs(base) > 0.5f) {
      p = WholePixels(m) / base;
    }
    if (!std::isfinite(p)) p = 0;
    p = std::max(std::clamp(p, 0.0f, 1.0f), last);
    last = p;
    Positions.push_back(p);
    Colors.push_back(ApplyOpacity(s.Color, Opacity));
  }
}

}  // namespace

void TElement::FillBackground(const THtDrawInfo& DI) {
  TBaseElementStyle* st = FStyle;
  THtDocument* doc = Document;
  THtCanvas* surface = doc ? doc->Surface : nullptr;
  if (!st || !surface) return;
  const bool selectedCell = FullySelectedCell(this);
  if (!(st->BackgroundPresent() || selectedCell) || !BoxInView(DI.CX, DI.CY) || HtSameValue(st->Opacity(), 0))
    return;
  const bool fragments = LineFragments(this);
  TRectF r = DisplayOf(this) == dsInline && LineBlocks && LineBlocks->Count() > 0 ? Rects(0) : BorderRect();
  r = Shifted(r, DI.CX, DI.CY);
  const bool owner = IsCanvasOwner(this);
  if (owner) {
    THtMatrixData inv = *surface->CurrentMatrix();
    inv.Inverse();
    r = inv.TransformRect(RectToRectF(surface->Scene.ViewPort));
  }
  if (doc->Paged && !PositionedOut(PositionOf(this)) && StyleFloat(st) == fNone) {
    if (owner) {
      r = TRectF{MarginLeft, MarginTop, doc->OuterRect.Width() - MarginRight, doc->PageBottom};
    } else {
      r.Top = std::max(r.Top, doc->MarginTop + doc->PaddingTop);
      r.Bottom = std::min(r.Bottom, doc->PageBottom);
    }
  }
  r = FiniteRect(r);

  std::unique_ptr<THtPath> path;
  const uint32_t color = selectedCell ? (WinColorToAlphaColor(kHighlight) & 0x30FFFFFFu) : st->BackgroundColor();
  if (Paints(color)) {
    THtBrush* brush = surface->GetBrush(TElementStyle::ScaleAlpha(color, st->CalculatedOpacity));
    TFreshBorderRecord fresh;
    TBorderRecord& border = TBorderRecord::Kept(st, fresh);
    const bool square = border.OneRadius(0, 0, 1000);
    if (fragments) {
      if (square) surface->SetSmoothingMode(false);
      TSmoothingScope smooth(surface);
      const bool inset = border.Present();
      for (const TRectF& part : LineRects(PaintedLineParts().Count)) {
        TRectF f = Shifted(part, DI.CX, DI.CY);
        if (inset) f = TRectF{f.Left + BorderLeft / 2, f.Top + BorderTop / 2, f.Right - BorderRight / 2,
                              f.Bottom - BorderBottom / 2};
        f = FiniteRect(f);
        if (square) {
          surface->FillRectangle(brush, f);
        } else {
          std::unique_ptr<THtPath> p(GetRadiusPath(f, false));
          if (p) surface->FillPath(brush, p.get());
        }
      }
    } else if (owner && (brush->Color() >> 24) == 0xFF) {
      surface->Clear(brush->Color());
    } else if (square) {
      surface->SetSmoothingMode(false);
      TSmoothingScope smooth(surface);
      surface->FillRectangle(brush, r);
    } else {
      float rx = 0, ry = 0;
      border.MaxRadiusXY(rx, ry);
      rx = Finite(rx);
      ry = Finite(ry);
      surface->SetSmoothingMode(true);
      if (border.OneRadius(rx, ry, 1000)) {
        const float m = std::max(0.0f, std::min(r.Width(), r.Height()) / 2);
        surface->FillRoundRect(brush, r, std::min(rx, m), std::min(ry, m));
      } else {
        path.reset(GetRadiusPath(r, false));
        if (path) surface->FillPath(brush, path.get());
      }
    }
  }

  if (!st->PropertySet.Contains(cspBackgroundImage)) return;
  TElementBackground* bg = st->Background();
  if (!bg->Image.empty()) DrawBackgroundImage(r, st, false, st->CalculatedOpacity);

  if (bg->Gradient.StopCount() == 0) return;
  float w = r.Width(), h = r.Height();
  if (bg->SizeWidth.Flags.Contains(mfNotAuto)) {
    w = WholePixels(bg->SizeWidth);
    r.Right = r.Left + w;
  }
  if (bg->SizeHeight.Flags.Contains(mfNotAuto)) {
    h = WholePixels(bg->SizeHeight);
    r.Bottom = r.Top + h;
  }
  if (!(h > 0) || !(w > 0)) return;
  const TGradient& g = bg->Gradient;
  TSingleArray positions;
  TCardinalArray colors;
  GradientStops(g, w, h, st->CalculatedOpacity, positions, colors);
  std::unique_ptr<THtBrush> brush;
  if (g.Radial) {
    TMeasure mx = g.CenterX, my = g.CenterY;
    mx.Parent = &w;
    my.Parent = &h;
    const float cx = WholePixels(mx), cy = WholePixels(my);
    const float dx = std::max(w - cx, cx), dy = std::max(h - cy, cy);
    const float radius = std::sqrt(dx * dx + dy * dy);
    if (!(radius > 0) || !std::isfinite(radius)) return;
    const float fx = r.Left + cx, fy = r.Top + cy;
    brush.reset(surface->BrushClass()->CreateRadialGradient(0, 0, fx, fy, fx, fy, radius, THtMatrixData()));
    brush->GradientRect = r;
  } else {
    const TRectF box{r.Left, r.Top, r.Left + w, r.Top + h};
    brush.reset(surface->BrushClass()->CreateGradient(box, 0xFF000000u, 0xFF000000u, g.Angle, box));
  }
  brush->SetGradientColors(positions, colors);
  if (!path) path.reset(GetRadiusPath(r, false));
  if (path) surface->FillPath(brush.get(), path.get());
}

void TElement::DrawBackgroundImage(TRectF& R, TBaseElementStyle* Style, bool PreviousPass, float Opacity) {
  THtDocument* doc = Document;
  THtCanvas* surface = doc ? doc->Surface : nullptr;
  if (!Style || !surface || !doc->ShowImages) return;
  TElementBackground* bg = Style->Background();
  bg->Repeat = Style->BackgroundRepeat();
  bg->Attachment = Style->BackgroundAttachment();
  // ImageKey holds the URL the loaded image belongs to.
  if (bg->ImageKey != bg->Image) bg->ImageObject = nullptr;
  if (!bg->ImageObject && !bg->Image.empty()) {
    String url = bg->Image;
    if (url.find(u':') == String::npos && !bg->BaseURL.empty()) url = CombineURL(bg->BaseURL, url);
    bg->ImageObject = doc->GetImage(url, this, surface->GetFlags().Contains(hcfSupportsImageRef));
    // A failed URL is not asked for again.
    if (!bg->ImageObject) bg->Image.clear();
  }
  bg->ImageKey = bg->Image;
  if (bg->Attachment == baFixed) doc->HasFixedAttachment = doc->HasFixedBackground = true;

  float t = 1;
  if (Style->Transitions) Style->TransitionNumber(cspBackgroundImage, t);
  if (!std::isfinite(t)) t = 1;
  t = std::clamp(t, 0.0f, 1.0f);
  const bool crossFade = Style == FStyle && t != 1;
  if (crossFade && !PreviousPass) DrawBackgroundImage(R, Style, true, Opacity);
  // Opacity is the element's CalculatedOpacity, which holds the style's
  // opacity already; only the fade's share is applied here.
  auto* image = static_cast<THtImage*>(PreviousPass ? bg->PrevImageObject : bg->ImageObject);
  const float opacity = Opacity * (PreviousPass ? 1 - t : t);
  if (!image) return;

  TRectF a;
  const bool owner = IsCanvasOwner(this);
  if (owner) {
    a = R;
  } else {
    switch (Style->BackgroundOrigin()) {
      case boContentBox: a = InnerRect(); break;
      case boBorderBox: a = BorderRect(); break;
      default: a = PaddingRect(); break;
    }
  }
  if (DisplayOf(this) == dsInline) a = Shifted(Rects(0), MarginLeft, MarginTop);
  if (doc->BodyElement == this) {
    a.Right = a.Left + doc->OuterRect.Width();
    a.Bottom = a.Top + doc->OuterRect.Height();
  }
  a = FiniteRect(a);
  float aw = a.Width(), ah = a.Height();
  float px = std::max(0.0f, aw - static_cast<float>(image->Width));
  float py = std::max(0.0f, ah - static_cast<float>(image->Height));
  TPercentBases bases(bg, Style->FElement);
  bg->SizeWidth.Parent = &aw;
  bg->SizeHeight.Parent = &ah;
  bg->PositionX.Parent = &px;
  bg->PositionY.Parent = &py;

  TSavedState state(surface);
  a = FiniteRect(Shifted(a, SurfaceLeft(), SurfaceTop()));
  float dx = 0, dy = 0;
  if (bg->Attachment == baFixed) {
    dx = static_cast<float>(doc->DocOffsetX());
    dy = static_cast<float>(doc->DocOffsetY());
  }
  // The colour under the picture; after a cross-fade's first pass it would
  // cover the picture faded out.
  const uint32_t color = Style->BackgroundColor();
  const bool fill = color != 0 && !(crossFade && !PreviousPass);
  if (Style->BorderOneRadius(0, 0, 1000)) {
    surface->IntersectClip(a);
    if (fill) surface->FillRectangle(surface->GetBrush(TElementStyle::ScaleAlpha(color, Opacity)), a);
    surface->FillImage(a, image, dx, dy, bg, opacity, 0);
  } else {
    std::unique_ptr<THtPath> path(GetRadiusPath(a, true));
    if (path) {
      surface->IntersectClip(path.get());
      if (fill) surface->FillPath(surface->GetBrush(TElementStyle::ScaleAlpha(color, Opacity)), path.get());
    }
    surface->FillImage(a, image, dx, dy, bg, opacity, static_cast<float>(Style->MaxBorderRadius()));
  }
  if (image->Animated && !doc->Paged) doc->HasAnimatedImages = true;
}

}  // namespace ht
