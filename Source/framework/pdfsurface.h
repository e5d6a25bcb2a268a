// TPdfSurface: a cairo PDF surface with its drawing context and canvas,
// writing the document into a TStream (or nowhere). A stream's exception
// cannot cross cairo's C callback: it is kept and raised again by the call
// that made cairo write.
#pragma once

#include <exception>
#include <memory>

#include "base/stream.h"
#include "framework/canvas.h"

struct _cairo_surface;

namespace ht {

class TPdfSurface {
 public:
  // The largest page side a PDF reader accepts, in points.
  static constexpr double kMaxPageSide = 14400;

  // A first page of WidthPt x HeightPt points; user units are 72 / DPI
  // points (one device pixel at DPI). Stream null discards the output.
  TPdfSurface(TStream* Stream, double WidthPt, double HeightPt, double DPI);
  TPdfSurface(const TPdfSurface&) = delete;
  TPdfSurface& operator=(const TPdfSurface&) = delete;
  ~TPdfSurface();

  // A page side cut to 1 .. kMaxPageSide points; one that is not a number
  // becomes 1.
  static double ClampSide(double Pt);

  TCanvas* Canvas() const { return FCanvas.get(); }
  // Size of the next page; call before anything is drawn on it.
  void SetPageSize(double WidthPt, double HeightPt);
  // Ends the current page.
  void ShowPage();
  // Ends the document and writes its last bytes; raises the stream's
  // error, or ECanvasException when cairo failed otherwise.
  void Finish();

 private:
  void Check();

  std::exception_ptr FError;
  _cairo_surface* FSurface = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  bool FFinished = false;
};

}  // namespace ht
