// The tag-to-class registry: lower-case tag names mapped to the node classes
// the tree builder creates for them, with fallbacks for unregistered tags
// and for text nodes.
#pragma once

#include "base/object.h"
#include "base/ustring.h"
#include "htdictionary/dictionary.h"

namespace ht {

class THtNodeClass;

class THtElementClassContainer : public TObject {
  HT_SIMPLE_CLASS(THtElementClassContainer)
 public:
  THtElementClassContainer(String AName, const THtNodeClass* AElementClass)
      : Name(std::move(AName)), ElementClass(AElementClass) {}
  String Name;  // lower-case tag, the registry's key
  const THtNodeClass* ElementClass;
};

// Owns its containers: registering a tag again frees the previous container.
class TElementClasses : public THtObjectDictionary {
  HT_SIMPLE_CLASS(TElementClasses)
 public:
  TElementClasses();

  // The class for a tag: the text class for the empty tag; otherwise the
  // class registered under the tag with A-Z lowered, else the wildcard
  // class, else the default class.
  const THtNodeClass* GetElementClass(StringView Tag) const;

  // The registration every registering unit performs: the tag with A-Z
  // lowered, a new container added (replacing one of the same tag), and the
  // wildcard class for "*" or the text class for the empty tag noted.
  void RegisterClass(StringView Tag, const THtNodeClass* AClass);

  const THtNodeClass* WildcardClass = nullptr;
  const THtNodeClass* TextClass = nullptr;
  const THtNodeClass* DefaultClass;
};

}  // namespace ht
