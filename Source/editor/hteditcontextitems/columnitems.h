// The columns and text case galleries (previewed live on the caret's block
// or the selection), the footnote and format painter buttons.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"

namespace ht {

// The class of the columns item: hidden while whole cells are selected.
class THtEditContextColumnsClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextColumns : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextColumns, THtEditContextColumnsClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  // Commits the clicked choice as its own undo step; the gallery stays.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Writes the hovered column count or rule into the caret's block.
  void OnSubmenuElementEnter(TElement* Sender) override;
};

class THtEditContextColumnList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextColumnList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Moves the "active" marks to the caret block's count and rule.
  void UpdateState() override;
};

class THtEditContextTextCase : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextTextCase, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  // Each hover starts again from the text as it was when the gallery opened.
  void OnSubmenuElementEnter(TElement* Sender) override;
};

class THtEditContextTextCaseList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextTextCaseList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextFootnote : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextFootnote, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Asks for the footnote's text and inserts it at the caret.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexFormatPainter : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexFormatPainter, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Takes the selection's format for the next selection.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

}  // namespace ht
