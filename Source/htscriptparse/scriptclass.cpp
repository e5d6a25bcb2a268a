#include "htscriptparse/scriptclass.h"

#include <mutex>

#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptClass, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtClassList, THtObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(THtClassProperty, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtClassPropertyList, THtObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(TScriptMetaClass, TObject)

namespace {

bool IsIntegerKind(int K) { return K == varSmallint || K == varInteger || (K >= varShortInt && K <= varUInt64); }
bool IsFloatKind(int K) {
  return K == varSingle || K == varDouble || K == varCurrency || K == varDate || K == varExtended;
}
bool IsStringKind(int K) { return K == varOleStr || K == 72 || K == varString || K == varUString; }

// Whether an argument of kind Arg may go to a parameter of kind Param:
// kinds of one family (integers, floats, strings) meet, integers widen to
// floats, variants and open kinds take anything.
bool KindAccepts(int Param, int Arg) {
  if (Arg == 0 || Param == varVariant || Param == varAny || Arg == varVariant || Param == Arg) return true;
  if (IsIntegerKind(Param)) return IsIntegerKind(Arg) || Arg == varBoolean;
  if (IsFloatKind(Param)) return IsFloatKind(Arg) || IsIntegerKind(Arg);
  if (IsStringKind(Param)) return IsStringKind(Arg);
  if (Param == varBoolean) return Arg == varBoolean || IsIntegerKind(Arg);
  if (Param == varObject) return Arg == varObject || Arg == varNull || IsIntegerKind(Arg);
  if (Param & varArray) return (Arg & varArray) != 0;
  return Param == varRecord ? Arg == varObject : false;
}

bool CallableWithoutObject(const TScriptFunc* F) { return F->IsConstructor || F->ClassPtr || !F->ObjectPtr; }

TScriptFunc* Resolve(THtProcBucket* Bucket, const std::vector<int>& Kinds, bool ClassOnly) {
  const int n = static_cast<int>(Kinds.size());
  for (int i = 0; i < Bucket->Count(); ++i) {
    TScriptFunc* f = Bucket->Func(i);
    if (ClassOnly && !CallableWithoutObject(f)) continue;
    if (f->ParamCount >= 0 && (n < f->MinParamCount || n > f->ParamCount)) continue;
    bool fits = true;
    for (int k = 0; k < n && k < kMaxFuncParams && fits; ++k)
      if (f->ParamCount >= 0) fits = KindAccepts(f->Params[k].ParamType, Kinds[static_cast<size_t>(k)]);
    if (fits) return f;
  }
  return nullptr;
}

bool StartsWithFilter(const String& Name, const String& Filter) {
  return Filter.empty() || LowerCase(Name).rfind(LowerCase(Filter), 0) == 0;
}
bool IsSetterName(const String& Name) {
  return Name.size() >= 5 && LowerCase(Name).compare(Name.size() - 5, 5, u"__set") == 0;
}

}  // namespace

// --- TScriptMetaClass ---------------------------------------------------------------

bool TScriptMetaClass::CheckMethod(TObject*, TScriptFunc*, void*, int, void*, void*) { return true; }
bool TScriptMetaClass::GetCompletionList(THtScriptParser*, std::vector<String>&, const String&) { return false; }

// --- properties --------------------------------------------------------------------

THtClassPropertyList::THtClassPropertyList()
    : THtObjectDictionary(15, true, KeyFieldOffset<&THtClassProperty::LName>()) {}

void THtClassPropertyList::Add(THtClassProperty* P) {
  if (THtObjectDictionary::Find(P->LName)) {
    delete P;
    return;
  }
  THtObjectDictionary::Add(P->LName, P);
}

THtClassProperty* THtClassPropertyList::Find(StringView Name) const {
  return static_cast<THtClassProperty*>(THtObjectDictionary::Find(LowerCase(Name)));
}

void THtClassPropertyList::GetAll(std::vector<THtClassProperty*>& List) const {
  int pos = 0;
  while (TObject* o = Next(pos)) List.push_back(static_cast<THtClassProperty*>(o));
}

