/*
 * Maps tags to node classes. Registration and lookup lower A-Z alike, so their keys agree, and the
 * wildcard and text classes are also kept in fields, which spares the fallbacks a second table
 * search.
 */
#include "htmlpars/elementclasses.h"

#include "htdictionary/hashtable.h"
#include "htmlpars/node.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtElementClassContainer, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TElementClasses, THtObjectDictionary)

TElementClasses::TElementClasses()
    : THtObjectDictionary(127, true, KeyFieldOffset<&THtElementClassContainer::Name>(), HashChars),
      DefaultClass(THtmlNode::StaticClass()) {}

const THtNodeClass* TElementClasses::GetElementClass(StringView Tag) const {
  // Null until a class is registered for the empty tag; the wildcard and default classes don't
  // stand in here.
  if (Tag.empty()) return TextClass;
  // Only ASCII letters fold; other characters are looked up as they are.
  String key(Tag);
  for (Char& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  if (auto* e = static_cast<THtElementClassContainer*>(Find(key))) return e->ElementClass;
  return WildcardClass ? WildcardClass : DefaultClass;
}

void TElementClasses::RegisterClass(StringView Tag, const THtNodeClass* AClass) {
  String key(Tag);
  for (Char& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  AddObject(new THtElementClassContainer(key, AClass));
  if (key == u"*")
    WildcardClass = AClass;
  else if (key.empty())
    TextClass = AClass;
}

}  // namespace ht
