// The position update before a paint (scroll bars, native controls and
// the selection marks of texts) walks the whole document. After an edit
// that laid out one subtree in place and moved nothing around it, the next
// paint updates that subtree alone; anything else (a whole layout, a
// scroller's scroll, an animation step, another selection or scale) walks
// all. When the boxes after the subtree moved, or the document scrolled,
// the paint also places the bars and controls the last whole walk met,
// each its own and not what it holds: only those depend on their place.
// A scroll alone leaves a control where it is while it lies out of the
// host's bounds before and after: nothing paints or hits it there.
#pragma once

#include <cstdint>

namespace ht {

class TControl;
class THtDocument;
class TElement;

// Root was laid out again in place; nothing outside it moved.
void PositionsChangedWithin(THtDocument* Doc, TElement* Root);
// Root was laid out again and the boxes after it moved.
void PositionsMovedBelow(THtDocument* Doc, TElement* Root);
// Either of the two (Below: the boxes after Root moved). Each also notes
// the band of the view the next paint repaints.
void PositionsChangedWithin(THtDocument* Doc, TElement* Root, bool Below);
// As PositionsChangedWithin(Doc, Root), the caller noting what the paint
// repaints.
void PositionsPlacedWithin(THtDocument* Doc, TElement* Root);
// E's update depends on where it stands (a bar, a control): called from
// its update.
void NotePlaced(TElement* E);
// E's update has just placed C, its one control over the page (called at
// the end of its update): a scroll that keeps C out of its host's bounds
// may leave it there.
void NoteControlPlaced(TElement* E, TControl* C);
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
// Controls a scroll left in place out of their host's bounds (counted
// work for tests).
extern int64_t ControlsLeftOutOfView;
// Whether the running update places an element's own bars or control and
// not what it holds.
bool PlacingOwnBoxOnly();

}  // namespace ht