// --- TScriptClass ------------------------------------------------------------------

TScriptClass::TScriptClass(const String& AName, THtScriptParser* AParser)
    : fParser(AParser), Name(LowerCase(AName)), Declaration(AName), fMethods(new THtProcList),
      fProperties(new THtClassPropertyList) {}

TScriptClass::~TScriptClass() {
  delete fProperties;
  delete fMethods;
}

void TScriptClass::BuildPending() const {
  // Other threads wait until the tables are whole; the building thread's
  // own reads (GetClassMethods adds through Methods) see them as they grow.
  static std::recursive_mutex building;
  std::lock_guard<std::recursive_mutex> lock(building);
  if (fPending.load() != kPending) return;
  fPending.store(kBuilding);
  // Filled as at registration: a reader sees no difference.
  const_cast<TScriptClass*>(this)->GetClassMethods();
  fPending.store(kBuilt, std::memory_order_release);
}

void TScriptClass::SetGenericHandler(THtGenericMethodHandler H) {
  fGenericHandler = std::move(H);
  if (fGenericHandler) fInheritedGenericHandler = fGenericHandler;
}

const CScriptMetaClass& TScriptClass::ScriptMetaClass() const {
  if (!FMetaClass && Parent) return Parent->FMetaClass;
  return FMetaClass;
}

TScriptFunc* TScriptClass::FindMethod(StringView AName, const std::vector<int>& AParamTypes, bool ClassOnly) const {
  for (const TScriptClass* c = this; c; c = c->Parent) {
    auto* bucket = static_cast<THtProcBucket*>(c->Methods()->THtObjectDictionary::Find(LowerCase(AName)));
    // A name declared in a class hides the parent's overloads of it.
    if (bucket) return Resolve(bucket, AParamTypes, c == this ? ClassOnly : false);
  }
  return nullptr;
}

TScriptFunc* TScriptClass::FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const {
  if (TScriptFunc* f = Methods()->Find(AName, ClassOnly)) return f;
  return AllowInherited && Parent ? Parent->FindMethod(AName, ClassOnly, true) : nullptr;
}

THtClassProperty* TScriptClass::FindProperty(StringView AName) const {
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (THtClassProperty* p = c->Properties()->Find(AName)) return p;
  return nullptr;
}

THtClassProperty* TScriptClass::FindDefaultProperty(int DataType) const {
  for (const TScriptClass* c = this; c; c = c->Parent) {
    std::vector<THtClassProperty*> all;
    c->Properties()->GetAll(all);
    for (THtClassProperty* p : all) {
      if (!p->IsDefault || !p->Indexed()) continue;
      const int k = p->IndexTypes[0];
      const bool fits = IsIntegerKind(k)  ? IsIntegerKind(DataType)
                        : IsFloatKind(k)  ? IsFloatKind(DataType)
                        : IsStringKind(k) ? IsStringKind(DataType)
                                          : true;
      if (fits) return p;
    }
  }
  return nullptr;
}

bool TScriptClass::HasMethod(StringView AName) const {
  if (fParser && ClassPtr && fParser->FindClassMethod(ClassPtr, AName)) return true;
  if (HelperType) {
    for (const TRttiMethod& m : HelperType->Methods)
      if (SameText(m.Name, AName)) return true;
    return false;
  }
  return ClassPtr && FindRttiMethod(ClassPtr, AName);
}

void TScriptClass::GetDeclarations(std::vector<String>& L, bool ClassMethods, const String& Filter) const {
  std::vector<TScriptFunc*> funcs;
  Methods()->GetAll(funcs);
  for (TScriptFunc* f : funcs) {
    if (IsSetterName(f->Name()) || !StartsWithFilter(f->Name(), Filter)) continue;
    if (ClassMethods && !CallableWithoutObject(f)) continue;
    L.push_back(f->Declaration);
  }
  if (ClassMethods) return;
  std::vector<THtClassProperty*> props;
  Properties()->GetAll(props);
  for (THtClassProperty* p : props)
    if (StartsWithFilter(p->Name, Filter)) L.push_back(p->Declaration);
  if (Parent && Parent->ClassPtr != TObject::StaticClass()) Parent->GetDeclarations(L, false, Filter);
}

