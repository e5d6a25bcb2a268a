#include "htmlpars/nodepool.h"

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
constexpr std::size_t kBlockSize = 64 * 1024;
std::size_t BlockSize(std::size_t Index) { return Index >= 4 ? kBlockSize : kFirstBlock << Index; }
// Larger objects take plain blocks: they are rare and would waste the rest
// of a pool block.
constexpr std::size_t kLargest = 1024;

// The open pool of each kind on this thread.
thread_local TNodePool* gCurrent[2] = {nullptr, nullptr};

}  // namespace

struct TNodePool {
  std::vector<char*> Blocks;
  char* Cur = nullptr;
  char* End = nullptr;
  std::size_t Live = 0;  // objects made here and not yet freed
  bool Open = true;      // its scope still makes objects here

  ~TNodePool() {
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      HT_UNPOISON(Blocks[i], BlockSize(i));
      ::operator delete(Blocks[i]);
    }
  }
};

TNodePoolScope::TNodePoolScope(TPoolKind Kind) : FPool(nullptr), FKind(Kind) {
  TNodePool*& current = gCurrent[static_cast<int>(Kind)];
  if (current) return;
  FPool = new TNodePool;
  current = FPool;
}

TNodePoolScope::~TNodePoolScope() {
  if (!FPool) return;
  gCurrent[static_cast<int>(FKind)] = nullptr;
  FPool->Open = false;
  if (FPool->Live == 0) delete FPool;
}

void* NodePoolAllocate(std::size_t Size, TPoolKind Kind) {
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
    ++pool->Live;
  }
  auto* h = reinterpret_cast<THeader*>(p);
  h->Pool = pool;
#ifdef HT_ASAN
  h->Size = need;
#endif
  return p + kHeader;
}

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
  if (--h.Pool->Live == 0 && !h.Pool->Open) delete h.Pool;
}

const TListBuffers kNodePoolBuffers = {
    [](std::size_t Size) { return NodePoolAllocate(Size, TPoolKind::Nodes); },
    [](void* P) noexcept { NodePoolRelease(P); }};

}  // namespace ht
