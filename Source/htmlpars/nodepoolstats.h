// The state of the tree allocation pools, for tests and diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ht {

// Pools whose blocks are still held: by an open scope or by an object made
// in the pool and not yet freed.
std::size_t NodePoolsAlive();
// Full-size blocks of freed rules pools kept for the next sheet.
std::size_t NodePoolBlocksKept();
// Blocks on 2 MB pages held by live tree pools (those past their first
// 2 MB).
std::size_t NodePoolHugeBlocks();
// Whether tree pools past their first 2 MB take blocks on 2 MB pages (on
// unless turned off). Those blocks are mapped apart from the heap: a test
// that bounds a tree's bytes by counting the heap's allocations turns them
// off, so that it still sees the whole tree.
void SetNodePoolHugePages(bool On);
// Objects of pooled classes this thread made on the heap, with no pool of
// their kind open (or too large for one); tests compare it with the work
// done to see what a pool serves.
std::int64_t NodePoolHeapObjects();
// Of those, the blocks the C library gave: the others reused the block of
// an object this thread freed.
std::int64_t NodePoolHeapBlocksTaken();
// Objects (and item buffers) this thread made in a pool.
std::int64_t NodePoolPooledObjects();

}  // namespace ht