// --- registration from the reflection registry --------------------------------------

TScriptClass* TScriptClass::ClassOfType(const TRttiType* T) {
  if (!T || T->Kind != tkClass || !T->ClassRef) return nullptr;
  if (T->ClassRef == ClassPtr) return this;
  if (TScriptClass* c = fParser->FindClassbyVanticClass(T->ClassRef)) return c;
  return fParser->RegisterClass(String(), nullptr, T->ClassRef);
}

TScriptFunc* TScriptClass::AddRTTIMethod(const TRttiMethod& M) {
  auto f = std::make_unique<TScriptFunc>(true);
  const bool classLevel = M.IsClassMethod || M.IsConstructor();
  if (!classLevel)
    f->IsMethod = true;
  else if (!M.IsStatic)
    f->ClassPtr = ClassPtr;
  f->SetName(M.Name);
  f->IsConstructor = M.IsConstructor();
  f->AutoFreeResult = f->IsConstructor;
  f->IsDestructor = M.Kind == mkDestructor;
  f->ParamCount = f->MinParamCount = std::min(M.ParamCount(), kMaxFuncParams);
  for (int i = 0; i < f->ParamCount; ++i) {
    const TRttiParameter& p = M.Params[static_cast<size_t>(i)];
    TFuncParam& fp = f->Params[i];
    fp.Name = p.Name;
    fp.ParamType = static_cast<uint16_t>(RttiTypeToVarType(p.Type));
    fp.ParamClass = ClassOfType(p.Type);
    fp.VarFlag = p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut);
  }
  if (M.IsConstructor()) {
    f->ResultType = varObject;
    f->ResultClass = this;
  } else if (M.ReturnType) {
    f->ResultType = static_cast<uint16_t>(RttiTypeToVarType(M.ReturnType));
    f->ResultClass = ClassOfType(M.ReturnType);
  }
  f->Declaration = MethodDeclarationText(M);
  f->RttiMethod = &M;
  if (UsesDirectCall(M)) f->DirectShape = M.Shape;
  THtScriptParser* parser = fParser;
  const TRttiMethod* m = &M;
  TScriptFunc* self = f.get();
  f->PascalCaller = [parser, m, self](TObject* AObject, TScriptStack& Stack, int StackTop, int N, Variant& Res) {
    void* instance = AObject;
    if (m->IsConstructor()) {
      // Through a class, that class; through an instance, a new object of
      // the instance's class (C++ cannot re-run a constructor on an object).
      const TClass* c = self->ClassPtr;
      if (auto* sc = ObjectAs<TScriptClass>(AObject))
        c = sc->ClassPtr;
      else if (AObject)
        c = AObject->ClassType();
      instance = const_cast<TClass*>(c);
    } else if (m->IsStatic) {
      instance = nullptr;
    }
    InvokeRttiMethod(parser, *m, instance, Stack, StackTop, N, Res);
  };
  // An equal overload already there (a registered constructor) is kept.
  std::vector<int> kinds;
  for (int i = 0; i < f->ParamCount; ++i) kinds.push_back(f->Params[i].ParamType);
  auto* bucket = static_cast<THtProcBucket*>(Methods()->THtObjectDictionary::Find(f->FunName));
  if (bucket) {
    if (TScriptFunc* old = Resolve(bucket, kinds, false)) {
      if (old->Declaration.empty()) old->Declaration = f->Declaration;
      return old;
    }
  }
  TScriptFunc* r = f.release();
  Methods()->Add(r->FunName, r);
  return r;
}

void TScriptClass::AddPropertyEntry(const TRttiMember& M) {
  auto* p = new THtClassProperty;
  p->Name = M.Name;
  p->LName = LowerCase(M.Name);
  p->IsField = M.Kind == mkField;
  p->Declaration = (p->IsField ? u"field " : u"property ") + M.Name + (M.Type ? u": " + M.Type->Name : String());
  p->ResultType = RttiTypeToVarType(M.Type);
  p->ResultClass = ClassOfType(M.Type);
  p->Member = &M;
  if (M.Setter) p->SetterField = &M;
  Properties()->Add(p);
}

