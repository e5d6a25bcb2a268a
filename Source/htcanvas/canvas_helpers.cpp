// The drawing operations the base surface builds on its primitives
// (DrawPath, FillPath, DrawString): lines, arcs, ellipses, rectangles,
// rounded rectangles, form-control glyphs, wavy underlines, text shadows and
// tiled images and CSS background images. Each temporary path, pen or brush is freed even when a
// drawing call raises.
#include <algorithm>
#include <cmath>
#include <memory>

#include "htcanvas/canvas.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/shadowcache.h"
#include "htmlcss/background.h"

namespace ht {

namespace {

std::unique_ptr<THtPath> NewPath(const THtCanvas* C) {
  return std::unique_ptr<THtPath>(C->PathClass()->Create(false));
}

}  // namespace

THtCanvas::THelperPath::THelperPath(THtCanvas* C) : FCanvas(C), FKept(!C->FHelperPathLent) {
  if (!FKept) {
    FPath = C->PathClass()->Create(false);
    return;
  }
  if (!C->FHelperPath) C->FHelperPath = C->PathClass()->Create(false);
  FPath = C->FHelperPath;
  FPath->Clear();
  C->FHelperPathLent = true;
}

THtCanvas::THelperPath::~THelperPath() {
  if (FKept)
    FCanvas->FHelperPathLent = false;
  else
    delete FPath;
}

void THtCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  THelperPath p(this);
  p->AddLine(x1, y1, x2, y2);
  DrawPath(Pen, p.get());
}

void THtCanvas::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle,
                        float SweepAngle) {
  THelperPath p(this);
  p->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
  DrawPath(Pen, p.get());
}

void THtCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  THelperPath p(this);
  p->AddArc(X, Y, w, h, 0, 359.9f, 1.0f);
  p->CloseFigure();
  FillPath(Brush, p.get());
}

void THtCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  THelperPath p(this);
  p->AddArc(X, Y, w, h, 0, 360, 1.0f);
  p->CloseFigure();
  DrawPath(Pen, p.get());
}

void THtCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  THelperPath p(this);
  p->AddRectangle(X, Y, w, h);
  FillPath(Brush, p.get());
}

void THtCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  THelperPath p(this);
  p->AddRectangle(X, Y, w, h);
  DrawPath(Pen, p.get());
}

void THtCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  const float pw = Pen ? Pen->Width() : 0;
  const float hw = pw / 2;
  const float dx = std::min(2 * RadiusX, R.Width());
  const float dy = std::min(2 * RadiusY, R.Height());
  const float L = R.Left + hw, T = R.Top + hw, Rr = R.Right - hw, B = R.Bottom - hw;
  if (2 * RadiusX >= Rr - L && RadiusY >= 0) {
    DrawEllipse(Pen, R.Left, R.Top, R.Width(), R.Height());
    return;
  }
  // Each arc overlaps its neighbouring lines by pw degrees at both ends.
  // The four arcs are stroked as DrawArc strokes them, through the helper
  // path (a surface with its own DrawArc overrides this too).
  const float sweep = 90 + 2 * pw;
  auto drawArc = [&](float X, float Y, float Start) {
    THelperPath arc(this);
    arc->AddArc(X, Y, dx, dy, Start, sweep, 1.0f);
    DrawPath(Pen, arc.get());
  };
  drawArc(L - hw, T - hw, 180 - pw);
  DrawLine(Pen, std::min(L + RadiusX, (L + Rr) / 2), T, std::max((L + Rr) / 2, Rr - RadiusX), T);
  drawArc(Rr - dx - hw, T - hw, 270 - pw);
  DrawLine(Pen, Rr, T + RadiusY, Rr, B - RadiusY);
  drawArc(Rr - dx - hw, B - dy - hw, 360 - pw);
  DrawLine(Pen, Rr - RadiusX, B, L + RadiusX, B);
  drawArc(L - hw, B - dy - hw, 90 - pw);
  DrawLine(Pen, L, T + RadiusY, L, B - RadiusY);
}

void THtCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  if (RadiusX == 0 && RadiusY == 0) {
    FillRectangle(Brush, R);
    return;
  }
  THelperPath p(this);
  p->AddRoundRect(R, RadiusX, RadiusY);
  FillPath(Brush, p.get());
}

namespace {

uint32_t GlyphPenColor(bool HOver, bool Disabled) {
  if (Disabled) return 0xFFAAAAAA;
  if (HOver) return 0xFF000050;
  return 0xFF000000;
}

}  // namespace

void THtCanvas::DrawCheck(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                          bool Disabled) {
  (void)DPI;
  (void)Active;
  std::unique_ptr<THtPen> pen(PenClass()->Create(0xFF000000, 1.0f));
  pen->SetColor(GlyphPenColor(HOver, Disabled));
  DrawRectangle(pen.get(), R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2);
  if (Checked) {
    pen->SetWidth(2);
    DrawLine(pen.get(), R.Left + 4, R.Bottom - 8, R.Left + 6, R.Bottom - 5);
    DrawLine(pen.get(), R.Left + 6, R.Bottom - 5, R.Left + 11, R.Top + 3);
  }
}

