// The screen surface's drawing operations other than text: lines, arcs,
// ellipses, rectangles, paths, bitmaps, images and tiled images, the blur
// of a rectangle and the two path hit tests. Shapes are drawn at opacity 1
// (transparency lives in the colours).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "htcanvas/blur.h"
#include "htcanvas/metacanvas.h"
#include "htcanvasfmx/attributesfmx.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/imagefmx.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// The framework stroke of a pen: a screen pen's own, otherwise one made
// from the abstract pen (kept in Scratch).
TStrokeBrush* StrokeOf(THtPen* Pen, std::unique_ptr<TStrokeBrush>& Scratch) {
  if (!Pen) return nullptr;
  if (auto* p = ObjectAs<THtPenFMX>(Pen)) return p->Pen.get();
  Scratch = std::make_unique<TStrokeBrush>(bkSolid, Pen->Color());
  Scratch->Thickness = Pen->Width();
  Scratch->Join = Pen->LineJoin() == ljBevel ? sjBevel : Pen->LineJoin() == ljRound ? sjRound : sjMiter;
  if (!Pen->Dashes.empty())
    Scratch->SetCustomDash(std::vector<double>(Pen->Dashes.begin(), Pen->Dashes.end()), 0);
  return Scratch.get();
}

TBrush* BrushOf(THtBrush* Brush, std::unique_ptr<TBrush>& Scratch) {
  if (!Brush) return nullptr;
  if (auto* b = ObjectAs<THtBrushFMX>(Brush)) return b->Brush.get();
  Scratch = std::make_unique<TBrush>(bkSolid, Brush->Color());
  return Scratch.get();
}

TRectD Box(float X, float Y, float w, float h) {
  return TRectD{X, Y, X + static_cast<double>(w), Y + static_cast<double>(h)};
}

bool Near(double A, double B) { return std::fabs(A - B) <= 1; }

}  // namespace

void THtCanvasFMX::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (Drawing() && s) Canvas->DrawLine(TPointD{x1, y1}, TPointD{x2, y2}, 1, *s);
}

void THtCanvasFMX::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle,
                           float SweepAngle) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (Drawing() && s)
    Canvas->DrawArc(TPointD{X + w / 2.0, Y + h / 2.0}, TPointD{w / 2.0, h / 2.0}, StartAngle,
                    SweepAngle, 1, *s);
}

void THtCanvasFMX::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  std::unique_ptr<TBrush> scratch;
  TBrush* b = BrushOf(Brush, scratch);
  if (Drawing() && b) Canvas->FillEllipse(Box(X, Y, w, h), 1, *b);
}

void THtCanvasFMX::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (Drawing() && s) Canvas->DrawEllipse(Box(X, Y, w, h), 1, *s);
}

void THtCanvasFMX::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  std::unique_ptr<TBrush> scratch;
  TBrush* b = BrushOf(Brush, scratch);
  if (Drawing() && b) Canvas->FillRect(Box(X, Y, w, h), 0, 0, 0, 1, *b, ctRound);
}

void THtCanvasFMX::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (!s) return;
  // The stroke stays inside the rectangle, with square corners; the pen
  // keeps these settings.
  s->Cap = scFlat;
  s->Join = sjMiter;
  const double p = s->Thickness / 2;
  if (Drawing())
    Canvas->DrawRect(TRectD{X + p, Y + p, X + w - p, Y + h - p}, 0, 0, 0, 1, *s, ctRound);
}

void THtCanvasFMX::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (!Drawing() || !s) return;
  const double p = s->Thickness / 2;
  const double rx = std::min<double>(RadiusX, R.Width() / 2.0);
  const double ry = std::min<double>(RadiusY, R.Height() / 2.0);
  Canvas->DrawRect(TRectD{R.Left + p, R.Top + p, R.Right - p, R.Bottom - p}, rx, ry, AllCorners,
                   1, *s, ctRound);
}

