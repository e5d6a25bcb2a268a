// Picture decoding by the screen image: the first byte chooses eager or lazy
// loading and how far a GIF animation is advanced; the rest are the encoded
// bytes (PNG, JPEG, BMP, ICO, TIFF, GIF, SVG or anything else). Any bytes
// must load or leave the image not loaded without an exception, and what
// loaded must advance and draw into a small scene.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t flags = Data[0];
  const THtBytes bytes(Data + 1, Data + Size);
  THtImageFMX img;
  img.LoadFromBytes(bytes, (flags & 1) != 0);
  img.EnsureDecoded();
  img.EnsureDecoded();
  for (int i = 0; i < (flags >> 4); ++i) img.AdvanceFrame(40 * ((flags >> 1) & 7));

  THtCanvasFMX canvas;
  THtBitmapFMX scene(64, 64, false);
  THtCanvasScene s;
  s.ViewPort = s.ClipRect = TRect{0, 0, 64, 64};
  s.Bitmap = &scene;
  canvas.BeginScene(s);
  canvas.DrawImage(&img, TRectF{0, 0, 64, 64}, 1);
  canvas.DrawImage(&img, TRectF{3, 5, 3 + float(img.Width) / 3, 5 + float(img.Height)}, 0.5f);
  canvas.DrawTiledImage(&img, 7, 5, TRectF{0, 0, 64, 64}, TPointF{2, 1}, true, (flags & 2) != 0,
                        1, 4);
  canvas.EndScene();
  return 0;
}
