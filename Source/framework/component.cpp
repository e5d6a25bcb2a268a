/*
 * Keeps the two sides of ownership, the owner's list and each component's back pointer, in step:
 * both change only in InsertComponent and RemoveComponent. Destruction empties the list from its
 * end, and BeginLoading and EndLoading walk the same tree to switch the loading state.
 */
#include "framework/component.h"

#include <algorithm>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TComponent, TObject)

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // A component deleted without FreeObject still leaves its owner.
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  FComponentState.Include(csDestroying);
  while (!FComponents.empty()) {
    // Detached before it is freed, so its own teardown finds no owner and does not reach back into
    // this list.
    TComponent* c = FComponents.back();
    RemoveComponent(c);
    FreeObject(c);
  }
  if (FOwner) FOwner->RemoveComponent(this);
  TObject::BeforeDestruction();
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(StringView AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::EndLoading() {
  // An index, not an iterator: an overridden Loaded may add components and so move the vector's
  // storage.
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->EndLoading();
  if (!FComponentState.Contains(csLoading)) return;
  FComponentState.Exclude(csLoading);
  Loaded();
}

void TComponent::SetDesigning(bool Value) {
  if (Value) FComponentState.Include(csDesigning);
  else FComponentState.Exclude(csDesigning);
}

void TComponent::Loaded() {}

}  // namespace ht
