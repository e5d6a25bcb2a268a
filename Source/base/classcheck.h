// A class check for hot paths: whether an object's class is T or derives
// from it, where the few classes met answer without the walk through the
// class parents.
#pragma once

#include <atomic>

#include "base/object.h"

namespace ht {

// The answer depends on the class only, so remembering classes that passed
// is exact. The slots are relaxed atomics: any class read from one passed.
template <class T>
bool InheritsQuickly(const TObject* Obj) {
  static std::atomic<const TClass*> passed[2] = {};
  static std::atomic<unsigned> next{0};
  const TClass* c = Obj->ClassType();
  if (c == passed[0].load(std::memory_order_relaxed) || c == passed[1].load(std::memory_order_relaxed)) return true;
  if (!c->InheritsFrom(T::StaticClass())) return false;
  passed[next.fetch_add(1, std::memory_order_relaxed) & 1].store(c, std::memory_order_relaxed);
  return true;
}

// ObjectAs with InheritsQuickly's check.
template <class T>
T* ObjectAsQuickly(TObject* Obj) {
  return Obj && InheritsQuickly<T>(Obj) ? static_cast<T*>(Obj) : nullptr;
}

}  // namespace ht
