// The simple items of the editor's toolbars: the character toggles, the
// text and background colour buttons with their palette, and the
// paragraph alignment buttons. Each renders a fixed fragment, acts on the
// editor's text style when clicked and shows the style at the caret as
// "active".
#pragma once

#include "editor/hteditcontextitems/liveitem.h"

namespace ht {

class THtEditContexBold : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexBold, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextItalic : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextItalic, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextUnderline : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextUnderline, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexStrike : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexStrike, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The colour palette of the colour buttons; its empty Id lets every click
// in it reach the colour item.
class THtEditContextColor : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextColor, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// The text colour: resting on a swatch colours the selection, a click on
// a swatch or an OK in the colour dialog ("Other colors...") sets it as
// the editor's own undo step. The button's bar shows the caret's colour.
class THtEditContextTextColor : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextTextColor, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  // The text style setter of the item's colour, and the colour the dialog
  // starts from.
  virtual void ApplyColor(uint32_t Color);
  virtual uint32_t CurrentColor();
};

// The background colour: the text colour's behaviour with the background
// setter; its own disc keeps its fixed colour.
class THtEditContextBGColor : public THtEditContextTextColor {
  HT_CLASS(THtEditContextBGColor, THtEditContextHTMLItemClass)
 public:
  using THtEditContextTextColor::THtEditContextTextColor;
  String Render() override;

 protected:
  void ApplyColor(uint32_t Color) override;
  uint32_t CurrentColor() override;
};

// The alignment buttons stand aside in a docked toolbar of an editor no
// wider than 1000 pixels at 96 dots per inch (a collapsed alignment item
// takes their place); left and right also while the caret is on an image
// or another replaced element.
class THtEditContexAlignLeft : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexAlignLeft, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexAlignCenter : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexAlignCenter, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexAlignRight : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexAlignRight, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexAlignFull : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexAlignFull, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  bool UpdateSetsWholeState() const override { return HasEditor(); }
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The client width below which a docked toolbar collapses its wide
// items: 1000 pixels at 96 dots per inch, scaled to the editor's DPI.
double CollapseWidth(const THtmlEditor* E);

}  // namespace ht
