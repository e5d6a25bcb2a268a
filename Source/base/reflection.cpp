#include "base/reflection.h"

#include <charconv>
#include <map>
#include <mutex>
#include <utility>

namespace ht {

namespace {

struct TRegistry {
  std::mutex Lock;
  // Entries are never removed, so pointers to them stay valid.
  std::map<const TClass*, std::unique_ptr<TRttiClass>> Classes;
  std::map<std::pair<int, String>, std::unique_ptr<TRttiType>> Named;
};

TRegistry& Registry() {
  // Never destroyed: lookups may come from other units' shutdown code.
  static TRegistry* r = new TRegistry();
  return *r;
}

const std::vector<TValue>& NoItems() {
  static const std::vector<TValue> none;
  return none;
}

}  // namespace

// --- TValue -------------------------------------------------------------------

TValue TValue::Integer(int64_t V) {
  TValue r;
  r.FKind = vkInteger;
  r.FInt = V;
  return r;
}

TValue TValue::Float(double V) {
  TValue r;
  r.FKind = vkFloat;
  r.FFloat = V;
  return r;
}

TValue TValue::Str(String V) {
  TValue r;
  r.FKind = vkString;
  r.FString = std::move(V);
  return r;
}

TValue TValue::Boolean(bool V) {
  TValue r;
  r.FKind = vkBoolean;
  r.FInt = V ? 1 : 0;
  return r;
}

TValue TValue::Enumeration(int Ordinal, const TEnumNames* Names) {
  TValue r;
  r.FKind = vkEnumeration;
  r.FInt = Ordinal;
  r.FNames = Names;
  return r;
}

TValue TValue::Object(TObject* V) {
  TValue r;
  r.FKind = vkObject;
  r.FObject = V;
  return r;
}

TValue TValue::Array(const TRttiType* ElementType, std::vector<TValue> Items) {
  TValue r;
  r.FKind = vkArray;
  r.FType = ElementType;
  r.FItems = std::make_shared<const std::vector<TValue>>(std::move(Items));
  return r;
}

TValue TValue::Record(const TRttiType* Type, std::vector<TValue> Members) {
  TValue r;
  r.FKind = vkRecord;
  r.FType = Type;
  r.FItems = std::make_shared<const std::vector<TValue>>(std::move(Members));
  return r;
}

const std::vector<TValue>& TValue::Items() const { return FItems ? *FItems : NoItems(); }

String TValue::ToString() const {
  switch (FKind) {
    case vkInteger:
      return IntToStr(FInt);
    case vkFloat: {
      // Fifteen significant digits, "." whatever the locale.
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, FFloat, std::chars_format::general, 15);
      String s;
      for (char* p = buf; p < res.ptr; ++p) s += static_cast<Char>(*p == 'e' ? 'E' : *p);
      return s;
    }
    case vkString:
      return FString;
    case vkBoolean:
      return FInt ? u"True" : u"False";
    case vkEnumeration:
      return FNames ? FNames->Name(static_cast<int>(FInt)) : IntToStr(FInt);
    default:
      return String();
  }
}

// --- members and classes ------------------------------------------------------

String TRttiMember::TypeName() const { return Type ? Type->Name : String(); }

const TRttiMember* TRttiClass::FindMember(StringView Name) const {
  for (const TRttiMember& m : Members)
    if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

TRttiClass& RegisterRttiClass(const TClass* AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  std::unique_ptr<TRttiClass>& e = r.Classes[AClass];
  if (!e) e = std::make_unique<TRttiClass>(AClass);
  return *e;
}

const TRttiClass* FindRttiClass(const TClass* AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(AClass);
  return it == r.Classes.end() ? nullptr : it->second.get();
}

const TRttiClass* FindRttiClass(StringView ClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  for (auto& [cls, info] : r.Classes)
    if (SameText(cls->ClassName(), ClassName)) return info.get();
  return nullptr;
}

const TRttiMember* FindRttiMember(const TClass* AClass, StringView Name) {
  for (const TClass* c = AClass; c; c = c->ClassParent())
    if (const TRttiClass* info = FindRttiClass(c))
      if (const TRttiMember* m = info->FindMember(Name)) return m;
  return nullptr;
}

const TRttiType* NamedType(TTypeKind Kind, StringView Name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  std::unique_ptr<TRttiType>& e = r.Named[{static_cast<int>(Kind), String(Name)}];
  if (!e) e = std::make_unique<TRttiType>(Kind, String(Name));
  return e.get();
}

}  // namespace ht
