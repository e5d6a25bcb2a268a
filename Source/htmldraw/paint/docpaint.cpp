// THtDocument: the paint loop. Draw brings the layout up to date and runs
// PaintScene, which decides between the surface's cache, a double buffer
// and direct painting, brackets the root's painting with the surface's
// scene, and adds the resize hint and the blended selection.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "framework/canvas.h"
#include "framework/targetshift.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/paint/bandpaint.h"
#include "htmldraw/paint/positionupdates.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

int RoundInt(double V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(V, -2147483648.0, 2147483647.0)));
}

// A document whose whole picture would exceed this many pixels is not
// painted into the surface's cache: a long document would ask for a bitmap
// of gigabytes.
constexpr double kCachePixelBudget = 64.0 * 1024 * 1024;

TRectF ToRectF(const TRect& R) {
  return TRectF{static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
                static_cast<float>(R.Bottom)};
}

// Sets a flag for a scope, cleared also when the scope is left by an
// exception.
class TFlagScope {
 public:
  explicit TFlagScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  ~TFlagScope() { FFlag = false; }

 private:
  bool& FFlag;
};

// Runs a step when the scope ends unless it was dismissed.
template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F AStep) : FStep(std::move(AStep)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (FActive) FStep();
  }
  void Dismiss() { FActive = false; }

 private:
  F FStep;
  bool FActive = true;
};

// The rows B has beyond the picture of Height rows, painted for the window
// Canvas: a window of the framework takes the picture from any row of B;
// at another screen scale the picture's rows are not whole view units.
int KeptPictureSlack(const THtDocument& D, TObject* Canvas, int Height) {
  return ObjectAs<TCanvas>(Canvas) && D.Surface->ScreenScale() == 1.0f ? Height : 0;
}

// The kept picture of Height rows in B (C its canvas) moves down by DY rows
// (up when negative), as a scroll moves it: within B's slack only its
// origin moves; beyond it the rows move inside B, to the middle of the
// slack, so that the next scrolls either way find room. False, nothing
// moved, where B's pixels cannot be reached.
bool MoveKeptPicture(THtDocument& D, TCanvas& C, int Width, int Height, int DY) {
  const int origin = D.BOrigin - DY;
  if (D.BSlack > 0 && origin >= 0 && origin <= D.BSlack) {
    D.BOrigin = origin;
    return true;
  }
  // Old row r is B's row BOrigin + r and becomes row r + DY, at B's row
  // to + r + DY.
  const int to = D.BSlack / 2;
  int moved = 0;
  if (!ShiftTargetRowsWithin(C, Width, Height + D.BSlack, D.BOrigin, D.BOrigin + Height, to - D.BOrigin + DY, to,
                             to + Height, &moved))
    return false;
  D.LastPaintShiftedArea += int64_t(moved) * Width;
  D.BOrigin = to;
  return true;
}

}  // namespace

void THtDocument::Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, float ADocOffsetX,
                       float ADocOffsetY, uintptr_t AWindowHandle) {
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  if (Changed) {
    CalcStyle(Styles);
    PictureChanged();
  }
  TFlagScope painting(Painting);
  if (Surface->Paged()) DoubleBuffered = false;
  Scene.Canvas = Canvas;
  Scene.ViewPort = AViewPort;
  Scene.ClipRect = AClipRect;
  Scene.OffsetX = ADocOffsetX;
  Scene.OffsetY = ADocOffsetY;
  Scene.Window = AWindowHandle;
  Scene.Scale = Surface->ScaleFactor();
  FDocOffsetX = ADocOffsetX;
  FDocOffsetY = ADocOffsetY;
  if (FCanvasClass->GetFlags().Contains(hcfFullRepaint) && !Paged) Scene.ClipRect = Scene.ViewPort;
  const float k = 96.0f / static_cast<float>(FDPI);
  FViewportRect = TRectF{static_cast<float>(AViewPort.Left), static_cast<float>(AViewPort.Top),
                         AViewPort.Left + AViewPort.Width() * k, AViewPort.Top + AViewPort.Height() * k};
  ClientWidth = RoundInt(FViewportRect.Width());
  if (NeedRecalc) Recalc();
  try {
    PaintScene();
  } catch (...) {
    if (!(Control && ControlIsDesigning(Control))) throw;
  }
}

