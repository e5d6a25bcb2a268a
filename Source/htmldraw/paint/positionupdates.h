// The position update before a paint (scroll bars, native controls and
// the selection marks of texts) walks the whole document. After an edit
// that laid out one subtree in place and moved nothing around it, the next
// paint updates that subtree alone; anything else (a whole layout, a
// scroller's scroll, an animation step, another selection or scale) walks
// all. When the boxes after the subtree moved, or the document scrolled,
// the paint also places the bars and controls the last whole walk met,
// each its own and not what it holds: only those depend on their place.
#pragma once

#include <cstdint>

namespace ht {

class THtDocument;
class TElement;

// Root was laid out again in place; nothing outside it moved.
void PositionsChangedWithin(THtDocument* Doc, TElement* Root);
// Root was laid out again and the boxes after it moved.
void PositionsMovedBelow(THtDocument* Doc, TElement* Root);
// Either of the two (Below: the boxes after Root moved). Each also notes
// the band of the view the next paint repaints.
void PositionsChangedWithin(THtDocument* Doc, TElement* Root, bool Below);
// E's update depends on where it stands (a bar, a control): called from
// its update.
void NotePlaced(TElement* E);
// Anything may have moved: the next paint updates the whole document.
void PositionsChangedEverywhere(THtDocument* Doc);
// E is being freed: no update may reach it.
void ForgetPositions(TElement* E);
// The update of the paint about to start.
void UpdateDocumentPositions(THtDocument* Doc);
// Paints whose update was limited to the subtrees laid out since the last
// (counted work for tests).
extern int64_t LimitedPositionUpdates;
// Elements whose positions an update walked (counted work for tests).
extern int64_t ElementPositionUpdates;
// Bars and controls a limited update placed again outside the subtrees
// laid out (counted work for tests).
extern int64_t PlacedPositionUpdates;
// Whether the running update places an element's own bars or control and
// not what it holds.
bool PlacingOwnBoxOnly();

}  // namespace ht
