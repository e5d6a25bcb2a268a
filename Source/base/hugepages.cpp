#include "base/hugepages.h"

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

// Bytes rounded up to whole 2 MB pages, 0 when that overflows.
size_t WholeHugePages(size_t Bytes) { return Bytes > SIZE_MAX - kMask ? 0 : (Bytes + kMask) & ~kMask; }

#if defined(__linux__)
// Memory freed lately, kept for the next request of the same size: a
// program converting one document after another would otherwise map, fault
// in and clear its large buffers afresh each time. They are held as they
// are, as the heap holds what a program frees (asking the kernel to take
// them lazily costs more than reusing them saves).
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
  // Keeps P unless the spares would pass their bound.
  bool Keep(void* P, size_t Size) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FHeld + Size > kHeldBound) return false;
    for (TSpare& s : FSpares)
      if (!s.P) {
        s = {P, Size};
        FHeld += Size;
        return true;
      }
    return false;
  }

 private:
  static constexpr size_t kHeldBound = size_t{64} << 20;
  struct TSpare {
    void* P = nullptr;
    size_t Size = 0;
  };
  std::mutex FLock;
  TSpare FSpares[4];
  size_t FHeld = 0;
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
  return ::operator new(size, std::align_val_t{kHugePageBytes});
#endif
}

void FreeHugePages(void* P, size_t Bytes) {
  if (!P) return;
#if defined(__linux__)
  const size_t size = WholeHugePages(Bytes);
#ifdef HT_ASAN
  // Poisoned while kept, so that a use after free is caught until the
  // block is handed out again; unpoisoned when unmapped, so that a later
  // mapping at the same place starts clean.
  ASAN_POISON_MEMORY_REGION(P, size);
  if (Spares().Keep(P, size)) return;
  ASAN_UNPOISON_MEMORY_REGION(P, size);
  munmap(P, size);
#else
  if (!Spares().Keep(P, size)) munmap(P, size);
#endif
#else
  ::operator delete(P, std::align_val_t{kHugePageBytes});
#endif
}

}  // namespace ht
