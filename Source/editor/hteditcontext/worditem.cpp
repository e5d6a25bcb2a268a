#include "editor/hteditcontext/worditem.h"

#include "editor/hteditcontext/contextpanel.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextWordItem, THtEditContextItemClassOf<THtEditContextWordItem>, THtEditContextItem)

THtEditContextWordItem* AddWordItem(THtEditContextPanel* APanel, StringView AClassName, const String& Word) {
  CHtEditContextItem c = FindEditContextItemClass(AClassName);
  if (!APanel || !c || !c->InheritsFrom(THtEditContextWordItem::StaticClass())) return nullptr;
  auto* item = static_cast<THtEditContextWordItem*>(c->Create(APanel));
  item->Word = Word;
  APanel->Add(item);
  return item;
}

}  // namespace ht