void TScriptClass::GetClassMethods() {
  if (ClassPtr == TObject::StaticClass()) {
    if (const TRttiClass* c = FindRttiClass(ClassPtr))
      if (const TRttiMethod* m = c->FindMethod(u"create")) AddRTTIMethod(*m);
    return;
  }
  if (HelperType) {
    for (const TRttiMethod& m : HelperType->Methods)
      if (m.IsVisible()) AddRTTIMethod(m);
    for (const TRttiMember& m : HelperType->Members)
      if (m.IsVisible()) AddPropertyEntry(m);
    return;
  }
  const TRttiClass* info = ClassPtr ? FindRttiClass(ClassPtr) : nullptr;
  if (!info) return;
  for (const TRttiMethod& m : info->Methods)
    if (m.IsVisible()) AddRTTIMethod(m);
  for (const TRttiMember& m : info->Members)
    if (m.IsVisible()) AddPropertyEntry(m);
  for (const TRttiIndexedProperty& ip : info->IndexedProperties) {
    auto* p = new THtClassProperty;
    p->Name = ip.Name;
    p->LName = LowerCase(ip.Name);
    p->Declaration = u"property " + ip.Name + u"[]" + (ip.Type ? u": " + ip.Type->Name : String());
    p->ResultType = RttiTypeToVarType(ip.Type);
    p->ResultClass = ClassOfType(ip.Type);
    p->IsDefault = ip.IsDefault;
    if (ip.ReadMethod) {
      for (const TRttiParameter& prm : ip.ReadMethod->Params) p->IndexTypes.push_back(RttiTypeToVarType(prm.Type));
      p->Getter = AddRTTIMethod(*ip.ReadMethod);
    }
    if (ip.WriteMethod) p->Setter = AddRTTIMethod(*ip.WriteMethod);
    Properties()->Add(p);
  }
}

TScriptFunc* TScriptClass::RegisterMethod(const String& Decl, TCallPascalFunc Addr, bool AutoFreeResult) {
  TScriptFunc* f = fParser->RegisterFunc(Decl, std::move(Addr), nullptr, nullptr, false, AutoFreeResult, true);
  Methods()->Add(f->FunName, f);
  return f;
}

void TScriptClass::RegisterField(const String& AName, const String& FieldType, const TRttiMember* Field) {
  if (Properties()->Find(AName)) return;
  auto* p = new THtClassProperty;
  p->Name = AName;
  p->LName = LowerCase(AName);
  p->Declaration = u"field " + AName + u": " + FieldType;
  p->ResultType = TypeNameToVarType(LowerCase(FieldType));
  p->IsField = true;
  p->Member = Field;
  if (Field && Field->Setter) p->SetterField = Field;
  Properties()->Add(p);
}

void TScriptClass::RegisterProperty(const String& AName, const String& PropType, TCallPascalFunc Getter,
                                    TCallPascalFunc Setter, const String& IndexType, bool IsDefault) {
  THtClassProperty* p = Properties()->Find(AName);
  if (!p) {
    p = new THtClassProperty;
    p->Name = AName;
    p->LName = LowerCase(AName);
    p->Declaration = u"property " + AName + u": " + PropType;
    p->ResultType = TypeNameToVarType(LowerCase(PropType));
    p->IsDefault = IsDefault;
    Properties()->Add(p);
  }
  if (!IndexType.empty()) {
    p->Getter = RegisterMethod(AName + u"(index: " + IndexType + u"): " + PropType, std::move(Getter));
    p->IndexTypes = {TypeNameToVarType(LowerCase(IndexType))};
    if (Setter)
      p->Setter = RegisterMethod(AName + u"__set(index: " + IndexType + u"; v: " + PropType + u")", std::move(Setter));
  } else {
    p->Getter = RegisterMethod(AName + u": " + PropType, std::move(Getter));
    if (Setter) p->Setter = RegisterMethod(AName + u"__set(v: " + PropType + u")", std::move(Setter));
  }
}

