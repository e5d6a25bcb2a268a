/*
 * Holds the registry of classes and named types, the TValue factories, and the conversions from a
 * TValue back to C++ types. Registration makes an entry on first request; lookups hand out plain
 * pointers into the registry, and member or method searches climb from a class through its
 * ancestors with one lookup per class. A single mutex covers the maps but not the contents of the
 * entries, so members have to be in place before other threads search them. The conversions choose
 * by kind, follow by-reference slots to their target, and raise through InvalidValueCast for kinds
 * they do not take.
 */
#include "base/reflection.h"

#include "base/exceptions.h"
#include "base/format.h"

#include <charconv>
#include <map>
#include <mutex>
#include <utility>

namespace ht {

namespace {

// Lock protects the two maps only. RegisterRttiClass returns a reference that the builders fill
// after the lock is released.
struct TRegistry {
  std::mutex Lock;
  // Entries are never removed, so pointers to them stay valid.
  std::map<const TClass*, std::unique_ptr<TRttiClass>> Classes;
  std::map<std::pair<int, String>, std::unique_ptr<TRttiType>> Named;
};

// Initialisation of a function-local static is thread-safe and happens on first call, so static
// initialisers of other units can register in whatever order they run.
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
  // The factories set the kind and the fields that kind uses; the rest keep their defaults. An
  // accessor for another kind therefore answers a default instead of raising: AsInteger on a
  // string value gives 0.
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
  // Kept in FInt as 0 or 1, because AsBoolean, AsInteger and ValueToInteger all read it there.
  r.FInt = V ? 1 : 0;
  return r;
}

TValue TValue::Enumeration(int Ordinal, const TEnumNames* Names) {
  TValue r;
  r.FKind = vkEnumeration;
  r.FInt = Ordinal;
  // The table is referenced, not copied, so it must outlive the value. Without one, ToString gives
  // the ordinal as a number.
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
  // Copies of the value share this vector; that works because it is const and no copy can change
  // the items of another.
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

TValue TValue::Var(Variant V) {
  TValue r;
  r.FKind = vkVariant;
  r.FVariant = std::move(V);
  return r;
}

TValue TValue::ClassRef(const TClass* V) {
  TValue r;
  r.FKind = vkClassRef;
  r.FClass = V;
  return r;
}

TValue TValue::Pointer(void* V) {
  TValue r;
  r.FKind = vkPointer;
  r.FPointer = V;
  return r;
}

TValue TValue::Ref(TValue* Target) {
  TValue r;
  r.FKind = vkRef;
  // The slot does not own its target, which must stay in place until var parameters have been
  // written back.
  r.FTarget = Target;
  return r;
}

// Kinds without items answer a shared empty vector, so callers can loop or count without checking
// the kind.
const std::vector<TValue>& TValue::Items() const { return FItems ? *FItems : NoItems(); }

String TValue::ToString() const {
  switch (FKind) {
    case vkInteger:
      return IntToStr(FInt);
    case vkFloat: {
      // Fifteen significant digits, "." whatever the locale.
      char buf[64];
      // The longest result is about 22 characters (sign, 15 digits, point, exponent), so the
      // buffer cannot run out. 0.1 + 0.2 gives "0.3", and 1e20 gives "1e+20", which the loop turns
      // into "1E+20".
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

// --- conversions to C++ types --------------------------------------------------

void InvalidValueCast() { throw EInvalidCast(SInvalidCast); }

// Floats and strings raise instead of being rounded or parsed; a variant applies its own
// conversion.
int64_t ValueToInteger(const TValue& V) {
  switch (V.Kind()) {
    case vkEmpty:
      return 0;
    case vkInteger:
    case vkBoolean:
    case vkEnumeration:
      return V.AsInteger();
    case vkVariant:
      return V.AsVariant().AsInt64();
    case vkRef:
      if (V.Target()) return ValueToInteger(*V.Target());
      break;
    default:
      break;
  }
  // Declared noreturn, which is why no return statement follows.
  InvalidValueCast();
}

double ValueToFloat(const TValue& V) {
  switch (V.Kind()) {
    case vkFloat:
      return V.AsFloat();
    case vkVariant:
      return V.AsVariant().AsDouble();
    case vkRef:
      if (V.Target()) return ValueToFloat(*V.Target());
      InvalidValueCast();
    default:
      // Integers, Booleans, enumerations and empty values widen through the integer path; a string
      // raises there.
      return static_cast<double>(ValueToInteger(V));
  }
}

bool ValueToBoolean(const TValue& V) {
  if (V.Kind() == vkVariant) return V.AsVariant().AsBoolean();
  return ValueToInteger(V) != 0;
}

// Numbers are not formatted here: an integer 5 raises, whereas TValue::ToString gives "5".
String ValueToString(const TValue& V) {
  switch (V.Kind()) {
    case vkEmpty:
      return String();
    case vkString:
      return V.AsStringRaw();
    case vkVariant:
      return V.AsVariant().AsString();
    case vkRef:
      if (V.Target()) return ValueToString(*V.Target());
      break;
    default:
      break;
  }
  InvalidValueCast();
}

RawByteString ValueToRawString(const TValue& V) {
  switch (V.Kind()) {
    case vkEmpty:
      return RawByteString();
    case vkString:
      return Variant(V.AsStringRaw()).AsRawByteString();
    case vkVariant:
      return V.AsVariant().AsRawByteString();
    case vkRef:
      if (V.Target()) return ValueToRawString(*V.Target());
      break;
    default:
      break;
  }
  InvalidValueCast();
}

Char ValueToChar(const TValue& V) {
  const TValue& v = V.Deref();
  if (v.Kind() == vkString) {
    // A one-character string is that character; "" is #0.
    if (v.AsStringRaw().size() > 1) InvalidValueCast();
    return v.AsStringRaw().empty() ? Char(0) : v.AsStringRaw()[0];
  }
  // Other kinds count as a character code, so 65 becomes "A".
  return static_cast<Char>(ValueToInteger(v));
}

Variant ValueToVariant(const TValue& V) {
  switch (V.Kind()) {
    case vkEmpty:
      return Variant();
    case vkInteger:
      // The smallest fitting integer variant is chosen: 2147483647 is stored in 32 bits,
      // 2147483648 in 64.
      return V.AsInteger() >= INT32_MIN && V.AsInteger() <= INT32_MAX
                 ? Variant(static_cast<int32_t>(V.AsInteger()))
                 : Variant(V.AsInteger());
    case vkFloat:
      return Variant(V.AsFloat());
    case vkString:
      return Variant(V.AsStringRaw());
    case vkBoolean:
      return Variant(V.AsBoolean());
    case vkEnumeration:
      return Variant(static_cast<int32_t>(V.AsInteger()));
    case vkObject:
      return Variant::FromObject(V.AsObject());
    case vkVariant:
      return V.AsVariant();
    case vkRef:
      if (V.Target()) return ValueToVariant(*V.Target());
      break;
    default:
      break;
  }
  InvalidValueCast();
}

TObject* ValueToObject(const TValue& V, const TClass* Class) {
  const TValue& v = V.Deref();
  TObject* o = nullptr;
  if (v.Kind() == vkObject)
    o = v.AsObject();
  else if (v.Kind() == vkVariant && v.AsVariant().VarType() == varObject)
    o = v.AsVariant().VObject();
  else if (!v.IsEmpty() && !(v.Kind() == vkVariant && (v.AsVariant().IsEmpty() || v.AsVariant().IsNull())))
    InvalidValueCast();
  // Nil passes for whatever Class is asked, and a nil Class skips the check. ClassType is a
  // virtual call, so the object must still be alive.
  if (o && Class && !o->ClassType()->InheritsFrom(Class)) InvalidValueCast();
  return o;
}

const TClass* ValueToClass(const TValue& V, const TClass* Base) {
  const TValue& v = V.Deref();
  if (v.IsEmpty()) return nullptr;
  if (v.Kind() != vkClassRef) InvalidValueCast();
  // A nil reference passes, and a nil Base accepts every class.
  if (v.AsClass() && Base && !v.AsClass()->InheritsFrom(Base)) InvalidValueCast();
  return v.AsClass();
}

namespace detail {
// CallWithArgs indexes Args by parameter position without a check of its own, so the count must
// match exactly; there are no default arguments.
void CheckArgCount(int Count, int Expected) {
  if (Count != Expected)
    throw EInvalidCast(Format(u"%d arguments given where %d are expected", {Count, Expected}));
}
}  // namespace detail

// For "Source/htxml/x.cpp" the last slash is at 12 and the one before at 6, so 5 characters from 7
// are taken. "htxml/x.cpp" has no earlier slash and starts at 0; a bare "x.cpp" gives "".
String UnitNameOf(const char* File) {
  String path = UTF8ToString(File);
  size_t slash = path.find_last_of(u"/\\");
  if (slash == String::npos) return String();
  size_t start = path.find_last_of(u"/\\", slash == 0 ? String::npos : slash - 1);
  start = start == String::npos ? 0 : start + 1;
  return path.substr(start, slash - start);
}

// --- members and classes ------------------------------------------------------

String TRttiMember::TypeName() const { return Type ? Type->Name : String(); }

namespace {
template <class L>
auto FindByName(const L& Items, StringView Name) -> const typename L::value_type* {
  for (const auto& m : Items)
    if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

// The first entry Find answers along the class and its ancestors.
template <class F>
auto FindAlong(const TClass* AClass, F Find) -> decltype(Find(*FindRttiClass(AClass))) {
  // A class with no entry is skipped and the climb goes on. Find runs after FindRttiClass has
  // released the lock.
  for (const TClass* c = AClass; c; c = c->ClassParent())
    if (const TRttiClass* info = FindRttiClass(c))
      if (auto* m = Find(*info)) return m;
  return nullptr;
}
}  // namespace

const TRttiMember* TRttiClass::FindMember(StringView Name) const { return FindByName(Members, Name); }

const TRttiMethod* TRttiClass::FindMethod(StringView Name) const { return FindByName(Methods, Name); }

TRttiClass& RegisterRttiClass(const TClass* AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // The index operator inserts an empty pointer for a new class, filled just below; a repeated
  // call gets the existing entry, so a registration can be continued.
  std::unique_ptr<TRttiClass>& e = r.Classes[AClass];
  if (!e) e = std::make_unique<TRttiClass>(AClass);
  return *e;
}

// Matches this exact class; ancestors are the business of FindAlong.
const TRttiClass* FindRttiClass(const TClass* AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(AClass);
  return it == r.Classes.end() ? nullptr : it->second.get();
}

const TRttiClass* FindRttiClass(StringView ClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // A linear scan in order of metaclass address, so between equal names registration order does
  // not decide.
  for (auto& [cls, info] : r.Classes)
    if (SameText(cls->ClassName(), ClassName)) return info.get();
  return nullptr;
}

const TRttiMember* FindRttiMember(const TClass* AClass, StringView Name) {
  return FindAlong(AClass, [&](const TRttiClass& C) { return C.FindMember(Name); });
}

const TRttiMethod* FindRttiMethod(const TClass* AClass, StringView Name) {
  return FindAlong(AClass, [&](const TRttiClass& C) { return C.FindMethod(Name); });
}

const TRttiType* NamedType(TTypeKind Kind, StringView Name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // The kind is part of the key, so one name can exist under several kinds. Equal requests get the
  // same pointer.
  std::unique_ptr<TRttiType>& e = r.Named[{static_cast<int>(Kind), String(Name)}];
  if (!e) e = std::make_unique<TRttiType>(Kind, String(Name));
  return e.get();
}

}  // namespace ht
