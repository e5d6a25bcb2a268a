/*
 * Implements an array of id, object and tag items in a malloc block, and a pointer list that can
 * own its items. New ids go through InsertItem, which grows a full block and shifts the tail;
 * while FSorted is set, Add finds the place by binary search, and Insert and Put throw. Removing
 * items from the id list leaves their objects alone, while the pointer list frees owned ones in
 * Notify.
 */
#include "htutils/lists.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/format.h"

namespace ht {

HT_IMPLEMENT_CLASS(TIDList, TIDListClassOf<TIDList>, TObject)
HT_IMPLEMENT_CLASS(THtObjectList, THtObjectListClassOf<THtObjectList>, TList)

TIDList::TIDList(int ACapacity) {
  if (ACapacity != 0) SetCapacity(ACapacity);
}

TIDList::~TIDList() {
  FCount = 0;
  std::free(FList);
}

TIDItem& TIDList::Item(int Index) {
  CheckIndex(Index);
  return FList[Index];
}

const TIDItem& TIDList::Item(int Index) const {
  CheckIndex(Index);
  return FList[Index];
}

void TIDList::SetCapacity(int NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > (1 << 28))
    throw EListError(Format(SListCapacityError, {NewCapacity}));
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    // realloc may move the block, so a reference from Item is invalid after a capacity change. On
    // failure the old block survives, so FList is replaced only after the check.
    void* p = std::realloc(FList, sizeof(TIDItem) * static_cast<size_t>(NewCapacity));
    if (!p) OutOfMemoryError();
    FList = static_cast<TIDItem*>(p);
  }
  FCapacity = NewCapacity;
}

// From empty, capacities run 4, 8, 12, 28, 44, 60, 76, 95: fixed steps first, then a quarter, so
// long lists are seldom copied.
void TIDList::Grow() {
  int delta = FCapacity <= 8 ? 4 : FCapacity <= 64 ? 16 : FCapacity / 4;
  SetCapacity(FCapacity + delta);
}

void TIDList::InsertItem(int Index, int32_t ID) {
  if (FCount == FCapacity) Grow();
  if (Index < FCount)
    std::memmove(FList + Index + 1, FList + Index, sizeof(TIDItem) * static_cast<size_t>(FCount - Index));
  FList[Index].FID = ID;
  FList[Index].FObject = nullptr;
  FList[Index].FTag = 0;
  ++FCount;
}

// Only dupError rejects an equal id, and only while sorted; otherwise equal ids are stored side by
// side. Adding 7 to 5, 7, 7, 9: Find gives 1, the bisection moves on to 3, and the new item lands
// before 9.
int TIDList::Add(int32_t ID) {
  int index;
  if (FCount == 0 || !FSorted) {
    index = FCount;
  } else if (ID < FList[0].FID) {
    index = 0;
  } else if (ID > FList[FCount - 1].FID) {
    index = FCount;
  } else {
    if (Find(ID, index) && FDuplicates == dupError) throw EStringListError(SDuplicateString);
    // Equal ids keep their insertion order: the new one goes after the
    // last of them, found by bisection (a step at a time, many equal ids
    // made adding them quadratic).
    for (int hi = FCount; index < hi;) {
      ++SearchSteps;
      const int mid = index + (hi - index) / 2;
      if (FList[mid].FID == ID)
        index = mid + 1;
      else
        hi = mid;
    }
  }
  InsertItem(index, ID);
  return index;
}

int TIDList::AddObject(int32_t ID, void* APointer) {
  int i = Add(ID);
  FList[i].FObject = APointer;
  return i;
}

void TIDList::Insert(int Index, int32_t ID) {
  if (FSorted) throw EStringListError(SSortedListError);
  if (Index < 0 || Index > FCount) ListIndexError(Index);
  InsertItem(Index, ID);
}

void TIDList::InsertObject(int Index, int32_t ID, void* AObject) {
  Insert(Index, ID);
  FList[Index].FObject = AObject;
}

