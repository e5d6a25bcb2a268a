// The table items: the insert-table button with its grid picker and table
// properties (previewed live in the document), merging the selected cells
// and their vertical alignment (shown only while whole cells are selected).
#pragma once

#include <cstdint>

#include "editor/hteditcontextitems/liveitem.h"
#include "htmlcss/cssenums.h"

namespace ht {

class THtEditContextAddTable : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextAddTable, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Closing without a grid click takes the preview table back; property
  // changes made to a selected table become one undo step.
  void HideSubmenu() override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Hovering the grid inserts or resizes the preview table.
  void OnSubmenuElementEnter(TElement* Sender) override;
  // Snapshots the parent of the selection's top element or of the caret's
  // block (the element a new table goes into).
  void SaveState() override;
  // Only a cell of the grid picker commits.
  bool IsCommitClick(TElement* Sender) override;

  // EditorElement while it may still be written to; nil otherwise.
  TElement* Table();

  bool NeedRestore = false;
  int CurrentLineWidth = 0;
  int CurrentPadding = 0;
  int CurrentSpacing = 0;
  int CurrentWidth = 0;
  // Opaque black like the colour "auto": a first table's border shows.
  uint32_t CurrentColor = 0xFF000000;
  TElement* EditorElement = nullptr;  // not owned
  TElement* FAddedTable = nullptr;    // not owned

 private:
  bool HandleColorClick(TElement* Sender);
  void ApplyTableProperties();
  void UpdatePropertyChecks();
  // Steps of the grid hover: the new preview table for a grid of Cols x
  // Rows at the caret's block, when one may go there.
  void InsertPreviewTable(int Cols, int Rows);
  TElement* TableAnchor();
  void SetTable(TElement* E);
  // A property click changed a table the user selected (not a preview).
  bool FPropertiesChanged = false;
};

// The submenu of the insert-table button: the grid picker (while there is
// no table yet) and the table properties.
class THtEditContextAddTableList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextAddTableList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Caption and highlight of the grid picker.
  void OnElementEnter(TElement* Sender) override;
};

// The grid cell of the picker Sender is, with its 0-based column and row;
// nil for anything else.
class TTableCell;
TTableCell* PickerCell(TElement* Sender, int& Col, int& Row);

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
