// The runtime's object containers: a list that may own its objects, and a
// stack and a queue of objects that never own them.
#pragma once

#include "base/list.h"

namespace ht {

// Owning by default: deleting, removing, clearing or freeing the list
// frees the objects; Extract hands one back unfreed. The objects owning
// lists hold are known process-wide, so whoever frees objects can refuse
// one that a list would free again.
class TObjectList : public TList {
  HT_SIMPLE_CLASS(TObjectList)
 public:
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override;
  int Add(TObject* AObject) { return TList::Add(AObject); }
  TObject* Items(int Index) const { return static_cast<TObject*>(Get(Index)); }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value);
  // Whether an owning object list holds O.
  static bool Holds(const TObject* O);

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

// A stack or queue of objects over a list; Pop of an empty one gives nil.
class TOrderedList : public TObject {
  HT_SIMPLE_CLASS(TOrderedList)
 public:
  int Count() const { return FList.Count(); }
  bool AtLeast(int ACount) const { return Count() >= ACount; }
  TObject* Push(TObject* AObject);
  TObject* Pop();
  TObject* Peek() const;

 protected:
  // Where Push puts an item; both take from the end.
  virtual void PushItem(TObject* AObject) = 0;
  TList FList;
};

class TObjectStack : public TOrderedList {
  HT_SIMPLE_CLASS(TObjectStack)

 protected:
  void PushItem(TObject* AObject) override { FList.Add(AObject); }
};

class TObjectQueue : public TOrderedList {
  HT_SIMPLE_CLASS(TObjectQueue)

 protected:
  void PushItem(TObject* AObject) override { FList.Insert(0, AObject); }
};

}  // namespace ht
