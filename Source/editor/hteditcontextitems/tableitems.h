// The table items: merging the selected cells and their vertical alignment
// (shown only while whole cells are selected).
#pragma once

#include "editor/hteditcontextitems/contextitems.h"
#include "htmlcss/cssenums.h"

namespace ht {

// The class of the items that act on a cell selection only.
class THtEditContextCellItemClass : public THtEditContextItemClass {
 public:
  using THtEditContextItemClass::THtEditContextItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextMergeCells : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextMergeCells, THtEditContextCellItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// A cell alignment button: active while the caret style has its alignment.
class THtEditContextCellAlignItem : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextCellAlignItem, THtEditContextCellItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  virtual TVAlign Alignment() const = 0;
  virtual const char16_t* AlignId() const = 0;
  virtual const char16_t* Glyph() const = 0;
};

class THtEditContexAlignTop : public THtEditContextCellAlignItem {
  HT_CLASS(THtEditContexAlignTop, THtEditContextCellItemClass)
 public:
  using THtEditContextCellAlignItem::THtEditContextCellAlignItem;

 protected:
  TVAlign Alignment() const override { return vaTop; }
  const char16_t* AlignId() const override { return u"aligntop"; }
  const char16_t* Glyph() const override { return u"&#9620;"; }
};

class THtEditContexAlignMiddle : public THtEditContextCellAlignItem {
  HT_CLASS(THtEditContexAlignMiddle, THtEditContextCellItemClass)
 public:
  using THtEditContextCellAlignItem::THtEditContextCellAlignItem;

 protected:
  TVAlign Alignment() const override { return vaMiddle; }
  const char16_t* AlignId() const override { return u"alignmiddle"; }
  const char16_t* Glyph() const override { return u"&#10134;"; }
};

class THtEditContexAlignBottom : public THtEditContextCellAlignItem {
  HT_CLASS(THtEditContexAlignBottom, THtEditContextCellItemClass)
 public:
  using THtEditContextCellAlignItem::THtEditContextCellAlignItem;

 protected:
  TVAlign Alignment() const override { return vaBottom; }
  const char16_t* AlignId() const override { return u"alignbottom"; }
  const char16_t* Glyph() const override { return u"&#9601;"; }
};

}  // namespace ht
