// Library groups that are not written yet; each moves to a file of its own.
#include "htscriptparse/engine.h"
#include "htscriptparse/scriptlibgroups.h"

namespace ht::scriptlib {

void RegisterHelpers(THtScriptGlobal&) {}

// Only the two constants the language itself needs so far.
void RegisterSystem(THtScriptGlobal& G) {
  G.RegisterConst(u"nil", Variant::FromObject(nullptr));
  G.RegisterConst(u"Null", Variant::Null());
}

void RegisterSysUtils(THtScriptGlobal&) {}
void RegisterClasses(THtScriptGlobal&) {}
void RegisterMath(THtScriptGlobal&) {}
void RegisterDateUtils(THtScriptGlobal&) {}
void RegisterContnrs(THtScriptGlobal&) {}
void RegisterIOUtils(THtScriptGlobal&) {}

}  // namespace ht::scriptlib
