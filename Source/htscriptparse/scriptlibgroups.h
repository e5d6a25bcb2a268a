// The registration groups of the shared library that live in files of
// their own. Each THtScriptGlobal group operation of the same name calls
// the function here, so a group's file defines just this one function.
#pragma once

namespace ht {

class THtScriptGlobal;

namespace scriptlib {

void RegisterHelpers(THtScriptGlobal& G);
void RegisterSystem(THtScriptGlobal& G);
void RegisterSysUtils(THtScriptGlobal& G);
void RegisterClasses(THtScriptGlobal& G);
void RegisterMath(THtScriptGlobal& G);
void RegisterDateUtils(THtScriptGlobal& G);
void RegisterContnrs(THtScriptGlobal& G);
void RegisterIOUtils(THtScriptGlobal& G);

}  // namespace scriptlib
}  // namespace ht
