/*
 * Implements growable bits and two kinds of ownership. A collection item enters its collection in
 * its constructor and leaves it in its destructor, so Add, Delete and Clear never edit the list
 * themselves. Components form a tree through FOwner and FComponents, which InsertComponent and
 * RemoveComponent change together, and a second web of free links that is stored on both ends.
 * BeforeDestruction ends a component's links first, then frees what it owns, then leaves its
 * owner.
 */
#include "base/classes.h"

#include <algorithm>

#include "base/format.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBits, TObject)
HT_IMPLEMENT_CLASS(TCollectionItem, TCollectionItemClassOf<TCollectionItem>, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCollection, TObject)
HT_IMPLEMENT_CLASS(TComponent, TComponentClassOf<TComponent>, TObject)

// --- TBits -----------------------------------------------------------------------

void TBits::SetSize(int Value) {
  if (Value < 0 || Value > kMaxBits) throw EBitsError(SBitsIndexError);
  FBits.resize(static_cast<size_t>(Value));
}

// A bit past the end reads as clear and does not grow the array; only a negative index or one from
// kMaxBits up raises.
bool TBits::Get(int Index) const {
  if (Index < 0 || Index >= kMaxBits) throw EBitsError(SBitsIndexError);
  return Index < Size() && FBits[static_cast<size_t>(Index)];
}

void TBits::Put(int Index, bool Value) {
  if (Index < 0 || Index >= kMaxBits) throw EBitsError(SBitsIndexError);
  if (Index >= Size()) SetSize(Index + 1);
  FBits[static_cast<size_t>(Index)] = Value;
}

int TBits::OpenBit() const {
  const auto it = std::find(FBits.begin(), FBits.end(), false);
  return static_cast<int>(it - FBits.begin());
}

// --- collections -------------------------------------------------------------------

TCollectionItem* TCollectionItemClass::Create(TCollection* Collection) const {
  return NewObject<TCollectionItem>(Collection);
}

TCollectionItem::TCollectionItem(TCollection* ACollection) {
  if (ACollection) {
    FCollection = ACollection;
    // The counter only rises, so an ID is not given out twice in a collection, even after
    // deletions.
    FID = ACollection->FNextID++;
    ACollection->FItems.push_back(this);
  }
}

TCollectionItem::~TCollectionItem() {
  if (FCollection) {
    auto& items = FCollection->FItems;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
  }
}

int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

TCollection::TCollection(const TCollectionItemClass* ItemClass)
    : FItemClass(ItemClass ? ItemClass : TCollectionItem::StaticClass()) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Add() { return FItemClass->Create(this); }

TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  TCollectionItem* item = Add();
  // The constructor has put the new item last; it is moved to its place. With three items,
  // Insert(1) takes it from index 3 and puts it at 1.
  FItems.pop_back();
  FItems.insert(FItems.begin() + Index, item);
  return item;
}

void TCollection::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

void TCollection::Delete(int Index) {
  CheckIndex(Index);
  FreeObject(FItems[static_cast<size_t>(Index)]);
}

// Each freed item erases itself from FItems in its destructor, which is what ends the loop.
void TCollection::Clear() {
  while (!FItems.empty()) FreeObject(FItems.back());
}

TCollectionItem* TCollection::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// --- TComponent ----------------------------------------------------------------------

TComponent* TComponentClass::Create(TComponent* AOwner) const { return NewObject<TComponent>(AOwner); }

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // A component deleted without FreeObject still frees what it owns and
  // leaves its owner.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    // Without an owner, the destructor of c does not search this half-destroyed component's list.
    c->FOwner = nullptr;
    FreeObject(c);
  }
  NotifyFreeLinks();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  FComponentState.Include(csDestroying);
  // The linked components hear of it while this one is still whole.
  NotifyFreeLinks();
  // The last entry is read afresh each time, since freeing one component can remove others from
  // the list.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    RemoveComponent(c);
    FreeObject(c);
  }
  if (FOwner) FOwner->RemoveComponent(this);
  TObject::BeforeDestruction();
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::EndLoading() {
  // Goes by index because a Loaded handler may insert components, which could invalidate
  // iterators.
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->EndLoading();
  if (!FComponentState.Contains(csLoading)) return;
  // Cleared before the call, so Loading is already false inside Loaded, and a second EndLoading
  // does not call it again.
  FComponentState.Exclude(csLoading);
  Loaded();
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
}

void TComponent::Loaded() {}

namespace {
void Unlink(std::vector<TComponent*>& List, TComponent* C) {
  const auto it = std::find(List.begin(), List.end(), C);
  if (it != List.end()) List.erase(it);
}
}  // namespace

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Both sides are checked for duplicates; Unlink removes one entry only.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  Unlink(FFreeNotifies, AComponent);
  Unlink(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  (void)AComponent;
  (void)Operation;
}

void TComponent::NotifyFreeLinks() {
  // One at a time: a handler may end other links or free other components.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Both ends are gone before the call, so a handler that calls RemoveFreeNotification finds
    // nothing left to remove.
    Unlink(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
}

namespace {
bool IsIdentifier(StringView S) {
  if (S.empty()) return false;
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    // Digits pass from the second character on: Edit1 is accepted, 1Edit is not.
    if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
  }
  return true;
}
}  // namespace

void TComponent::SetName(const String& Value) {
  if (Value == FName) return;
  if (!Value.empty() && !IsIdentifier(Value)) throw EComponentError(Format(SInvalidName, {Value}));
  if (FOwner && !Value.empty()) {
    TComponent* other = FOwner->FindComponent(Value);
    // Finding itself is allowed, so a component can change just the case of its name.
    if (other && other != this) throw EComponentError(Format(SDuplicateName, {Value}));
  }
  FName = Value;
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(StringView AName) const {
  // Components without a name would otherwise match an empty search.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
  // Comes after the name check, so a refused insertion leaves the component with its old owner.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

// Only unlinks; the component is not freed, and one with another owner is left as it is.
void TComponent::RemoveComponent(TComponent* AComponent) {
  const auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

}  // namespace ht
