// Enumerators of for ... in over native objects. The library attaches one
// to a registered class (TScriptClass::EnumeratorClass); the loop makes it
// through its class reference, steps it with Next and frees it at the end.
#pragma once

// The collections are complete here: every compiler instantiates Next with
// the class template.
#include "base/list.h"
#include "base/object.h"
#include "base/variant.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htutils/faststringlist.h"

namespace ht {

class THtScriptEnumerator;

// Class reference of THtScriptEnumerator; Create is its virtual constructor.
class THtScriptEnumeratorClass : public TClass {
 public:
  using TClass::TClass;
  // The base class is abstract: nil.
  virtual THtScriptEnumerator* Create(TObject* Instance) const;
};
template <class T>
class THtScriptEnumeratorClassOf : public THtScriptEnumeratorClass {
 public:
  using THtScriptEnumeratorClass::THtScriptEnumeratorClass;
  THtScriptEnumerator* Create(TObject* Instance) const override { return NewObject<T>(Instance); }
};
using CHtScriptEnumerator = const THtScriptEnumeratorClass*;

class THtScriptEnumerator : public TObject {
  HT_CLASS(THtScriptEnumerator, THtScriptEnumeratorClass)
 public:
  // Moves to the next item; True while there is one. The collection's
  // count is read again at every step.
  virtual bool Next() = 0;
  virtual void GetCurrent(Variant& Value) = 0;
};

// Steps an index over a collection with Count().
template <class C>
class TIndexedEnumerator : public THtScriptEnumerator {
 public:
  bool Next() override { return ++fIndex < fList->Count(); }

 protected:
  explicit TIndexedEnumerator(C* AList) : fList(AList) {}
  C* fList;
  int fIndex = -1;
};

// Raises the invalid-cast error for anything but a TStringList.
class TStringListEnumerator : public TIndexedEnumerator<TStringList> {
  HT_CLASS(TStringListEnumerator, THtScriptEnumeratorClass)
 public:
  explicit TStringListEnumerator(TObject* Instance);
  void GetCurrent(Variant& Value) override;
};

// Raises the invalid-cast error for anything but a TList.
class TListEnumerator : public TIndexedEnumerator<TList> {
  HT_CLASS(TListEnumerator, THtScriptEnumeratorClass)
 public:
  explicit TListEnumerator(TObject* Instance);
  void GetCurrent(Variant& Value) override;
};

// The direct children of a node (its count is 0 without a child list).
class TNodesEnumerator : public TIndexedEnumerator<THtNode> {
  HT_CLASS(TNodesEnumerator, THtScriptEnumeratorClass)
 public:
  explicit TNodesEnumerator(TObject* Instance);
  void GetCurrent(Variant& Value) override;
};

class TNodeListEnumerator : public TIndexedEnumerator<THtNodeList> {
  HT_CLASS(TNodeListEnumerator, THtScriptEnumeratorClass)
 public:
  explicit TNodeListEnumerator(TObject* Instance);
  void GetCurrent(Variant& Value) override;
};

}  // namespace ht