void THtDocument::Draw(TObject* Canvas, const TRect& DrawRect) {
  const TRect clip{std::max(DrawRect.Left, 0), std::max(DrawRect.Top, 0), DrawRect.Right, DrawRect.Bottom};
  Draw(Canvas, DrawRect, clip, 0, 0, 0);
}

// What one paint decides about its target before it draws: its size, the
// bands to repaint and how the last picture moves with the scroll and the
// edit.
struct THtDocument::TScenePass {
  THtCanvasScene scene;
  TRect clip;
  float scale = 1;
  bool cached = false, buffered = false, clears = false;
  int width = 0, height = 0;
  int shift = 0;
  std::vector<TRect> bands;
  // Where the tint of the block that took it is laid over the kept picture
  // (bitmap coordinates; none: nowhere).
  std::vector<TRect> tint;
  bool surfaceMoves = false;
};

void THtDocument::PaintScene() {
  TScenePass pass;
  pass.scene = Scene;
  ++PaintCount;
  LastPaintCopiedArea = 0;
  LastPaintShiftedArea = 0;
  LastPaintTintArea = 0;
  HasAnimatedImages = false;
  if (BeforePaint) BeforePaint(this);
  if (!Scene.Canvas && !Paged) return;
  const float scale = Surface->ScaleFactor();
  pass.scale = scale;
  pass.cached = Surface->Cached() && !Paged &&
                static_cast<double>(DocumentWidth) * scale * CalcHeight() * scale <= kCachePixelBudget;
  if (pass.cached && fCacheReady && (WholeDocumentCached || DocOffsetY() == CachedOffset.Y)) {
    CachedOffset = TPoint{DocOffsetX(), DocOffsetY()};
    // The picture is copied scrolled; the bars and controls over it are
    // placed for the scroll too (after a scroll alone, those alone).
    UpdateDocumentPositions(this);
    Surface->CachedDraw(Scene.Canvas, ToRectF(Scene.ViewPort), FDocOffsetX, FDocOffsetY, DefaultBackgroundColor,
                        ZoomFactor());
    NeedRepaint = false;
    return;
  }

  if (!RootFlow) RootFlow = NewObject<TFlow>(this);
  pass.clip = Scene.ClipRect;
  const TRect& clip = pass.clip;
  if (auto* c = ObjectAs<TCanvas>(Scene.Canvas)) Surface->SetScreenScale(static_cast<float>(c->Scale()));
  pass.width = RoundInt((clip.Right - clip.Left) * static_cast<double>(Surface->ScreenScale()));
  pass.height = RoundInt((clip.Bottom - clip.Top) * static_cast<double>(Surface->ScreenScale()));
  if (pass.width <= 0 || pass.height <= 0) return;
  NeedRepaint = false;
  SelectionRects.clear();

  pass.buffered = DoubleBuffered && !Paged;
  pass.clears = !Transparent && !Paged && !Flags.Contains(efHasBackground);
  PlanSceneBands(pass);
  PrepareSceneTarget(pass);

  const float savedX = FDocOffsetX, savedY = FDocOffsetY;
  PlaceSceneClip(pass);
  // The cache is painted in document coordinates at scale 1; the target
  // gets the offsets and scale back, also when painting raises.
  TScopeExit restore([&, cached = pass.cached] {
    if (!cached) return;
    FDocOffsetX = savedX;
    FDocOffsetY = savedY;
    Surface->SetScaleFactor(scale);
  });
  PaintSceneRoot(pass);

  if (pass.buffered) {
    ShowBufferedScene(pass);
  } else if (pass.cached) {
    restore.Dismiss();
    FDocOffsetX = savedX;
    FDocOffsetY = savedY;
    Surface->SetScaleFactor(scale);
    Surface->CachedDraw(Scene.Canvas, ToRectF(Scene.ViewPort), FDocOffsetX, FDocOffsetY, DefaultBackgroundColor,
                        scale);
  }
  if (HasAnimatedImages && !SubscribedtoAnimation) SubscribetoAnimation();
  // The host invalidated only the bands, but the picture changed elsewhere
  // too: the whole view is shown on the next frame.
  if (std::exchange(BandsPromised, false) && pass.bands.empty() && OnRepaint) OnRepaint(this);
}

