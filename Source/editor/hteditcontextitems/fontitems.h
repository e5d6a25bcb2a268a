// The font size box (fifteen sizes in points) and the font family box (a
// short choice of families that expands to every installed family). Both
// preview the entry under the pointer on the selection and show the size
// or family at the caret.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"

namespace ht {

class TStringList;

class THtEditContextFontSize : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextFontSize, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  // The caret's size in points, with at most one decimal.
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextFontSizeList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextFontSizeList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextFont : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextFont, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  // The caret's family in the box.
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  // A family is set as the editor's own undo step; "..." expands the list
  // to every installed family for the rest of the item's life.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 private:
  void Expand();
};

// The family box of the docked toolbar: narrower in a narrow editor.
class THtEditContextFontFlex : public THtEditContextFont {
  HT_CLASS(THtEditContextFontFlex, THtEditContextHTMLItemClass)
 public:
  using THtEditContextFont::THtEditContextFont;
  String Render() override;
};

class THtEditContextFontList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextFontList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Every installed family, not the short choice.
  bool Expanded = false;

 private:
  void CollectFamilies(TStringList& List);
};

}  // namespace ht
