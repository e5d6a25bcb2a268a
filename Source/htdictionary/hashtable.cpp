/*
 * Implements the slot table and its hash functions. Lookup yields a slot or the complement of an
 * insertion point, InsertAt opens that point by shifting entries forward, and RemoveAt closes a
 * gap by shifting them back, so slot numbers hold only until the table next changes. Rehash and
 * ClearSlots size the array through Allocate, which derives the growth limit from FCount, so the
 * count must be right first.
 */
#include "htdictionary/hashtable.h"

#include <algorithm>

#include "base/exceptions.h"

namespace ht {

namespace {
constexpr int64_t kMaxSlots = int64_t(1) << 30;
constexpr int kDenseThreshold = 100000;
}  // namespace

uint32_t HashChars(const Char* P, int Len) {
  if (Len <= 0) return 0;
  uint32_t h = 0;
  // Wraps modulo 2^32. The added constant lets zero units change the hash too. HashBytes uses the
  // same formula, so equal unit values hash alike in both.
  for (int i = 0; i < Len; ++i) h = h * 1041204193u + P[i] + 1507220783u;
  return h * 0x90C03487u;
}

uint32_t HashBytes(const uint8_t* P, int Len) {
  if (Len <= 0) return 0;
  uint32_t h = 0;
  for (int i = 0; i < Len; ++i) h = h * 1041204193u + P[i] + 1507220783u;
  return h * 0x90C03487u;
}

uint32_t RSHash(const Char* P, int Len) {
  uint32_t h = 0, a = 63689;
  for (int i = 0; i < Len; ++i) {
    h = h * a + P[i];
    a *= 378551u;
  }
  return h;
}

template <class TItem>
int THtHashSlots<TItem>::CapacityFor(int64_t Requested, int Current) {
  if (Requested > kMaxSlots) OutOfMemoryError();
  // The fill limit follows the current count, not the request. Asking for 100 entries in an empty
  // table passes over 128 slots, as 96 <= 100, and gives 256.
  int s = Current <= kDenseThreshold ? 2 : 3;
  int64_t need = std::max<int64_t>(Requested, Current);
  int64_t slots = 4;
  while (slots - (slots >> s) <= need && slots < kMaxSlots) slots *= 2;
  return static_cast<int>(slots);
}

template <class TItem>
void THtHashSlots<TItem>::Allocate(int Slots) {
  TItem* items = new TItem[static_cast<size_t>(Slots)];
  for (int i = 0; i < Slots; ++i) {
    items[i].Hash = i;
    items[i].Value = nullptr;
  }
  delete[] FItems;
  FItems = items;
  FMask = Slots - 1;
  if (Slots >= kMaxSlots)
    FGrowLimit = static_cast<int32_t>(kMaxSlots - 1);
  else
    FGrowLimit = FCount <= kDenseThreshold ? Slots - Slots / 4 : Slots - Slots / 8;
}

template <class TItem>
int THtHashSlots<TItem>::Lookup(int32_t H, TMatch Match, const void* Ctx) const {
  for (int k = 1;; ++k) {
    int slot = Wrap(static_cast<uint32_t>(H) + static_cast<uint32_t>(k));
    int32_t r = FItems[slot].Hash;
    int d = Wrap(static_cast<uint32_t>(slot) - static_cast<uint32_t>(r));
    // Covers empty slots too, where d is 0. With 8 slots and H = 5, probing starts at slot 6; if
    // that holds hash 13 (d = 1) and slot 7 is empty, the result is ~7, or -8.
    if (d < k) return ~slot;
    if (r == H && (!Match || Match(Ctx, FItems[slot].Value))) return slot;
  }
}

template <class TItem>
int THtHashSlots<TItem>::InsertAt(int NotSlot, int32_t H, TValue V) {
  int slot = ~NotSlot;
  if (!SlotEmpty(slot)) {
    // Shift the rest of the run one slot forward, up to the next empty slot.
    int end = slot;
    while (!SlotEmpty(end)) end = (end + 1) & FMask;
    // Copies from the far end back so nothing is overwritten. With slots 6 and 7 of 8 taken, 7
    // moves to 0, then 6 to 7.
    while (end != slot) {
      int prev = (end - 1) & FMask;
      FItems[end] = FItems[prev];
      end = prev;
    }
  }
  FItems[slot].Hash = H;
  FItems[slot].Value = V;
  ++FCount;
  return slot;
}

template <class TItem>
auto THtHashSlots<TItem>::RemoveAt(int Slot) -> TValue {
  TValue v = FItems[Slot].Value;
  int hole = Slot;
  for (;;) {
    int next = (hole + 1) & FMask;
    // Stops at an empty slot (0) or an entry already at home (1); moving the latter back would put
    // it before its home, where lookups never probe.
    if (Distance(next) <= 1) break;
    FItems[hole] = FItems[next];
    hole = next;
  }
  FItems[hole].Hash = hole;
  FItems[hole].Value = nullptr;
  --FCount;
  return v;
}

template <class TItem>
void THtHashSlots<TItem>::Rehash(int64_t Requested) {
  int n = CapacityFor(Requested, FCount);
  int old = FMask + 1;
  // A table with entries never shrinks; an empty one may.
  if (n == old || (n < old && FCount > 0)) return;
  TItem* oldItems = FItems;
  // Keeps Allocate from deleting the old array, which is still to be read.
  FItems = nullptr;
  int oldMask = FMask;
  Allocate(n);
  if (oldItems) {
    // Start just after an empty old slot so every run is moved in order.
    int start = 0;
    for (int i = oldMask; i >= 0; --i)
      if (oldItems[i].Hash == i) {
        start = i;
        break;
      }
    for (int j = 0; j < old; ++j) {
      int i = (start + j) & oldMask;
      if (oldItems[i].Hash == i) continue;
      int32_t h = oldItems[i].Hash;
      int slot = Wrap(static_cast<uint32_t>(h) + 1u);
      while (!SlotEmpty(slot)) slot = (slot + 1) & FMask;
      FItems[slot] = oldItems[i];
    }
    delete[] oldItems;
  }
}

template <class TItem>
void THtHashSlots<TItem>::ClearSlots(int64_t Capacity, void (*Release)(TValue)) {
  int count = FCount;
  // Zeroed before Allocate, which picks the growth limit from it.
  FCount = 0;
  if (Release && count > 0) {
    for (int i = FMask; i >= 0; --i) {
      if (FItems[i].Hash == i) continue;
      TValue v = FItems[i].Value;
      FItems[i].Hash = i;
      FItems[i].Value = nullptr;
      Release(v);
    }
  }
  int n = CapacityFor(Capacity, 0);
  if (n != FMask + 1) {
    Allocate(n);
  } else {
    for (int i = 0; i <= FMask; ++i) {
      FItems[i].Hash = i;
      FItems[i].Value = nullptr;
    }
    FGrowLimit = n >= kMaxSlots ? static_cast<int32_t>(kMaxSlots - 1) : n - n / 4;
  }
}

template <class TItem>
auto THtHashSlots<TItem>::Next(int& Pos) const -> TValue {
  // Pos ends up past the returned slot. A stored null value looks the same as the end, except that
  // Pos is then not yet SlotCount.
  if (Pos < 0) Pos = 0;
  for (; Pos <= FMask; ++Pos)
    if (FItems[Pos].Hash != Pos) return FItems[Pos++].Value;
  Pos = FMask + 1;
  return nullptr;
}

// The member bodies are visible only here, so a new slot record type needs its own instantiation.
template class THtHashSlots<TShaObjectDictionaryItem>;
template class THtHashSlots<THtPointerDictionaryItem>;

}  // namespace ht
