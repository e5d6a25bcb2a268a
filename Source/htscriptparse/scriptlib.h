// Shared pieces of the library group files: binding a declaration to a C++
// routine, and the text helpers the groups share.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/reflection.h"
#include "base/ustring.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"

namespace ht::scriptlib {

// The routine's name: the declaration up to its parameters or result.
String DeclarationName(StringView Declaration);

// Registers Declaration as a library routine calling Fn with the arguments
// converted to Fn's parameter types.
template <class F>
TScriptFunc* Bind(THtScriptParser& P, const String& Declaration, F Fn) {
  return P.RegisterFunc(Declaration, MakeRttiRoutine(DeclarationName(Declaration), std::move(Fn)));
}

// The arguments of a native call, from 0.
struct TArgs {
  TScriptStack& S;
  int Top;
  int N;
  Variant operator[](int I) const {
    if (I < 0 || I >= N) return Variant();
    return S[static_cast<size_t>(Top - N + 1 + I)]->GetValue();
  }
};

// A member of class C declared in script syntax, running Fn(Self, Args,
// Result) on an object of native class T.
template <class T, class F>
TScriptFunc* Method(TScriptClass* C, const String& Declaration, F Fn) {
  return C->RegisterMethod(Declaration, [Fn](TObject* O, TScriptStack& S, int Top, int N, Variant& Res) {
    T* self = ObjectAs<T>(O);
    if (!self) throw EHtScriptException(SObjectInstanceExpected);
    Fn(*self, TArgs{S, Top, N}, Res);
  });
}

// A property: the getter gets the index (if any) as argument 0, the setter
// the index and then the value.
template <class T, class G, class St = std::nullptr_t>
void Property(TScriptClass* C, const String& Name, const String& Type, G Getter, St Setter = nullptr,
              const String& IndexType = String(), bool IsDefault = false) {
  auto wrap = [](auto Fn) -> TCallPascalFunc {
    return [Fn](TObject* O, TScriptStack& S, int Top, int N, Variant& Res) {
      T* self = ObjectAs<T>(O);
      if (!self) throw EHtScriptException(SObjectInstanceExpected);
      Fn(*self, TArgs{S, Top, N}, Res);
    };
  };
  TCallPascalFunc set;
  if constexpr (!std::is_same_v<St, std::nullptr_t>) set = wrap(Setter);
  C->RegisterProperty(Name, Type, wrap(Getter), std::move(set), IndexType, IsDefault);
}

// The ZIP archive class of the containers group.
void RegisterZipFile(THtScriptGlobal& G);

// Unicode simple case mapping, one character for one (length kept).
String AnsiUpperCase(StringView S);
String AnsiLowerCase(StringView S);
int AnsiCompareText(StringView A, StringView B);

}  // namespace ht::scriptlib
