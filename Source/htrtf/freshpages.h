// Large buffers the importers fill whole, front to back (an entry's
// inflated bytes, the tree's blocks, the HTML written): on a fresh
// process every page of them is first touched by a write, and a page
// fault each costs far more than filling the page. The kernel can map a
// run of pages in one call instead.
#pragma once

#include <cstddef>

namespace ht {

// Maps every page holding a byte of [Start, Start + Bytes) writable, as
// the first write to each would, without changing a byte. The range must
// lie in memory the caller may write. True when the kernel did; False
// when it refused or cannot (an old kernel, another system, an empty
// range): the pages are then mapped by the writes themselves, as without
// the call.
bool MapPagesForWrite(void* Start, size_t Bytes);

// Maps a growing buffer's pages a step ahead of its writes: Reach(End)
// before writing up to End maps the pages up to End and a step past it
// once, so a buffer written piece by piece costs a call per step instead
// of a fault per page, and at most a step is mapped beyond what is
// written.
class TPageReach {
 public:
  static constexpr size_t kStep = 32768;
  void Reach(const void* Base, size_t Capacity, size_t End) {
    if (End > fMapped || Base != fBase) Extend(Base, Capacity, End);
  }
  // Bytes mapped ahead from Base (tests).
  size_t Mapped() const { return fMapped; }

 private:
  void Extend(const void* Base, size_t Capacity, size_t End);
  const void* fBase = nullptr;
  size_t fMapped = 0;
};

}  // namespace ht
