// Tree allocation. The nodes, child lists and attribute lists made while a
// text is parsed come from one pool: a few large blocks instead of one heap
// block each. An object freed alone (a node deleted from a live tree) is
// destroyed as usual; its memory returns when every object of its pool is
// gone, and then the pool's blocks go back at once. Objects made outside a
// parse take plain heap blocks. In the AddressSanitizer build freed pool
// memory is poisoned, so a use after free or a second free is still caught.
#pragma once

#include <cstddef>
#include <new>

namespace ht {

struct TNodePool;

// While a scope lives, pooled classes made on this thread take their memory
// from one pool; a scope inside another uses the outer one's pool.
class TNodePoolScope {
 public:
  TNodePoolScope();
  ~TNodePoolScope();
  TNodePoolScope(const TNodePoolScope&) = delete;
  TNodePoolScope& operator=(const TNodePoolScope&) = delete;

 private:
  TNodePool* FPool;
};

void* NodePoolAllocate(std::size_t Size);
void NodePoolRelease(void* P) noexcept;

// Placed in a class (inherited by its subclasses, of any size): its objects
// are pooled.
#define HT_POOLED_ALLOCATION                                                     \
  static void* operator new(std::size_t Size) { return NodePoolAllocate(Size); } \
  static void* operator new(std::size_t, std::align_val_t) = delete;            \
  static void operator delete(void* P) noexcept { NodePoolRelease(P); }

}  // namespace ht
