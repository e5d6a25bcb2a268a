// Counted work of the undo snapshots' walks of the document, for tests.
#pragma once

#include <cstdint>

namespace ht {

// Nodes the snapshots' walks of the document have stepped over.
extern int64_t SnapshotWalkSteps;

}  // namespace ht
