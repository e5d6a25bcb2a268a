// The screen surface on cairo: a scrolled repaint of a 1280 x 800 bitmap
// scene against a full repaint of the same scene; a background of 10,000
// tiles as one pattern fill against one image draw per tile (the tiling
// every surface inherits); PNG decoding through the screen image against
// cairo's own PNG loader on the same files.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht {
namespace {

// Times three jobs in two ways each, with the pictures made in memory so that no files are needed.
// The repaint pair shares a scene that keeps its canvas, bitmap and scroll position from one paint
// to the next, so a paint depends on those before it. The tile pair differs only in the drawing
// call between the same scene begin and end. The decoding pair reads one PNG that is encoded once
// and kept.
constexpr int kW = 1280, kH = 800;

// A page of blocks and rules, drawn like a document draws: shapes outside
// the repainted area are skipped.
void PaintPage(THtCanvasFMX& C, float ScrollTop) {
  C.Clear(0xFFFFFFFF);
  THtBrush* brush = C.GetBrush(0xFF000000);
  for (int row = 0; row < 200; ++row) {
    // Rows are 24 pixels apart, so the page is 200 * 24 = 4800 pixels high; with ScrollTop 100,
    // row 5 lands at y = 20.
    const float y = row * 24.0f - ScrollTop;
    for (int col = 0; col < 8; ++col) {
      const TRectF r{20.0f + col * 155, y + 4, 20.0f + col * 155 + 140, y + 20};
      if (!C.DocumentRectInView(r)) continue;
      brush->SetColor(0xFF000000u | uint32_t((row * 37 + col * 91) & 0xFFFFFF));
      C.FillRectangle(brush, r.Left, r.Top, r.Width(), r.Height());
      C.DrawLine(C.GetPen(0xFF808080, 1), r.Left, r.Bottom + 1, r.Right, r.Bottom + 1);
    }
  }
}

struct TPageScene {
  THtCanvasFMX C;
  THtBitmapFMX B{kW, kH, false};
  THtCanvasScene S;
  float Top = 0;
  TPageScene() {
    S.ViewPort = S.ClipRect = TRect{0, 0, kW, kH};
    // The scene holds a plain pointer to the member bitmap, so a copied TPageScene would still
    // point at the bitmap of the first.
    S.Bitmap = &B;
  }
  // Scroll is a step, not a position: it is added to Top and handed to the scene as the same
  // amount, so the shifted old picture and the newly drawn rows line up.
  void Paint(float Scroll) {
    Top += Scroll;
    S.ScrollY = Scroll;
    S.UpdateRects.Clear();
    C.BeginScene(S);
    PaintPage(C, Top);
    C.EndScene();
  }
};

void BM_ScreenCanvas_ScrolledRepaint(benchmark::State& State) {
  TPageScene p;
  p.Paint(0);
  p.Paint(10);  // makes the back buffer
  float dir = 10;
  for (auto _ : State) {
    // Top swings between 3010 and 90; at 3010 the view ends at 3810, still inside the 4800 pixel
    // page, so each step uncovers real content.
    if (p.Top > 3000) dir = -10;
    if (p.Top < 100) dir = 10;
    p.Paint(dir);
  }
}
BENCHMARK(BM_ScreenCanvas_ScrolledRepaint)->Unit(benchmark::kMicrosecond);

void BM_ScreenCanvas_FullRepaint(benchmark::State& State) {
  TPageScene p;
  for (auto _ : State) p.Paint(0);
}
BENCHMARK(BM_ScreenCanvas_FullRepaint)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> TilePng(int W, int H) {
  TBitmap b(W, H);
  TBitmapData d;
  b.Map(d);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Four bytes per pixel; for the 12 x 8 tile the largest values are 220, 140 and 180, so
      // nothing wraps.
      uint8_t* p = d.ScanLine(y) + 4 * x;
      p[0] = uint8_t(x * 20);
      p[1] = uint8_t(y * 20);
      p[2] = uint8_t((x ^ y) * 12);
      p[3] = 255;
    }
  b.Unmap();
  return EncodePNG(b);
}