void THtCanvas::DrawRadio(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                          bool Disabled) {
  (void)DPI;
  (void)Active;
  std::unique_ptr<THtPen> pen(PenClass()->Create(0xFF000000, 1.0f));
  pen->SetColor(GlyphPenColor(HOver, Disabled));
  std::unique_ptr<THtBrush> brush(BrushClass()->Create(0xFF000000));
  DrawEllipse(pen.get(), R.Left, R.Top, R.Width() - 3, R.Height() - 3);
  if (Checked) FillEllipse(brush.get(), R.Left + 3, R.Top + 3, R.Width() - 9, R.Height() - 9);
}

void THtCanvas::DrawButton(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                           bool Disabled) {
  (void)DPI;
  (void)Checked;
  (void)Disabled;
  std::unique_ptr<THtPen> pen(PenClass()->Create(Active ? 0xFF505090 : 0xFF909090, 1.0f));
  std::unique_ptr<THtBrush> brush(BrushClass()->CreateGradient(R, 0, 0, 1.0f, R));
  uint32_t top, bottom;
  if (Active) {
    top = 0xFFE3F9FF;
    bottom = 0xFFA5D0E5;
  } else if (HOver) {
    top = 0xFFE3F9FF;
    bottom = 0xFFBADFF0;
  } else {
    top = 0xFFEEEEEE;
    bottom = 0xFFDDDDDD;
  }
  // Two stops at 0.5 make a hard edge between the two halves.
  brush->SetGradientColors(TSingleArray{0, 0.5f, 0.5f, 1}, TCardinalArray{top, top, bottom, bottom});
  FillRoundRect(brush.get(), R, 5, 5);
  RoundRect(pen.get(), R, 5, 5);
}

void THtCanvas::DrawWavyLine(float x1, float y1, float x2, float y2, THtPen* Pen) {
  (void)y2;
  auto p = NewPath(this);
  p->MoveTo(x1, y1 + 1);
  // Counted in double so the step still moves x far from the origin, and
  // capped (a line 390,000 units long) so an absurd width cannot exhaust
  // memory; an end that is not finite gives no zigzag.
  double x = x1;
  constexpr int kMaxZigzags = 65536;
  const bool finite = std::isfinite(x1) && std::isfinite(x2);
  for (int n = 0; finite && x2 > x && n < kMaxZigzags; ++n) {
    x += 3;
    p->LineTo(static_cast<float>(std::min(x, static_cast<double>(x2))), y1 - 1);
    x += 3;
    if (x2 > x) p->LineTo(static_cast<float>(x), y1 + 1);
  }
  DrawPath(Pen, p.get());
}

void THtCanvas::DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle,
                               THtFont* Font, float HOffset, float VOffset, float Blur,
                               uint32_t ShadowColor) {
  (void)Blur;
  THtTextStyle shadow = TextStyle;
  shadow.Color = ShadowColor;
  DrawString(s, TRectF{R.Left + HOffset, R.Top + VOffset, R.Right + HOffset, R.Bottom + VOffset},
             Font, shadow, 1, -1);
  DrawString(s, R, Font, TextStyle, 1, -1);
}

double TilePhase(float Origin, float Tile) {
  double g = Origin - std::trunc(static_cast<double>(Origin) / Tile) * Tile;
  if (g < 0) g += Tile;
  return std::isfinite(g) ? g : 0;
}

void THtCanvas::DrawTiledImage(THtImage* Image, float TileW, float TileH, const TRectF& R,
                               const TPointF& Origin, bool RepeatX, bool RepeatY, float Opacity,
                               float Radius) {
  (void)Radius;
  // A tile without size (or a non-finite one) would never cover the area.
  if (!(TileW > 0) || !(TileH > 0) || !std::isfinite(TileW) || !std::isfinite(TileH)) return;
  const double gx = TilePhase(Origin.X, TileW), gy = TilePhase(Origin.Y, TileH);
  // The grid starts gx (gy) before the box, so the phase counts towards the
  // tiles needed: without it a strip at the right (bottom) stays uncovered.
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  const double cols = RepeatX ? std::ceil((static_cast<double>(R.Width()) + gx) / TileW) : 1;
  const double rows = RepeatY ? std::ceil((static_cast<double>(R.Height()) + gy) / TileH) : 1;
  if (!(cols > 0) || !(rows > 0)) return;
  // Tiny tiles over a huge box would ask for millions of draws (and, on a
  // recording surface, as many records): the grid is cut off at a bound.
  int64_t left = kMaxImageTiles;
  const int64_t nrows = static_cast<int64_t>(std::min(rows, static_cast<double>(kMaxImageTiles)));
  const int64_t ncols = static_cast<int64_t>(std::min(cols, static_cast<double>(kMaxImageTiles)));
  for (int64_t i = 0; i < nrows && left > 0; ++i)
    for (int64_t m = 0; m < ncols && left > 0; ++m, --left) {
      const float l = static_cast<float>(R.Left + m * static_cast<double>(TileW) - gx);
      const float t = static_cast<float>(R.Top + i * static_cast<double>(TileH) - gy);
      DrawImage(Image, TRectF{l, t, l + TileW, t + TileH}, Opacity);
    }
}

