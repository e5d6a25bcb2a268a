/*
 * Keeps an ordered array of raw pointers, which it never frees itself, and reports changes to
 * descendants through the virtual Notify. Methods that add or take out an item change the array
 * first and notify afterwards, so a handler sees the new state. FCapacity is a figure kept beside
 * the vector's own capacity: Add and Insert compare the count with it and call Grow when the two
 * meet. Reordering and packing notify nobody.
 */
#include "base/list.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/format.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TList, TObject)

TList::~TList() {
  // Descendants clear in their own destructors, where their Notify still runs.
  FList.clear();
}

// From zero the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then of 16, then a quarter
// once it is above 64.
void TList::Grow() {
  int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count() || NewCapacity > (1 << 28))
    throw EListError(Format(SListCapacityError, {NewCapacity}));
  FCapacity = NewCapacity;
  // A vector's reserve never shrinks, so a smaller capacity lowers only FCapacity and the buffer
  // stays allocated.
  FList.reserve(static_cast<size_t>(NewCapacity));
}

int TList::Add(void* Item) {
  if (Count() == FCapacity) Grow();
  FList.push_back(Item);
  if (Item) Notify(Item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  void* temp = FList[static_cast<size_t>(Index)];
  FList.erase(FList.begin() + Index);
  if (temp) Notify(temp, lnDeleted);
}

int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  void* r = FList[static_cast<size_t>(i)];
  FList.erase(FList.begin() + i);
  Notify(r, lnExtracted);
  return r;
}

void TList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) throw EListError(Format(SListCountError, {NewCount}));
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > Count()) {
    FList.resize(static_cast<size_t>(NewCount), nullptr);
  } else {
    // Going through Delete reports each non-null item, last first, and no later items have to
    // shift down.
    for (int i = Count() - 1; i >= NewCount; --i) Delete(i);
  }
}

void TList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) ListIndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) ListIndexError(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

// NewIndex is the place in the finished list, as the item is taken out before it is put back:
// Move(0, 2) turns a b c d into b c a d.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= Count()) ListIndexError(NewIndex);
  if (CurIndex < 0 || CurIndex >= Count()) ListIndexError(CurIndex);
  void* item = FList[static_cast<size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, item);
}

int TList::IndexOf(const void* Item) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[static_cast<size_t>(i)] == Item) return i;
  return -1;
}

void* TList::First() const { return Get(0); }
void* TList::Last() const { return Get(Count() - 1); }

void TList::Pack() {
  FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

// Items that compare equal keep their order.
void TList::Sort(const TListSortCompare& Compare) {
  std::stable_sort(FList.begin(), FList.end(),
                   [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList::Assign(const TList& Source) {
  Clear();
  SetCapacity(Source.Capacity() > Source.Count() ? Source.Capacity() : Source.Count());
  for (int i = 0; i < Source.Count(); ++i) Add(Source.Get(i));
}

void TList::IndexError(int Index) { ListIndexError(Index); }

void TList::Put(int Index, void* Item) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  void* temp = FList[static_cast<size_t>(Index)];
  // Storing the same pointer again is no change, so a descendant is not told that the item was
  // deleted.
  if (Item == temp) return;
  FList[static_cast<size_t>(Index)] = Item;
  if (temp) Notify(temp, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace ht
