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
constexpr std::size_t kBlockSize = 64 * 1024;
// Larger objects take plain blocks: they are rare and would waste the rest
// of a pool block.
constexpr std::size_t kLargest = 1024;

thread_local TNodePool* gCurrent = nullptr;

}  // namespace

struct TNodePool {
  std::vector<char*> Blocks;
  char* Cur = nullptr;
  char* End = nullptr;
  std::size_t Live = 0;  // objects made here and not yet freed
  bool Open = true;      // its scope still makes objects here

  ~TNodePool() {
    for (char* b : Blocks) {
      HT_UNPOISON(b, kBlockSize);
      ::operator delete(b);
    }
  }
};

TNodePoolScope::TNodePoolScope() : FPool(nullptr) {
  if (gCurrent) return;
  FPool = new TNodePool;
  gCurrent = FPool;
}

TNodePoolScope::~TNodePoolScope() {
  if (!FPool) return;
  gCurrent = nullptr;
  FPool->Open = false;
  if (FPool->Live == 0) delete FPool;
}

void* NodePoolAllocate(std::size_t Size) {
  const std::size_t need = kHeader + ((Size + kAlign - 1) & ~(kAlign - 1));
  TNodePool* pool = gCurrent;
  char* p;
  if (!pool || need > kLargest) {
    pool = nullptr;
    p = static_cast<char*>(::operator new(need));
  } else {
    if (static_cast<std::size_t>(pool->End - pool->Cur) < need) {
      pool->Blocks.reserve(pool->Blocks.size() + 1);
      pool->Cur = static_cast<char*>(::operator new(kBlockSize));
      pool->End = pool->Cur + kBlockSize;
      pool->Blocks.push_back(pool->Cur);
      // In the sanitizer build what no live object holds stays poisoned: a
      // use after free of a pooled object is caught as in the heap.
      HT_POISON(pool->Cur, kBlockSize);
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

}  // namespace ht
