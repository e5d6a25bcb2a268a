/*
 * Makes an item from a class name and a word: the class is looked up, checked to descend from the
 * word item and asked to build the item, which then goes to the panel.
 */
#include "editor/hteditcontext/worditem.h"

#include "editor/hteditcontext/contextpanel.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextWordItem, THtEditContextWordItemClassOf<THtEditContextWordItem>, THtEditContextItem)

THtEditContextWordItem* THtEditContextWordItemClass::CreateForWord(THtEditContextPanel* AOwner,
                                                                   const String& AWord) const {
  auto* item = static_cast<THtEditContextWordItem*>(Create(AOwner));
  item->Word = AWord;
  return item;
}

THtEditContextWordItem::THtEditContextWordItem(THtEditContextPanel* AOwner, const String& AWord)
    : THtEditContextItem(AOwner), Word(AWord) {}

THtEditContextWordItem* AddWordItem(THtEditContextPanel* APanel, StringView AClassName, const String& Word) {
  CHtEditContextItem c = FindEditContextItemClass(AClassName);
  // The descent check makes the cast below valid; CreateForWord exists only on the classes of word
  // items.
  if (!APanel || !c || !c->InheritsFrom(THtEditContextWordItem::StaticClass())) return nullptr;
  THtEditContextWordItem* item = static_cast<const THtEditContextWordItemClass*>(c)->CreateForWord(APanel, Word);
  APanel->Add(item);
  return item;
}

}  // namespace ht
