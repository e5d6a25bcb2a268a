// The items of spelling: a suggestion (replaces the word at the caret), the
// add item (accepts the word from now on) and the step to the next
// misspelled word.
#pragma once

#include "editor/hteditcontext/worditem.h"
#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

// A suggestion: its element id is the suggested word itself.
class THtEditContextSpellItem : public THtEditContextWordItem {
  HT_CLASS(THtEditContextSpellItem, THtEditContextWordItemClass)
 public:
  THtEditContextSpellItem(THtEditContextPanel* AOwner, const String& AWord);
  String Render() override;
  // Replaces the word at the caret with Word in one undo step, moves the
  // caret to the start of the next word and hides the toolbar.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  THtmlEditor* Editor() const;
};

// The misspelled word itself, to accept it. Its id is the word behind "+"
// signs (as many as make it differ from every other item's id), so that a
// suggestion equal to the word cannot take its clicks.
class THtEditContextSpellAddItem : public THtEditContextSpellItem {
  HT_CLASS(THtEditContextSpellAddItem, THtEditContextWordItemClass)
 public:
  THtEditContextSpellAddItem(THtEditContextPanel* AOwner, const String& AWord);
  String Render() override;
  // Accepts the word from now on, hides the toolbar and lays the document
  // out again, so every mark of the word goes at once.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextSpellNext : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextSpellNext, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

}  // namespace ht
