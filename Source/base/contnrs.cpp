/*
 * Keeps a process-wide tally of the objects that owning lists hold, fed by the list's
 * notifications and by switches of ownership, and implements the shared half of the stack and
 * queue, which take from the end of the list.
 */
#include "base/contnrs.h"

#include <mutex>
#include <unordered_set>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TObjectList, TList)
HT_IMPLEMENT_SIMPLE_CLASS(TOrderedList, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TObjectStack, TOrderedList)
HT_IMPLEMENT_SIMPLE_CLASS(TObjectQueue, TOrderedList)

namespace {

std::mutex gHeldLock;
std::unordered_multiset<const void*>& Held() {
  static auto* h = new std::unordered_multiset<const void*>;  // outlives every list
  return *h;
}

void Hold(const void* P) {
  std::lock_guard<std::mutex> lock(gHeldLock);
  Held().insert(P);
}

// Drops one entry only, so an object held twice stays held.
void Release(const void* P) {
  std::lock_guard<std::mutex> lock(gHeldLock);
  auto it = Held().find(P);
  if (it != Held().end()) Held().erase(it);
}

}  // namespace

// Cleared here because Notify no longer reaches this class once the base destructor runs.
TObjectList::~TObjectList() { Clear(); }

bool TObjectList::Holds(const TObject* O) {
  std::lock_guard<std::mutex> lock(gHeldLock);
  return O && Held().count(O) > 0;
}

void TObjectList::SetOwnsObjects(bool Value) {
  if (Value == FOwnsObjects) return;
  FOwnsObjects = Value;
  for (int i = 0; i < Count(); ++i)
    if (void* p = Get(i)) Value ? Hold(p) : Release(p);
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (FOwnsObjects) {
    if (Action == lnAdded) {
      Hold(Ptr);
    } else {
      // Released first: the object no longer counts as held, and the lock is free again, while its
      // destructor runs.
      Release(Ptr);
      if (Action == lnDeleted) FreeObject(static_cast<TObject*>(Ptr));
    }
  }
  TList::Notify(Ptr, Action);
}

TObject* TOrderedList::Push(TObject* AObject) {
  PushItem(AObject);
  return AObject;
}

TObject* TOrderedList::Pop() {
  if (!Count()) return nullptr;
  TObject* o = static_cast<TObject*>(FList.Last());
  FList.Delete(Count() - 1);
  return o;
}

TObject* TOrderedList::Peek() const { return Count() ? static_cast<TObject*>(FList.Last()) : nullptr; }

}  // namespace ht
