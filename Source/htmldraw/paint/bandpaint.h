// The band paint after a scroll (bandpaint.cpp), for the paint loop.
#pragma once

#include <vector>

#include "htutils/geometry.h"

namespace ht {

class THtDocument;

// As THtDocument::BandRectsFor, but a vertical scroll (ScrollY, view units,
// the host's since its last paint) by whole pixels since the kept picture
// is no reason for a whole paint: Shift receives the device rows the kept
// picture must move down (negative: up) before the returned rectangles,
// which then include the strip the scroll uncovered, are painted into it.
// Shift is 0 when the picture stays where it is.
// Rows of the kept picture the layout moved (THtDocument::NotePaintMove):
// device rows from From down move by DY (0: none) after the scroll's
// Shift and before the bands are painted. Should that move fail, the
// rectangle Fallback (bitmap coordinates) must be painted as well.
struct TPictureRowMove {
  int From = 0, DY = 0;
  TRect Fallback;
};

// With Tint given, the frame of the block that took the current-block
// tint (THtDocument::NotePaintTint) is left out of the rectangles where the
// tint laid over the kept picture gives a whole repaint's pixels: Tint
// receives the parts of that rectangle the other rectangles leave (bitmap
// coordinates; none when there is no such tint), where the painter draws
// the tint alone.
std::vector<TRect> ScrolledBandRects(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                     float ScrollX, float ScrollY, int& Shift, TPictureRowMove* Move = nullptr,
                                     std::vector<TRect>* Tint = nullptr);

// The kept picture shows the document as it is, at other offsets: moving
// it by the scroll (the surface's own scroll, which also repaints the
// boxes fixed to the view) leaves the picture a whole paint would.
bool PictureOnlyMoved(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height);

}  // namespace ht
