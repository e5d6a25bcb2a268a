#include "htrtf/freshpages.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ht {

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
namespace {
constexpr int MADV_POPULATE_WRITE = 23;
}  // namespace
#endif

bool MapPagesForWrite(void* Start, size_t Bytes) {
#if defined(__linux__)
  if (!Start || Bytes == 0) return false;
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t at = reinterpret_cast<uintptr_t>(Start);
  if (Bytes > UINTPTR_MAX - at - page) return false;
  // Mappings are whole pages: the pages at the ends belong to the same
  // writable mapping as the range's bytes in them.
  const uintptr_t first = at & ~(page - 1);
  const uintptr_t last = (at + Bytes + page - 1) & ~(page - 1);
  // Every refusal is answered alike: a kernel without the call and memory
  // it will not map both give EINVAL, so a refusal says nothing of the
  // next call (on an old kernel each costs a failing system call).
  return madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
  (void)Start;
  (void)Bytes;
  return false;
#endif
}

void TPageReach::Extend(const void* Base, size_t Capacity, size_t End) {
  // A new buffer (a growth moved it) is mapped from its own start.
  if (Base != fBase) {
    fBase = Base;
    fMapped = 0;
  }
  // A write past the capacity moves the buffer: the old one is not mapped.
  if (End <= fMapped || End > Capacity || !Base) return;
  const size_t to = End + std::min(kStep, Capacity - End);
  auto* p = static_cast<std::byte*>(const_cast<void*>(Base));
  MapPagesForWrite(p + fMapped, to - fMapped);
  fMapped = to;
}

}  // namespace ht