// A band paint repaints only the bands the last edit noted into the picture
// the last paint left in B, moved first when the view scrolled.
void THtDocument::PlanSceneBands(TScenePass& Pass) {
  const TRect& clip = Pass.clip;
  const int width = Pass.width, height = Pass.height;
  const bool keepable = Pass.buffered && !Pass.cached && B && B->Width() == width &&
                        BSlack == KeptPictureSlack(*this, Scene.Canvas, height) && B->Height() == height + BSlack;
  TPictureRowMove rows;
  if (keepable)
    Pass.bands = ScrolledBandRects(*this, Scene.ViewPort, clip, width, height, Scene.ScrollX, Scene.ScrollY,
                                   Pass.shift, &rows, &Pass.tint);
  // The picture's move is mostly a move of its origin in B: the window
  // gets its one copy at the end either way.
  if (Pass.shift != 0) {
    auto* c = ObjectAs<TCanvas>(B->Canvas());
    if (!c || !MoveKeptPicture(*this, *c, width, height, Pass.shift)) {
      Pass.shift = 0;
      Pass.bands.clear();
    }
  }
  // What the layout moved below the edited blocks moves in the picture;
  // else those rows are painted.
  LastPaintMovedRows = 0;
  if (rows.DY != 0 && !Pass.bands.empty()) {
    auto* c = ObjectAs<TCanvas>(B->Canvas());
    int moved = 0;
    if (c && rows.From >= 0 && rows.From < height && std::abs(rows.DY) < height &&
        ShiftTargetRowsWithin(*c, width, height + BSlack, BOrigin + rows.From, BOrigin + height, rows.DY, BOrigin,
                              BOrigin + height, &moved)) {
      LastPaintMovedRows = rows.DY;
      LastPaintShiftedArea += int64_t(moved) * width;
    } else {
      Pass.bands.push_back(rows.Fallback);
    }
  }
  // Otherwise the surface moves the last picture in B by the scroll only
  // when nothing but the scroll changed since: an edit between two
  // scrolled paints is not in the rectangles the scroll uncovers. Else the
  // paint into B is whole. (A direct paint's target is the host's.)
  const bool scrolled = Scene.ScrollX != 0 || Scene.ScrollY != 0;
  Pass.surfaceMoves =
      scrolled && Pass.shift == 0 && keepable && PictureOnlyMoved(*this, Scene.ViewPort, clip, width, height);
  if (Pass.buffered && !Pass.cached && scrolled && Pass.shift == 0 && !Pass.surfaceMoves)
    Pass.scene.ScrollX = Pass.scene.ScrollY = 0;
}

// B sized to the clip when the paint is buffered; the bars and controls
// over the document placed for this paint.
void THtDocument::PrepareSceneTarget(TScenePass& Pass) {
  const int width = Pass.width, height = Pass.height;
  if (Pass.buffered) {
    const int slack = KeptPictureSlack(*this, Scene.Canvas, height);
    if (!B || B->Width() != width || B->Height() != height + slack || BSlack != slack) {
      BOpaque = false;
      BSlack = slack;
      BOrigin = slack / 2;
    }
    if (!B)
      B = FCanvasClass->BitmapClass()->Create(width, height + slack, false);
    else if (B->Width() != width || B->Height() != height + slack)
      B->SetSize(width, height + slack);
    if (Transparent) B->FillRect(TRect{0, 0, width, height + slack}, 0);
    Pass.scene.Canvas = B->Canvas();
    Pass.scene.Bitmap = B;
    Pass.scene.BitmapTop = BOrigin;
  }
  if (!Paged) UpdateDocumentPositions(this);
}

