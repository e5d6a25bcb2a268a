// Helpers for the screen canvas tests: a surface painting into a scene
// bitmap or straight onto a framework canvas, pixel read-back and the cairo
// status of the canvas in use.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>

#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "support/bitmap_pixels.h"

namespace ht::test {

// A surface painting into a W x H scene bitmap (its viewport and clip the
// whole bitmap).
struct TBitmapScene {
  std::unique_ptr<THtCanvasFMX> C = std::make_unique<THtCanvasFMX>();
  std::unique_ptr<THtBitmapFMX> B;
  THtCanvasScene S;

  TBitmapScene(int W, int H, float ScreenScale = 1) {
    C->SetScreenScale(ScreenScale);
    B = std::make_unique<THtBitmapFMX>(int(W * ScreenScale), int(H * ScreenScale), false);
    S.ViewPort = TRect{0, 0, W, H};
    S.ClipRect = S.ViewPort;
    S.Bitmap = B.get();
  }
  void Begin(float ScrollX = 0, float ScrollY = 0) {
    S.ScrollX = ScrollX;
    S.ScrollY = ScrollY;
    C->BeginScene(S);
  }
  void End() { C->EndScene(); }
  TBitmap& Bitmap() { return *B->Bitmap; }
  uint32_t At(int X, int Y) { return Pixel(*B->Bitmap, X, Y); }
  cairo_status_t Status() const { return cairo_status(B->Bitmap->Canvas()->Context()); }
  THtPen* Pen(uint32_t Color, float Width) { return C->GetPen(Color, Width); }
  THtBrush* Brush(uint32_t Color) { return C->GetBrush(Color); }
};

// A surface painting straight onto the canvas of a separate W x H target.
struct TDirectScene {
  std::unique_ptr<THtCanvasFMX> C = std::make_unique<THtCanvasFMX>();
  TBitmap Target;
  THtCanvasScene S;

  TDirectScene(int W, int H) : Target(W, H) {
    S.ViewPort = TRect{0, 0, W, H};
    S.ClipRect = S.ViewPort;
    S.Canvas = Target.Canvas();
  }
  void Begin() { C->BeginScene(S); }
  void End() { C->EndScene(); }
  uint32_t At(int X, int Y) { return Pixel(Target, X, Y); }
};

inline std::unique_ptr<THtPath> NewPath(THtCanvas* C) {
  return std::unique_ptr<THtPath>(C->PathClass()->Create(false));
}

}  // namespace ht::test
