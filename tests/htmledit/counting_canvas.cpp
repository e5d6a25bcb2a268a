/*
 * Adds each requested length to one global running total, then leaves the measuring to the probe
 * canvas.
 */
#include "counting_canvas.h"

namespace ht::test {

size_t measuredChars = 0;

float TCountingCanvasClass::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                                          int AFirstChar, int ALength) const {
  // A negative ALength counts the whole string, whatever AFirstChar is: with 10 characters, -1
  // adds 10 and 4 adds 4.
  measuredChars += ALength < 0 ? s.size() : size_t(ALength);
  return TProbeCanvasClass::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
}

using TCountingCanvasMeta = THtCanvasClassOf<TCountingCanvas, TCountingCanvasClass>;
HT_IMPLEMENT_CLASS(TCountingCanvas, TCountingCanvasMeta, TProbeCanvas)

}  // namespace ht::test
