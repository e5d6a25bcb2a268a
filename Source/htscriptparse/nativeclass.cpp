// Registration of native classes, helper types, constants and enumerations
// on an engine, and the class lookups that member calls use.
#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

namespace {

String UnitOf(const TClass* C) {
  const TRttiClass* info = C ? FindRttiClass(C) : nullptr;
  return info && !info->UnitName.empty() ? info->UnitName : String(u"native");
}

}  // namespace

TScriptClass* THtScriptParser::FindClassbyVanticClass(const TClass* AClass) const {
  if (!AClass) return nullptr;
  if (TScriptClass* c = FClassList->FindByClass(AClass)) return c;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->FClassList->FindByClass(AClass);
  return nullptr;
}

namespace {

bool IsFloatKind(int K) { return K == varDouble || K == varExtended; }

// Registered routines of these declared kinds whose C++ signature has the
// matching simple shape are called directly: extended(extended),
// string(integer), string(string), integer(string, string),
// integer(double).
bool SpecialisedShapeFits(const TScriptFunc* F) {
  if (F->ClassPtr || F->IsConstructor || F->IsDestructor || F->IsMethod || !F->NativeRoutine ||
      !F->NativeRoutine->Direct || F->ParamCount < 1 || F->ParamCount > 2)
    return false;
  for (int i = 0; i < F->ParamCount; ++i)
    if (F->Params[i].VarFlag) return false;
  const int r = F->ResultType, a = F->Params[0].ParamType, b = F->ParamCount > 1 ? F->Params[1].ParamType : -1;
  switch (F->NativeRoutine->Shape) {
    case rsFloatFloat: return F->ParamCount == 1 && IsFloatKind(r) && IsFloatKind(a);
    case rsIntString: return F->ParamCount == 1 && r == varUString && a == varInteger;
    case rsStringString: return F->ParamCount == 1 && r == varUString && a == varUString;
    case rsStringsInt: return F->ParamCount == 2 && r == varInteger && a == varUString && b == varUString;
    case rsFloatInt: return F->ParamCount == 1 && r == varInteger && IsFloatKind(a);
    default: return false;
  }
}

}  // namespace

TScriptFunc* THtScriptParser::RegisterFunc(const String& Declaration, TRttiMethod Native, TObject* AObject,
                                           const TClass* AClass, bool IsGlobal, bool Autofree, bool AIsMethod) {
  TScriptFunc* f = RegisterFunc(Declaration, TCallPascalFunc(), AObject, AClass, IsGlobal, Autofree, AIsMethod);
  f->NativeRoutine = std::make_unique<TRttiMethod>(std::move(Native));
  f->PascalCaller = [f](TObject* O, TScriptStack& S, int Top, int N, Variant& Res) { f->CallNative(O, S, Top, N, Res); };
  if (SpecialisedShapeFits(f)) {
    // Frequent simple routines skip the conversion to values; a call that
    // leaves a parameter to its default goes through the general caller.
    f->DirectShape = f->NativeRoutine->Shape;
    f->PascalCaller = [f](TObject* O, TScriptStack& S, int Top, int N, Variant& Res) {
      if (N == f->ParamCount)
        CallDirect(*f->NativeRoutine, nullptr, S, Top, N, Res);
      else
        f->CallNative(O, S, Top, N, Res);
    };
  }
  return f;
}