// The scene's clip in the target's coordinates: the cache is painted in
// document coordinates at scale 1 (the offsets are zeroed here and given
// back by the caller), a buffer from the clip's corner.
void THtDocument::PlaceSceneClip(TScenePass& Pass) {
  THtCanvasScene& scene = Pass.scene;
  const TRect& clip = Pass.clip;
  scene.ClipRect = clip;
  if (Pass.cached) {
    TRect local;
    if (DocOffsetY() != CachedOffset.Y) {
      CachedOffset = TPoint{DocOffsetX(), DocOffsetY()};
      local = TRect{0, 0, RoundInt(DocumentWidth * static_cast<double>(Pass.scale)),
                    RoundInt(CalcHeight() * static_cast<double>(Pass.scale))};
      WholeDocumentCached = true;
    } else {
      WholeDocumentCached = false;
      const double top = -static_cast<double>(FDocOffsetY) * Pass.scale;
      local = TRect{0, RoundInt(top), DocumentWidth, RoundInt(top + CalcHeight())};
    }
    FDocOffsetX = 0;
    FDocOffsetY = 0;
    scene.ClipRect = local;
    scene.Scale = 1.0f;
  } else if (Pass.buffered) {
    // The bitmap's origin is the clip's corner.
    scene.ViewPort = TRect{scene.ViewPort.Left - clip.Left, scene.ViewPort.Top - clip.Top,
                           scene.ViewPort.Right - clip.Left, scene.ViewPort.Bottom - clip.Top};
    scene.ClipRect = TRect{0, 0, clip.Right - clip.Left, clip.Bottom - clip.Top};
  }
}

// Paints the root and what goes over it into the target, between the
// surface's BeginScene and EndScene, and keeps the picture when it is whole.
void THtDocument::PaintSceneRoot(TScenePass& Pass) {
  THtCanvasScene& scene = Pass.scene;
  const std::vector<TRect>& bands = Pass.bands;
  const TRect& clip = Pass.clip;
  scene.OffsetX = FDocOffsetX;
  scene.OffsetY = FDocOffsetY;
  scene.EditorMode = EditorMode;
  if (!bands.empty()) {
    scene.UpdateRects.Clear();
    for (const TRect& r : bands) scene.UpdateRects.Add(r);
  }
  LastPaintBanded = !bands.empty();
  LastPaintArea = 0;
  if (LastPaintBanded) {
    for (const TRect& r : bands) LastPaintArea += int64_t(r.Width()) * r.Height();
  } else {
    LastPaintArea = int64_t(clip.Right - clip.Left) * (clip.Bottom - clip.Top);
  }
  if (scene.ScrollX != 0 || scene.ScrollY != 0) {
    const float s = scene.Scale;
    const TRect& vp = scene.ViewPort;
    for (const THtRepaintArea& a : RepaintAreas) {
      const TRectF& r = a.Rect;
      const double dx = a.InViewport ? vp.Left : (FDocOffsetX + vp.Left) * static_cast<double>(s);
      const double dy = a.InViewport ? vp.Top : (FDocOffsetY + vp.Top) * static_cast<double>(s);
      const TRect m{RoundInt(r.Left * s + dx), RoundInt(r.Top * s + dy), RoundInt(r.Right * s + dx),
                    RoundInt(r.Bottom * s + dy)};
      if (a.InViewport || RectsIntersect(m, vp)) scene.AddUpdateRect(m);
    }
  }

  if (BeforeBeginScene) BeforeBeginScene(this, scene);
  // The picture was moved here: the surface must not move it again.
  if (Pass.shift != 0) scene.ScrollX = scene.ScrollY = 0;
  // A bitmap starts from the background the paint clears to: one fill.
  if (Pass.clears) scene.Background = DefaultBackgroundColor;
  Surface->BeginScene(scene);
  TScopeExit endScene([this] { Surface->EndScene(); });
  if (Pass.clears) Surface->Clear(DefaultBackgroundColor);
  if (Paged) {
    DrawFootNotes();
    DrawRunningElements();
    FooterOffset = 0;
  }
  Draw(RootFlow, THtDrawInfo{});
  if (!Paged && SizingElement &&
      (SizingElement->Flags.Contains(efHSizeTracking) || SizingElement->Flags.Contains(efVSizeTracking)))
    DrawResizeHint();
  if (BlendedSelection) DrawBlendedSelection();
  DrawSelectionMarkers();
  Surface->BeforeEndScene();
  if (BeforeEndScene) BeforeEndScene(this, Surface->Scene);
  endScene.Dismiss();
  Surface->EndScene();
  fCacheReady = true;
  if (!bands.empty() && !Pass.tint.empty() && PaintTint) LayTintOver(Pass);
  const bool whole = bands.empty() && !Pass.surfaceMoves && scene.UpdateRects.Empty();
  // B stays opaque through paints of parts of it over the same background.
  if (Pass.buffered && !Pass.cached)
    BOpaque = Pass.clears && (DefaultBackgroundColor >> 24) == 0xFF && (whole || BOpaque);
  // The picture is kept when it is whole: painted whole, by bands into a
  // kept one (moved here or not; a band paint may repaint more than its
  // bands, such as the host's docked band), or moved by the surface while
  // nothing else changed. A whole paint must not have been cut to rects.
  KeepPicture(Pass.buffered && !Pass.cached && !Transparent &&
                  (Pass.surfaceMoves || (bands.empty() ? scene.UpdateRects.Empty()
                                                       : scene.UpdateRects.Count() >= static_cast<int>(bands.size()))),
              Scene.ViewPort, clip, Pass.width, Pass.height);
}

