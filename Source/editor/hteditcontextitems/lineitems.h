// The line spacing button (the spacing of the caret's block, a list of six
// spacings previewed on the selected blocks) and the clear formatting
// button.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"

namespace ht {

class THtEditContextLineHeight : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextLineHeight, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  // The caret block's spacing as a multiple of the normal one.
  void UpdateState() override;
  // Writes the row's spacing (1.2 times the multiple it shows) to the
  // selected blocks.
  void OnSubmenuElementEnter(TElement* Sender) override;
};

class THtEditContextLineHeightList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextLineHeightList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// The class of the clear formatting button: only with a selection.
class THtEditContextClearFormatClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextClearFormat : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextClearFormat, THtEditContextClearFormatClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return true; }  // leaves its page alone
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

}  // namespace ht
