// The footnote and format painter buttons.
#pragma once

#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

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
