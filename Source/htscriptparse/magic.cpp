// The built-in magic routines of the library and the library groups that
// register them.
#include "htscriptparse/engine.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

namespace {

// MakeArray / "_createarray": a variant array of the arguments; an object
// is stored as its address, a range as the pair [low, high].
void MakeArray(THtScriptParser*, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  const int first = StackTop - ParamCount + 1;
  Variant a = Variant::CreateArray(0, ParamCount - 1, varVariant);
  for (int i = 0; i < ParamCount && first >= 0; ++i) {
    TExVariable* v = Stack[static_cast<size_t>(first + i)];
    v->NotifyGet();
    const Variant& x = v->FValue;
    if (x.VarType() == varObject) {
      a.PutArrayItem(i, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits())));
    } else if (x.VarType() == varRange) {
      Variant pair = Variant::CreateArray(0, 1, varVariant);
      pair.PutArrayItem(0, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits() >> 32)));
      pair.PutArrayItem(1, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits() & 0xFFFFFFFFu)));
      a.PutArrayItem(i, pair);
    } else {
      a.PutArrayItem(i, x);
    }
  }
  Res = std::move(a);
}

}  // namespace

void THtScriptGlobal::RegisterCore() {
  // Array literals compile into calls of this name.
  RegisterMagicFunc(u"_createarray", MakeArray, -1, String())->ResultType = varArray;
  static const bool objectCreate = [] {
    RegisterRtti<TObject>().Constructor(u"Create", [] { return NewObject<TObject>(); });
    return true;
  }();
  (void)objectCreate;
  fTObject = RegisterClass(String(), nullptr, TObject::StaticClass());
  // The engine takes the object out of its own list before this runs.
  fFreeMethod = fTObject->RegisterMethod(u"free()", [](TObject* O, TScriptStack&, int, int, Variant&) {
    if (O) FreeObject(O);
  });
}

// Filled in with the magic functions and the engine's own library.
void THtScriptGlobal::RegisterMagicFunctions() {}
void THtScriptGlobal::RegisterHtLibrary() {}

}  // namespace ht
