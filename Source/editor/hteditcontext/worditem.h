// An item made for one word, such as a spelling suggestion: the editor,
// below the item classes, makes it by class name and gives it its word.
#pragma once

#include "editor/hteditcontext/contextitem.h"

namespace ht {

class THtEditContextWordItem : public THtEditContextItem {
  HT_CLASS(THtEditContextWordItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Word;
};

// An item of the registered class AClassName (a THtEditContextWordItem)
// for Word, added to APanel; nil, with nothing added, when no such class
// is registered.
THtEditContextWordItem* AddWordItem(THtEditContextPanel* APanel, StringView AClassName, const String& Word);

}  // namespace ht
