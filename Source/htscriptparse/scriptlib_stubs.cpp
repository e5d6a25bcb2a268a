// Library groups that are not written yet; each moves to a file of its own.
#include "htscriptparse/engine.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"

namespace ht::scriptlib {

void RegisterZipFile(THtScriptGlobal&) {}
void RegisterIOUtils(THtScriptGlobal&) {}

}  // namespace ht::scriptlib