// The tint of the block that took it, drawn alone over the kept picture
// in B, as the paint draws it after the block's content: the band paint
// found that nothing else is painted over the block's frame.
void THtDocument::LayTintOver(TScenePass& Pass) {
  THtCanvasScene scene = Pass.scene;
  scene.UpdateRects.Clear();
  for (const TRect& r : Pass.tint) {
    scene.UpdateRects.Add(r);
    LastPaintTintArea += int64_t(r.Width()) * r.Height();
  }
  scene.ScrollX = scene.ScrollY = 0;
  scene.OverBitmap = true;
  Surface->BeginScene(scene);
  TScopeExit endScene([this] { Surface->EndScene(); });
  TElement* e = PaintTint;
  THtDrawInfo di;
  di.ZIndex = e->FStyle ? e->FStyle->ZIndex : 0;
  di.CX = e->RealLeft();
  di.CY = e->RealTop();
  e->DrawDesignerSelection(di);
}

// B's picture to the window, whole (the window's own clip keeps what the
// paint did not change): from B's origin when B has slack.
void THtDocument::ShowBufferedScene(const TScenePass& Pass) {
  const TRect& clip = Pass.clip;
  const bool blend = !(BOpaque && !Pass.cached);
  auto* window = ObjectAs<TCanvas>(Scene.Canvas);
  // What the copy writes: the window's clip (the damage it repaints) cuts it.
  const double screen = Surface->ScreenScale();
  LastPaintCopiedArea +=
      window ? static_cast<int64_t>(std::llround(
                   window->ClipArea(TRectD{double(clip.Left), double(clip.Top), double(clip.Right), double(clip.Bottom)}) *
                   screen * screen))
             : int64_t(Pass.width) * Pass.height;
  if (BSlack == 0 || !window) {
    B->DrawOnCanvas(Scene.Canvas, ToRectF(clip), 255, blend);
    return;
  }
  // The slack's rows fall outside the clip, which the copy is cut to.
  const std::vector<TRectD> rects{MapRect(
      window->Matrix(), TRectD{double(clip.Left), double(clip.Top), double(clip.Right), double(clip.Bottom)})};
  const float top = static_cast<float>(clip.Top - BOrigin);
  window->BeginScene(&rects);
  try {
    B->DrawOnCanvas(Scene.Canvas,
                    TRectF{static_cast<float>(clip.Left), top, static_cast<float>(clip.Right),
                           top + static_cast<float>(B->Height())},
                    255, blend);
  } catch (...) {
    window->EndScene();
    throw;
  }
  window->EndScene();
}

