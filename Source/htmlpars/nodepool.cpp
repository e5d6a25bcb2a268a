#include "htmlpars/nodepool.h"

#include "htmlpars/nodepoolpages.h"
#include "htmlpars/nodepoolstats.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <malloc.h>

#include "base/asan.h"
#include "base/hugepages.h"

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
// A parsed tree's pool (see nodepoolpages.h) past its first 2 MB takes its
// next blocks on 2 MB pages, 2 MB-aligned: walking a tree of tens of megabytes on small pages costs a
// page walk per 4 KB, a large share of the walk. A small document never
// gets that far, so it never pays for a 2 MB page. Four blocks of 4, 8,
// 16 and 32 MB (the tree of 1 MB of markup holds about 60 MB), each mapped
// only as far as it is written, then small blocks again: freed, all four
// are kept for the next large document (FreeHugePages keeps four blocks,
// 64 MB), and a fresh 2 MB page can cost more than its 512 small pages (a
// virtual machine gives its free 2 MB runs back to the host), so a very
// large tree's first build pays for at most 60 MB of them. A tree much
// larger than the four blocks still takes them: its walks were as fast or
// faster than with none at all (a first layout of 290 MB of tree, writing a
// 10 MB page back), so a parse need not guess its tree's size first.
// Style sheets' pools keep small blocks (and their reserve).
constexpr std::size_t kSmallBlocksBytes = std::size_t{2} << 20;
constexpr std::size_t FirstHugeBlock() {
  std::size_t index = 0, bytes = 0;
  for (; bytes < kSmallBlocksBytes; ++index) bytes += index >= 4 ? kBlockSize : kFirstBlock << index;
  return index;
}
constexpr std::size_t kFirstHugeBlock = FirstHugeBlock();
constexpr std::size_t kHugeBlocks = 4;
std::atomic<bool> gHugePagesOn{true};
// A TLargePagesForPool lives on this thread.
thread_local bool gLargePagesAsked = false;
// A pool settles this when it opens: a switch while it lives must not
// change the sizes of the blocks it will free.
bool HugePagesOn() { return gLargePagesAsked && gHugePagesOn.load(std::memory_order_relaxed); }
bool IsHugeBlock(TPoolKind Kind, bool Huge, std::size_t Index) {
  return Huge && Kind == TPoolKind::Nodes && Index >= kFirstHugeBlock && Index < kFirstHugeBlock + kHugeBlocks;
}
std::size_t BlockSize(TPoolKind Kind, bool Huge, std::size_t Index) {
  if (IsHugeBlock(Kind, Huge, Index)) return kHugePageBytes << (Index - kFirstHugeBlock + 1);
  return Index >= 4 ? kBlockSize : kFirstBlock << Index;
}
// Larger objects take plain blocks: they are rare and would waste the rest
// of a pool block.
constexpr std::size_t kLargest = 1024;

// The open pool of each kind on this thread.
thread_local TNodePool* gCurrent[2] = {nullptr, nullptr};
// Objects of pooled classes made on the heap on this thread.
thread_local std::int64_t gHeapObjects = 0;
// Objects made in a pool on this thread.
thread_local std::int64_t gPooledObjects = 0;

// Blocks the C library's allocator gave for pooled classes on this thread.
thread_local std::int64_t gHeapBlocksTaken = 0;

