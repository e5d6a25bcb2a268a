#include "htmldraw/scriptadapter.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtScriptAdapter, THtScriptAdapterClassOf<THtScriptAdapter>, TObject)

void THtScriptAdapter::AddScript(const String&, const String&) {}
void THtScriptAdapter::Compile() {}
void THtScriptAdapter::Clear() {}
void THtScriptAdapter::OnLoad(THtDocument*) {}
// Handler texts for the host form ("form." + method) need published
// methods of a host control, which the widget layer brings.
void THtScriptAdapter::Run(TElement*, const String&, const String&) {}
void THtScriptAdapter::RegisterObject(const String&, TObject*) {}
Variant THtScriptAdapter::RunFunction(TElement*, TObject*, const Variant&) { return Variant::Null(); }

}  // namespace ht
