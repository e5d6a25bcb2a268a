// An item made for one word, such as a spelling suggestion: the editor,
// below the item classes, makes it by class name and gives it its word.
#pragma once

#include "editor/hteditcontext/contextitem.h"

namespace ht {

class THtEditContextWordItem;

// The class of a word item: its constructor that takes the word.
class THtEditContextWordItemClass : public THtEditContextItemClass {
 public:
  using THtEditContextItemClass::THtEditContextItemClass;
  // An item of the class for AWord, not yet added to AOwner.
  virtual THtEditContextWordItem* CreateForWord(THtEditContextPanel* AOwner, const String& AWord) const;
};
template <class T>
class THtEditContextWordItemClassOf : public THtEditContextWordItemClass {
 public:
  using THtEditContextWordItemClass::THtEditContextWordItemClass;
  THtEditContextItem* Create(THtEditContextPanel* AOwner) const override { return NewObject<T>(AOwner, String()); }
  THtEditContextWordItem* CreateForWord(THtEditContextPanel* AOwner, const String& AWord) const override {
    return NewObject<T>(AOwner, AWord);
  }
};

class THtEditContextWordItem : public THtEditContextItem {
  HT_CLASS(THtEditContextWordItem, THtEditContextWordItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  THtEditContextWordItem(THtEditContextPanel* AOwner, const String& AWord);
  String Word;
};

// An item of the registered class AClassName (a THtEditContextWordItem)
// for Word, added to APanel; nil, with nothing added, when no such class
// is registered.
THtEditContextWordItem* AddWordItem(THtEditContextPanel* APanel, StringView AClassName, const String& Word);

}  // namespace ht