// --- THtClassList ------------------------------------------------------------------

THtClassList::THtClassList() : THtObjectDictionary(31, true, KeyFieldOffset<&TScriptClass::Name>()) {}

void THtClassList::AddClass(TScriptClass* C) {
  Add(C->Name, C);
  if (C->ClassPtr) FByClass[C->ClassPtr] = C;
}

void THtClassList::Rename(TScriptClass* C, const String& NewName) {
  Extract(C->Name);
  C->Name = LowerCase(NewName);
  C->Declaration = NewName;
  Add(C->Name, C);
}

TScriptClass* THtClassList::FindClass(StringView Name) const {
  return static_cast<TScriptClass*>(Find(LowerCase(Name)));
}

TScriptClass* THtClassList::FindByClass(const TClass* AClass) const {
  auto it = FByClass.find(AClass);
  return it == FByClass.end() ? nullptr : it->second;
}

// --- kinds and declaration texts ----------------------------------------------------

int RttiTypeToVarType(const TRttiType* T) {
  if (!T) return varAny;
  switch (T->Kind) {
    case tkInteger: return varInteger;
    case tkChar: return varWord;
    case tkEnumeration: return SameText(T->Name, u"Boolean") ? varBoolean : varInteger;
    case tkFloat:
      if (SameText(T->Name, u"TDateTime") || SameText(T->Name, u"TDate")) return varDate;
      return SameText(T->Name, u"Single") ? varSingle : varDouble;
    case tkString: return SameText(T->Name, u"RawByteString") ? varString : varUString;
    case tkClass: return varObject;
    case tkVariant: return varVariant;
    case tkRecord: return varRecord;
    case tkDynArray:
      if (T->ElementType && T->ElementType->Kind == tkString) return varArray + varUString;
      if (T->ElementType && T->ElementType->Kind == tkInteger) return varArray + varInteger;
      return varArray;
    case tkArray: return varArray;
    default: return varInt64;
  }
}

String ParamDeclarationText(const TRttiParameter& P) {
  String s;
  if (P.Flags.Contains(pfVar))
    s = u"var ";
  else if (P.Flags.Contains(pfOut))
    s = u"out ";
  else if (P.Flags.Contains(pfConst))
    s = u"const ";
  s += P.Name;
  if (P.Type) s += u": " + P.Type->Name;
  return s;
}

String MethodDeclarationText(const TRttiMethod& M) {
  static const char16_t* const kWords[] = {u"procedure", u"function", u"constructor", u"destructor",
                                          u"class procedure", u"class function", u"class operator"};
  String s = String(kWords[static_cast<int>(M.Kind)]) + u" " + M.Name;
  if (!M.Params.empty()) {
    s += u"(";
    for (size_t i = 0; i < M.Params.size(); ++i) s += (i ? u"; " : u"") + ParamDeclarationText(M.Params[i]);
    s += u")";
  }
  if (M.ReturnType && !M.IsConstructor()) s += u": " + M.ReturnType->Name;
  return s;
}

// --- calls ---------------------------------------------------------------------------

Variant RttiValueToVariant(const TValue& V) {
  switch (V.Kind()) {
    case vkInteger:
      if (V.AsInteger() >= INT32_MIN && V.AsInteger() <= INT32_MAX) return Variant(static_cast<int32_t>(V.AsInteger()));
      return Variant(V.AsInteger());
    case vkFloat: return Variant(V.AsFloat());
    case vkString: return Variant(V.AsStringRaw());
    case vkBoolean: return Variant(V.AsBoolean());
    case vkEnumeration: return Variant(V.AsInteger());
    case vkObject: return ObjectToVar(V.AsObject());
    case vkRecord: return ObjectToVar(new THtRecordWrapper(V));
    case vkArray: {
      Variant a = Variant::CreateArray(0, V.Count() - 1, varVariant);
      for (int i = 0; i < V.Count(); ++i) a.PutArrayItem(i, RttiValueToVariant(V.Items()[static_cast<size_t>(i)]));
      return a;
    }
    case vkVariant: return V.AsVariant();
    case vkPointer: return Variant::FromInt(varUInt64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(V.AsPointer())));
    case vkRef: return V.Target() ? RttiValueToVariant(*V.Target()) : Variant();
    default: return Variant();
  }
}

