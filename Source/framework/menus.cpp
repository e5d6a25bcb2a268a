/*
 * Holds popup menus whose items run a handler or a linked action, and hands an opened menu to the
 * platform to show.
 */
#include "framework/menus.h"

#include "framework/actions.h"
#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMenuItem, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TPopupMenu, TObject)

void TMenuItem::Click() {
  // An item's own handler takes precedence; the action then does not run.
  if (OnClick) OnClick(this);
  else if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
}

TAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TAction* Value) {
  if (!FActionLink) {
    if (!Value) return;
    // The callback captures this, so the item must keep its address; the menu holds items by
    // unique_ptr, and growing the list does not move them.
    FActionLink = std::make_shared<TActionLink>([this] {
      if (TAction* a = FActionLink->Action()) {
        Text = a->Text();
        Enabled = a->Enabled();
        Checked = a->Checked();
        Visible = a->Visible();
      }
    });
  }
  FActionLink->SetAction(Value);
}

TMenuItem* TPopupMenu::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

TMenuItem* TPopupMenu::Add() {
  FItems.push_back(std::make_unique<TMenuItem>());
  return FItems.back().get();
}

void TPopupMenu::Delete(int Index) {
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

void TPopupMenu::Popup(float X, float Y, TCustomForm* Form) {
  PopupX = X;
  PopupY = Y;
  // Runs before showing, so the handler can still change the items and already sees the new PopupX
  // and PopupY.
  if (OnPopup) OnPopup(this);
  PopupCount++;
  Platform().ShowPopupMenu(this, Form, X, Y);
}

}  // namespace ht
