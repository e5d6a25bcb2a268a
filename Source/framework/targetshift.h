// Moving a canvas's picture in place: a view scrolled by whole pixels keeps
// what it showed, shifted, and repaints only the strip the scroll uncovered.
#pragma once

namespace ht {

class TCanvas;

// Moves every pixel row of the image Canvas draws on by DY rows (down when
// positive); the rows the move uncovers keep their old pixels. False, and
// nothing moved, when the target is no image of Width x Height pixels, a
// scene is open on the canvas, or |DY| is not below Height.
bool ShiftTargetRows(TCanvas& Canvas, int Width, int Height, int DY);

}  // namespace ht