void TIDList::Delete(int Index) {
  CheckIndex(Index);
  // Lowered first, so FCount - Index counts the items behind the removed one: deleting index 1 of
  // 5 moves 3.
  --FCount;
  if (Index < FCount)
    std::memmove(FList + Index, FList + Index + 1, sizeof(TIDItem) * static_cast<size_t>(FCount - Index));
}

void TIDList::Clear() { FCount = 0; }

// Needs the items in signed id order and does not check FSorted. A match sets lo to mid with hi
// already at mid - 1, which ends the loop, so among equal ids the result need not be the first.
bool TIDList::Find(int32_t ID, int& Index) const {
  int lo = 0, hi = FCount - 1;
  bool found = false;
  while (lo <= hi) {
    ++SearchSteps;
    int mid = (lo + hi) / 2;
    if (FList[mid].FID < ID) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (FList[mid].FID == ID) {
        found = true;
        lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

// Compares ids as unsigned, so -1 counts as 4294967295 and belongs after 1; a list in signed order
// with negative ids would mislead it.
bool TIDList::FindCardinal(uint32_t ID, int& Index) const {
  int lo = 0, hi = FCount - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    uint32_t v = static_cast<uint32_t>(FList[mid].FID);
    if (v < ID) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == ID) {
        found = true;
        lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TIDList::IndexOf(int32_t ID) const {
  int i;
  return Find(ID, i) ? i : -1;
}

int TIDList::IndexOfObject(const void* AObject) const {
  for (int i = 0; i < FCount; ++i)
    if (FList[i].FObject == AObject) return i;
  return -1;
}

int32_t TIDList::Get(int Index) const {
  CheckIndex(Index);
  return FList[Index].FID;
}

void TIDList::Put(int Index, int32_t ID) {
  if (FSorted) throw EStringListError(SSortedListError);
  CheckIndex(Index);
  FList[Index].FID = ID;
}

void* TIDList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

void TIDList::PutObject(int Index, void* APointer) {
  CheckIndex(Index);
  FList[Index].FObject = APointer;
}

void TIDList::Exchange(int Index1, int Index2) {
  int32_t id1 = Get(Index1), id2 = Get(Index2);
  void* o1 = GetObject(Index1);
  void* o2 = GetObject(Index2);
  Put(Index1, id2);
  Put(Index2, id1);
  PutObject(Index1, o2);
  PutObject(Index2, o1);
}

// Recurses into the left part and loops on the right. The pivot is copied by value because swaps
// can move its item. Equal ids may change their relative order.
void TIDList::QuickSort(int L, int R) {
  while (L < R) {
    int i = L, j = R;
    int32_t pivot = FList[(L + R) / 2].FID;
    do {
      while (FList[i].FID < pivot) ++i;
      while (FList[j].FID > pivot) --j;
      if (i <= j) {
        if (i != j) std::swap(FList[i], FList[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSort(L, j);
    L = i;
  }
}

void TIDList::Sort() {
  if (!FSorted && FCount > 1) QuickSort(0, FCount - 1);
}

void TIDList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sort does nothing once FSorted is set, so the flag has to follow it.
  if (Value) Sort();
  FSorted = Value;
}

// Clearing must happen here: once the base destructor runs, virtual calls no longer reach this
// class's Notify, which frees the owned items.
THtObjectList::~THtObjectList() {
  // An empty list has nothing to free (a tree's child lists are all empty
  // by the time they go).
  if (Count() > 0) Clear();
}

void THtObjectList::Clear() {
  if (OwnsObjects) {
    // Replacing each item by nil frees it through Notify and leaves nothing
    // for the clearing below to free twice.
    for (int i = Count() - 1; i >= 0; --i) TList::Put(i, nullptr);
  }
  TList::Clear();
}

void THtObjectList::Notify(void* Ptr, TListNotification Action) {
  if (OwnsObjects && Action == lnDeleted) FreeObject(static_cast<TObject*>(Ptr));
  TList::Notify(Ptr, Action);
}

}  // namespace ht