// Small heap objects freed on this thread, kept by size for its next ones.
// An edit frees and makes again a paragraph's runs by the hundred; between
// the two, freeing something large (a serialised block's buffer) swept the
// C library's small free lists into its sorted bins, and each new run was
// then found by a search of those bins, cold in the cache. A bin holds at
// most kRecycledPerSize blocks of one size; the thread's end frees them.
constexpr std::size_t kRecycledLargest = 144;
constexpr std::size_t kRecycledPerSize = 2048;
#ifdef HT_ASAN
// The sanitizer's blocks are of the size asked (kept in the header): a
// kept block serves that size alone.
constexpr std::size_t kRecycledSizes = kRecycledLargest / kAlign + 1;
int RecycledSize(std::size_t Need) { return Need > kRecycledLargest ? -1 : static_cast<int>(Need / kAlign); }
std::size_t UsableSize(char* P) {
  HT_UNPOISON(P, sizeof(THeader));
  return reinterpret_cast<THeader*>(P)->Size;
}
#else
// The size class a request of Need bytes takes in the C library (chunks of
// 16 bytes with an 8-byte head, 32 the least), as an index; -1 beyond them.
// A block's usable size gives its class back.
constexpr std::size_t kRecycledSizes = kRecycledLargest / 16 - 1;
int RecycledSize(std::size_t Need) {
  const std::size_t chunk = std::max<std::size_t>(32, (Need + 8 + 15) & ~std::size_t{15});
  return chunk > kRecycledLargest ? -1 : static_cast<int>(chunk / 16 - 2);
}
std::size_t UsableSize(char* P) { return malloc_usable_size(P); }
#endif
// The thread sanitizer's blocks are of the size asked too, without the
// header's record: nothing is kept there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRecycles = false;
#else
constexpr bool kRecycles = true;
#endif
struct TRecycledBlocks {
  std::vector<char*> Bins[kRecycledSizes];
  ~TRecycledBlocks();
};
// Set when the thread's bins are gone: later frees go to the C library.
thread_local bool gRecycledClosed = false;
thread_local TRecycledBlocks gRecycled;
TRecycledBlocks::~TRecycledBlocks() {
  gRecycledClosed = true;
  for (std::vector<char*>& bin : Bins)
    for (char* b : bin) {
      HT_UNPOISON(b, UsableSize(b));
      ::operator delete(b);
    }
}

// A heap block of Need bytes: a kept one of its size, else the C library's.
char* TakeHeapBlock(std::size_t Need) {
  if (const int size = RecycledSize(Need); kRecycles && size >= 0 && !gRecycledClosed) {
    std::vector<char*>& bin = gRecycled.Bins[size];
    if (!bin.empty()) {
      char* p = bin.back();
      bin.pop_back();
      HT_UNPOISON(p, Need);
      return p;
    }
  }
  ++gHeapBlocksTaken;
  return static_cast<char*>(::operator new(Need));
}

// Keeps P, a heap block of a pooled object, for the next object of its
// size; false (P left alone) where its bin is full or gone.
bool KeepHeapBlock(char* P) noexcept {
  if (!kRecycles || gRecycledClosed) return false;
  const std::size_t usable = UsableSize(P);
  const int size = RecycledSize(usable);
  if (size < 0) return false;
  std::vector<char*>& bin = gRecycled.Bins[size];
  if (bin.capacity() == 0) {
    try {
      bin.reserve(kRecycledPerSize);
    } catch (...) {
      return false;
    }
  }
  if (bin.size() >= kRecycledPerSize) return false;
  bin.push_back(P);
  // Poisoned while kept, as a freed block is.
  HT_POISON(P, usable);
  return true;
}

// The frees this thread counts for one pool while a release batch is open
// (see TNodePoolReleaseBatch): the pool cannot go before they are settled.
struct TPendingFrees {
  TNodePool* Pool = nullptr;
  std::ptrdiff_t Count = 0;
  bool Open = false;
};
thread_local TPendingFrees gPending;

// Full-size blocks of freed rules pools, kept for the next sheet read.
// Freeing a large sheet at once made the C library give all its pages back
// to the system (the top of its heap), and the next sheet of that size took
// a page fault for every 4 KB it wrote again, which cost more than the
// reading itself. Kept blocks serve the next sheet read on any thread; what
// that read did not need is freed when it ends, so blocks outlast their
// sheet only until the next one is read, and a process never keeps more than
// it held a moment before. The cap bounds what many sheets freed together
// can leave: 128 MB, a little more than a 4 MB sheet (the largest style
// sheets that real sites load) holds once read. Tree pools keep no such
// reserve: a tree is built once per document (the 2 MB blocks of a large
// one are kept by FreeHugePages). In the AddressSanitizer build
// nothing is kept, so the sanitizer decides when freed memory is used again
// and a use after free stays visible.
class TBlockReserve {
 public:
#ifdef HT_ASAN
  static constexpr std::size_t kCap = 0;
#else
  static constexpr std::size_t kCap = std::size_t{128} * 1024 * 1024 / kBlockSize;
#endif
  // A kept block, or nil.
  char* Take() {
    if (FCount.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard<std::mutex> lock(FLock);
    if (FBlocks.empty()) return nullptr;
    char* b = FBlocks.back();
    FBlocks.pop_back();
    FCount.store(FBlocks.size(), std::memory_order_relaxed);
    return b;
  }
  // Keeps Block if there is room; False when the caller must free it.
  bool Keep(char* Block) {
    if (kCap == 0) return false;
    std::lock_guard<std::mutex> lock(FLock);
    if (FBlocks.size() >= kCap) return false;
    FBlocks.push_back(Block);
    FCount.store(FBlocks.size(), std::memory_order_relaxed);
    return true;
  }
  // Frees every kept block.
  void Release() {
    // Most reads end with nothing kept: no lock then (a block kept by a
    // free on another thread meanwhile waits for the next read's end).
    if (FCount.load(std::memory_order_relaxed) == 0) return;
    std::vector<char*> blocks;
    {
      std::lock_guard<std::mutex> lock(FLock);
      blocks.swap(FBlocks);
      FCount.store(0, std::memory_order_relaxed);
    }
    for (char* b : blocks) {
      HT_UNPOISON(b, kBlockSize);
      ::operator delete(b);
    }
  }
  std::size_t Count() const { return FCount.load(std::memory_order_relaxed); }

 private:
  std::mutex FLock;
  std::vector<char*> FBlocks;
  std::atomic<std::size_t> FCount{0};  // FBlocks.size(), read without the lock
};

// Never destroyed: a sheet may be freed by a static destructor after this
// unit's statics are gone.
TBlockReserve& Reserve() {
  static TBlockReserve* r = new TBlockReserve;
  return *r;
}

// Largest size asked of NodePoolAllocate: room is left for the header and
// the rounding.
constexpr std::size_t kMaxObject = SIZE_MAX / 2;

std::atomic<std::size_t> gPoolsAlive{0};
std::atomic<std::size_t> gHugeBlocks{0};

}  // namespace

