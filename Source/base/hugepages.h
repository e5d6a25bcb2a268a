// Large buffers a process fills once (a decoded document, a converter's
// output). Each fresh 4 KB page costs a fault when first written, and in a
// virtual machine a fault costs tens of microseconds, more than filling the
// page: a 30 MB buffer written once then costs hundreds of milliseconds of
// faults. Backed by 2 MB pages it costs one fault per 2 MB. Where the system
// gives no such pages (transparent huge pages off, another system) the
// memory is the same, only its pages are small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace ht {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Asks for 2 MB pages behind the whole 2 MB blocks of [Start, Start +
// Bytes), memory the caller owns and has not written yet (a buffer just
// reserved). The bytes outside those blocks keep small pages. Answers
// whether the system took the advice; changes no byte either way.
bool AdviseHugePages(void* Start, size_t Bytes);

// The room to reserve for a large buffer of Bytes about to be advised: 2 MB
// more, so that the 2 MB block holding its end lies inside the reserve and
// takes a large page too. The room past the end costs at most the rest of
// that block; beyond it, nothing.
inline size_t RoomForHugePages(size_t Bytes) {
  return Bytes >= kHugePageBytes / 2 && Bytes <= SIZE_MAX - kHugePageBytes ? Bytes + kHugePageBytes : Bytes;
}

// Memory of Bytes, 2 MB-aligned and in 2 MB pages where the system gives
// them, each page mapped when first touched; throws std::bad_alloc when none
// is left. Freed by FreeHugePages with the same Bytes, which keeps a few
// freed blocks (up to 64 MB) for the next request of their size, so a
// conversion repeated in one process reuses its pages.
void* AllocateHugePages(size_t Bytes);
void FreeHugePages(void* P, size_t Bytes);

// Bytes asked to be backed by 2 MB pages since the process started (blocks
// handed out by AllocateHugePages, the whole 2 MB blocks of ranges given to
// AdviseHugePages), whatever the system then did with them: what a caller
// asks for is the code's own doing, the pages the kernel gives are not.
size_t HugePageBytesAsked();

// An allocator for containers that may grow large (a record per line of a
// document): a block of 2 MB or more takes AllocateHugePages, a smaller one
// the usual heap.
template <class T>
struct THugePageAllocator {
  using value_type = T;
  THugePageAllocator() = default;
  template <class U>
  THugePageAllocator(const THugePageAllocator<U>&) noexcept {}
  T* allocate(size_t N) {
    if (N > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (N * sizeof(T) >= kHugePageBytes) return static_cast<T*>(AllocateHugePages(N * sizeof(T)));
    return std::allocator<T>().allocate(N);
  }
  void deallocate(T* P, size_t N) noexcept {
    if (N * sizeof(T) >= kHugePageBytes)
      FreeHugePages(P, N * sizeof(T));
    else
      std::allocator<T>().deallocate(P, N);
  }
  template <class U>
  bool operator==(const THugePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace ht