void THtDocument::RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene) {
  Scene = AScene;
  THtCanvas* own = Surface;
  Surface = ASurface;
  TScopeExit restoreSurface([this, own] { Surface = own; });
  ++PaintCount;
  HasAnimatedImages = false;
  if (BeforePaint) BeforePaint(this);
  NeedRepaint = false;
  if (!RootFlow) RootFlow = NewObject<TFlow>(this);
  const TRect& clip = AScene.ClipRect;
  const int width = RoundInt((clip.Right - clip.Left) * static_cast<double>(Surface->ScreenScale()));
  const int height = RoundInt((clip.Bottom - clip.Top) * static_cast<double>(Surface->ScreenScale()));
  if (width <= 0 || height <= 0) return;
  SelectionRects.clear();
  UpdatePositions();
  Scene.OffsetX = FDocOffsetX;
  Scene.OffsetY = FDocOffsetY;
  const float scale = Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1.0f;
  if (!DoubleBuffered && !Transparent && !Paged && !Flags.Contains(efHasBackground)) {
    Surface->SaveState();
    TScopeExit restore([this] { Surface->RestoreState(); });
    const float l = -static_cast<float>(DocOffsetX()), t = -static_cast<float>(DocOffsetY());
    Surface->IntersectClip(
        TRectF{l, t, l + AScene.ViewPort.Width() / scale, t + AScene.ViewPort.Height() / scale});
    Surface->Clear(DefaultBackgroundColor);
  }
  Surface->SaveState();
  TScopeExit restoreState([this] { Surface->RestoreState(); });
  Surface->MatrixTransform(THtMatrixData::Make(1, 0, 0, 1, static_cast<float>(AScene.ViewPort.Left),
                                               static_cast<float>(AScene.ViewPort.Top)),
                           false);
  const TRect oldClip = Surface->ClipRect();
  Surface->SetClipRect(clip);
  TScopeExit restoreClip([this, oldClip] { Surface->SetClipRect(oldClip); });
  THtMatrixData inv = *Surface->CurrentMatrix();
  inv.Inverse();
  Surface->IntersectClip(inv.TransformRect(ToRectF(clip)));
  Draw(RootFlow, THtDrawInfo{});
}

// --- the blended selection -------------------------------------------------------------------------

namespace {

float Overlap(float A1, float A2, float B1, float B2) { return std::max(0.0f, std::min(A2, B2) - std::max(A1, B1)); }

}  // namespace

void THtDocument::AddSelectionRect(const TRectF& R) {
  std::vector<TRectF>& l = SelectionRects;
  if (!l.empty()) {
    const TRectF& last = l.back();
    const bool rows = Overlap(last.Top, last.Bottom, R.Top, R.Bottom) > 0;
    if (rows && R.Left >= last.Right) {
      l.push_back(R);
      return;
    }
    if (rows && last.Left >= R.Right) {
      l.insert(l.end() - 1, R);
      return;
    }
  }
  auto it = l.end();
  while (it != l.begin() && (it - 1)->Top > R.Top) --it;
  l.insert(it, R);
}