// 100 x 100 tiles of 12 x 8 pixels.
void Tiles(benchmark::State& State, bool OneFill) {
  THtImageFMX img;
  img.LoadFromBytes(TilePng(12, 8), false);
  THtCanvasFMX c;
  THtBitmapFMX b(1200, 800, false);
  THtCanvasScene s;
  s.ViewPort = s.ClipRect = TRect{0, 0, 1200, 800};
  s.Bitmap = &b;
  const TRectF r{0, 0, 1200, 800};
  for (auto _ : State) {
    c.BeginScene(s);
    // The qualified call in the other branch names the base class's tiling and so bypasses the
    // canvas's own.
    if (OneFill)
      c.DrawTiledImage(&img, 12, 8, r, TPointF{}, true, true, 1, 0);
    else
      c.THtCanvas::DrawTiledImage(&img, 12, 8, r, TPointF{}, true, true, 1, 0);
    c.EndScene();
  }
}
void BM_ScreenCanvas_Tiles_OneFill(benchmark::State& State) { Tiles(State, true); }
void BM_ScreenCanvas_Tiles_PerTile(benchmark::State& State) { Tiles(State, false); }
BENCHMARK(BM_ScreenCanvas_Tiles_OneFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenCanvas_Tiles_PerTile)->Unit(benchmark::kMicrosecond);

// A photo-like 1024 x 768 picture with alpha.
const std::vector<uint8_t>& PhotoPng() {
  static const std::vector<uint8_t> png = [] {
    TBitmap b(1024, 768);
    TBitmapData d;
    b.Map(d);
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) {
        uint8_t* p = d.ScanLine(y) + 4 * x;
        const double u = x / 1024.0, v = y / 768.0;
        // Alpha runs from 145 to 255, and the colours are scaled by it so none exceeds it: at x =
        // y = 0 alpha is 200 and the bytes are 0, 100, 200, 200.
        const uint8_t a = uint8_t(200 + 55 * std::sin(9 * u));
        p[3] = a;
        p[2] = uint8_t(a * (0.5 + 0.5 * std::sin(7 * u + 3 * v)));
        p[1] = uint8_t(a * (0.5 + 0.5 * std::cos(5 * v - 2 * u * v)));
        p[0] = uint8_t(a * u * v);
      }
    b.Unmap();
    return EncodePNG(b);
  }();
  return png;
}

void BM_ScreenCanvas_PngDecode_Image(benchmark::State& State) {
  // Taken before the loop, so neither encoding the picture nor this conversion is timed.
  const THtBytes bytes = PhotoPng();
  for (auto _ : State) {
    THtImageFMX img;
    img.LoadFromBytes(bytes, false);
    benchmark::DoNotOptimize(img.Width);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ScreenCanvas_PngDecode_Image)->Unit(benchmark::kMillisecond);

struct TReader {
  const std::vector<uint8_t>* Bytes;
  size_t Pos = 0;
};

// Cairo expects exactly Length bytes or an error, so a request past the end fails without a
// partial copy and leaves Pos unchanged.
cairo_status_t ReadPng(void* Closure, unsigned char* Data, unsigned int Length) {
  auto* r = static_cast<TReader*>(Closure);
  if (r->Pos + Length > r->Bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(Data, r->Bytes->data() + r->Pos, Length);
  r->Pos += Length;
  return CAIRO_STATUS_SUCCESS;
}

void BM_ScreenCanvas_PngDecode_Cairo(benchmark::State& State) {
  const std::vector<uint8_t>& bytes = PhotoPng();
  for (auto _ : State) {
    // A new reader starts at Pos 0; a reused one would stand where the last decode stopped.
    TReader r{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
    benchmark::DoNotOptimize(cairo_image_surface_get_width(s));
    cairo_surface_destroy(s);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ScreenCanvas_PngDecode_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