// A pool lives until its scope has closed and every object made in it is
// freed. Objects are made only by the scope's thread while it is open, and
// counted there without atomics (Made); they may be freed on any thread,
// each free lowering Live by one. Closing adds Made to Live, so Live reaches
// zero exactly once: at the last free after the close, or at the close when
// all were freed before. Whoever brings it to zero deletes the pool.
struct TNodePool {
  explicit TNodePool(TPoolKind AKind) : Kind(AKind), Huge(HugePagesOn()) { gPoolsAlive.fetch_add(1, std::memory_order_relaxed); }
  std::vector<char*> Blocks;
  TPoolKind Kind;
  bool Huge;  // blocks past the first 2 MB on 2 MB pages
  char* Cur = nullptr;
  char* End = nullptr;
  std::size_t Made = 0;              // objects made here (the scope's thread)
  std::atomic<std::ptrdiff_t> Live{0};  // Made once closed, less every free

  ~TNodePool() {
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      const std::size_t size = BlockSize(Kind, Huge, i);
      if (IsHugeBlock(Kind, Huge, i)) {
        HT_UNPOISON(Blocks[i], size);
        FreeHugePages(Blocks[i], size);
        gHugeBlocks.fetch_sub(1, std::memory_order_relaxed);
        continue;
      }
      if (Kind == TPoolKind::Rules && size == kBlockSize) {
        // Poisoned while kept, as any memory no live object holds.
        HT_POISON(Blocks[i], size);
        if (Reserve().Keep(Blocks[i])) continue;
      }
      HT_UNPOISON(Blocks[i], size);
      ::operator delete(Blocks[i]);
    }
    gPoolsAlive.fetch_sub(1, std::memory_order_relaxed);
  }
  // Adds Delta to Live; True when that leaves no object and no open scope.
  bool Settle(std::ptrdiff_t Delta) { return Live.fetch_add(Delta, std::memory_order_acq_rel) + Delta == 0; }
};

namespace {
// Out of line: inlined into NodePoolRelease, the freeing of the blocks made
// every release save and restore the registers it needs.
[[gnu::noinline]] void DeletePool(TNodePool* P) { delete P; }
}  // namespace

std::size_t NodePoolsAlive() { return gPoolsAlive.load(std::memory_order_relaxed); }

TNodePoolScope::TNodePoolScope(TPoolKind Kind) : FPool(nullptr), FKind(Kind) {
  TNodePool*& current = gCurrent[static_cast<int>(Kind)];
  if (current) return;
  FPool = new TNodePool(Kind);
  current = FPool;
}

TNodePoolScope::~TNodePoolScope() {
  if (!FPool) return;
  gCurrent[static_cast<int>(FKind)] = nullptr;
  // A read takes kept blocks before new ones: those left it did not need.
  if (FKind == TPoolKind::Rules) Reserve().Release();
  if (FPool->Settle(static_cast<std::ptrdiff_t>(FPool->Made))) DeletePool(FPool);
}

