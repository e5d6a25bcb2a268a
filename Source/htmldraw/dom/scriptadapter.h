// THtScriptAdapter: the bridge through which a document hands its scripts
// and element event handlers to a script engine. The base runs nothing;
// script engines provide subclasses, named through the service object.
#pragma once

#include "base/object.h"
#include "base/variant.h"

namespace ht {

class TElement;
class THtDocument;
class THtScriptAdapter;

class THtScriptAdapterClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtScriptAdapter* Create() const = 0;
};
template <class T>
class THtScriptAdapterClassOf : public THtScriptAdapterClass {
 public:
  using THtScriptAdapterClass::THtScriptAdapterClass;
  THtScriptAdapter* Create() const override { return NewObject<T>(); }
};
using CHtScriptAdapter = const THtScriptAdapterClass*;

class THtScriptAdapter : public TObject {
  HT_CLASS(THtScriptAdapter, THtScriptAdapterClass)
 public:
  // --- virtual operations, in slot order (after the virtual constructor) ---
  virtual void AddScript(const String& Script, const String& ScriptType);
  virtual void Compile();
  virtual void Clear();
  virtual void OnLoad(THtDocument* ADocument);
  virtual void Run(TElement* Element, const String& Event, const String& Script);
  virtual void RegisterObject(const String& Name, TObject* Value);
  virtual Variant RunFunction(TElement* Element, TObject* Func, const Variant& Params);
};

}  // namespace ht
