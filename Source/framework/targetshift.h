// Moving a canvas's picture in place: a view scrolled by whole pixels keeps
// what it showed, shifted, and repaints only the strip the scroll uncovered;
// an edit that moved what follows a block moves those rows alone.
#pragma once

namespace ht {

class TCanvas;

// Moves every pixel row of the image Canvas draws on by DY rows (down when
// positive); the rows the move uncovers keep their old pixels. False, and
// nothing moved, when the target is no image of Width x Height pixels, a
// scene is open on the canvas, or |DY| is not below Height.
bool ShiftTargetRows(TCanvas& Canvas, int Width, int Height, int DY);

// As ShiftTargetRows for the rows from row From down only (what a layout
// moved below an edited block): old row r >= From lands on row r + DY,
// rows landing outside the image are dropped, and rows no moved row lands
// on keep their old pixels. False, nothing moved, as there, or when From
// is not a row of the image.
bool ShiftTargetRowsFrom(TCanvas& Canvas, int Width, int Height, int From, int DY);

// Moves the rows First..Last (one past) of the image by DY rows; rows that
// would land outside Top..Bottom (one past) are dropped, rows no moved row
// lands on keep their old pixels. Moved, where given, takes the rows
// written. False, nothing moved, as ShiftTargetRowsFrom, or when the row
// ranges are not rows of the image.
bool ShiftTargetRowsWithin(TCanvas& Canvas, int Width, int Height, int First, int Last, int DY, int Top, int Bottom,
                           int* Moved = nullptr);

}  // namespace ht