// Images are drawn by backends; the base draws only pictures whose content
// is a recording (a page or a drawing made from HTML), by replaying it.
void THtCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  auto* list = Image ? ObjectAs<THtMetaList>(Image->Content) : nullptr;
  if (!list) return;
  // A recording that shows itself (directly or through other pictures)
  // would replay without end.
  static thread_local int depth = 0;
  constexpr int kMaxNesting = 16;
  if (depth >= kMaxNesting) return;
  struct TDepth {
    TDepth() { ++depth; }
    ~TDepth() { --depth; }
  } guard;
  SaveState();
  try {
    IntersectClip(R);
    if (R.Left != 0 || R.Top != 0) TranslateTransform(R.Left, R.Top);
    if (Image->Width != 0 && std::nearbyint(R.Width()) != Image->Width) {
      const float f = R.Width() / static_cast<float>(Image->Width);
      ScaleTransform(f, f);
    }
    list->Play(this, Opacity);
  } catch (...) {
    RestoreState();
    throw;
  }
  RestoreState();
}

namespace {

// Where a background image sits on one axis, from the box start: centre and
// the far keyword align it inside the box, a length moves it by its whole
// pixels, anything else (auto, the near keyword) leaves it at the start.
float BackgroundOffset(const TMeasure& Pos, TMeasureFlag Far, TMeasureFlag Near, float Extent,
                       float Size) {
  if (Pos.Flags.Contains(mfCenter)) return (Extent - Size) / 2;
  if (Pos.Flags.Contains(Far)) return Extent - Size;
  if (Pos.Flags.Contains(mfNotAuto) && !Pos.Flags.Contains(Near))
    return static_cast<float>(Pos.ToIntPixels());
  return 0;
}

}  // namespace

void THtCanvas::FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX,
                          float OriginDeltaY, const TElementBackground* Background, float Opacity,
                          float Radius) {
  if (!Image || Image->Width <= 0 || Image->Height <= 0) return;
  // Without a background record the initial values apply (repeat, auto).
  static const TElementBackground initial;
  const TElementBackground& bg = Background ? *Background : initial;
  TRectF r = R;
  const bool fit = bg.SizeKind == bsCover || bg.SizeKind == bsContain;
  float w, h;
  if (fit) {
    const float ratio = static_cast<float>(Image->Width) / static_cast<float>(Image->Height);
    const bool contain = bg.SizeKind == bsContain;
    if (r.Height() * ratio > r.Width()) {
      if (contain) {
        w = r.Width();
        h = w / ratio;
      } else {
        h = r.Height();
        w = h * ratio;
      }
    } else if (contain) {
      h = r.Height();
      w = h * ratio;
    } else {
      w = r.Width();
      h = w / ratio;
    }
  } else {
    w = static_cast<float>(Image->Width);
    h = static_cast<float>(Image->Height);
    if (bg.SizeWidth.Flags.Contains(mfNotAuto)) w = static_cast<float>(bg.SizeWidth.ToIntPixels());
    if (bg.SizeHeight.Flags.Contains(mfNotAuto))
      h = static_cast<float>(bg.SizeHeight.ToIntPixels());
  }
  // An image of no (or negative, or undefined) size shows nothing.
  if (!(w > 0) || !(h > 0)) return;
  const float px = BackgroundOffset(bg.PositionX, mfRight, mfLeft, r.Width(), w);
  const float py = BackgroundOffset(bg.PositionY, mfBottom, mfTop, r.Height(), h);
  if (fit) {
    DrawImage(Image, TRectF{r.Left + px, r.Top + py, r.Left + px + w, r.Top + py + h}, Opacity);
    return;
  }
  if (bg.Repeat == brNoRepeat) {
    const float l = r.Left + px - OriginDeltaX, t = r.Top + py - OriginDeltaY;
    DrawImage(Image, TRectF{l, t, l + w, t + h}, Opacity);
    return;
  }
  const bool repeatX = bg.Repeat == brRepeat || bg.Repeat == brRepeatX;
  const bool repeatY = bg.Repeat == brRepeat || bg.Repeat == brRepeatY;
  // On a repeating axis the position is the phase of the tile grid (the grid
  // still covers the whole box); on the other axis the box start moves.
  TPointF origin{OriginDeltaX, OriginDeltaY};
  if (repeatX)
    origin.X -= px;
  else
    r.Left += px;
  if (repeatY)
    origin.Y -= py;
  else
    r.Top += py;
  DrawTiledImage(Image, w, h, r, origin, repeatX, repeatY, Opacity, Radius);
}

}  // namespace ht
