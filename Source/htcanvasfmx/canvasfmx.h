// THtCanvasFMX: the drawing surface on the framework canvas, the process's
// default surface. A scene paints either straight onto a framework canvas
// or into a scene bitmap that is kept from paint to paint; a scrolled view
// shifts the bitmap's old pixels and repaints only the strips the scroll
// uncovered.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "htcanvas/canvas.h"

namespace ht {

class TBlurCache;

class THtCanvasFMXClass : public THtCanvasClass {
 public:
  using THtCanvasClass::THtCanvasClass;
  const THtBrushClass* BrushClass() const override;
  const THtPenClass* PenClass() const override;
  const THtImageClass* ImageClass() const override;
  const THtPathClass* PathClass() const override;
  const THtBitmapClass* BitmapClass() const override;
  const THtFontClass* FontClass() const override;
  // Pages for printing and export are recorded on THtMetaCanvasFMX.
  const THtCanvasClass* PrintCanvasClass() const override;
  // The process-wide collection (made on first use, freed at shutdown).
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  THtStringList* FontNameList() const override;
  // The system's families, each once; none beginning with "@".
  void GetFonts(TStringList& List) const override;
  // A range reaching outside s is cut to s; the range is shaped with the
  // characters either side of it (kerning into them counts), and widths
  // are cached per font under the range and those neighbours, letter
  // spacing added to every answer.
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const override;
  // Shapes the whole text once where a run's width is not cached yet, so
  // kerning between runs (a word and the punctuation or space after it)
  // counts; each width is cached as MeasureString would cache it.
  void MeasureRuns(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                   THtTextRuns* Runs) const override;
  THtCanvasFlags GetFlags() const override;
  // Any name: the text engine substitutes a face for a missing one.
  bool HasFont(const String& FontName) const override;
  // PNG bytes of the image list's item Index at the scale nearest to the
  // screen's; empty when there is no such bitmap.
  THtBytes ImageListItemtoBytes(TObject* ImageList, int Index) const override;
};

class THtCanvasFMX : public THtCanvas {
  HT_CLASS(THtCanvasFMX, THtCanvasFMXClass)
 public:
  THtCanvasFMX();
  ~THtCanvasFMX() override;

  void DrawTiledImage(THtImage* Image, float TileW, float TileH, const TRectF& R,
                      const TPointF& Origin, bool RepeatX, bool RepeatY, float Opacity,
                      float Radius) override;
  // Raises EInvalidCast when the scene has no bitmap and its Canvas is not a
  // framework canvas.
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  // Raises "Restore from empty FMX state stack" without an open level.
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  // Clips to the exact path by its own fill rule.
  void IntersectClip(const THtPath* ClipPath) override;
  void SetSmoothingMode(bool Smooth) override;
  void SetCompositingMode(bool ModeOver) override;
  void DrawPath(THtPen* Pen, const THtPath* Path) override;
  void FillPath(THtBrush* Brush, const THtPath* Path) override;
  bool PointInPath(float X, float Y, const THtPath* Path) override;
  bool PointOnPath(float X, float Y, const THtPath* Path, float w) override;
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override;
  void DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle,
               float SweepAngle) override;
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override;
  // Baseline at R.Top + the font's ascent, snapped to device pixels when
  // the matrix only scales and translates; right-to-left text ends at
  // R.Right; vertical writing modes are drawn rotated about R's corner.
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override;
  // The spacing added to each character of a text Width wide drawn in R:
  // the room paged layout leaves after it, on a target that keeps text.
  double TextRoom(const TRectF& R, double Width, int Count, const THtTextStyle& TextStyle) const;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) override;
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) override;
  void Clear(uint32_t AColor) override;

  // One open state level: the framework state saved at the level's first
  // clip change, and the framework matrix at the save.
  struct TStateEntry {
    std::optional<TCanvasSaveState> Saved;
    TMatrix Matrix;
  };

  TCanvas* Canvas = nullptr;  // not owned
  std::vector<TStateEntry> StateStack;
  String FClipRegionData;
  TRect FViewPort;
  TRect FClipRect;
  std::vector<TRectF> FClipRects;
  float FSceneScale = 1.0f;
  std::unique_ptr<TBitmap> FBackBuffer;
  // The colour the scene's bitmap was filled with as the scene began,
  // until the first Clear.
  std::optional<uint32_t> FStartColor;
  // Cached shadow bitmaps; never made by the surface, freed with it.
  std::unique_ptr<TBlurCache> FBlurCache;

 private:
  TBitmap* SceneBitmap() const;
  bool Drawing() const { return Canvas != nullptr; }
};

// Start-up stores THtCanvasFMX as the default surface class; shutdown takes
// it back. Counted like the drawing unit's own pair. The shared font
// collection outlives the shutdown: documents still alive keep their fonts.
void HtCanvasFMXStartup();
void HtCanvasFMXShutdown();

}  // namespace ht
