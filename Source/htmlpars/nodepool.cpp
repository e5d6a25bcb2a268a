#include "htmlpars/nodepool.h"

#include "htmlpars/nodepoolstats.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "base/asan.h"

#ifdef HT_ASAN
#define HT_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define HT_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define HT_POISON(P, N) ((void)(P), (void)(N))
#define HT_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace ht {

namespace {

// Every object is preceded by its pool (nil: a plain heap block) and, in
// the sanitizer build, its size; objects are pointer-aligned (pooled
// classes hold no over-aligned members: their aligned new is deleted).
struct THeader {
  TNodePool* Pool;
#ifdef HT_ASAN
  std::size_t Size;
#endif
};
constexpr std::size_t kAlign = alignof(void*);
constexpr std::size_t kHeader = (sizeof(THeader) + kAlign - 1) & ~(kAlign - 1);
// Blocks grow from 4 KB to 64 KB, so that the pool of a small text (a
// short fragment, a small style element) stays small.
constexpr std::size_t kFirstBlock = 4 * 1024;
// Just under 64 KB: freeing a block of 64 KB or more makes the C library's
// allocator sweep all its small free blocks, once for every block.
constexpr std::size_t kBlockSize = 64 * 1024 - 64;
std::size_t BlockSize(std::size_t Index) { return Index >= 4 ? kBlockSize : kFirstBlock << Index; }
// Larger objects take plain blocks: they are rare and would waste the rest
// of a pool block.
constexpr std::size_t kLargest = 1024;

// The open pool of each kind on this thread.
thread_local TNodePool* gCurrent[2] = {nullptr, nullptr};

// Largest size asked of NodePoolAllocate: room is left for the header and
// the rounding.
constexpr std::size_t kMaxObject = SIZE_MAX / 2;

std::atomic<std::size_t> gPoolsAlive{0};

}  // namespace

// A pool lives until its scope has closed and every object made in it is
// freed. Objects are made only by the scope's thread while it is open, and
// counted there without atomics (Made); they may be freed on any thread,
// each free lowering Live by one. Closing adds Made to Live, so Live reaches
// zero exactly once: at the last free after the close, or at the close when
// all were freed before. Whoever brings it to zero deletes the pool.
struct TNodePool {
  std::vector<char*> Blocks;
  char* Cur = nullptr;
  char* End = nullptr;
  std::size_t Made = 0;              // objects made here (the scope's thread)
  std::atomic<std::ptrdiff_t> Live{0};  // Made once closed, less every free

  TNodePool() { gPoolsAlive.fetch_add(1, std::memory_order_relaxed); }
  ~TNodePool() {
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      HT_UNPOISON(Blocks[i], BlockSize(i));
      ::operator delete(Blocks[i]);
    }
    gPoolsAlive.fetch_sub(1, std::memory_order_relaxed);
  }
  // Adds Delta to Live; True when that leaves no object and no open scope.
  bool Settle(std::ptrdiff_t Delta) { return Live.fetch_add(Delta, std::memory_order_acq_rel) + Delta == 0; }
};

std::size_t NodePoolsAlive() { return gPoolsAlive.load(std::memory_order_relaxed); }

TNodePoolScope::TNodePoolScope(TPoolKind Kind) : FPool(nullptr), FKind(Kind) {
  TNodePool*& current = gCurrent[static_cast<int>(Kind)];
  if (current) return;
  FPool = new TNodePool;
  current = FPool;
}

TNodePoolScope::~TNodePoolScope() {
  if (!FPool) return;
  gCurrent[static_cast<int>(FKind)] = nullptr;
  if (FPool->Settle(static_cast<std::ptrdiff_t>(FPool->Made))) delete FPool;
}

// Raises std::bad_alloc for a size that could never be served: with the
// header and the rounding it would wrap around to a small block.
void* NodePoolAllocate(std::size_t Size, TPoolKind Kind) {
  if (Size > kMaxObject) throw std::bad_alloc();
  const std::size_t need = kHeader + ((Size + kAlign - 1) & ~(kAlign - 1));
  TNodePool* pool = gCurrent[static_cast<int>(Kind)];
  char* p;
  if (!pool || need > kLargest) {
    pool = nullptr;
    p = static_cast<char*>(::operator new(need));
  } else {
    if (static_cast<std::size_t>(pool->End - pool->Cur) < need) {
      const std::size_t size = BlockSize(pool->Blocks.size());
      pool->Blocks.reserve(pool->Blocks.size() + 1);
      pool->Cur = static_cast<char*>(::operator new(size));
      pool->End = pool->Cur + size;
      pool->Blocks.push_back(pool->Cur);
      // In the sanitizer build what no live object holds stays poisoned: a
      // use after free of a pooled object is caught as in the heap.
      HT_POISON(pool->Cur, size);
    }
    p = pool->Cur;
    pool->Cur += need;
    HT_UNPOISON(p, need);
    ++pool->Made;
  }
  auto* h = reinterpret_cast<THeader*>(p);
  h->Pool = pool;
#ifdef HT_ASAN
  h->Size = need;
#endif
  return p + kHeader;
}

// Any thread may free, also while other threads free objects of the same
// pool (see TNodePool).
void NodePoolRelease(void* P) noexcept {
  if (!P) return;
  char* p = static_cast<char*>(P) - kHeader;
  const THeader h = *reinterpret_cast<THeader*>(p);
  if (!h.Pool) {
    ::operator delete(p);
    return;
  }
#ifdef HT_ASAN
  HT_POISON(p, h.Size);
#endif
  if (h.Pool->Settle(-1)) delete h.Pool;
}

const TListBuffers kNodePoolBuffers = {
    [](std::size_t Size) { return NodePoolAllocate(Size, TPoolKind::Nodes); },
    [](void* P) noexcept { NodePoolRelease(P); }};

}  // namespace ht
