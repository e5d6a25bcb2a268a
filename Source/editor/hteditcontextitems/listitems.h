// The list style button with its gallery of nine list samples (resting on
// a sample turns the selected blocks into that kind of list at once), and
// the indentation buttons.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"

namespace ht {

// The class of the list and indentation items: they stand aside while
// whole table cells are selected.
class THtEditContextListItemClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextListStyle : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextListStyle, THtEditContextListItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  bool UpdateSetsWholeState() const override { return true; }  // leaves its page alone
  String Render() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  // Puts the document back, then applies the tile as the editor's own undo
  // step; a click beside the tiles only closes the gallery.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // The list around the caret, which a new style changes as a whole; else
  // the usual choice. None without a caret element.
  void SaveState() override;

 private:
  // Applies the tile Sender (an element with "listtype"); False for any
  // other element.
  bool ApplyTile(TElement* Sender);
};

// The gallery: nine tiles, the bulleted ones first.
class THtEditContextList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextIncreaseIndent : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextIncreaseIndent, THtEditContextListItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return true; }  // leaves its page alone
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextDecreaseIndent : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextDecreaseIndent, THtEditContextListItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return true; }  // leaves its page alone
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

}  // namespace ht