TValue VariantToRttiValue(const Variant& V, const TRttiType* Type, const TRttiMethod* M, int ParamNo) {
  if (!Type) throw EHtScriptException(SParameterTypeNotSupported);
  const uint16_t k = V.VarType();
  switch (Type->Kind) {
    case tkInteger:
      return TValue::Integer(k == varInteger ? V.AsInteger() : V.AsInteger());
    case tkInt64:
      return TValue::Integer(V.AsInt64());
    case tkChar:
      if (IsStringKind(k)) {
        const String s = V.AsString();
        return TValue::Integer(s.empty() ? 0 : s[0]);
      }
      return TValue::Integer(0);
    case tkEnumeration:
      if (SameText(Type->Name, u"Boolean")) return TValue::Boolean(V.AsBoolean());
      return TValue::Enumeration(V.AsInteger(), Type->EnumNames);
    case tkFloat:
      return TValue::Float(SameText(Type->Name, u"Single") ? RoundToSingle(V.AsDouble()) : V.AsDouble());
    case tkString:
      // Bytes stay bytes; text gives one byte per character.
      if (Type->Name == u"RawByteString")
        return TValue::Var(V.IsEmpty() || V.IsNull() ? Variant::FromRawString(RawByteString())
                                                     : Variant::FromRawString(V.AsRawByteString()));
      if (k == varUString) return TValue::Str(V.UString());
      if (V.IsEmpty() || V.IsNull()) return TValue::Str(String());
      return TValue::Str(V.AsString());
    case tkVariant:
      return TValue::Var(V);
    case tkPointer:
      return TValue::Pointer(reinterpret_cast<void*>(static_cast<uintptr_t>(V.AsInt64())));
    case tkSet:
      return TValue::Integer(static_cast<uint32_t>(SetToBits(V)));
    case tkClass: {
      TObject* o = VarToObjectOrNil(V);
      if (o && Type->ClassRef && !o->ClassType()->InheritsFrom(Type->ClassRef))
        throw EHtScriptException(Format(SCannotCastWhenCalling,
                                        {String(o->ClassName()), Type->Name, M ? MethodDeclarationText(*M) : String()}));
      return TValue::Object(o);
    }
    case tkClassRef: {
      auto* sc = ObjectAs<TScriptClass>(LiveObject(V));
      if (!sc && !V.IsEmpty() && !V.IsNull()) throw EHtScriptException(SParameterTypeNotSupported);
      return TValue::ClassRef(sc ? sc->ClassPtr : nullptr);
    }
    case tkRecord: {
      auto* w = ObjectAs<THtRecordWrapper>(LiveObject(V));
      if (!w || w->Data.Type() != Type) throw EHtScriptException(SParameterTypeNotSupported);
      return w->Data;
    }
    case tkArray:
    case tkDynArray: {
      const TRttiType* e = Type->ElementType;
      const TTypeKind ek = e ? e->Kind : tkUnknown;
      if (ek != tkInteger && ek != tkInt64 && ek != tkChar && ek != tkFloat && ek != tkString && ek != tkClass &&
          ek != tkVariant)
        throw EHtScriptException(Format(SArrayTypeNotSupported, {e ? e->Name : String()}));
      if (ek == tkFloat && !SameText(e->Name, u"Single") && !SameText(e->Name, u"Double"))
        throw EHtScriptException(Format(SArrayTypeNotSupported, {String(u"float")}));
      std::vector<TValue> items;
      if (V.IsArray())
        for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i)
          items.push_back(VariantToRttiValue(V.ArrayItem(i), e, M, ParamNo));
      else if (!V.IsEmpty() && !V.IsNull())
        VarCastError(k, varArray | varVariant);
      return TValue::Array(e, std::move(items));
    }
    default:
      throw EHtScriptException(SParameterTypeNotSupported);
  }
}

