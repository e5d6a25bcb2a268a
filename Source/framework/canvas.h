// TCanvas: the framework canvas, drawing on a cairo context. One canvas
// draws on a window's context, a printer's or a TBitmap's. Drawing happens
// between BeginScene and EndScene; states saved inside a scene nest, and
// ending the scene drops whatever is still open.
//
// The matrix is kept here as well as in cairo: a matrix that cannot be
// inverted or holds a non-finite number never reaches cairo (a cairo
// context in an error state draws nothing for the rest of its life), and
// while such a matrix is current nothing is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "framework/brush.h"
#include "framework/graphtypes.h"
#include "framework/pathdata.h"

struct _cairo;

namespace ht {

class TBitmap;

HT_EXCEPTION_CLASS(ECanvasException, Exception)

// Clears and bitmap copies that wrote a target's pixels directly, not
// through cairo (for tests).
uint64_t DirectPixelWriteCount();

// A number that changes whenever the clip of any canvas may have changed
// through the canvas (a scene begun or ended, a state restored, a clip
// intersected, a target set or swapped): two equal reads saw the same
// clip on every canvas. Clipping a context directly through Context()
// does not change it.
uint64_t CanvasClipSerial();

// What SaveState saved; handed back to RestoreState.
struct TCanvasSaveState {
  TMatrix Matrix;
  bool MatrixUsable = true;
  int Depth = 0;
};

class TCanvas : public TObject {
  HT_SIMPLE_CLASS(TCanvas)
 public:
  // Draws on Cr and keeps a reference to it.
  explicit TCanvas(_cairo* Cr);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas() override;

  _cairo* Context() const { return FCr; }
  // Device pixels per unit of the target surface.
  double Scale() const;

  // Opens a scene clipped to the union of ClipRects (device units, the
  // matrix ignored); no list or an empty one leaves the clip as it is.
  void BeginScene(const std::vector<TRectD>* ClipRects = nullptr);
  // Closes the innermost scene and flushes the target surface.
  void EndScene();
  int BeginSceneCount() const { return static_cast<int>(FScenes.size()); }

  const TMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TMatrix& M);
  // The new matrix is M followed by the current one (M applies first).
  void MultiplyMatrix(const TMatrix& M);
  bool MatrixUsable() const { return FMatrixUsable; }

  TCanvasSaveState SaveState();
  // Back to the state of S, closing every state saved after it.
  void RestoreState(const TCanvasSaveState& S);
  void IntersectClipRect(const TRectD& R);
  // The bounds of the clip in user coordinates (through the current
  // matrix): nothing drawn falls outside them.
  TRectD ClipBounds() const;
  // The area (user units) of the part of R (user coordinates) inside the
  // clip; R's whole area where the clip is no set of rectangles.
  double ClipArea(const TRectD& R) const;
  // Clips to the exact shape by the path's fill rule.
  void IntersectClipPath(const TPathData& Path);

  // Blending on: new pixels are drawn over the old ones; off: they replace
  // them.
  bool Blending() const { return FBlending; }
  void SetBlending(bool Value);
  void SetAntialias(bool Value);

  // Replaces every pixel inside the clip with the colour.
  void Clear(TAlphaColor Color);
  // The brush of FillRect without a brush argument.
  TBrush& Fill() { return FFill; }

  void DrawLine(const TPointD& P1, const TPointD& P2, double Opacity, const TStrokeBrush& Stroke);
  // Angles in degrees, positive sweeps clockwise on screen.
  void DrawArc(const TPointD& Center, const TPointD& Radius, double StartAngle, double SweepAngle,
               double Opacity, const TStrokeBrush& Stroke);
  void DrawEllipse(const TRectD& R, double Opacity, const TStrokeBrush& Stroke);
  void FillEllipse(const TRectD& R, double Opacity, const TBrush& Brush);
  void DrawRect(const TRectD& R, double XRadius, double YRadius, TCorners Corners, double Opacity,
                const TStrokeBrush& Stroke, TCornerType CornerType = ctRound);
  void FillRect(const TRectD& R, double XRadius, double YRadius, TCorners Corners, double Opacity,
                const TBrush& Brush, TCornerType CornerType = ctRound);
  void FillRect(const TRectD& R, double XRadius, double YRadius, TCorners Corners, double Opacity,
                TCornerType CornerType = ctRound) {
    FillRect(R, XRadius, YRadius, Corners, Opacity, FFill, CornerType);
  }
  void DrawPath(const TPathData& Path, double Opacity, const TStrokeBrush& Stroke);
  void FillPath(const TPathData& Path, double Opacity, const TBrush& Brush);
  // Draws SrcR of the bitmap into DestR; HighSpeed samples the nearest
  // pixel, otherwise the bitmap is filtered.
  void DrawBitmap(const TBitmap& Bitmap, const TRectD& SrcR, const TRectD& DestR, double Opacity,
                  bool HighSpeed);
  // Moves the rows of Picture's target (an ARGB32 image of Width x Height,
  // no scene open) DY rows down (up when negative) and copies them as moved
  // to this canvas at (Left, Top), replacing what is there within the clip:
  // each row is read once for both writes. Rows the move leaves are not
  // copied. Only for unscaled copies to whole pixels of an ARGB32 image;
  // false, with nothing done, otherwise.
  bool MoveRowsShowing(TCanvas& Picture, int Width, int Height, int DY, double Left, double Top);
  // The point lies in the path's fill (path coordinates).
  bool PtInPath(const TPointD& P, const TPathData& Path) const;

  // Exchanges the targets of two canvases with their scenes and states.
  void SwapTarget(TCanvas& Other);
  // Replaces the target context (no scene may be open).
  void SetContext(_cairo* Cr);

 private:
  bool CanDraw() const;
  void ApplyMatrix();
  // Sets the cairo source for Brush over a shape with Bounds; false when the
  // brush paints nothing.
  bool SetSource(const TBrush& Brush, const TRectD& Bounds, double Opacity, bool& OpacityDone);
  bool SetStroke(const TStrokeBrush& Stroke);
  // DrawBitmap's copy of rows: Dest (user units) maps to whole device
  // pixels from (SrcLeft, SrcTop) of the bitmap; false when it does not
  // apply and cairo draws.
  bool CopyRows(const TBitmap& Bitmap, const TRectD& Dest, double SrcLeft, double SrcTop);
  void FillCurrentPath(const TBrush& Brush, const TRectD& Bounds, double Opacity, bool EvenOdd);
  void StrokeCurrentPath(const TStrokeBrush& Stroke, const TRectD& Bounds, double Opacity);
  void RestoreDepth(int Depth);

  _cairo* FCr = nullptr;
  TMatrix FMatrix;
  bool FMatrixUsable = true;
  int FDepth = 0;  // open cairo saves
  std::vector<TCanvasSaveState> FScenes;
  bool FBlending = true;
  TBrush FFill{bkSolid, 0xFF000000};
};

}  // namespace ht