namespace {

bool IsStringKind(int K) { return K == varOleStr || K == varString || K == varUString; }

// A script value as the C++ routine's argument of the declared kind.
TValue ArgumentByKind(const Variant& V, int Kind) {
  if (Kind & varArray) {
    const int e = Kind & varTypeMask;
    if (e != varInteger && e != varSingle && e != varDouble && e != varVariant && e != varByte && e != varWord &&
        e != varInt64 && e != varObject && e != varUString)
      throw EHtScriptException(Format(SArrayTypeNotSupported, {IntToStr(e)}));
    std::vector<TValue> items;
    if (V.IsArray())
      for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i) items.push_back(ArgumentByKind(V.ArrayItem(i), e));
    else if (!V.IsEmpty() && !V.IsNull())
      VarCastError(V.VarType(), varArray | varVariant);
    return TValue::Array(nullptr, std::move(items));
  }
  switch (Kind) {
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varExtended: return TValue::Float(Kind == varSingle ? RoundToSingle(V.AsDouble()) : V.AsDouble());
    case varBoolean: return TValue::Boolean(V.AsBoolean());
    case varVariant: return TValue::Var(V);
    case varOleStr:
    case varString:
    case varUString: return TValue::Str(V.IsEmpty() || V.IsNull() ? String() : V.AsString());
    case varObject: return TValue::Object(VarToObjectOrNil(V));
    case varByte:
      if (IsStringKind(V.VarType())) {
        const String s = V.AsString();
        return TValue::Integer(s.empty() ? 0 : s[0] & 0xFF);
      }
      return TValue::Integer(V.AsInt64() & 0xFF);
    case varWord:
      if (IsStringKind(V.VarType())) {
        const String s = V.AsString();
        return TValue::Integer(s.empty() ? 0 : s[0]);
      }
      return TValue::Integer(V.AsInt64() & 0xFFFF);
    case varRecord: {
      auto* w = ObjectAs<THtRecordWrapper>(LiveObject(V));
      if (!w) throw EHtScriptException(SParameterTypeNotSupported);
      return w->Data;
    }
    default: return TValue::Integer(V.AsInt64());
  }
}

}  // namespace

void TScriptFunc::CallNative(TObject* AObject, TScriptStack& Params, int StackTop, int AParamCount, Variant& Res) {
  const TRttiMethod& m = *NativeRoutine;
  const int count = ParamCount < 0 ? AParamCount : ParamCount;
  if (count != m.ParamCount())
    throw EHtScriptException(Format(SParamCountMismatch, {FunName}) + u"\r\n" + Declaration);
  const int first = StackTop - AParamCount + 1;
  std::vector<TValue> args(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Variant v = i < AParamCount ? Params[static_cast<size_t>(first + i)]->GetValue() : this->Params[i].DefaultValue;
    const int kind = this->Params[i].ParamType;
    // A set literal given to a scalar parameter is its bits.
    if (v.IsArray() && !(kind & varArray)) {
      uint32_t bits = 0;
      for (int k = v.ArrayLowBound(); k <= v.ArrayHighBound(); ++k) bits |= uint32_t(1) << (v.ArrayItem(k).AsInt64() & 31);
      v = Variant(static_cast<int64_t>(bits));
    }
    args[static_cast<size_t>(i)] = ArgumentByKind(v, kind);
  }
  const TValue r = m.Invoke(AObject ? AObject : ObjectPtr, args.data(), count);
  for (int i = 0; i < count && i < AParamCount; ++i)
    if (this->Params[i].VarFlag) Params[static_cast<size_t>(first + i)]->SetValue(RttiValueToVariant(args[static_cast<size_t>(i)]));
  if (ResultType == 0) {
    Res = Variant::FromInt(varByte, 0);
  } else if (ResultType == varDate) {
    Res = Variant::FromFloat(varDate, r.AsFloat());
  } else if (ResultType == varBoolean) {
    Res = Variant(ValueToBoolean(r));
  } else {
    Res = RttiValueToVariant(r);
  }
}

TScriptClass* THtScriptParser::RegisterClass(const String& AConstructor, TCallPascalFunc Ctor,
                                             const TClass* AClass) {
  const String n(AClass->ClassName());
  TScriptClass* existing = FClassList->FindClass(n);
  TScriptClass* sc = existing && existing->ClassPtr == AClass ? existing : nullptr;
  if (!sc) {
    String name = n;
    if (existing) {
      // Two classes of one name: the newer takes the plain name.
      if (existing->IsOrdinalHelper)
        name = UnitOf(AClass) + u"." + n;
      else
        FClassList->Rename(existing, UnitOf(existing->ClassPtr) + u"." + existing->Declaration);
    }
    sc = new TScriptClass(name, this);
    sc->ClassPtr = AClass;
    FClassList->AddClass(sc);
    const TClass* parent = AClass->ClassParent();
    if (parent) {
      sc->Parent = FindClassbyVanticClass(parent);
      if (!sc->Parent) sc->Parent = RegisterClass(String(), nullptr, parent);
    }
    for (TScriptClass* c = sc; c; c = c->Parent) {
      if (c->fInheritedGenericHandler && !(c->ClassPtr == TObject::StaticClass() && c->fParser != this)) {
        sc->fInheritedGenericHandler = c->fInheritedGenericHandler;
        break;
      }
    }
    // A constructor declared by the host comes first, so the same one found
    // in the registry is not added again.
    DeclareConstructor(sc, AConstructor, std::move(Ctor));
    sc->GetClassMethods();
    return sc;
  }
  DeclareConstructor(sc, AConstructor, std::move(Ctor));
  return sc;
}

