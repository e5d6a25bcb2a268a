// The two list classes that carry most collections of the engine: a sorted
// array of (id, object, tag) items, and a pointer list that may own its items.
#pragma once

#include <cstdint>

#include "base/exceptions.h"
#include "base/list.h"
#include "base/object.h"

namespace ht {

// Bisection over items 0 .. Count-1 kept in the order Compare(I) describes:
// Compare(I) < 0 when item I sorts before the key, 0 when it matches. Index
// is the match or the place where the key would be inserted.
template <class F>
bool BinaryFind(int Count, F Compare, int& Index) {
  int lo = 0, hi = Count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(mid);
    if (c == 0) {
      Index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  Index = lo;
  return false;
}

struct TIDItem {
  int32_t FID;
  void* FObject;
  uint32_t FTag;
};

class TIDList;

// Class reference of TIDList: Create is its virtual constructor.
class TIDListClass : public TClass {
 public:
  using TClass::TClass;
  virtual TIDList* Create(int ACapacity) const = 0;
};
template <class T>
class TIDListClassOf : public TIDListClass {
 public:
  using TIDListClass::TIDListClass;
  TIDList* Create(int ACapacity) const override { return NewObject<T>(ACapacity); }
};

// Items keyed by a 32-bit id, kept in signed id order while Sorted (the
// default). Add, Find and Sort all use that order; FindCardinal serves lists
// that their owner keeps in unsigned order (the cascade's weight list).
// The list never owns the objects of its items.
class TIDList : public TObject {
  HT_CLASS(TIDList, TIDListClass)
 public:
  explicit TIDList(int ACapacity = 0);
  TIDList(const TIDList&) = delete;
  TIDList& operator=(const TIDList&) = delete;
  ~TIDList() override;

  virtual void* GetObject(int Index) const;
  virtual void Put(int Index, int32_t ID);
  virtual void PutObject(int Index, void* APointer);
  virtual void SetCapacity(int NewCapacity);
  virtual int Add(int32_t ID);
  virtual void Clear();
  virtual void Delete(int Index);
  virtual void Exchange(int Index1, int Index2);
  virtual bool Find(int32_t ID, int& Index) const;
  virtual bool FindCardinal(uint32_t ID, int& Index) const;
  virtual int IndexOf(int32_t ID) const;
  virtual void Insert(int Index, int32_t ID);
  virtual void Sort();

  int AddObject(int32_t ID, void* APointer);
  void InsertObject(int Index, int32_t ID, void* AObject);
  int IndexOfObject(const void* AObject) const;
  int32_t Get(int Index) const;
  int32_t operator[](int Index) const { return Get(Index); }
  // Frees the object of every item as T (the items stay).
  template <class T>
  void FreeObjects() {
    for (int i = 0; i < FCount; ++i) {
      delete static_cast<T*>(FList[i].FObject);
      FList[i].FObject = nullptr;
    }
  }

  int Capacity() const { return FCapacity; }
  int Count() const { return FCount; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  // Direct access for owners that keep their own order (the weight list).
  TIDItem& Item(int Index);
  const TIDItem& Item(int Index) const;
  int32_t Tag = 0;
  // Ids compared by Add and Find on this thread; tests compare it with the
  // list's size to see the searches bisect.
  static inline thread_local int64_t SearchSteps = 0;

 protected:
  void InsertItem(int Index, int32_t ID);
  void Grow();
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= FCount) ListIndexError(Index);
  }

  TIDItem* FList = nullptr;
  int32_t FCapacity = 0;
  bool FSorted = true;
  TDuplicates FDuplicates = dupIgnore;
  int32_t FCount = 0;

 private:
  void QuickSort(int L, int R);
};

// Class reference of THtObjectList: Create(AOwnsObjects) is its virtual
// constructor, which descendants override.
class THtObjectList;
class THtObjectListClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtObjectList* Create(bool AOwnsObjects) const = 0;
};
template <class T>
class THtObjectListClassOf : public THtObjectListClass {
 public:
  using THtObjectListClass::THtObjectListClass;
  THtObjectList* Create(bool AOwnsObjects) const override { return NewObject<T>(AOwnsObjects); }
};

// The runtime's pointer list with optional ownership: an owning list frees
// an item whenever the list reports it deleted (Delete, Remove, Clear,
// replacement); Extract hands it back without freeing.
class THtObjectList : public TList {
  HT_CLASS(THtObjectList, THtObjectListClass)
 public:
  explicit THtObjectList(bool AOwnsObjects = true) : OwnsObjects(AOwnsObjects) {}
  THtObjectList(bool AOwnsObjects, const TListBuffers* Buffers) : TList(Buffers), OwnsObjects(AOwnsObjects) {}
  ~THtObjectList() override;

  void Clear() override;
  TObject* Items(int Index) const { return static_cast<TObject*>(Get(Index)); }
  TObject* operator[](int Index) const { return Items(Index); }
  int Add(TObject* Item) { return TList::Add(Item); }
  void Insert(int Index, TObject* Item) { TList::Insert(Index, Item); }
  int IndexOf(const TObject* Item) const { return TList::IndexOf(Item); }
  int Remove(TObject* Item) { return TList::Remove(Item); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }

  bool OwnsObjects;

 protected:
  void Notify(void* Ptr, TListNotification Action) override;
};

}  // namespace ht