int SetToBits(const Variant& V) {
  if (!V.IsArray()) throw EHtScriptException(SSetOfExpected);
  uint32_t set = 0;
  for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i) set |= uint32_t(1) << (V.ArrayItem(i).AsInt64() & 31);
  return static_cast<int>(set);
}

void AssignRttiMember(THtScriptParser* Sender, TObject* O, const TRttiMember& M, const Variant& V) {
  const TRttiType* t = M.Type;
  if (t && t->Kind == tkMethod) {
    // Null, nil and 0 clear the event; a script function serves it.
    if (V.IsNull() || V.IsEmpty() || ((V.VarType() == varObject || IsIntegerKind(V.VarType())) && V.Bits() == 0)) {
      M.Setter(O, TValue());
      return;
    }
    auto* f = ObjectAs<TScriptFunc>(LiveObject(V));
    if (!f) return;
    if (t->Name == u"TNotifyEvent") {
      TNotifyEvent e = [f](TObject* S) { f->AsNotifyEvent(S); };
      M.Setter(O, TValue::Pointer(&e));
    } else if (t->Name == u"TCloseQueryEvent") {
      TCloseQueryEvent e = [f](TObject* S, bool& CanClose) { f->AsCloseQueryEvent(S, CanClose); };
      M.Setter(O, TValue::Pointer(&e));
    } else if (t->Name == u"TMouseEvent") {
      TMouseEvent e = [f](TObject* S, TMouseButton B, TShiftState Sh, float X, float Y) {
        f->AsMouseDown(S, B, Sh, static_cast<int>(X), static_cast<int>(Y));
      };
      M.Setter(O, TValue::Pointer(&e));
    } else if (t->Name == u"TMouseMoveEvent") {
      TMouseMoveEvent e = [f](TObject* S, TShiftState Sh, float X, float Y) {
        f->AsMouseMove(S, Sh, static_cast<int>(X), static_cast<int>(Y));
      };
      M.Setter(O, TValue::Pointer(&e));
    } else {
      Sender->RaiseRuntimeErrorFmt(SEventNotSupported, {t->Name});
    }
    return;
  }
  if (t && t->Kind == tkSet && !V.IsArray()) {
    M.Setter(O, TValue::Integer(V.AsInt64()));
    return;
  }
  M.Setter(O, VariantToRttiValue(V, t, nullptr, 0));
}

bool UsesDirectCall(const TRttiMethod& M) {
  if (!M.Direct) return false;
  if (M.IsStatic) return M.Shape >= rsStringString;
  return !M.IsClassMethod && !M.IsConstructor() && M.Shape <= rsStringString;
}

namespace {

// A string argument: a string as it is, Empty or Null as the empty string.
const String& DirectString(const Variant& V, String& Buffer) {
  if (V.VarType() == varUString) return V.UString();
  Buffer = V.IsEmpty() || V.IsNull() ? String() : V.AsString();
  return Buffer;
}

}  // namespace

