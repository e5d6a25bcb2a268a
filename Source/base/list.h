// The runtime's pointer list with change notification: descendants override
// Notify to learn of every item added, extracted or deleted.
#pragma once

#include <functional>
#include <vector>

#include "base/object.h"

namespace ht {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TList : public TObject {
  HT_SIMPLE_CLASS(TList)
 public:
  using TListSortCompare = std::function<int(void*, void*)>;

  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);
  void* Extract(void* Item);
  virtual void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  int IndexOf(const void* Item) const;
  void* First() const;
  void* Last() const;
  void Pack();
  void Sort(const TListSortCompare& Compare);
  void Assign(const TList& Source);

  int Count() const { return static_cast<int>(FList.size()); }
  void SetCount(int NewCount);
  int Capacity() const { return FCapacity; }
  void SetCapacity(int NewCapacity);
  void* Get(int Index) const;
  void Put(int Index, void* Item);
  void* operator[](int Index) const { return Get(Index); }
  void* const* List() const { return FList.data(); }

 protected:
  virtual void Notify(void* Ptr, TListNotification Action);
  void Grow();

 private:
  std::vector<void*> FList;
  int FCapacity = 0;
};

}  // namespace ht
