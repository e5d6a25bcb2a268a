// Web fonts from arbitrary bytes: the first byte chooses the style and the
// letter spacing, the rest are the font's bytes, added through the font
// collection. Measuring and drawing a string in that family must work
// whatever FreeType and HarfBuzz make of the bytes (or fall back to the
// system's fonts when FreeType refuses them).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool configured = LoadFontConfiguration(HT_FONT_CONFIG);
  (void)configured;
  if (Size < 1) return 0;
  const uint8_t flags = Data[0];
  TMemoryStream stream;
  stream.Write(Data + 1, static_cast<int64_t>(Size - 1));
  std::unique_ptr<THtFontCollection> fonts(THtCanvasFMX::StaticClass()->CreateFontCollection());
  fonts->AddFontStream(u"Fuzz", &stream);
  THtFontStyles style;
  if (flags & 1) style.Include(hfsBold);
  if (flags & 2) style.Include(hfsItalic);
  if (flags & 4) style.Include(hfsUnderline);
  if (flags & 8) style.Include(hfsStrikeOut);
  THtFont* font = fonts->GetFont(u"Fuzz", 4.0f + (flags >> 4) * 3, style);
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  ts.DecorationColor = 0xFF0000FF;
  ts.LetterSpacing = (flags & 0x10) ? 1.5f : 0;
  ts.RTL = (flags & 0x20) != 0;
  const String text = u"Hi fi \u05E9\u05DC \u0627\u0644 e\u0301 \U0001F600";
  THtCanvasFMX::StaticClass()->MeasureString(text, font, ts, 1, 1, -1);
  THtCanvasFMX::StaticClass()->MeasureString(text, font, ts, 1, 4, 3);

  THtCanvasFMX canvas;
  THtBitmapFMX scene(64, 32, false);
  THtCanvasScene s;
  s.ViewPort = s.ClipRect = TRect{0, 0, 64, 32};
  s.Bitmap = &scene;
  canvas.BeginScene(s);
  canvas.DrawString(text, TRectF{1, 1, 63, 31}, font, ts, 1, -1);
  ts.WritingMode = wmVerticalRL;
  canvas.DrawString(text, TRectF{1, 1, 63, 31}, font, ts, 2, 5);
  canvas.EndScene();
  return 0;
}
