// TComponent: the owner tree of framework objects. An owner frees the
// components it owns (last owned first) and finds them by name; the
// component state tells a component that its owner is still streaming it
// in, is designing or is tearing it down.
#pragma once

#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_ENUM(TComponentStateItem, uint8_t, csLoading, csDesigning, csDestroying)
using TComponentState = TSet<TComponentStateItem, 8>;

class TComponent : public TObject {
  HT_SIMPLE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  // Sets csDestroying, frees the owned components (last first) and leaves
  // the owner.
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[static_cast<size_t>(Index)]; }
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // The owned component of that name (case-insensitive); nil when none.
  TComponent* FindComponent(StringView AName) const;

  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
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

  int Tag = 0;

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  String FName;
  TComponentState FComponentState;
};

}  // namespace ht