namespace {
// Gives the pool its next block. Out of line, so that the common path of
// NodePoolAllocate saves no registers.
[[gnu::noinline]] void AddBlock(TNodePool* Pool) {
  const std::size_t index = Pool->Blocks.size();
  const std::size_t size = BlockSize(Pool->Kind, Pool->Huge, index);
  // Room for the block's entry before the block is taken, so push_back
  // cannot throw and leak it. Doubled: growing the list by one entry copied
  // it whole at every block, quadratic in a large document's blocks.
  if (Pool->Blocks.size() == Pool->Blocks.capacity())
    Pool->Blocks.reserve(std::max<std::size_t>(8, 2 * Pool->Blocks.size()));
  if (IsHugeBlock(Pool->Kind, Pool->Huge, index)) {
    Pool->Cur = static_cast<char*>(AllocateHugePages(size));
    gHugeBlocks.fetch_add(1, std::memory_order_relaxed);
  } else {
    char* kept = Pool->Kind == TPoolKind::Rules && size == kBlockSize ? Reserve().Take() : nullptr;
    Pool->Cur = kept ? kept : static_cast<char*>(::operator new(size));
  }
  Pool->End = Pool->Cur + size;
  Pool->Blocks.push_back(Pool->Cur);
  // In the sanitizer build what no live object holds stays poisoned: a use
  // after free of a pooled object is caught as in the heap.
  HT_POISON(Pool->Cur, size);
}
}  // namespace

// Raises std::bad_alloc for a size that could never be served: with the
// header and the rounding it would wrap around to a small block.
void* NodePoolAllocate(std::size_t Size, TPoolKind Kind) {
  if (Size > kMaxObject) throw std::bad_alloc();
  const std::size_t need = kHeader + ((Size + kAlign - 1) & ~(kAlign - 1));
  TNodePool* pool = gCurrent[static_cast<int>(Kind)];
  char* p;
  if (!pool || need > kLargest) {
    pool = nullptr;
    p = TakeHeapBlock(need);
    ++gHeapObjects;
  } else {
    if (static_cast<std::size_t>(pool->End - pool->Cur) < need) AddBlock(pool);
    p = pool->Cur;
    pool->Cur += need;
    HT_UNPOISON(p, need);
    ++pool->Made;
    ++gPooledObjects;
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
    if (!KeepHeapBlock(p)) ::operator delete(p);
    return;
  }
#ifdef HT_ASAN
  HT_POISON(p, h.Size);
#endif
  TPendingFrees& pending = gPending;
  if (pending.Open) {
    if (pending.Pool == h.Pool) {
      ++pending.Count;
      return;
    }
    if (!pending.Pool) {
      pending.Pool = h.Pool;
      pending.Count = 1;
      return;
    }
  }
  if (h.Pool->Settle(-1)) DeletePool(h.Pool);
}

TNodePoolReleaseBatch::TNodePoolReleaseBatch() : FOuter(gPending.Open) { gPending.Open = true; }

TNodePoolReleaseBatch::~TNodePoolReleaseBatch() {
  if (FOuter) return;
  TPendingFrees& pending = gPending;
  TNodePool* pool = std::exchange(pending.Pool, nullptr);
  const std::ptrdiff_t count = std::exchange(pending.Count, 0);
  pending.Open = false;
  if (pool && pool->Settle(-count)) DeletePool(pool);
}

std::size_t NodePoolBlocksKept() { return Reserve().Count(); }

std::size_t NodePoolHugeBlocks() { return gHugeBlocks.load(std::memory_order_relaxed); }

TLargePagesForPool::TLargePagesForPool() : FOuter(gLargePagesAsked) { gLargePagesAsked = true; }

TLargePagesForPool::~TLargePagesForPool() { gLargePagesAsked = FOuter; }

void SetNodePoolHugePages(bool On) { gHugePagesOn.store(On, std::memory_order_relaxed); }

std::int64_t NodePoolHeapObjects() { return gHeapObjects; }

std::int64_t NodePoolHeapBlocksTaken() { return gHeapBlocksTaken; }

std::int64_t NodePoolPooledObjects() { return gPooledObjects; }

const TListBuffers kNodePoolBuffers = {
    [](std::size_t Size) { return NodePoolAllocate(Size, TPoolKind::Nodes); },
    [](void* P) noexcept { NodePoolRelease(P); }};

}  // namespace ht
