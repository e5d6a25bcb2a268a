/*
 * Connects user commands with the controls that show them and the objects they act on. An action
 * holds the shared state, such as text and enabled flag, and tells its links about each change; a
 * link runs the action on behalf of its client. Running an action first updates it, then calls its
 * own handler or else the first target that accepts it, starting with the focused control. Lists
 * group actions and register themselves globally, which is how shortcuts and idle updates reach
 * them. Links and lists are detached on destruction, so neither side keeps a pointer to a freed
 * action.
 */
#include "framework/actions.h"

#include <algorithm>

#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TAction, TComponent)
HT_IMPLEMENT_SIMPLE_CLASS(TActionList, TComponent)

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // 0 means no shortcut. Keys above 0xFF are refused, so the key code stays within the low byte
  // before the modifier flags are combined with it.
  if (Key == 0 || Key > 0xFF) return 0;
  TShortCut r = Key;
  if (Shift.Contains(ssShift)) r |= scShift;
  if (Shift.Contains(ssCtrl)) r |= scCtrl;
  if (Shift.Contains(ssAlt)) r |= scAlt;
  return r;
}

// --- links ---------------------------------------------------------------------------------------

TActionLink::~TActionLink() {
  // The callback is cleared first because SetAction would otherwise notify a client in the middle
  // of the link's destruction.
  FOnChange = nullptr;
  SetAction(nullptr);
}

// Keeps both sides in step: the link leaves the old action's FLinks before it joins the new one.
// The callback comes last, so the client already sees the new action.
void TActionLink::SetAction(TAction* Value) {
  if (Value == FAction) return;
  if (FAction) {
    auto& links = FAction->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  FAction = Value;
  if (FAction) FAction->FLinks.push_back(this);
  if (FOnChange) FOnChange();
}

bool TActionLink::Execute(TObject* Client) {
  if (!FAction) return false;
  TAction* a = FAction;
  // The client is visible to the action only while it runs; both the normal and the exception path
  // take it back.
  a->SetActionComponent(Client);
  try {
    const bool r = a->Execute();
    // The execution may have unlinked or freed the action (only then is
    // FAction different).
    if (FAction == a) a->SetActionComponent(nullptr);
    return r;
  } catch (...) {
    if (FAction == a) a->SetActionComponent(nullptr);
    throw;
  }
}

// --- actions -------------------------------------------------------------------------------------

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction() = default;

void TAction::BeforeDestruction() {
  // Leaves the list first, so the list no longer offers this action while clients react. The loop
  // below ends because each SetAction(nullptr) removes that link from FLinks.
  SetActionList(nullptr);
  // Each client hears that its action is gone.
  while (!FLinks.empty()) FLinks.back()->SetAction(nullptr);
  TComponent::BeforeDestruction();
}

void TAction::Changed() {
  // A client may unlink itself while told.
  const std::vector<TActionLink*> links = FLinks;
  for (TActionLink* l : links)
    if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end() && l->FOnChange) l->FOnChange();
}

void TAction::SetText(const String& Value) {
  // An unchanged value causes no notice. The setters below do the same, so an update that sets the
  // same state again on every idle round doesn't disturb the clients.
  if (Value == FText) return;
  FText = Value;
  Changed();
}

void TAction::SetHint(const String& Value) {
  if (Value == FHint) return;
  FHint = Value;
  Changed();
}

void TAction::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  Changed();
}

void TAction::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TAction::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Changed();
}

void TAction::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TAction::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Changed();
}

