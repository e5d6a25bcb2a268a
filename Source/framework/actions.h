// Actions: commands a window offers to its menus, buttons and keyboard
// without code. An action carries the command's text, hint, shortcut and
// state; buttons and menu items linked to it follow that state and execute
// it when clicked. Action lists group a window's actions: the form offers
// each key-code event to its lists before the focused control, and when the
// application is idle every action updates itself.
//
// Decisions the framework owns:
// - a shortcut belongs to the first action in list order (lists in the
//   order they were made) that carries it; that action executes when it is
//   enabled after its update, and the key is consumed whether or not it did;
// - an action without OnExecute (OnUpdate) executes (updates) on a target:
//   the focused control of its form first, then the form's other controls in
//   tree order, then the form itself; the first one HandlesTarget accepts
//   takes it. Without a form, the target is nil;
// - idle updates run after each event the back end delivered once its queue
//   is empty (headless: after each injected event and clock step).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/classes.h"
#include "base/inputtypes.h"
#include "base/ustring.h"

namespace ht {

class TAction;
class TActionList;
class TControl;
class TCustomForm;
class TImageList;

// The key's virtual-key number plus scShift, scCtrl and scAlt.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 8192, scCtrl = 16384, scAlt = 32768;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);

// What a linked button or menu item holds of its action: it is told after
// every change of the action's state and when the action goes away (then
// Action() is nil). Owned by the client; leaves the action when freed.
class TActionLink {
 public:
  explicit TActionLink(std::function<void()> AOnChange) : FOnChange(std::move(AOnChange)) {}
  // Leaves the action without telling the client (which is going away).
  ~TActionLink();
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;
  TAction* Action() const { return FAction; }
  void SetAction(TAction* Value);
  // Executes the action with Client as its ActionComponent; False without
  // an action.
  bool Execute(TObject* Client);

 private:
  friend class TAction;
  TAction* FAction = nullptr;
  std::function<void()> FOnChange;
};

class TAction : public TComponent {
  HT_SIMPLE_CLASS(TAction)
 public:
  explicit TAction(TComponent* AOwner = nullptr);
  ~TAction() override;
  // Leaves its list and unlinks its clients.
  void BeforeDestruction() override;

  // --- properties; a change tells the linked clients ---
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  String Category;
  // Without OnExecute and without a target that handles it, an update
  // disables the action.
  bool DisableIfNoHandler = true;
  TActionList* ActionList() const { return FActionList; }
  // Moves the action to the end of Value (nil: out of every list).
  void SetActionList(TActionList* Value);
  int Index() const;
  // What triggered the running execution (a linked button or menu item);
  // nil when executed otherwise.
  TObject* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TObject* Value) { FActionComponent = Value; }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // --- target dispatch ---
  virtual bool HandlesTarget(TObject* Target);
  virtual void UpdateTarget(TObject* Target);
  virtual void ExecuteTarget(TObject* Target);
  // OnExecute, else ExecuteTarget on the first target that is handled;
  // False when the action is disabled (after its update) or nothing ran.
  virtual bool Execute();
  // OnUpdate, else UpdateTarget on the first target that is handled; False
  // when nothing ran.
  virtual bool Update();

  // The form whose controls are the action's targets: the nearest owner
  // that is a form, else the form of the nearest owner that is a control.
  TCustomForm* TargetForm() const;
  // The targets in dispatch order.
  std::vector<TObject*> Targets() const;
  // Tells the linked clients that the state changed.
  void Changed();

 private:
  friend class TActionLink;
  friend class TActionList;
  String FText, FHint;
  TShortCut FShortCut = 0;
  bool FEnabled = true, FChecked = false, FVisible = true;
  int FImageIndex = -1;
  TActionList* FActionList = nullptr;
  TObject* FActionComponent = nullptr;
  std::vector<TActionLink*> FLinks;
};

class TActionList : public TComponent {
  HT_SIMPLE_CLASS(TActionList)
 public:
  explicit TActionList(TComponent* AOwner = nullptr);
  ~TActionList() override;
  // Lets its actions go (they stay with their owner).
  void BeforeDestruction() override;

  // Not owned.
  TImageList* Images = nullptr;
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  // Nil outside the list.
  TAction* Actions(int Index) const;
  const std::vector<TAction*>& ActionsInOrder() const { return FActions; }
  // The action of that shortcut, as the decision above says: True when the
  // list has one (the key is then consumed).
  bool IsShortCut(uint16_t Key, TShiftState Shift);
  // Every action updates itself.
  void UpdateActions();

  // The lists alive, in the order they were made.
  static const std::vector<TActionList*>& AllLists();

 private:
  friend class TAction;
  std::vector<TAction*> FActions;
};

// Offers a key-code event to the action lists of Form (lists whose owner
// chain reaches the form); True when one took it.
bool DispatchActionShortCut(TCustomForm* Form, uint16_t Key, TShiftState Shift);
// The application's idle step: every action of every list updates itself.
// Nested calls do nothing. Counted, so tests see that it happened.
void UpdateActionsOnIdle();
int64_t IdleUpdateCount();

}  // namespace ht
