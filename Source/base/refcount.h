// Reference-counted objects with an intrusive atomic count, for interfaces
// whose semantics need to see the count (shared style sheets, query node
// sets). TRef<T> is the owning handle: the object is freed with its last
// reference.
#pragma once

#include <atomic>
#include <utility>

#include "base/object.h"

namespace ht {

class TInterfacedObject : public TObject {
 public:
  int AddRef() const noexcept { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  int Release() const noexcept {
    int n = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  int RefCount() const noexcept { return FRefCount.load(std::memory_order_acquire); }

 protected:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) : TObject() {}
  TInterfacedObject& operator=(const TInterfacedObject&) { return *this; }

 private:
  mutable std::atomic<int> FRefCount{0};
};

template <class T>
class TRef {
 public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  TRef(T* P) noexcept : FPtr(P) { if (FPtr) FPtr->AddRef(); }
  TRef(const TRef& O) noexcept : TRef(O.FPtr) {}
  TRef(TRef&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
  template <class U>
  TRef(const TRef<U>& O) noexcept : TRef(O.Get()) {}
  ~TRef() { if (FPtr) FPtr->Release(); }

  TRef& operator=(TRef O) noexcept {
    std::swap(FPtr, O.FPtr);
    return *this;
  }

  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  bool operator==(const TRef& O) const noexcept { return FPtr == O.FPtr; }
  bool operator==(std::nullptr_t) const noexcept { return FPtr == nullptr; }

 private:
  T* FPtr = nullptr;
};

}  // namespace ht
