// The state a flow owner's run walk shares with the painter of text
// stretches: the owner, its flow, the draw info of its content space, the
// merge mask and whether the surface builds text objects.
#pragma once

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/linetypes.h"

namespace ht {

struct THtLineWalk {
  TElement* Owner = nullptr;  // the element whose runs are walked
  TFlow* Flow = nullptr;      // Owner's SelfFlow
  THtDrawInfo DI;             // moved into Owner's content space
  // Run flags that a run joining a stretch must have exactly trfText of.
  THtTextRunFlags Mask;
  bool UseLayouts = false;  // the surface makes text objects
};

// Whether the run is text of a box with visibility:hidden: it keeps its
// place on the line but is not painted.
inline bool InvisibleText(const THtLineBlock* R) {
  return R->IsText() && R->E && R->E->FStyle && R->E->FStyle->Visibility == cvHidden;
}

// Whether E is a block that paints in the two walks of the unit it lies in
// (its background among the block backgrounds, its content with the
// content); any other box paints whole. Hit testing follows the same order.
bool PaintsInPhases(TElement* E);

// Whether F's lines stand in order down the flow, each run within its
// line's rows: then the runs in given rows are found by a search over the
// lines (painting the rows in view, hit testing a point). Kept in F until
// the flow changes.
bool LinesInOrder(TFlow* F);
// Whether C, a child in its parent's flow, stands out of its lines or holds
// a box that does: floated, positioned or shifted, or flagged as holding
// such a box.
bool OutOfItsLines(TElement* C);
// The same as LinesInOrder where the runs of the owner's children that
// stand out of their lines are left out: a search over the lines then finds
// the other children, and those are taken apart (their flags tell them).
bool LinesInOrderBesidesBoxesOutOfThem(TFlow* F);

// Paints the stretch of text runs of one line that begins at Start as one
// string or text object; returns the stretch's last run, after which the
// walk continues.
THtLineBlock* DrawLineRuns(THtLineWalk& W, THtLineBlock* Start);

}  // namespace ht