void THtScriptParser::DeclareConstructor(TScriptClass* SC, const String& AConstructor, TCallPascalFunc Ctor) {
  if (!Ctor) return;
  TScriptFunc* f = RegisterFunc(AConstructor, std::move(Ctor), nullptr, SC->ClassPtr, false, true);
  f->Declaration = u"constructor " + AConstructor;
  f->ResultType = varObject;
  f->ResultClass = SC;
  f->IsConstructor = true;
  SC->Methods()->Add(f->FunName, f);
}

TScriptClass* THtScriptParser::RegisterControlClass(TCallPascalFunc Ctor, const TClass* AClass) {
  return RegisterClass(u"Create(AOwner: TObject)", std::move(Ctor), AClass);
}

TScriptClass* THtScriptParser::RegisterHelperClass(const String& AName, const TRttiType* AHelperType) {
  auto* sc = new TScriptClass(AName, this);
  sc->HelperType = AHelperType;
  sc->IsOrdinalHelper = true;
  FClassList->AddClass(sc);
  sc->GetClassMethodsLater();
  return sc;
}

void THtScriptParser::RegisterEnum(const TEnumNames& Names) {
  for (int i = 0; i < Names.Count(); ++i) RegisterConst(Names.Name(i), Variant(i));
}

TScriptClass* THtScriptParser::FindGenericHandlerClass(const TClass* AClass) const {
  for (const TClass* c = AClass; c && c != TObject::StaticClass(); c = c->ClassParent()) {
    if (TScriptClass* sc = FClassList->FindByClass(c); sc && sc->GenericHandler()) return sc;
    if (fScriptGlobal && fScriptGlobal != this)
      if (TScriptClass* sc = fScriptGlobal->FClassList->FindByClass(c); sc && sc->GenericHandler()) return sc;
  }
  const THtScriptGlobal* g = fScriptGlobal ? fScriptGlobal : nullptr;
  return g ? g->fTObject : nullptr;
}

TScriptFunc* THtScriptParser::FindClassMethod(const TClass* AClass, StringView AName, int IndexKind) const {
  for (const TClass* c = AClass; c && c != TObject::StaticClass(); c = c->ClassParent()) {
    TScriptClass* sc = FindClassbyVanticClass(c);
    if (!sc) continue;
    if (AName == u"[" || AName == u"[__set") {
      std::vector<int> none;
      if (THtClassProperty* p = sc->FindDefaultProperty(IndexKind))
        if (TScriptFunc* f = AName == u"[" ? p->Getter : p->Setter) return f;
      continue;
    }
    if (TScriptFunc* f = sc->Methods()->Find(AName)) return f;
  }
  return nullptr;
}

TScriptClass* THtScriptParser::FindTypeHelperClass(StringView AName) const {
  TScriptClass* c = FindScriptClass(AName);
  return c && c->IsOrdinalHelper ? c : nullptr;
}

const TClass* THtScriptParser::FindEnumeratorClass(TObject* Obj) const {
  // Only the library's registrations carry enumerators.
  const THtScriptGlobal* lib = fScriptGlobal ? fScriptGlobal : ScriptGlobalInstance();
  if (!lib) return nullptr;
  for (const TClass* c = Obj ? Obj->ClassType() : nullptr; c && c != TObject::StaticClass(); c = c->ClassParent())
    if (TScriptClass* sc = lib->FClassList->FindByClass(c); sc && sc->EnumeratorClass) return sc->EnumeratorClass;
  return nullptr;
}

}  // namespace ht
