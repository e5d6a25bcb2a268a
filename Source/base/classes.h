// The runtime's general classes beside TList: a bit array, owned collections
// of items, and components that own and free other components.
#pragma once

#include <vector>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_EXCEPTION_CLASS(EBitsError, Exception)
HT_EXCEPTION_CLASS(EComponentError, Exception)
inline constexpr char16_t SBitsIndexError[] = u"Bits index out of range";
inline constexpr char16_t SDuplicateName[] = u"A component named %s already exists";
inline constexpr char16_t SInvalidName[] = u"''%s'' is not a valid component name";

// Bits that grow on demand; a negative index, or one past kMaxBits, raises
// EBitsError.
class TBits : public TObject {
  HT_SIMPLE_CLASS(TBits)
 public:
  static constexpr int kMaxBits = 1 << 28;
  int Size() const { return static_cast<int>(FBits.size()); }
  void SetSize(int Value);
  bool Get(int Index) const;
  // Setting past the end grows the array.
  void Put(int Index, bool Value);
  // The index of the first clear bit, Size when all are set.
  int OpenBit() const;

 private:
  std::vector<bool> FBits;
};

class TCollection;
class TCollectionItem;

class TCollectionItemClass : public TClass {
 public:
  using TClass::TClass;
  virtual TCollectionItem* Create(TCollection* Collection) const;
};
template <class T>
class TCollectionItemClassOf : public TCollectionItemClass {
 public:
  using TCollectionItemClass::TCollectionItemClass;
  TCollectionItem* Create(TCollection* Collection) const override { return NewObject<T>(Collection); }
};

// An item of a collection; freeing it takes it out of its collection.
class TCollectionItem : public TObject {
  HT_CLASS(TCollectionItem, TCollectionItemClass)
 public:
  explicit TCollectionItem(TCollection* ACollection = nullptr);
  ~TCollectionItem() override;
  TCollection* Collection() const { return FCollection; }
  // Its position in the collection, -1 outside one.
  int Index() const;
  int ID() const { return FID; }

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

// Items of one class, owned: deleting or clearing frees them.
class TCollection : public TObject {
  HT_SIMPLE_CLASS(TCollection)
 public:
  explicit TCollection(const TCollectionItemClass* ItemClass);
  ~TCollection() override;
  const TCollectionItemClass* ItemClass() const { return FItemClass; }
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;
  int IndexOf(const TCollectionItem* Item) const;

 private:
  friend class TCollectionItem;
  void CheckIndex(int Index) const;
  const TCollectionItemClass* FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
};

class TComponent;
class TComponentClass : public TClass {
 public:
  using TClass::TClass;
  virtual TComponent* Create(TComponent* AOwner) const;
};
template <class T>
class TComponentClassOf : public TComponentClass {
 public:
  using TComponentClass::TComponentClass;
  TComponent* Create(TComponent* AOwner) const override { return NewObject<T>(AOwner); }
};

HT_ENUM(TComponentStateItem, uint8_t, csLoading, csDesigning, csDestroying)
using TComponentState = TSet<TComponentStateItem, 8>;
// What Notification reports of the other component.
HT_ENUM(TOperation, uint8_t, opInsert, opRemove)

// The owner tree of components (script objects and framework controls
// alike). An owner frees the components it owns (last owned first) and
// finds them by name; a component freed on its own leaves its owner's list
// first. The component state tells a component that its owner is still
// streaming it in, is designing or is tearing it down.
class TComponent : public TObject {
  HT_CLASS(TComponent, TComponentClass)
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  // Sets csDestroying, frees the owned components (last first) and leaves
  // the owner.
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  const String& Name() const { return FName; }
  // A name must be an identifier (or empty) and unique among the owner's
  // components, case-insensitively.
  void SetName(const String& Value);
  int64_t Tag = 0;
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;
  // An owned component by name, case-insensitively; nil when none.
  TComponent* FindComponent(StringView AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  const TComponentState& ComponentState() const { return FComponentState; }
  bool Loading() const { return FComponentState.Contains(csLoading); }
  bool Destroying() const { return FComponentState.Contains(csDestroying); }
  // The streaming bracket of a stored definition: csLoading on, then off
  // and Loaded (owned components first).
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool Value);
  // Runs once the stored properties have all arrived.
  virtual void Loaded();

  // Links this component and AComponent both ways: whichever is freed first
  // calls the other's Notification(itself, opRemove) and the link ends, so
  // neither keeps a pointer to a freed component.
  void FreeNotification(TComponent* AComponent);
  // Ends the link both ways without a notification.
  void RemoveFreeNotification(TComponent* AComponent);
  // AComponent, linked by FreeNotification, is being freed: only its
  // address may be used (to forget it).
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void NotifyFreeLinks();
  TComponent* FOwner = nullptr;
  // The components linked by FreeNotification.
  std::vector<TComponent*> FFreeNotifies;
  String FName;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState;
};

}  // namespace ht
