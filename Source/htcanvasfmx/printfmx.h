// The recording and printer surfaces of the screen backend. THtMetaCanvasFMX
// records pages for printing, preview and export; it prints them on the
// framework printer through THtCanvasFMXPrint, the screen surface on a
// printer page, and saves them as PDF through the exporter registered
// under "PDF".
#pragma once

#include "htcanvas/metacanvas.h"
#include "htcanvasfmx/canvasfmx.h"

namespace ht {

class THtMetaCanvasFMXClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  // The screen's width plus Round(ALength x 0.15), halves to even: printed
  // text runs a little wider than on the screen, and recorded lines are
  // broken with that room. ALength counts the characters measured (a range
  // past the end of s is cut first).
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const override;
};

class THtMetaCanvasFMX : public THtMetaCanvas {
  HT_CLASS(THtMetaCanvasFMX, THtMetaCanvasFMXClass)
 public:
  // Prints the recorded pages on the framework printer at 1200 dpi (or
  // the nearest the printer offers). PrintDialog, a TPrintDialog or nil,
  // chooses the page range; a range outside the pages is cut to them.
  // False when the dialog was cancelled, nothing is left to print, or the
  // printer did not start. A page that fails still ends the document.
  bool Print(TObject* PrintDialog, const String& Title) override;
};

class THtCanvasFMXPrint : public THtCanvasFMX {
  HT_CLASS(THtCanvasFMXPrint, THtCanvasFMXClass)
 public:
  // The screen's text drawing without writing-mode rotation: a printed
  // page holds its text upright.
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override;
};

}  // namespace ht
