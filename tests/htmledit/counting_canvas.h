// A probe canvas that counts the characters the layout measures: the work
// of laying a document out, compared across input sizes by the tests that
// show a cost in proportion to the input.
#pragma once

#include <cstddef>

#include "support/probe_canvas.h"

namespace ht::test {

extern size_t measuredChars;

class TCountingCanvasClass : public TProbeCanvasClass {
 public:
  using TProbeCanvasClass::TProbeCanvasClass;
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale, int AFirstChar,
                      int ALength) const override;
};

class TCountingCanvas : public TProbeCanvas {
  HT_CLASS(TCountingCanvas, TCountingCanvasClass)
 public:
  using TProbeCanvas::TProbeCanvas;
};

}  // namespace ht::test
