#include "base/contnrs.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TObjectList, TList)
HT_IMPLEMENT_SIMPLE_CLASS(TOrderedList, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TObjectStack, TOrderedList)
HT_IMPLEMENT_SIMPLE_CLASS(TObjectQueue, TOrderedList)

TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (OwnsObjects && Action == lnDeleted) FreeObject(static_cast<TObject*>(Ptr));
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
