// The state of the tree allocation pools, for tests and diagnostics.
#pragma once

#include <cstddef>

namespace ht {

// Pools whose blocks are still held: by an open scope or by an object made
// in the pool and not yet freed.
std::size_t NodePoolsAlive();

}  // namespace ht
