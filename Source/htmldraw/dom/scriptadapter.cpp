#include "htmldraw/dom/scriptadapter.h"

#include "framework/components.h"
#include "framework/controls.h"
#include "htmldraw/dom/document.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtScriptAdapter, THtScriptAdapterClassOf<THtScriptAdapter>, TObject)

void THtScriptAdapter::AddScript(const String&, const String&) {}
void THtScriptAdapter::Compile() {}
void THtScriptAdapter::Clear() {}
void THtScriptAdapter::OnLoad(THtDocument*) {}

// "form.Name" calls the published notification method Name of the host
// control's owner (the form) with the element as sender; any other text,
// or a name the form does not publish as such a method, does nothing.
void THtScriptAdapter::Run(TElement* Element, const String&, const String& Script) {
  constexpr size_t kPrefix = 5;  // "form."
  if (!Element || !Element->Document || Script.size() <= kPrefix || !SameText(Script.substr(0, kPrefix), u"form."))
    return;
  TControl* host = Element->Document->Control;
  if (!host || !host->Owner()) return;
  CallNotificationMethod(host->Owner(), StringView(Script).substr(kPrefix), Element);
}

void THtScriptAdapter::RegisterObject(const String&, TObject*) {}
Variant THtScriptAdapter::RunFunction(TElement*, TObject*, const Variant&) { return Variant::Null(); }

}  // namespace ht
