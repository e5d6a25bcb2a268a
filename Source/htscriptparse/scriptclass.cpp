#include "htscriptparse/scriptclass.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptClass, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtClassList, THtObjectDictionary)

TScriptClass::TScriptClass(const String& AName, THtScriptParser* AParser)
    : fParser(AParser), Name(LowerCase(AName)), Declaration(AName) {}

THtClassList::THtClassList() : THtObjectDictionary(511, true, KeyFieldOffset<&TScriptClass::Name>()) {}

void THtClassList::AddClass(TScriptClass* C) {
  Add(C->Name, C);
  if (C->ClassPtr) FByClass[C->ClassPtr] = C;
}

TScriptClass* THtClassList::FindClass(StringView Name) const {
  return static_cast<TScriptClass*>(Find(LowerCase(Name)));
}

TScriptClass* THtClassList::FindByClass(const TClass* AClass) const {
  auto it = FByClass.find(AClass);
  return it == FByClass.end() ? nullptr : it->second;
}

}  // namespace ht
