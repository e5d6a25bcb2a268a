// Popup-menu entries that a page declares: a "popup-menu" element placed
// as a child of the element it serves (or of an ancestor) lists one entry
// per child element, with the attributes "caption" (the text), "name" and
// "onclick" (the script run when the entry is chosen).
#pragma once

#include "framework/menus.h"

namespace ht {

class THtNode;
class TElement;
class THtScriptAdapter;

// The tag of the entries the page adds; no other item may carry it.
inline constexpr int PageMenuItemTag = 9928837;

// Removes the page entries of the last popup from the menu's end, then
// appends those of the nearest "popup-menu" child from Origin up (after a
// separator when the menu has items of its own). Without such a child only
// the menu's own items remain.
void AddPageMenuItems(TPopupMenu& Menu, THtNode* Origin, const TNotifyEvent& OnClick);
// A chosen page entry: runs its "onclick" script on the element the menu
// opened over, when the document has a script adapter.
void RunPageMenuItem(THtScriptAdapter* Adapter, TElement* Origin, const TMenuItem& Item);

}  // namespace ht
