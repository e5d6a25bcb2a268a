// The items of spelling: a suggestion (replaces the word at the caret), the
// add item (accepts the word from now on) and the step to the next
// misspelled word.
#pragma once

#include "editor/hteditcontext/worditem.h"
#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

class THtEditContextSpellItem : public THtEditContextWordItem {
  HT_CLASS(THtEditContextSpellItem, THtEditContextItemClass)
 public:
  using THtEditContextWordItem::THtEditContextWordItem;
  // An item for Word, not yet added to Owner.
  static THtEditContextSpellItem* Create(THtEditContextPanel* Owner, const String& Word);
  String Render() override;
  // Replaces the word at the caret with Word in one undo step, moves the
  // caret to the next word and hides the toolbars.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  THtmlEditor* Editor() const;
  // Unique within the panel: one item per suggestion.
  String ItemId(const char16_t* Prefix) const;
};

class THtEditContextSpellAddItem : public THtEditContextSpellItem {
  HT_CLASS(THtEditContextSpellAddItem, THtEditContextItemClass)
 public:
  using THtEditContextSpellItem::THtEditContextSpellItem;
  static THtEditContextSpellAddItem* Create(THtEditContextPanel* Owner, const String& Word);
  String Render() override;
  // Accepts the word from now on, hides the toolbars and lays the document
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
