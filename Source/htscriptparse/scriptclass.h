// The script's view of a native class, and the class list of an engine.
// Methods, properties, generic handlers and enumerators of a class come
// with the registration of native classes; lookups by name work now.
#pragma once

#include <unordered_map>

#include "base/object.h"
#include "base/ustring.h"
#include "htdictionary/dictionary.h"

namespace ht {

class THtScriptParser;

class TScriptClass : public TObject {
  HT_SIMPLE_CLASS(TScriptClass)
 public:
  TScriptClass(const String& AName, THtScriptParser* AParser);

  const TClass* ClassPtr = nullptr;  // the native class
  THtScriptParser* fParser;
  String Name;         // lower case: the key of the class list
  String Declaration;  // the name as registered
  TScriptClass* Parent = nullptr;
  bool IsOrdinalHelper = false;
};

// The script classes of one engine (owned), by lower-cased name, with a map
// from native class to script class beside it.
class THtClassList : public THtObjectDictionary {
  HT_SIMPLE_CLASS(THtClassList)
 public:
  THtClassList();
  // Files the class under its name; the native-class map entry of its
  // native class is replaced.
  void AddClass(TScriptClass* C);
  TScriptClass* FindClass(StringView Name) const;
  TScriptClass* FindByClass(const TClass* AClass) const;

 private:
  std::unordered_map<const TClass*, TScriptClass*> FByClass;
};

}  // namespace ht
