// The state of the tree allocation pools, for tests and diagnostics.
#pragma once

#include <cstddef>

namespace ht {

// Pools whose blocks are still held: by an open scope or by an object made
// in the pool and not yet freed.
std::size_t NodePoolsAlive();
// Full-size blocks of freed rules pools kept for the next sheet.
std::size_t NodePoolBlocksKept();

}  // namespace ht