void THtCanvasFMX::DrawPath(THtPen* Pen, const THtPath* Path) {
  std::unique_ptr<TStrokeBrush> scratch;
  TStrokeBrush* s = StrokeOf(Pen, scratch);
  if (!Drawing() || !s || !Path) return;
  if (auto* p = ObjectAs<THtPathFMX>(Path))
    Canvas->DrawPath(p->Path, 1, *s);
  else
    Canvas->DrawPath(FrameworkPathOf(Path), 1, *s);
}

void THtCanvasFMX::FillPath(THtBrush* Brush, const THtPath* Path) {
  std::unique_ptr<TBrush> scratch;
  TBrush* b = BrushOf(Brush, scratch);
  if (!Drawing() || !b || !Path) return;
  if (auto* p = ObjectAs<THtPathFMX>(Path))
    Canvas->FillPath(p->Path, 1, *b);
  else
    Canvas->FillPath(FrameworkPathOf(Path), 1, *b);
}

bool THtCanvasFMX::PointInPath(float X, float Y, const THtPath* Path) {
  if (!Path) return false;
  return PathContainsPoint(FrameworkPathOf(Path), TPointD{X, Y});
}

bool THtCanvasFMX::PointOnPath(float X, float Y, const THtPath* Path, float w) {
  if (!Path) return false;
  // Within the stroke of width w; points beyond the stroke's reach are
  // turned away before the outline is built.
  return PathStrokeContainsPoint(FrameworkPathOf(Path), TPointD{X, Y}, w);
}

void THtCanvasFMX::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR,
                              float Opacity) {
  auto* b = ObjectAs<THtBitmapFMX>(B);
  if (!Drawing() || !b) return;
  const TBitmap& bmp = *b->Bitmap;
  const bool ownSize = Near(DestR.Width() * Canvas->Matrix().m11, bmp.Width());
  Canvas->DrawBitmap(bmp, ToRectD(RectToRectF(SrcR)), ToRectD(DestR), Opacity, ownSize);
}

void THtCanvasFMX::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  if (!Image) return;
  if (ObjectAs<THtMetaList>(Image->Content)) {
    // A recorded drawing is played into R, scaled alike on both axes.
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  auto* img = ObjectAs<THtImageFMX>(Image);
  if (!Drawing() || !img) return;
  img->SyncFrame();
  TBitmap* bmp = img->Bitmap();
  if (!bmp || bmp->IsEmpty()) return;
  // Under a path clip the clip itself keeps the picture inside the path.
  const double scale = std::fabs(FCurrentMatrix.a11()) + std::fabs(FCurrentMatrix.a12());
  const bool ownSize = Near(R.Width() * scale, Image->Width);
  Canvas->DrawBitmap(*bmp, TRectD{0, 0, double(bmp->Width()), double(bmp->Height())},
                     ToRectD(R), Opacity, ownSize);
}

