// Registration of native classes, helper types, constants and enumerations
// on an engine, and the class lookups that member calls use.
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
  SC->Methods->Add(f->FunName, f);
}

TScriptClass* THtScriptParser::RegisterControlClass(TCallPascalFunc Ctor, const TClass* AClass) {
  return RegisterClass(u"Create(AOwner: TObject)", std::move(Ctor), AClass);
}

TScriptClass* THtScriptParser::RegisterHelperClass(const String& AName, const TRttiType* AHelperType) {
  auto* sc = new TScriptClass(AName, this);
  sc->HelperType = AHelperType;
  sc->IsOrdinalHelper = true;
  FClassList->AddClass(sc);
  sc->GetClassMethods();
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
    if (TScriptFunc* f = sc->Methods->Find(AName)) return f;
  }
  return nullptr;
}

TScriptClass* THtScriptParser::FindTypeHelperClass(StringView AName) const {
  TScriptClass* c = FindScriptClass(AName);
  return c && c->IsOrdinalHelper ? c : nullptr;
}

const TClass* THtScriptParser::FindEnumeratorClass(TObject* Obj) const {
  for (const TClass* c = Obj ? Obj->ClassType() : nullptr; c; c = c->ClassParent())
    if (TScriptClass* sc = FindClassbyVanticClass(c); sc && sc->EnumeratorClass) return sc->EnumeratorClass;
  return nullptr;
}

}  // namespace ht
