// Counted work of the undo snapshots' walks of the document, for tests.
#pragma once

#include <cstdint>

namespace ht {

// Nodes the snapshots' walks of the document have stepped over.
extern int64_t SnapshotWalkSteps;
// Elements a restore's search for the caret's place stepped over, from
// the restored element on; the carets it placed by a search from the
// document's start instead.
extern int64_t CaretPlaceSteps;
extern int64_t CaretsPlacedFromTheStart;

}  // namespace ht