void CallDirect(const TRttiMethod& M, void* Instance, const Variant* const* Args, Variant& Res) {
  switch (M.Shape) {
    case rsProc: M.Direct(Instance, nullptr, nullptr, nullptr); return;
    case rsInteger:
    case rsInt64:
    case rsBoolean: {
      int64_t r = 0;
      M.Direct(Instance, nullptr, nullptr, &r);
      Res = M.Shape == rsBoolean ? Variant(r != 0)
            : M.Shape == rsInteger ? Variant(static_cast<int32_t>(r))
                                   : Variant(r);
      return;
    }
    case rsSingle:
    case rsDouble: {
      double r = 0;
      M.Direct(Instance, nullptr, nullptr, &r);
      Res = Variant(r);
      return;
    }
    case rsString: {
      String r;
      M.Direct(Instance, nullptr, nullptr, &r);
      Res = Variant(std::move(r));
      return;
    }
    case rsObject:
    case rsIntObject: {
      TObject* r = nullptr;
      const int64_t i = M.Shape == rsIntObject ? Args[0]->AsInt64() : 0;
      M.Direct(Instance, &i, nullptr, &r);
      Res = ObjectToVar(r);
      return;
    }
    case rsIntString:
    case rsStringString: {
      String buffer, r;
      if (M.Shape == rsIntString) {
        const int64_t i = Args[0]->AsInt64();
        M.Direct(Instance, &i, nullptr, &r);
      } else {
        M.Direct(Instance, &DirectString(*Args[0], buffer), nullptr, &r);
      }
      Res = Variant(std::move(r));
      return;
    }
    case rsFloatFloat:
    case rsFloatInt: {
      const double x = Args[0]->AsDouble();
      if (M.Shape == rsFloatFloat) {
        double r = 0;
        M.Direct(Instance, &x, nullptr, &r);
        Res = Variant(r);
      } else {
        int64_t r = 0;
        M.Direct(Instance, &x, nullptr, &r);
        Res = Variant(static_cast<int32_t>(r));
      }
      return;
    }
    case rsStringsInt: {
      String a, b;
      const String& sa = DirectString(*Args[0], a);
      const String& sb = DirectString(*Args[1], b);
      int64_t r = 0;
      M.Direct(Instance, &sa, &sb, &r);
      Res = Variant(static_cast<int32_t>(r));
      return;
    }
    default: HT_ASSERT(false, "htscriptparse");
  }
}

void CallDirect(const TRttiMethod& M, void* Instance, TScriptStack& Stack, int StackTop, int N, Variant& Res) {
  // The arguments after their read hooks, by reference.
  const Variant* args[2] = {nullptr, nullptr};
  for (int i = 0; i < N && i < 2; ++i) {
    TExVariable* v = Stack[static_cast<size_t>(StackTop - N + 1 + i)];
    v->NotifyGet();
    args[i] = &v->FValue;
  }
  CallDirect(M, Instance, args, Res);
}

void InvokeRttiMethod(THtScriptParser*, const TRttiMethod& M, void* Instance, TScriptStack& Stack, int StackTop,
                      int AParamCount, Variant& Res) {
  // An instance method called on its class ("TFoo.Add(1)") has no object.
  if (!Instance && !M.IsStatic && !M.IsClassMethod)
    throw EHtScriptException(Format(SObjectInstanceExpectedMethod, {M.Name}));
  if (AParamCount != M.ParamCount())
    throw EHtScriptException(Format(SParamCountMismatch, {M.Name}) + u"\r\n" + MethodDeclarationText(M));
  if (UsesDirectCall(M)) {
    CallDirect(M, Instance, Stack, StackTop, AParamCount, Res);
    return;
  }
  // Few parameters: the arguments live on the C++ stack.
  TValue small[4];
  std::vector<TValue> large;
  if (AParamCount > 4) large.resize(static_cast<size_t>(AParamCount));
  TValue* args = AParamCount > 4 ? large.data() : small;
  const int first = StackTop - AParamCount + 1;
  for (int i = 0; i < AParamCount; ++i) {
    TExVariable* v = Stack[static_cast<size_t>(first + i)];
    try {
      args[static_cast<size_t>(i)] = VariantToRttiValue(v->GetValue(), M.Params[static_cast<size_t>(i)].Type, &M, i + 1);
    } catch (Exception& e) {
      e.SetMessage(e.Message() + Format(u". Method: %s, parameter: %d", {MethodDeclarationText(M), i + 1}));
      throw;
    }
  }
  TValue r = M.Invoke(Instance, args, AParamCount);
  for (int i = 0; i < AParamCount; ++i)
    if (M.Params[static_cast<size_t>(i)].Flags.Contains(pfVar) || M.Params[static_cast<size_t>(i)].Flags.Contains(pfOut))
      Stack[static_cast<size_t>(first + i)]->SetValue(RttiValueToVariant(args[static_cast<size_t>(i)]));
  if (!M.ReturnType) return;
  if (M.ReturnType->Kind == tkFloat && (SameText(M.ReturnType->Name, u"TDateTime") || SameText(M.ReturnType->Name, u"TDate")))
    Res = Variant::FromFloat(varDate, r.AsFloat());
  else
    Res = RttiValueToVariant(r);
}

}  // namespace ht
