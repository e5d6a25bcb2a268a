// Open-addressing hash maps. Slot arrays are a power of two in size and kept
// in Robin Hood order with backward-shift deletion: a failed lookup stops as
// soon as it meets a resident closer to its home than the probe, and no
// tombstones exist.
//
// A slot is empty exactly when its hash equals its own index: an entry with
// hash h always sits at least one slot past h (its home is h + 1), so no
// stored entry can look empty.
//
// String-keyed maps store no keys: they keep (hash, object) and read the key
// through a key accessor of the stored object, so lookups neither allocate
// nor copy.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

using THashFunction = uint32_t (*)(const Char* P, int Len);

uint32_t HashChars(const Char* P, int Len);
inline uint32_t HashChars(StringView S) { return HashChars(S.data(), Length(S)); }
uint32_t HashBytes(const uint8_t* P, int Len);
inline uint32_t HashBytes(std::string_view S) {
  return HashBytes(reinterpret_cast<const uint8_t*>(S.data()), static_cast<int>(S.size()));
}
uint32_t RSHash(const Char* P, int Len);
inline uint32_t RSHash(StringView S) { return RSHash(S.data(), Length(S)); }

// Slot records. They are not packed: a pointer at a 4-byte offset is
// invisible to the leak checker's scan, which then reports everything a
// process-wide map holds as leaked.
struct TShaObjectDictionaryItem {
  int32_t Hash;
  TObject* Value;
};
struct THtPointerDictionaryItem {
  int32_t Hash;
  void* Value;
};

// The slot array shared by the object and pointer families.
template <class TItem>
class THtHashSlots {
 public:
  using TValue = decltype(TItem::Value);
  // Matches a resident value against the key being looked up.
  using TMatch = bool (*)(const void* Ctx, TValue Resident);

  THtHashSlots() = default;
  THtHashSlots(const THtHashSlots&) = delete;
  THtHashSlots& operator=(const THtHashSlots&) = delete;
  ~THtHashSlots() { delete[] FItems; }

  int Count() const { return FCount; }
  int SlotCount() const { return FMask + 1; }
  int GrowLimit() const { return FGrowLimit; }
  const TItem& Slot(int I) const { return FItems[I]; }
  bool SlotEmpty(int I) const { return FItems[I].Hash == I; }
  // Distance of slot I's resident from the slot before its home (0 = empty).
  int Distance(int I) const {
    return Wrap(static_cast<uint32_t>(I) - static_cast<uint32_t>(FItems[I].Hash));
  }
  // Slot arithmetic is done modulo 2^32: hashes span the whole int32 range.
  int Wrap(uint32_t X) const { return static_cast<int>(X & static_cast<uint32_t>(FMask)); }

  // Smallest power-of-two slot count, at least 4 and at most 2^30, whose
  // three quarters (seven eighths above 100,000 entries) exceed the entries.
  static int CapacityFor(int64_t Requested, int Current);

  // Slot of a matching entry, or the complement of the insertion slot.
  // A null Match compares the hash alone (id maps).
  int Lookup(int32_t H, TMatch Match, const void* Ctx) const;
  // Stores (H, V) at the complement of a failed Lookup, shifting the run.
  int InsertAt(int NotSlot, int32_t H, TValue V);
  // Removes the entry at Slot by backward shifting; returns its value.
  TValue RemoveAt(int Slot);
  void Rehash(int64_t Requested);
  // Grows when the next insertion would pass the limit.
  void BeforeInsert() {
    if (FCount >= FGrowLimit) Rehash(0);
  }
  // Empties and sizes for Capacity entries; Release is called on each value
  // from the highest slot down (after its slot is marked empty).
  void ClearSlots(int64_t Capacity, void (*Release)(TValue));
  TValue Next(int& Pos) const;
  void SetValue(int Slot, TValue V) { FItems[Slot].Value = V; }

 protected:
  TItem* FItems = nullptr;
  int32_t FCount = 0;
  int32_t FGrowLimit = 0;
  int32_t FMask = -1;

 private:
  void Allocate(int Slots);
};

extern template class THtHashSlots<TShaObjectDictionaryItem>;
extern template class THtHashSlots<THtPointerDictionaryItem>;

}  // namespace ht