// There is no early exit for the same list: setting it again moves the action to the end, which
// changes its Index and its turn in the shortcut search.
void TAction::SetActionList(TActionList* Value) {
  if (FActionList) {
    auto& v = FActionList->FActions;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FActionList = Value;
  if (FActionList) FActionList->FActions.push_back(this);
}

int TAction::Index() const {
  if (!FActionList) return -1;
  const auto& v = FActionList->FActions;
  const auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

bool TAction::HandlesTarget(TObject* Target) {
  (void)Target;
  // The base action accepts no target. A subclass overrides this together with UpdateTarget and
  // ExecuteTarget, which are called only for a target accepted here.
  return false;
}

void TAction::UpdateTarget(TObject* Target) { (void)Target; }

void TAction::ExecuteTarget(TObject* Target) { (void)Target; }

TCustomForm* TAction::TargetForm() const {
  for (TComponent* o = Owner(); o; o = o->Owner()) {
    // A form is itself a control, so it is checked first; any other control answers with its root.
    // The nearest such owner decides.
    if (auto* f = ObjectAs<TCustomForm>(o)) return f;
    if (auto* c = ObjectAs<TControl>(o)) return c->Root();
  }
  return nullptr;
}

namespace {

void CollectControls(TControl* C, TControl* Skip, std::vector<TObject*>& Out) {
  for (int i = 0; i < C->ChildrenCount(); ++i) {
    TControl* child = C->Children(i);
    // Parents come before their children. The skipped control is left out, but its children are
    // still collected.
    if (child != Skip) Out.push_back(child);
    CollectControls(child, Skip, Out);
  }
}

}  // namespace

// The order sets the priority, as Update and Execute stop at the first target accepted. In a form
// with A, its child A1, and a focused B, the result is B, A, A1, the form, null. HandlesTarget
// therefore has to cope with null.
std::vector<TObject*> TAction::Targets() const {
  std::vector<TObject*> r;
  if (TCustomForm* f = TargetForm()) {
    TControl* focused = f->Focused();
    if (focused) r.push_back(focused);
    CollectControls(f, focused, r);
    r.push_back(f);
  }
  // Last, no target at all: an action bound to its object on its own
  // (through a property) still runs.
  r.push_back(nullptr);
  return r;
}

bool TAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  for (TObject* t : Targets())
    if (HandlesTarget(t)) {
      UpdateTarget(t);
      return true;
    }
  // Nobody took charge of the action, so it is switched off if it asks for that and has no
  // OnExecute of its own to run.
  if (DisableIfNoHandler && !OnExecute) SetEnabled(false);
  return false;
}

bool TAction::Execute() {
  // Updating first means the enabled check sees the current state and not that of the last idle
  // round.
  Update();
  if (!FEnabled) return false;
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  for (TObject* t : Targets())
    if (HandlesTarget(t)) {
      ExecuteTarget(t);
      return true;
    }
  return false;
}

// --- lists ---------------------------------------------------------------------------------------

namespace {

std::vector<TActionList*>& Lists() {
  // Created on first use, so a list built during static initialisation can already register.
  static std::vector<TActionList*> lists;
  return lists;
}

int64_t GIdleUpdates = 0;
bool GInIdle = false;

// The list belongs to Form: its owner chain reaches the form, directly or
// through a control of the form.
bool ListOfForm(const TActionList* L, const TCustomForm* Form) {
  for (TComponent* o = L->Owner(); o; o = o->Owner()) {
    if (o == Form) return true;
    // The first control in the owner chain settles the question; owners beyond it are not looked
    // at.
    if (auto* c = ObjectAs<TControl>(o)) return c->Root() == Form;
  }
  return false;
}

}  // namespace

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) { Lists().push_back(this); }

TActionList::~TActionList() {
  auto& v = Lists();
  // Erasing does nothing if BeforeDestruction has already taken the list out.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TActionList::BeforeDestruction() {
  auto& v = Lists();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
  TComponent::BeforeDestruction();
}

TAction* TActionList::Actions(int Index) const {
  return Index >= 0 && Index < ActionCount() ? FActions[static_cast<size_t>(Index)] : nullptr;
}

const std::vector<TActionList*>& TActionList::AllLists() { return Lists(); }

bool TActionList::IsShortCut(uint16_t Key, TShiftState Shift) {
  const TShortCut sc = ShortCut(Key, Shift);
  // Without this check a key that gives 0 would match an action whose shortcut is 0.
  if (sc == 0) return false;
  for (TAction* a : FActions)
    if (a->ShortCut() == sc) {
      a->Execute();
      // The key counts as used even if the action is disabled and did nothing. Returning here also
      // avoids walking FActions after the action may have changed it.
      return true;
    }
  return false;
}

void TActionList::UpdateActions() {
  const std::vector<TAction*> actions = FActions;
  for (TAction* a : actions)
    if (std::find(FActions.begin(), FActions.end(), a) != FActions.end()) a->Update();
}

bool DispatchActionShortCut(TCustomForm* Form, uint16_t Key, TShiftState Shift) {
  if (!Form || ShortCut(Key, Shift) == 0) return false;
  // Running an action may create or free lists, so the loop uses a copy. The lookup stands first
  // in the condition, so a list that is gone is never dereferenced.
  const std::vector<TActionList*> lists = Lists();
  for (TActionList* l : lists)
    if (std::find(Lists().begin(), Lists().end(), l) != Lists().end() && ListOfForm(l, Form) &&
        l->IsShortCut(Key, Shift))
      return true;
  return false;
}

void UpdateActionsOnIdle() {
  // An update handler that leads back here is turned away, and that call is not counted. The flag
  // is also cleared when a handler throws, or idle updates would stop for good.
  if (GInIdle) return;
  GInIdle = true;
  ++GIdleUpdates;
  try {
    const std::vector<TActionList*> lists = Lists();
    for (TActionList* l : lists)
      if (std::find(Lists().begin(), Lists().end(), l) != Lists().end()) l->UpdateActions();
  } catch (...) {
    GInIdle = false;
    throw;
  }
  GInIdle = false;
}

int64_t IdleUpdateCount() { return GIdleUpdates; }

}  // namespace ht
