/*
 * Carries a page's declared menu entries into a popup menu, keeping each entry's script in
 * HelpKeyword until the chosen item is run on the element.
 */
#include "htplatform/panelmenu.h"

#include "htmldraw/dom/scriptadapter.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"

namespace ht {

void AddPageMenuItems(TPopupMenu& Menu, THtNode* Origin, const TNotifyEvent& OnClick) {
  // Works backwards and stops at the first item without the tag, so page entries must stay last in
  // the menu.
  while (Menu.Count() > 0 && Menu.Items(Menu.Count() - 1)->Tag == PageMenuItemTag)
    Menu.Delete(Menu.Count() - 1);
  THtNode* List = nullptr;
  for (THtNode* N = Origin; N && !List; N = N->Parent()) List = N->NodebyName(u"popup-menu");
  if (!List) return;
  if (Menu.Count() > 0) {
    TMenuItem* Sep = Menu.Add();
    Sep->Text = u"-";
    Sep->Tag = PageMenuItemTag;
  }
  for (int i = 0; i < List->Count(); i++) {
    THtNode* Entry = (*List->Nodes())[i];
    // A child with an empty tag is no entry.
    if (Entry->Tag().empty()) continue;
    TMenuItem* Item = Menu.Add();
    Item->Tag = PageMenuItemTag;
    Item->Text = Entry->GetAttribute(u"caption");
    Item->Name = Entry->GetAttribute(u"name");
    Item->HelpKeyword = Entry->GetAttribute(u"onclick");
    Item->OnClick = OnClick;
  }
}

void RunPageMenuItem(THtScriptAdapter* Adapter, TElement* Origin, const TMenuItem& Item) {
  if (Adapter && !Item.HelpKeyword.empty()) Adapter->Run(Origin, u"click", Item.HelpKeyword);
}

}  // namespace ht
