// A counting replacement of the global operator new and delete, for tests
// that bound the memory a conversion allocates per input byte (the memory a
// one-shot conversion touches first is what it pays for). Include this
// header in exactly one source of a test binary: it defines the operators
// (other sources of that binary include it as said below).
// Counting is off until a TAllocCount is made; every test runs in a process
// of its own, so the replacement changes nothing else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace htest {

struct TAllocTotals {
  std::atomic<bool> On{false};
  std::atomic<size_t> Live{0};   // bytes allocated and not freed since counting began
  std::atomic<size_t> Peak{0};   // the most Live has been
  std::atomic<size_t> Bytes{0};  // all bytes allocated while counting
  std::atomic<size_t> Calls{0};  // allocations while counting
};

inline TAllocTotals& AllocTotals() {
  static TAllocTotals totals;
  return totals;
}

// Counts the allocations made during its lifetime. A block freed while
// counting lowers Live only when it was counted, so memory allocated before
// (the input, say) never makes Live wrap.
class TAllocCount {
 public:
  TAllocCount() {
    TAllocTotals& t = AllocTotals();
    t.Live = 0;
    t.Peak = 0;
    t.Bytes = 0;
    t.Calls = 0;
    t.On = true;
  }
  ~TAllocCount() { AllocTotals().On = false; }
  TAllocCount(const TAllocCount&) = delete;
  TAllocCount& operator=(const TAllocCount&) = delete;

  size_t Peak() const { return AllocTotals().Peak; }
  size_t Bytes() const { return AllocTotals().Bytes; }
  size_t Calls() const { return AllocTotals().Calls; }
};

namespace alloc_detail {

// Each block starts with a header: its size, and whether it was counted.
struct THeader {
  size_t Size;
  bool Counted;
};
constexpr size_t kHeader = 16;
static_assert(sizeof(THeader) <= kHeader && alignof(std::max_align_t) <= kHeader);

inline void* Allocate(size_t N, bool NoThrow) {
  void* raw = std::malloc(N + kHeader);
  if (!raw) {
    if (NoThrow) return nullptr;
    throw std::bad_alloc();
  }
  TAllocTotals& t = AllocTotals();
  const bool counted = t.On.load(std::memory_order_relaxed);
  new (raw) THeader{N, counted};
  if (counted) {
    const size_t live = t.Live.fetch_add(N, std::memory_order_relaxed) + N;
    size_t peak = t.Peak.load(std::memory_order_relaxed);
    while (live > peak && !t.Peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    t.Bytes.fetch_add(N, std::memory_order_relaxed);
    t.Calls.fetch_add(1, std::memory_order_relaxed);
  }
  return static_cast<char*>(raw) + kHeader;
}

inline void Free(void* P) {
  if (!P) return;
  void* raw = static_cast<char*>(P) - kHeader;
  const THeader* h = static_cast<const THeader*>(raw);
  TAllocTotals& t = AllocTotals();
  if (h->Counted && t.On.load(std::memory_order_relaxed)) t.Live.fetch_sub(h->Size, std::memory_order_relaxed);
  std::free(raw);
}

}  // namespace alloc_detail
}  // namespace htest

// A second source of a binary that counts defines
// HTEST_ALLOC_COUNTER_OPERATORS_ELSEWHERE before including this header: the
// operators are defined once, by the first.
#ifndef HTEST_ALLOC_COUNTER_OPERATORS_ELSEWHERE
// Every replaceable form but the aligned ones (those keep the library's own
// pair, which never sees these blocks).
void* operator new(size_t N) { return htest::alloc_detail::Allocate(N, false); }
void* operator new[](size_t N) { return htest::alloc_detail::Allocate(N, false); }
void* operator new(size_t N, const std::nothrow_t&) noexcept { return htest::alloc_detail::Allocate(N, true); }
void* operator new[](size_t N, const std::nothrow_t&) noexcept { return htest::alloc_detail::Allocate(N, true); }
void operator delete(void* P) noexcept { htest::alloc_detail::Free(P); }
void operator delete[](void* P) noexcept { htest::alloc_detail::Free(P); }
void operator delete(void* P, size_t) noexcept { htest::alloc_detail::Free(P); }
void operator delete[](void* P, size_t) noexcept { htest::alloc_detail::Free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { htest::alloc_detail::Free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { htest::alloc_detail::Free(P); }
#endif
