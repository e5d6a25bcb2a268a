// Popup menus: items with a tag, a text ("-" a separator), a component name,
// a help keyword and a click handler. A control shows its popup menu on a
// right-button release, after the menu's OnPopup; headless, showing counts
// the popups, so tests see that it happened.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/inputtypes.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TCustomForm;
class TAction;
class TActionLink;

class TMenuItem : public TObject {
  HT_SIMPLE_CLASS(TMenuItem)
 public:
  bool IsSeparator() const { return Text == u"-"; }
  // Runs the click handler with the item as Sender.
  void Click();

  int Tag = 0;
  String Text;
  String Name;
  String HelpKeyword;
  TNotifyEvent OnClick;

  // The linked action: a click without OnClick executes it with the item
  // as its ActionComponent; Text, Enabled, Checked and Visible follow it.
  TAction* Action() const;
  void SetAction(TAction* Value);
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;

 private:
  std::shared_ptr<TActionLink> FActionLink;
};

class TPopupMenu : public TObject {
  HT_SIMPLE_CLASS(TPopupMenu)
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Nullptr outside the list.
  TMenuItem* Items(int Index) const;
  // Appends a new item, owned by the menu.
  TMenuItem* Add();
  void Delete(int Index);
  // Opens the menu at a screen point (over Form when given): OnPopup
  // first, then it shows.
  void Popup(float X, float Y, TCustomForm* Form = nullptr);

  TNotifyEvent OnPopup;
  // Where the menu last opened, in screen coordinates.
  float PopupX = 0, PopupY = 0;
  int PopupCount = 0;

 private:
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

}  // namespace ht
