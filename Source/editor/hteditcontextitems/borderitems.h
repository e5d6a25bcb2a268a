// The border button of the selection toolbar and its panel: sides, line
// width and style, padding, corner radius and colour of the caret's image,
// table cell or block, each choice written at once as one undo step.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "editor/hteditcontextitems/contextitems.h"
#include "htmlcss/cssenums.h"

namespace ht {

HT_ENUM(THtBorderSide, uint8_t, bsTop, bsRight, bsBottom, bsLeft)
using THtBorderSides = TSet<THtBorderSide, 4>;
// The set as its stored byte (bit 0 top .. bit 3 left) and back; bits above
// 3 are dropped.
uint8_t BorderSidesToByte(const THtBorderSides& Sides);
THtBorderSides BorderSidesFromByte(unsigned Value);

// An element of the editor's current document, or nil: a kept element
// pointer is followed only while the element lives and still hangs under
// the root of the editor's document (a deleted element, one an undo
// replaced or one of a replaced document is nil).
TElement* LiveEditorElement(THtmlEditor* Editor, TElement* E);
// E when it hangs under the root of the editor's document (E must be alive:
// the editor's own caret element, say); nil otherwise.
TElement* InEditorDocument(THtmlEditor* Editor, TElement* E);
// The caret's block; nil without a caret in the editor's document (or when
// the block would be the document itself).
TElement* CaretBlock(THtmlEditor* Editor);

class THtEditContextBorder : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextBorder, THtEditContextItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  // The declarations of the chosen sides only (the button's box).
  String BorderSideCSS() const;
  // The declaration tail of one chosen side.
  String SideTail() const;
  // EditorElement when it may still be written to; nil otherwise.
  TElement* Target();
  void SetEditorElement(TElement* E);

  THtBorderSides CurrentBorder;
  TLineStyle CurrentLinerStyle = lsNone;
  int CurrentLineWidth = 0;
  int CurrentPadding = 0;
  int CurrentRadius = 0;
  uint32_t CurrentColor = 0;
  uint32_t SelectedColor = 0;
  TElement* EditorElement = nullptr;  // not owned; see Target

 private:
  TElement* FindTarget(THtmlEditor* Ed);
  void ReadValues(TElement* E);
};

class THtEditContextBorderPanel : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextBorderPanel, THtEditContextItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void UpdateState() override;
  void OnAnyClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  THtEditContextBorder* BorderItem = nullptr;

  // The declarations written to the target.
  String BorderCSS();

 private:
  // True with SelectedColor set; False when the dialog was cancelled.
  bool PickColor(TElement* Sender);
  void RefreshChecks();
  void ApplyBorder();
  // Steps of OnAnyClick; False when the click changes nothing.
  bool TakeChoice(TElement* Sender);
};

// The submenu document's elements as the panels read them: an integer
// attribute that is not a number reads as absent.
bool IntAttribute(TElement* E, StringView Name, int& Value);
// Puts the checked pseudo-class on or off E; True when it changed.
bool SetChecked(TElement* E, bool Checked);
bool IsChecked(TElement* E);
// After SetChecked moved marks of the gallery D: those elements styled
// again and the page laid out (a mark may change a control's box).
void RelayOutMarks(THtDocument* D);
// Whether E lays out as a block of its own: block, table, table row or row
// group, list item or flex box (a text never does).
bool HasBlockDisplay(TElement* E);

}  // namespace ht
