// The tree epoch: advanced whenever a node gets another parent, and by the
// style layer when declarations that descendants inherit change. Data a node
// derives from its ancestors (a computed style's memo of inherited lookups)
// is reused only while the epoch stays the same.
#pragma once

#include <cstdint>

namespace ht {

uint64_t TreeEpoch();
void AdvanceTreeEpoch();

}  // namespace ht
