// Tree allocation. The nodes, child lists and attribute lists made while a
// text is parsed come from one pool: a few large blocks instead of one heap
// block each. An object freed alone (a node deleted from a live tree) is
// destroyed as usual; its memory returns when every object of its pool is
// gone, and then the pool's blocks go back at once (those of a style sheet's
// pool wait for the next sheet read first). Objects made outside a
// parse take plain heap blocks. In the AddressSanitizer build freed pool
// memory is poisoned, so a use after free or a second free is still caught.
#pragma once

#include <cstddef>
#include <new>

#include "base/list.h"

namespace ht {

struct TNodePool;

// Trees and style sheets pool apart: a sheet read while a document is
// parsed (or a declaration a tree's element makes) must not keep the
// tree's blocks alive, nor the tree the sheet's.
enum class TPoolKind { Nodes, Rules };

// While a scope lives, pooled classes of its kind made on this thread take
// their memory from one pool; a scope inside another of the same kind uses
// the outer one's pool.
class TNodePoolScope {
 public:
  explicit TNodePoolScope(TPoolKind Kind = TPoolKind::Nodes);
  ~TNodePoolScope();
  TNodePoolScope(const TNodePoolScope&) = delete;
  TNodePoolScope& operator=(const TNodePoolScope&) = delete;

 private:
  TNodePool* FPool;
  TPoolKind FKind;
};

void* NodePoolAllocate(std::size_t Size, TPoolKind Kind);
void NodePoolRelease(void* P) noexcept;

// While a batch lives, the frees this thread makes in one pool (the first
// pool it frees in) are counted together and settled when the batch ends:
// freeing a large sheet object by object no longer makes an atomic update
// of the shared count per object. Frees on other threads are unaffected;
// the pool cannot go before the batch ends. A batch inside another is part
// of the outer one.
class TNodePoolReleaseBatch {
 public:
  TNodePoolReleaseBatch();
  ~TNodePoolReleaseBatch();
  TNodePoolReleaseBatch(const TNodePoolReleaseBatch&) = delete;
  TNodePoolReleaseBatch& operator=(const TNodePoolReleaseBatch&) = delete;

 private:
  bool FOuter;
};

// Item buffers of a tree's child lists: pooled like the nodes.
extern const TListBuffers kNodePoolBuffers;

// A container's buffer pooled like the tree's nodes (an attribute list's
// entries).
template <class T>
struct TNodePoolAllocator {
  using value_type = T;
  TNodePoolAllocator() = default;
  template <class U>
  TNodePoolAllocator(const TNodePoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t N) { return static_cast<T*>(NodePoolAllocate(N * sizeof(T), TPoolKind::Nodes)); }
  void deallocate(T* P, std::size_t) noexcept { NodePoolRelease(P); }
  template <class U>
  bool operator==(const TNodePoolAllocator<U>&) const noexcept { return true; }
};

// Placed in a class (inherited by its subclasses, of any size): its objects
// are pooled, in the pools of Kind.
#define HT_POOLED_ALLOCATION_OF(Kind)                                                  \
  static void* operator new(std::size_t Size) { return NodePoolAllocate(Size, Kind); } \
  static void* operator new(std::size_t, std::align_val_t) = delete;                  \
  static void operator delete(void* P) noexcept { NodePoolRelease(P); }
#define HT_POOLED_ALLOCATION HT_POOLED_ALLOCATION_OF(::ht::TPoolKind::Nodes)

}  // namespace ht
