#include "base/hugepages.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <new>

#include "base/asan.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ht {

namespace {

constexpr uintptr_t kMask = kHugePageBytes - 1;

std::atomic<size_t> gAsked{0};

// Bytes rounded up to whole 2 MB pages, 0 when that overflows.
size_t WholeHugePages(size_t Bytes) { return Bytes > SIZE_MAX - kMask ? 0 : (Bytes + kMask) & ~kMask; }

#if defined(__linux__)
// Memory freed lately, kept for the next request of the same size: a
// program converting one document after another would otherwise map, fault
// in and clear its large buffers afresh each time. They are held as they
// are, as the heap holds what a program frees (asking the kernel to take
// them lazily costs more than reusing them saves). The newest block is
// kept first: blocks of a size nobody asks for again (a large document
// closed) give way to it, else they would hold the room for good and every
// later conversion would map its buffer afresh.
class TSpares {
 public:
  void* Take(size_t Size) {
    std::lock_guard<std::mutex> lock(FLock);
    for (TSpare& s : FSpares)
      if (s.P && s.Size == Size) {
        FHeld -= Size;
        return std::exchange(s.P, nullptr);
      }
    return nullptr;
  }
  // Keeps P, giving back the oldest blocks kept where it would pass the
  // bound or find no free slot; false when P alone passes the bound.
  bool Keep(void* P, size_t Size) {
    if (Size > kHeldBound) return false;
    TSpare gone[kSlots];
    int goneCount = 0;
    {
      std::lock_guard<std::mutex> lock(FLock);
      for (;;) {
        TSpare* free = nullptr;
        TSpare* oldest = nullptr;
        for (TSpare& s : FSpares) {
          if (!s.P)
            free = &s;
          else if (!oldest || s.Age < oldest->Age)
            oldest = &s;
        }
        if (free && FHeld + Size <= kHeldBound) {
          *free = {P, Size, ++FAge};
          FHeld += Size;
          break;
        }
        gone[goneCount++] = *oldest;  // one is kept: no free slot or the bound passed
        FHeld -= oldest->Size;
        oldest->P = nullptr;
      }
    }
    for (int i = 0; i < goneCount; ++i) Unmap(gone[i].P, gone[i].Size);
    return true;
  }

  static void Unmap(void* P, size_t Size) {
#ifdef HT_ASAN
    // Unpoisoned when unmapped, so that a later mapping at the same place
    // starts clean.
    ASAN_UNPOISON_MEMORY_REGION(P, Size);
#endif
    munmap(P, Size);
  }

 private:
  static constexpr size_t kHeldBound = size_t{64} << 20;
  static constexpr int kSlots = 4;
  struct TSpare {
    void* P = nullptr;
    size_t Size = 0;
    uint64_t Age = 0;
  };
  std::mutex FLock;
  TSpare FSpares[kSlots];
  size_t FHeld = 0;
  uint64_t FAge = 0;
};

TSpares& Spares() {
  static TSpares* spares = new TSpares;  // never destroyed: freed memory may come after the exit handlers
  return *spares;
}
#endif

}  // namespace

bool AdviseHugePages(void* Start, size_t Bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t at = reinterpret_cast<uintptr_t>(Start);
  if (!Start || Bytes > UINTPTR_MAX - at - kMask) return false;
  const uintptr_t first = (at + kMask) & ~kMask;
  const uintptr_t last = (at + Bytes) & ~kMask;
  if (last <= first) return false;
  gAsked.fetch_add(last - first, std::memory_order_relaxed);
  return madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
#else
  (void)Start;
  (void)Bytes;
  return false;
#endif
}

void* AllocateHugePages(size_t Bytes) {
  const size_t size = WholeHugePages(Bytes);
  if (size == 0 || size > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
#if defined(__linux__)
  if (void* p = Spares().Take(size)) {
    gAsked.fetch_add(size, std::memory_order_relaxed);
#ifdef HT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
    return p;
  }
  // A mapping is only page-aligned: one 2 MB longer, its unaligned head and
  // tail given back, leaves an aligned run of whole 2 MB pages.
  void* raw = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (at + kMask) & ~kMask;
  if (aligned > at) munmap(raw, aligned - at);
  if (const size_t tail = at + kHugePageBytes - aligned; tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
  AdviseHugePages(p, size);
  return p;
#else
  gAsked.fetch_add(size, std::memory_order_relaxed);
  return ::operator new(size, std::align_val_t{kHugePageBytes});
#endif
}

size_t HugePageBytesAsked() { return gAsked.load(std::memory_order_relaxed); }

void FreeHugePages(void* P, size_t Bytes) {
  if (!P) return;
#if defined(__linux__)
  const size_t size = WholeHugePages(Bytes);
#ifdef HT_ASAN
  // Poisoned while kept, so that a use after free is caught until the
  // block is handed out again.
  ASAN_POISON_MEMORY_REGION(P, size);
#endif
  if (!Spares().Keep(P, size)) TSpares::Unmap(P, size);
#else
  ::operator delete(P, std::align_val_t{kHugePageBytes});
#endif
}

}  // namespace ht