void THtDocument::DrawBlendedSelection() {
  if (SelectionRects.empty()) return;
  // Rectangles of one row that overlap by more than half of the larger
  // height become one.
  std::vector<TRectF> rects;
  for (size_t i = 0; i < SelectionRects.size();) {
    TRectF c = SelectionRects[i++];
    while (i < SelectionRects.size()) {
      const TRectF& n = SelectionRects[i];
      if (n.Left < c.Left ||
          Overlap(c.Top, c.Bottom, n.Top, n.Bottom) <= std::max(c.Height(), n.Height()) / 2)
        break;
      c = TRectF{c.Left, std::min(c.Top, n.Top), std::max(c.Right, n.Right), std::max(c.Bottom, n.Bottom)};
      ++i;
    }
    rects.push_back(c);
  }

  std::unique_ptr<THtPath> p(Surface->PathClass()->Create(false));
  p->SetFillModeWinding(true);
  TRectF c = rects[0];
  p->MoveTo(c.Left, c.Top);
  p->LineTo(c.Right, c.Top);
  p->LineTo(c.Right, c.Bottom);
  // Down the right side.
  for (size_t i = 1; i < rects.size(); ++i) {
    const TRectF& n = rects[i];
    if (n.Right != c.Right) {
      if (n.Top > c.Bottom) p->LineTo(c.Right, n.Top);
      if (c.Bottom > n.Top) {
        if (c.Right > n.Right) {
          const float x = std::max(n.Right, c.Left);
          p->LineTo(x, c.Bottom);
          p->LineTo(x, n.Top);
        } else {
          p->LineTo(c.Left, c.Bottom);
          p->LineTo(c.Left, c.Top);
          p->LineTo(c.Right, c.Top);
          p->LineTo(c.Right, n.Top);
        }
      }
      p->LineTo(n.Right, n.Top);
    }
    p->LineTo(n.Right, n.Bottom);
    c = n;
  }
  p->LineTo(c.Left, c.Bottom);
  p->LineTo(c.Left, c.Top);
  // Up the left side.
  for (size_t i = rects.size() - 1; i-- > 0;) {
    const TRectF& n = rects[i];
    if (n.Bottom > c.Bottom) continue;
    if (n.Left != c.Left) {
      if (n.Bottom <= c.Top) p->LineTo(c.Left, n.Bottom);
      if (n.Bottom > c.Top) {
        if (c.Left >= n.Left) {
          const float y = std::max(n.Top, c.Top);
          const float x = std::min(n.Right, c.Left);
          p->LineTo(c.Left, y);
          p->LineTo(x, y);
          p->LineTo(x, n.Bottom);
        } else {
          p->LineTo(n.Left, c.Top);
        }
      }
      p->LineTo(n.Left, n.Bottom);
    }
    p->LineTo(n.Left, n.Top);
    c = n;
  }
  p->CloseFigure();
  Surface->SetSmoothingMode(false);
  Surface->FillPath(Surface->GetBrush(0x40536DA5), p.get());
  Surface->DrawPath(Surface->GetPen(0xFF536DA5, 1), p.get());
}

// --- the resize hint ---------------------------------------------------------------------------

void THtDocument::DrawResizeHint() {
  TElement* e = SizingElement;
  if (!e) return;
  if (OnShowResizeHint) {
    OnShowResizeHint(e);
    return;
  }
  const TRectF b = e->BorderRect();
  const bool vertical = e->Flags.Contains(efVSizeTracking);
  float x = vertical ? b.Left + 5 : b.Right;
  float y = vertical ? b.Bottom - 20 : b.Top - 20;
  x += e->SurfaceLeft();
  y = std::max(0.0f, y + e->SurfaceTop());

  const float bw = b.Width();
  String text;
  if (auto* cell = ObjectAs<TTableCell>(e)) {
    TElement* table = cell->Table();
    const float tw = table ? table->BorderRect().Width() : 0;
    const bool percent = e->FStyle && e->FStyle->Width().FMUnit == muPercent && !e->FStyle->Width().Auto();
    // A table without width has no percentage to show: its pixels then.
    if (percent && tw > 0 && std::isfinite(bw * 100 / tw))
      text = FormatFloatDot(u"0.#", bw * 100.0 / tw) + u"%";
    else
      text = IntToStr(RoundInt(bw)) + u" px";
  } else if (e->Flags.Contains(efHSizeTracking)) {
    text = IntToStr(e->UserWidth() != 0 ? e->UserWidth() : RoundInt(bw)) + u" px";
  } else {
    text = IntToStr(e->UserHeight() != 0 ? e->UserHeight() : RoundInt(b.Height())) + u" px";
  }

  THtFont* font = FontCollection ? FontCollection->GetFont(u"Arial", 13, {}) : nullptr;
  if (font) font->SetScale(Surface->ScaleFactor());
  THtTextStyle style = THtTextStyle::Default();
  style.Color = 0xFF4040F0;
  Surface->SetSmoothingMode(true);
  Surface->FillRoundRect(Surface->GetBrush(0xE0EEEEEE), TRectF{x - 5, y - 5, x + 70, y + 18}, 10, 10);
  const float w = font ? Surface->MeasureString(text, font, style, 1, 1, -1) : 0;
  const float left = x + (70 - w) / 2;
  Surface->DrawString(text, TRectF{left, y, left + w, y + 18}, font, style, 1, Length(text));
}

}  // namespace ht
