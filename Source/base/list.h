// The runtime's pointer list with change notification: descendants override
// Notify to learn of every item added, extracted or deleted.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <vector>

#include "base/object.h"

namespace ht {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Where a list's item buffer comes from. The lists of a pooled structure (a
// parsed tree's child lists) take theirs from its pool; the rest use the heap.
struct TListBuffers {
  void* (*Allocate)(std::size_t Size);
  void (*Release)(void* P) noexcept;
};

template <class T>
struct TListAllocator {
  using value_type = T;
  const TListBuffers* Source = nullptr;
  TListAllocator() = default;
  explicit TListAllocator(const TListBuffers* S) noexcept : Source(S) {}
  template <class U>
  TListAllocator(const TListAllocator<U>& O) noexcept : Source(O.Source) {}
  T* allocate(std::size_t N) {
    return static_cast<T*>(Source ? Source->Allocate(N * sizeof(T)) : ::operator new(N * sizeof(T)));
  }
  void deallocate(T* P, std::size_t) noexcept {
    if (Source)
      Source->Release(P);
    else
      ::operator delete(P);
  }
  template <class U>
  bool operator==(const TListAllocator<U>& O) const noexcept { return Source == O.Source; }
};

class TList : public TObject {
  HT_SIMPLE_CLASS(TList)
 public:
  using TListSortCompare = std::function<int(void*, void*)>;

  TList() = default;
  // Items buffers from Buffers (which lives as long as the program).
  explicit TList(const TListBuffers* Buffers) : FList(TListAllocator<void*>(Buffers)) {}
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
  // Inline: tree walks read items at every step.
  void* Get(int Index) const {
    if (static_cast<unsigned>(Index) >= FList.size()) IndexError(Index);
    return FList[static_cast<size_t>(Index)];
  }
  // Takes the last item out as Extract does; nil when the list is empty
  // (a nil item is dropped and answered as nil).
  void* ExtractLast() {
    if (FList.empty()) return nullptr;
    void* item = FList.back();
    FList.pop_back();
    if (item) Notify(item, lnExtracted);
    return item;
  }
  void Put(int Index, void* Item);
  void* operator[](int Index) const { return Get(Index); }
  void* const* List() const { return FList.data(); }

 protected:
  virtual void Notify(void* Ptr, TListNotification Action);
  void Grow();
  [[noreturn]] static void IndexError(int Index);

 private:
  std::vector<void*, TListAllocator<void*>> FList;
  int FCapacity = 0;
};

}  // namespace ht
