// The end of a run of blocks about to be freed, for the layout in place of
// the blocks put there instead.
#pragma once

namespace ht {

class TElement;

// Notes, before Gone is freed, the line of its parent's flow that Gone
// ends a run on and the margins that placed it: the next
// THtDocument::RelayoutBlockRun with KeptMargins, of blocks put back in
// place of that run (an Undo giving back one paragraph for several),
// learns from it the margin the next line's collapse met, which the
// freed line no longer tells. Each RelayoutBlockRun forgets the note, as
// does ForgetRunEndGoing.
void NoteRunEndGoing(TElement* Gone);
void ForgetRunEndGoing();

}  // namespace ht