void THtCanvasFMX::DrawTiledImage(THtImage* Image, float TileW, float TileH, const TRectF& R,
                                  const TPointF& Origin, bool RepeatX, bool RepeatY,
                                  float Opacity, float Radius) {
  if (!Image) return;
  if (ObjectAs<THtMetaList>(Image->Content)) {
    SaveState();
    try {
      IntersectClip(R);
      THtCanvas::DrawTiledImage(Image, TileW, TileH, R, Origin, RepeatX, RepeatY, Opacity,
                                Radius);
    } catch (...) {
      RestoreState();
      throw;
    }
    RestoreState();
    return;
  }
  auto* img = ObjectAs<THtImageFMX>(Image);
  if (!Drawing() || !img) return;
  if (!(TileW > 0) || !(TileH > 0) || !std::isfinite(TileW) || !std::isfinite(TileH)) return;
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  img->SyncFrame();
  TBitmap* bmp = img->Bitmap();
  if (!bmp || bmp->IsEmpty()) return;
  // The grid anchor of the per-tile drawing: the origin's phase within a
  // tile, before the box.
  const double ax = R.Left - TilePhase(Origin.X, TileW), ay = R.Top - TilePhase(Origin.Y, TileH);
  // The filled area in grid coordinates; an axis that does not repeat
  // keeps its one tile.
  TRectD area{R.Left - ax, R.Top - ay, R.Right - ax, R.Bottom - ay};
  if (!RepeatX) {
    area.Left = std::max(area.Left, 0.0);
    area.Right = std::min(area.Right, double(TileW));
  }
  if (!RepeatY) {
    area.Top = std::max(area.Top, 0.0);
    area.Bottom = std::min(area.Bottom, double(TileH));
  }
  if (!(area.Width() > 0) || !(area.Height() > 0)) return;
  TBrush brush(bkBitmap, 0);
  brush.Bitmap.Bitmap = bmp;
  brush.Bitmap.WrapMode = wmTile;
  brush.Bitmap.TileWidth = TileW;
  brush.Bitmap.TileHeight = TileH;
  SaveState();
  try {
    TranslateTransform(static_cast<float>(ax), static_cast<float>(ay));
    Canvas->FillRect(area, Radius, Radius, AllCorners, Opacity, brush, ctBevel);
  } catch (...) {
    RestoreState();
    throw;
  }
  RestoreState();
}

void THtCanvasFMX::BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) {
  (void)BorderPath;
  TBitmap* bmp = SceneBitmap();
  if (!Drawing() || !bmp || bmp->IsEmpty() || !std::isfinite(BlurRadius)) return;
  const int radius = RoundEven(std::clamp(BlurRadius, 0.0f, 65536.0f));
  THtMatrixData toDevice = InitialMatrix;
  toDevice.Multiply(FCurrentMatrix);
  const TRectF d = toDevice.TransformRect(R);
  if (!std::isfinite(d.Left) || !std::isfinite(d.Top) || !std::isfinite(d.Right) ||
      !std::isfinite(d.Bottom))
    return;
  // The pixels are reached without ending the paint: pending drawing is
  // flushed and the changed pixels marked, so clip and matrix stay.
  TBitmapData px;
  if (RoundEven(R.Width()) == bmp->Width() && RoundEven(R.Height()) == bmp->Height()) {
    if (!bmp->Map(px)) return;
    BlurPixelRect(px.Data, px.Width, px.Height, px.Pitch, RoundRectF(d), radius);
    bmp->Unmap();
    return;
  }
  // A part of the scene: blurred on a copy, which is drawn back through the
  // paint's clip.
  TRect dev = RoundRectF(d);
  dev.Left = std::max(dev.Left, 0);
  dev.Top = std::max(dev.Top, 0);
  dev.Right = std::min(dev.Right, bmp->Width());
  dev.Bottom = std::min(dev.Bottom, bmp->Height());
  if (dev.Right <= dev.Left || dev.Bottom <= dev.Top) return;
  TBitmap part(dev.Width(), dev.Height());
  TBitmapData tp;
  if (!bmp->Map(px) || !part.Map(tp)) return;
  for (int y = 0; y < tp.Height; ++y)
    std::memcpy(tp.ScanLine(y), px.ScanLine(dev.Top + y) + 4 * dev.Left,
                static_cast<size_t>(tp.Width) * 4);
  BlurPixelRect(tp.Data, tp.Width, tp.Height, tp.Pitch, TRect{0, 0, tp.Width, tp.Height}, radius);
  part.Unmap();
  const TCanvasSaveState saved = Canvas->SaveState();
  Canvas->SetMatrix(TMatrix());
  Canvas->DrawBitmap(part, TRectD{0, 0, double(tp.Width), double(tp.Height)},
                     TRectD{double(dev.Left), double(dev.Top), double(dev.Right),
                            double(dev.Bottom)},
                     1, true);
  Canvas->RestoreState(saved);
}

}  // namespace ht
