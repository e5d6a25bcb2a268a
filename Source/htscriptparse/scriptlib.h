// Shared pieces of the library group files: binding a declaration to a C++
// routine, and the text helpers the groups share.
#pragma once

#include <utility>

#include "base/reflection.h"
#include "base/ustring.h"
#include "htscriptparse/engine.h"

namespace ht::scriptlib {

// The routine's name: the declaration up to its parameters or result.
String DeclarationName(StringView Declaration);

// Registers Declaration as a library routine calling Fn with the arguments
// converted to Fn's parameter types.
template <class F>
TScriptFunc* Bind(THtScriptParser& P, const String& Declaration, F Fn) {
  return P.RegisterFunc(Declaration, MakeRttiRoutine(DeclarationName(Declaration), std::move(Fn)));
}

// Unicode simple case mapping, one character for one (length kept).
String AnsiUpperCase(StringView S);
String AnsiLowerCase(StringView S);
int AnsiCompareText(StringView A, StringView B);

}  // namespace ht::scriptlib
