// Run-time type information of our own: a registry of classes (keyed on
// their TClass metaclass, so an object's ClassType() finds its entry),
// records and other types, with members that carry a name, visibility, kind,
// type and a getter answering a small value type (TValue). Object
// serialisation walks it; the script engine calls native classes through it.
//
//   RegisterRtti<TBox>()
//       .Field(u"FWidth", &TBox::FWidth, mvPrivate)
//       .Property(u"Width", TypeInfo<int>(), [](const TBox& B) { return B.Width(); })
//       .Method(u"Grow", &TBox::Grow, {u"By"});
//
// Methods carry an invoker made from their C++ signature, so callers hand
// over TValues and get one back; var parameters (non-const references) are
// written back into the by-reference slot they were given.
//
// Registration is meant for start-up; lookups may then run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "base/variant.h"

namespace ht {

HT_ENUM(TTypeKind, uint8_t, tkUnknown, tkInteger, tkInt64, tkEnumeration, tkFloat, tkChar, tkString,
        tkVariant, tkClass, tkInterface, tkRecord, tkArray, tkDynArray, tkSet, tkMethod, tkClassRef,
        tkPointer, tkProcedure)
HT_ENUM(TMemberVisibility, uint8_t, mvPrivate, mvProtected, mvPublic, mvPublished)
HT_ENUM(TMemberKind, uint8_t, mkField, mkProperty)
HT_ENUM(TValueKind, uint8_t, vkEmpty, vkInteger, vkFloat, vkString, vkBoolean, vkEnumeration,
        vkObject, vkArray, vkRecord, vkVariant, vkClassRef, vkPointer, vkRef)
HT_ENUM(TMethodKind, uint8_t, mkProcedure, mkFunction, mkConstructor, mkDestructor,
        mkClassProcedure, mkClassFunction, mkOperator)
HT_ENUM(TParamFlag, uint8_t, pfVar, pfConst, pfOut, pfArray)
using TParamFlags = TSet<TParamFlag>;
// The simple C++ signatures a routine can be called in directly, with no
// array of values (integer: an integral type of at most 32 bits; object: a
// pointer to an object class; parameters by value or const reference):
//   rsProc void(), rsInteger integer(), rsInt64 int64(), rsBoolean bool(),
//   rsSingle float(), rsDouble double(), rsString String(),
//   rsObject object(), rsIntObject object(integer),
//   rsStringString String(String), rsIntString String(integer),
//   rsFloatFloat double(double), rsFloatInt integer(double),
//   rsStringsInt integer(String, String).
HT_ENUM(TRttiShape, uint8_t, rsNone, rsProc, rsInteger, rsInt64, rsBoolean, rsSingle, rsDouble, rsString,
        rsObject, rsIntObject, rsStringString, rsIntString, rsFloatFloat, rsFloatInt, rsStringsInt)

class TRttiType;

// A value read through the registry. Arrays and records hold their items
// (a record's member values in its type's member order), so a value never
// points into the object it was read from, except an object reference.
class TValue {
 public:
  TValue() = default;
  static TValue Integer(int64_t V);
  static TValue Float(double V);
  static TValue Str(String V);
  static TValue Boolean(bool V);
  static TValue Enumeration(int Ordinal, const TEnumNames* Names);
  static TValue Object(TObject* V);
  // ElementType: the declared type of the items.
  static TValue Array(const TRttiType* ElementType, std::vector<TValue> Items);
  static TValue Record(const TRttiType* Type, std::vector<TValue> Members);
  static TValue Var(Variant V);
  static TValue ClassRef(const TClass* V);
  static TValue Pointer(void* V);
  // A by-reference slot: a var parameter reads Target and writes it back.
  static TValue Ref(TValue* Target);

  TValueKind Kind() const { return FKind; }
  bool IsEmpty() const { return FKind == vkEmpty; }
  int64_t AsInteger() const { return FInt; }
  double AsFloat() const { return FKind == vkFloat ? FFloat : static_cast<double>(FInt); }
  bool AsBoolean() const { return FInt != 0; }
  int Ordinal() const { return static_cast<int>(FInt); }
  const TEnumNames* EnumNames() const { return FNames; }
  TObject* AsObject() const { return FObject; }
  const TClass* AsClass() const { return FClass; }
  void* AsPointer() const { return FPointer; }
  const Variant& AsVariant() const { return FVariant; }
  TValue* Target() const { return FKind == vkRef ? FTarget : nullptr; }
  // The value a slot refers to, or this value itself.
  const TValue& Deref() const { return FKind == vkRef && FTarget ? *FTarget : *this; }
  const String& AsStringRaw() const { return FString; }
  // The array's element type or the record's type.
  const TRttiType* Type() const { return FType; }
  const std::vector<TValue>& Items() const;
  int Count() const { return static_cast<int>(Items().size()); }

  // Text of a scalar: decimal integers, the shortest float text with ".",
  // "True"/"False", an enumeration's value name, the string itself; ""
  // for the other kinds.
  String ToString() const;

 private:
  TValueKind FKind = vkEmpty;
  int64_t FInt = 0;
  double FFloat = 0;
  String FString;
  const TEnumNames* FNames = nullptr;
  TObject* FObject = nullptr;
  const TClass* FClass = nullptr;
  void* FPointer = nullptr;
  TValue* FTarget = nullptr;
  const TRttiType* FType = nullptr;
  Variant FVariant;
  std::shared_ptr<const std::vector<TValue>> FItems;
};

// Conversions of a value to the C++ type of a parameter: exact kinds and the
// widening ones; anything else raises EInvalidCast.
int64_t ValueToInteger(const TValue& V);
double ValueToFloat(const TValue& V);
bool ValueToBoolean(const TValue& V);
String ValueToString(const TValue& V);
// A byte string: a byte-string variant as it is, text one byte per
// character (characters above 255 become '?').
RawByteString ValueToRawString(const TValue& V);
Char ValueToChar(const TValue& V);
Variant ValueToVariant(const TValue& V);
// The object a value holds (nil for an empty one), which must be of Class.
TObject* ValueToObject(const TValue& V, const TClass* Class);
const TClass* ValueToClass(const TValue& V, const TClass* Base);
[[noreturn]] void InvalidValueCast();

// Reads a member of the instance at the pointer: a record's address, or an
// object's TObject address (static_cast<const TObject*>(O), as void*).
using TRttiGetter = std::function<TValue(const void* Instance)>;
using TRttiSetter = std::function<void(void* Instance, const TValue& Value)>;
// Calls a routine: Instance is the object's TObject address, a record's
// address, or for a constructor the class reference (const TClass*) to
// create; nil for static routines.
using TRttiInvoker = std::function<TValue(void* Instance, TValue* Args, int Count)>;
// The direct form of a routine of a simple shape: A and B point at its
// arguments, Result at its result, by the shape: integers as int64_t
// (Booleans too), floats as double, strings as String, objects as TObject*.
using TRttiDirectCall = std::function<void(void* Instance, const void* A, const void* B, void* Result)>;

struct TRttiMember {
  String Name;
  TMemberVisibility Visibility = mvPublic;
  TMemberKind Kind = mkField;
  const TRttiType* Type = nullptr;
  TRttiGetter Getter;
  TRttiSetter Setter;  // empty for read-only members

  String TypeName() const;
  bool IsVisible() const { return Visibility == mvPublic || Visibility == mvPublished; }
};

struct TRttiParameter {
  String Name;
  const TRttiType* Type = nullptr;
  TParamFlags Flags;
};

struct TRttiMethod {
  String Name;
  TMemberVisibility Visibility = mvPublic;
  TMethodKind Kind = mkProcedure;
  bool IsStatic = false;       // no instance (a static function)
  bool IsClassMethod = false;  // called on the class
  std::vector<TRttiParameter> Params;
  const TRttiType* ReturnType = nullptr;  // nil for procedures
  TRttiInvoker Invoker;
  TRttiShape Shape = rsNone;  // with a direct form when not rsNone
  TRttiDirectCall Direct;

  int ParamCount() const { return static_cast<int>(Params.size()); }
  bool IsConstructor() const { return Kind == mkConstructor; }
  bool IsVisible() const { return Visibility == mvPublic || Visibility == mvPublished; }
  TValue Invoke(void* Instance, TValue* Args, int Count) const {
    return Invoker(Instance, Args, Count);
  }
};

// A property with an index, read and written through methods of its class.
struct TRttiIndexedProperty {
  String Name;
  const TRttiType* Type = nullptr;
  const TRttiMethod* ReadMethod = nullptr;
  const TRttiMethod* WriteMethod = nullptr;
  bool IsDefault = false;
};

// Deques: entries keep their addresses while more are registered.
using TRttiMembers = std::deque<TRttiMember>;
using TRttiMethods = std::deque<TRttiMethod>;

// A type: its kind, its name ("Integer", "Double", "TDateTime", a class or
// record name ...), and what the kind needs.
class TRttiType {
 public:
  TRttiType(TTypeKind AKind, String AName) : Kind(AKind), Name(std::move(AName)) {}
  TRttiType(const TRttiType&) = delete;
  TRttiType& operator=(const TRttiType&) = delete;

  TTypeKind Kind;
  String Name;
  const TEnumNames* EnumNames = nullptr;    // tkEnumeration
  const TRttiType* ElementType = nullptr;   // tkArray, tkDynArray
  const TClass* ClassRef = nullptr;         // tkClass, tkClassRef
  int SetSize = 0;                          // tkSet: bytes
  TRttiMembers Members;                     // tkRecord, tkInterface
  TRttiMethods Methods;                     // tkRecord: in declaration order
};

// The registered members of one class (its own, not its ancestors').
class TRttiClass {
 public:
  explicit TRttiClass(const TClass* AClass) : Class(AClass) {}
  const TClass* Class;
  String UnitName;                   // the Source folder that registered it
  TRttiMembers Members;  // in declaration order
  TRttiMethods Methods;  // in declaration order, overloads kept
  std::deque<TRttiIndexedProperty> IndexedProperties;

  const TRttiMember* FindMember(StringView Name) const;
  // The first method of that name (overloads follow it in Methods).
  const TRttiMethod* FindMethod(StringView Name) const;
};

// The registry. Entries live until the process ends.
TRttiClass& RegisterRttiClass(const TClass* AClass);
const TRttiClass* FindRttiClass(const TClass* AClass);
// By class name, ASCII case-insensitive.
const TRttiClass* FindRttiClass(StringView ClassName);
// A member found along the class and its ancestors, nearest first.
const TRttiMember* FindRttiMember(const TClass* AClass, StringView Name);
// A method found along the class and its ancestors, nearest first.
const TRttiMethod* FindRttiMethod(const TClass* AClass, StringView Name);
// The folder holding File ("Source/htxml/x.cpp" gives "htxml").
String UnitNameOf(const char* File);

// Types of their own name and kind (date types, sets, methods ...), made
// once per name and kind and kept for the process.
const TRttiType* NamedType(TTypeKind Kind, StringView Name);
inline const TRttiType* DateTimeType() { return NamedType(tkFloat, u"TDateTime"); }
inline const TRttiType* DateType() { return NamedType(tkFloat, u"TDate"); }

// ---- the C++ type of a member to its type and its value ----------------------

template <class T>
struct TRttiTraits;  // defined below

template <class T>
const TRttiType* TypeInfo() {
  return TRttiTraits<std::remove_cv_t<T>>::Type();
}
template <class T>
TValue ToValue(const T& V) {
  return TRttiTraits<std::remove_cv_t<T>>::Value(V);
}
// The C++ value of T a value stands for (a slot's target for a slot).
template <class T>
T FromValue(const TValue& V) {
  return TRttiTraits<std::remove_cv_t<T>>::From(V.Deref());
}

// Names an enumeration type (its value names come from HT_ENUM).
template <class E>
void RegisterRttiEnum(StringView Name) {
  const_cast<TRttiType*>(TypeInfo<E>())->Name.assign(Name);
}

template <class T>
struct TIsStdVector : std::false_type {};
template <class T, class A>
struct TIsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct TIsStdArray : std::false_type {};
template <class T, size_t N>
struct TIsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
struct TIsStdFunction : std::false_type {};
template <class S>
struct TIsStdFunction<std::function<S>> : std::true_type {};

// Names an event type (a std::function): kind tkMethod. Its values are
// handed over as a pointer to a callable of that type (TValue::Pointer);
// reading one answers whether it is assigned.
template <class F>
void RegisterRttiEvent(StringView Name) {
  const_cast<TRttiType*>(TypeInfo<F>())->Name.assign(Name);
}

template <class T>
struct TIsTSet : std::false_type {};
template <class E, int N>
struct TIsTSet<TSet<E, N>> : std::true_type {
  using Element = E;
  static constexpr int Count = N;
};

template <class T>
struct TRttiTraits {
  static const TRttiType* Type() {
    static const TRttiType* t = Make();
    return t;
  }
  static TValue Value(const T& V) {
    if constexpr (std::is_same_v<T, bool>) {
      return TValue::Boolean(V);
    } else if constexpr (std::is_enum_v<T>) {
      return TValue::Enumeration(static_cast<int>(V), &EnumNames<T>());
    } else if constexpr (std::is_integral_v<T>) {
      return TValue::Integer(static_cast<int64_t>(V));
    } else if constexpr (std::is_floating_point_v<T>) {
      return TValue::Float(static_cast<double>(V));
    } else if constexpr (std::is_same_v<T, String>) {
      return TValue::Str(V);
    } else if constexpr (std::is_same_v<T, RawByteString>) {
      return TValue::Var(Variant::FromRawString(V));
    } else if constexpr (std::is_same_v<T, TValue>) {
      return V;
    } else if constexpr (std::is_same_v<T, Variant>) {
      return TValue::Var(V);
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<TClass, std::remove_cv_t<std::remove_pointer_t<T>>>) {
      return TValue::ClassRef(V);
    } else if constexpr (std::is_pointer_v<T>) {
      static_assert(std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>,
                    "only object pointers have a value");
      return TValue::Object(const_cast<TObject*>(static_cast<const TObject*>(V)));
    } else if constexpr (TIsStdFunction<T>::value) {
      return TValue::Boolean(static_cast<bool>(V));
    } else if constexpr (TIsTSet<T>::value) {
      static_assert(TIsTSet<T>::Count <= 64, "a set value fits 64 bits");
      return TValue::Integer(static_cast<int64_t>(V.Bits().to_ullong()));
    } else if constexpr (TIsStdVector<T>::value || TIsStdArray<T>::value) {
      using E = typename T::value_type;
      std::vector<TValue> items;
      items.reserve(V.size());
      for (const E& e : V) items.push_back(ToValue(e));
      return TValue::Array(TypeInfo<E>(), std::move(items));
    } else {
      // A record: its registered members, read from V.
      const TRttiType* t = Type();
      std::vector<TValue> members;
      members.reserve(t->Members.size());
      for (const TRttiMember& m : t->Members) members.push_back(m.Getter(&V));
      return TValue::Record(t, std::move(members));
    }
  }

  static T From(const TValue& V) {
    if constexpr (std::is_same_v<T, bool>) {
      return ValueToBoolean(V);
    } else if constexpr (std::is_same_v<T, Char>) {
      return ValueToChar(V);
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<T>(ValueToInteger(V));
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(ValueToInteger(V));
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(ValueToFloat(V));
    } else if constexpr (std::is_same_v<T, String>) {
      return ValueToString(V);
    } else if constexpr (std::is_same_v<T, RawByteString>) {
      return ValueToRawString(V);
    } else if constexpr (std::is_same_v<T, TValue>) {
      return V;
    } else if constexpr (std::is_same_v<T, Variant>) {
      return ValueToVariant(V);
    } else if constexpr (std::is_pointer_v<T>) {
      using O = std::remove_cv_t<std::remove_pointer_t<T>>;
      if constexpr (std::is_base_of_v<TClass, O>) {
        return static_cast<T>(ValueToClass(V, nullptr));
      } else {
        return static_cast<T>(static_cast<O*>(ValueToObject(V, O::StaticClass())));
      }
    } else if constexpr (TIsStdFunction<T>::value) {
      if (V.IsEmpty()) return T();
      if (V.Kind() != vkPointer) InvalidValueCast();
      return V.AsPointer() ? *static_cast<const T*>(V.AsPointer()) : T();
    } else if constexpr (TIsTSet<T>::value) {
      // Bits, or the array of member ordinals a script writes as [a, b].
      using E = typename TIsTSet<T>::Element;
      T r;
      if (V.Kind() == vkArray) {
        for (const TValue& e : V.Items()) r.Include(static_cast<E>(ValueToInteger(e)));
      } else {
        uint64_t bits = static_cast<uint64_t>(ValueToInteger(V));
        for (int i = 0; i < TIsTSet<T>::Count && i < 64; ++i)
          if (bits >> i & 1) r.Include(static_cast<E>(i));
      }
      return r;
    } else if constexpr (TIsStdVector<T>::value) {
      if (V.Kind() != vkArray && !V.IsEmpty()) InvalidValueCast();
      T r;
      r.reserve(V.Items().size());
      for (const TValue& e : V.Items()) r.push_back(FromValue<typename T::value_type>(e));
      return r;
    } else if constexpr (TIsStdArray<T>::value) {
      if (V.Kind() != vkArray && !V.IsEmpty()) InvalidValueCast();
      T r{};
      for (size_t i = 0; i < r.size() && i < V.Items().size(); ++i)
        r[i] = FromValue<typename T::value_type>(V.Items()[i]);
      return r;
    } else {
      // A record: its writable members, set from the value's member values.
      const TRttiType* t = Type();
      if (V.Kind() != vkRecord || V.Type() != t) InvalidValueCast();
      T r{};
      for (size_t i = 0; i < t->Members.size() && i < V.Items().size(); ++i)
        if (t->Members[i].Setter) t->Members[i].Setter(&r, V.Items()[i]);
      return r;
    }
  }

 private:
  static const TRttiType* Make() {
    if constexpr (std::is_same_v<T, bool>) {
      auto* t = new TRttiType(tkEnumeration, u"Boolean");
      static const TEnumNames names("False, True", 2);
      t->EnumNames = &names;
      return t;
    } else if constexpr (std::is_same_v<T, Char>) {
      return new TRttiType(tkChar, u"Char");
    } else if constexpr (std::is_enum_v<T>) {
      auto* t = new TRttiType(tkEnumeration, u"");
      t->EnumNames = &EnumNames<T>();
      return t;
    } else if constexpr (std::is_integral_v<T>) {
      return sizeof(T) > 4 ? new TRttiType(tkInt64, u"Int64")
                           : new TRttiType(tkInteger, std::is_signed_v<T> ? u"Integer" : u"Cardinal");
    } else if constexpr (std::is_same_v<T, float>) {
      return new TRttiType(tkFloat, u"Single");
    } else if constexpr (std::is_floating_point_v<T>) {
      return new TRttiType(tkFloat, u"Double");
    } else if constexpr (std::is_same_v<T, String>) {
      return new TRttiType(tkString, u"string");
    } else if constexpr (std::is_same_v<T, RawByteString>) {
      return new TRttiType(tkString, u"RawByteString");
    } else if constexpr (std::is_same_v<T, TValue>) {
      return new TRttiType(tkVariant, u"Variant");
    } else if constexpr (std::is_same_v<T, Variant>) {
      return new TRttiType(tkVariant, u"Variant");
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<TClass, std::remove_cv_t<std::remove_pointer_t<T>>>) {
      return new TRttiType(tkClassRef, u"TClass");
    } else if constexpr (std::is_pointer_v<T>) {
      using O = std::remove_cv_t<std::remove_pointer_t<T>>;
      auto* t = new TRttiType(tkClass, String(O::StaticClass()->ClassName()));
      t->ClassRef = O::StaticClass();
      return t;
    } else if constexpr (TIsStdFunction<T>::value) {
      return new TRttiType(tkMethod, u"");
    } else if constexpr (TIsTSet<T>::value) {
      using E = typename TIsTSet<T>::Element;
      auto* t = new TRttiType(tkSet, u"set of " + TypeInfo<E>()->Name);
      constexpr int bytes = (TIsTSet<T>::Count + 7) / 8;
      t->SetSize = bytes <= 1 ? 1 : bytes <= 2 ? 2 : bytes <= 4 ? 4 : 8;
      t->ElementType = TypeInfo<E>();
      return t;
    } else if constexpr (TIsStdVector<T>::value || TIsStdArray<T>::value) {
      using E = typename T::value_type;
      const TRttiType* e = TypeInfo<E>();
      auto* t = new TRttiType(TIsStdVector<T>::value ? tkDynArray : tkArray,
                              u"array of " + e->Name);
      t->ElementType = e;
      return t;
    } else {
      return new TRttiType(tkRecord, u"");
    }
  }
};

// ---- invokers ------------------------------------------------------------------

namespace detail {

template <class F>
struct TCallableTraits : TCallableTraits<decltype(&F::operator())> {};
template <class R, class... P>
struct TCallableTraits<R (*)(P...)> {
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class R, class C, class... P>
struct TCallableTraits<R (C::*)(P...)> : TCallableTraits<R (*)(P...)> {};
template <class R, class C, class... P>
struct TCallableTraits<R (C::*)(P...) const> : TCallableTraits<R (*)(P...)> {};

// A non-const reference parameter is a var parameter.
template <class P>
inline constexpr bool IsVarParam =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

template <class P>
TRttiParameter MakeParameter(StringView Name) {
  using V = std::remove_cvref_t<P>;
  TRttiParameter p{String(Name), TypeInfo<V>(), {}};
  if (IsVarParam<P>) p.Flags.Include(pfVar);
  if (std::is_const_v<std::remove_reference_t<P>> && std::is_reference_v<P>) p.Flags.Include(pfConst);
  if (TIsStdVector<V>::value) p.Flags.Include(pfArray);
  return p;
}

template <class... P>
std::vector<TRttiParameter> MakeParameters(std::initializer_list<StringView> Names) {
  std::vector<StringView> names(Names);
  std::vector<TRttiParameter> r;
  size_t i = 0;
  ((r.push_back(MakeParameter<P>(i < names.size() ? names[i] : StringView())), ++i), ...);
  for (size_t k = 0; k < r.size(); ++k)
    if (r[k].Name.empty()) r[k].Name = u"P" + IntToStr(static_cast<int64_t>(k + 1));
  return r;
}

void CheckArgCount(int Count, int Expected);

// Converts Args to the parameters, calls Call with them, writes var
// parameters back, and answers the result's value (empty for void).
template <class R, class... P, size_t... I, class Call>
TValue CallWithArgs(std::index_sequence<I...>, TValue* Args, Call&& C) {
  std::tuple<std::remove_cvref_t<P>...> v{FromValue<std::remove_cvref_t<P>>(Args[I])...};
  TValue result;
  if constexpr (std::is_void_v<R>)
    C(std::get<I>(v)...);
  else
    result = ToValue(C(std::get<I>(v)...));
  if constexpr ((IsVarParam<P> || ...)) {
    auto writeBack = [](TValue& Arg, const auto& Value) {
      if (TValue* t = Arg.Target())
        *t = ToValue(Value);
      else
        Arg = ToValue(Value);
    };
    ((IsVarParam<P> ? writeBack(Args[I], std::get<I>(v)) : void()), ...);
  }
  return result;
}

template <class R, class... P, class Call>
TValue CallChecked(TValue* Args, int Count, Call&& C) {
  CheckArgCount(Count, static_cast<int>(sizeof...(P)));
  return CallWithArgs<R, P...>(std::index_sequence_for<P...>{}, Args, std::forward<Call>(C));
}

template <class R, class Tuple>
struct TInvokerMaker;
template <class R, class... P>
struct TInvokerMaker<R, std::tuple<P...>> {
  template <class F>
  static TRttiInvoker Make(F Fn) {
    return [Fn](void*, TValue* Args, int Count) { return CallChecked<R, P...>(Args, Count, Fn); };
  }
  static std::vector<TRttiParameter> Params(std::initializer_list<StringView> Names) {
    return MakeParameters<P...>(Names);
  }
};

template <class T>
constexpr bool ShapeInt() {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, Char>)
    return sizeof(T) <= 4;
  else
    return false;
}
template <class T>
inline constexpr bool IsShapeInt = ShapeInt<T>();
template <class T>
inline constexpr bool IsShapeObject =
    std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class R, class... P>
constexpr TRttiShape DirectShape() {
  using RR = std::remove_cvref_t<R>;
  using Ps = std::tuple<P..., void*, void*>;  // padded: the first two always exist
  using P0 = std::tuple_element_t<0, Ps>;
  using P1 = std::tuple_element_t<1, Ps>;
  using A0 = std::remove_cvref_t<P0>;
  using A1 = std::remove_cvref_t<P1>;
  if constexpr (((IsVarParam<P>) || ...)) {
    return rsNone;
  } else if constexpr (sizeof...(P) == 0) {
    if constexpr (std::is_void_v<R>) return rsProc;
    else if constexpr (std::is_same_v<RR, bool>) return rsBoolean;
    else if constexpr (IsShapeInt<RR>) return rsInteger;
    else if constexpr (std::is_integral_v<RR> && !std::is_same_v<RR, Char> && sizeof(RR) == 8) return rsInt64;
    else if constexpr (std::is_same_v<RR, float>) return rsSingle;
    else if constexpr (std::is_same_v<RR, double>) return rsDouble;
    else if constexpr (std::is_same_v<RR, String>) return rsString;
    else if constexpr (IsShapeObject<RR>) return rsObject;
    else return rsNone;
  } else if constexpr (sizeof...(P) == 1) {
    if constexpr (IsShapeInt<A0> && IsShapeObject<RR>) return rsIntObject;
    else if constexpr (IsShapeInt<A0> && std::is_same_v<RR, String>) return rsIntString;
    else if constexpr (std::is_same_v<A0, String> && std::is_same_v<RR, String>) return rsStringString;
    else if constexpr (std::is_same_v<A0, double> && std::is_same_v<RR, double>) return rsFloatFloat;
    else if constexpr (std::is_same_v<A0, double> && IsShapeInt<RR>) return rsFloatInt;
    else return rsNone;
  } else if constexpr (sizeof...(P) == 2) {
    if constexpr (std::is_same_v<A0, String> && std::is_same_v<A1, String> && IsShapeInt<RR>) return rsStringsInt;
    else return rsNone;
  } else {
    return rsNone;
  }
}

template <class T>
decltype(auto) DirectArg(const void* P) {
  using A = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<A, String>)
    return *static_cast<const String*>(P);
  else if constexpr (std::is_floating_point_v<A>)
    return static_cast<A>(*static_cast<const double*>(P));
  else
    return static_cast<A>(*static_cast<const int64_t*>(P));
}

template <class R>
void DirectResult(void* Result, R&& V) {
  using RR = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<RR, String>)
    *static_cast<String*>(Result) = std::forward<R>(V);
  else if constexpr (std::is_floating_point_v<RR>)
    *static_cast<double*>(Result) = static_cast<double>(V);
  else if constexpr (std::is_pointer_v<RR>)
    *static_cast<TObject**>(Result) = const_cast<TObject*>(static_cast<const TObject*>(V));
  else
    *static_cast<int64_t*>(Result) = static_cast<int64_t>(V);
}

// The direct form of Call(Instance, P...) -> R, or none when the signature
// is not one of the simple shapes.
template <class R, class... P, class Call>
TRttiDirectCall MakeDirectCall(Call C) {
  if constexpr (DirectShape<R, P...>() == rsNone) {
    return nullptr;
  } else {
    return [C](void* I, const void* A, const void* B, void* Res) {
      if constexpr (sizeof...(P) == 0) {
        if constexpr (std::is_void_v<R>) C(I);
        else DirectResult(Res, C(I));
      } else if constexpr (sizeof...(P) == 1) {
        (void)B;
        DirectResult(Res, C(I, DirectArg<P...>(A)));
      } else {
        using Ps = std::tuple<P...>;
        DirectResult(Res, C(I, DirectArg<std::tuple_element_t<0, Ps>>(A), DirectArg<std::tuple_element_t<1, Ps>>(B)));
      }
    };
  }
}

template <class R, class Tuple>
struct TDirectMaker;
template <class R, class... P>
struct TDirectMaker<R, std::tuple<P...>> {
  static constexpr TRttiShape Shape = DirectShape<R, P...>();
  template <class F>
  static TRttiDirectCall Make(F Fn) {
    return MakeDirectCall<R, P...>([Fn](void*, auto&&... V) -> R { return Fn(V...); });
  }
};

}  // namespace detail

// The invoker of a free routine (a function pointer or a lambda); the
// instance pointer is ignored.
template <class F>
TRttiInvoker MakeRttiInvoker(F Fn) {
  using Tr = detail::TCallableTraits<F>;
  return detail::TInvokerMaker<typename Tr::Result, typename Tr::Params>::Make(std::move(Fn));
}
// A method entry for a free routine: parameters named by Names, kind
// procedure or function by its result.
template <class F>
TRttiMethod MakeRttiRoutine(StringView Name, F Fn, std::initializer_list<StringView> Names = {}) {
  using Tr = detail::TCallableTraits<F>;
  using R = typename Tr::Result;
  TRttiMethod m;
  m.Name.assign(Name);
  m.Kind = std::is_void_v<R> ? mkProcedure : mkFunction;
  m.IsStatic = true;
  m.Params = detail::TInvokerMaker<R, typename Tr::Params>::Params(Names);
  if constexpr (!std::is_void_v<R>) m.ReturnType = TypeInfo<std::remove_cvref_t<R>>();
  using D = detail::TDirectMaker<R, typename Tr::Params>;
  m.Shape = D::Shape;
  m.Direct = D::Make(Fn);
  m.Invoker = MakeRttiInvoker(std::move(Fn));
  return m;
}

// ---- registration ------------------------------------------------------------

namespace detail {
// Getters receive the instance as a void pointer: a record's own address,
// or, for a class, the object's TObject address (so a class that derives
// from TObject among other bases is still found correctly).
template <class Owner, class Derived, bool IsObject>
class TRttiMemberBuilder {
 public:
  TRttiMemberBuilder(TRttiMembers& AMembers, TRttiMethods& AMethods)
      : FMethods(AMethods), FMembers(AMembers) {}

  // A data member; Type overrides the type of T (DateTimeType() for a double
  // holding a date-time ...).
  template <class T>
  Derived& Field(StringView Name, T Owner::*Member, TMemberVisibility Visibility = mvPublic,
                 const TRttiType* Type = nullptr) {
    TRttiMember m{String(Name), Visibility, mkField, Type ? Type : TypeInfo<T>(),
                  [Member](const void* I) { return ToValue(Cast(I)->*Member); }, nullptr};
    if constexpr (std::is_copy_assignable_v<T>)
      m.Setter = [Member](void* I, const TValue& V) { MutableCast(I)->*Member = FromValue<T>(V); };
    FMembers.push_back(std::move(m));
    return static_cast<Derived&>(*this);
  }
  // A property read through Getter(const Owner&), which answers a value of
  // any type ToValue knows (or a TValue).
  template <class F>
  Derived& Property(StringView Name, const TRttiType* Type, F Getter,
                    TMemberVisibility Visibility = mvPublished) {
    TRttiMember m{String(Name), Visibility, mkProperty, Type,
                  [Getter](const void* I) { return ToValue(Getter(*Cast(I))); }, nullptr};
    FMembers.push_back(std::move(m));
    return static_cast<Derived&>(*this);
  }
  // A writable property: Setter(Owner&, T) receives the value as T.
  template <class F, class S>
  Derived& Property(StringView Name, const TRttiType* Type, F Getter, S Setter,
                    TMemberVisibility Visibility = mvPublished) {
    Property(Name, Type, std::move(Getter), Visibility);
    using T = std::remove_cvref_t<std::tuple_element_t<1, typename TCallableTraits<S>::Params>>;
    FMembers.back().Setter = [Setter](void* I, const TValue& V) {
      Setter(*MutableCast(I), FromValue<T>(V));
    };
    return static_cast<Derived&>(*this);
  }

  // A method; a non-const reference parameter is a var parameter.
  template <class R, class... P>
  Derived& Method(StringView Name, R (Owner::*Fn)(P...), std::initializer_list<StringView> Names = {},
                  TMemberVisibility Visibility = mvPublic) {
    return AddMethod<R, P...>(
        Name, Names, Visibility, false,
        [Fn](void* I, TValue* A, int N) {
          return CallChecked<R, P...>(A, N, [&](auto&&... V) -> R { return (MutableCast(I)->*Fn)(V...); });
        },
        MakeDirectCall<R, P...>([Fn](void* I, auto&&... V) -> R { return (MutableCast(I)->*Fn)(V...); }));
  }
  template <class R, class... P>
  Derived& Method(StringView Name, R (Owner::*Fn)(P...) const,
                  std::initializer_list<StringView> Names = {}, TMemberVisibility Visibility = mvPublic) {
    return AddMethod<R, P...>(
        Name, Names, Visibility, false,
        [Fn](void* I, TValue* A, int N) {
          return CallChecked<R, P...>(A, N, [&](auto&&... V) -> R { return (MutableCast(I)->*Fn)(V...); });
        },
        MakeDirectCall<R, P...>([Fn](void* I, auto&&... V) -> R { return (MutableCast(I)->*Fn)(V...); }));
  }
  // A static function: a class method that needs no instance.
  template <class R, class... P>
  Derived& Method(StringView Name, R (*Fn)(P...), std::initializer_list<StringView> Names = {},
                  TMemberVisibility Visibility = mvPublic) {
    return AddMethod<R, P...>(
        Name, Names, Visibility, true, [Fn](void*, TValue* A, int N) { return CallChecked<R, P...>(A, N, Fn); },
        MakeDirectCall<R, P...>([Fn](void*, auto&&... V) -> R { return Fn(V...); }));
  }

 protected:
  template <class R, class... P, class Inv>
  Derived& AddMethod(StringView Name, std::initializer_list<StringView> Names,
                     TMemberVisibility Visibility, bool Static, Inv Invoker, TRttiDirectCall Direct) {
    TRttiMethod m;
    m.Name.assign(Name);
    m.Visibility = Visibility;
    m.IsStatic = Static;
    m.IsClassMethod = Static;
    m.Kind = std::is_void_v<R> ? (Static ? mkClassProcedure : mkProcedure)
                               : (Static ? mkClassFunction : mkFunction);
    m.Params = MakeParameters<P...>(Names);
    if constexpr (!std::is_void_v<R>) m.ReturnType = TypeInfo<std::remove_cvref_t<R>>();
    m.Invoker = std::move(Invoker);
    m.Direct = std::move(Direct);
    if (m.Direct) m.Shape = DirectShape<R, P...>();
    FMethods.push_back(std::move(m));
    return static_cast<Derived&>(*this);
  }
  static Owner* MutableCast(void* I) {
    if constexpr (IsObject)
      return static_cast<Owner*>(static_cast<TObject*>(I));
    else
      return static_cast<Owner*>(I);
  }
  TRttiMethods& FMethods;

 private:
  static const Owner* Cast(const void* I) {
    if constexpr (IsObject)
      return static_cast<const Owner*>(static_cast<const TObject*>(I));
    else
      return static_cast<const Owner*>(I);
  }
  TRttiMembers& FMembers;
};

// Calls Factory with the class reference when its first parameter takes one
// (so a constructor registered on an ancestor creates the class asked for),
// otherwise with the arguments alone.
template <class Owner, class F, class R, class... P>
TValue CallConstructor(const F& Factory, const TClass* Cls, TValue* Args, int Count,
                       std::tuple<P...>*) {
  if (Cls && !Cls->InheritsFrom(Owner::StaticClass())) InvalidValueCast();
  using First = std::tuple_element_t<0, std::tuple<P..., void*>>;
  if constexpr (sizeof...(P) > 0 && std::is_pointer_v<First> &&
                std::is_base_of_v<TClass, std::remove_cv_t<std::remove_pointer_t<First>>>) {
    using M = std::remove_cv_t<std::remove_pointer_t<First>>;
    const M* meta = static_cast<const M*>(Cls ? Cls : Owner::StaticClass());
    return [&]<class... Rest>(std::tuple<First, Rest...>*) {
      return CallChecked<R, Rest...>(Args, Count,
                                     [&](auto&&... V) -> R { return Factory(meta, V...); });
    }(static_cast<std::tuple<P...>*>(nullptr));
  } else {
    return CallChecked<R, P...>(Args, Count, Factory);
  }
}

template <class... P>
std::vector<TRttiParameter> ConstructorParameters(std::initializer_list<StringView> Names,
                                                  std::tuple<P...>*) {
  std::vector<TRttiParameter> all = MakeParameters<P...>({});
  // The class reference is no parameter the caller passes.
  if (!all.empty() && all[0].Type->Kind == tkClassRef) all.erase(all.begin());
  size_t i = 0;
  for (StringView n : Names)
    if (i < all.size()) all[i++].Name.assign(n);
  return all;
}
}  // namespace detail

template <class C>
class TRttiClassBuilder : public detail::TRttiMemberBuilder<C, TRttiClassBuilder<C>, true> {
  using Base = detail::TRttiMemberBuilder<C, TRttiClassBuilder<C>, true>;

 public:
  explicit TRttiClassBuilder(TRttiClass& AClass) : Base(AClass.Members, AClass.Methods), FClass(AClass) {}

  // An indexed property read (and written) by methods registered before it
  // under the given names.
  TRttiClassBuilder& IndexedProperty(StringView Name, const TRttiType* Type, StringView ReadMethod,
                                     StringView WriteMethod = {}, bool IsDefault = false) {
    TRttiIndexedProperty p{String(Name), Type, FClass.FindMethod(ReadMethod),
                           WriteMethod.empty() ? nullptr : FClass.FindMethod(WriteMethod), IsDefault};
    FClass.IndexedProperties.push_back(std::move(p));
    return *this;
  }

  // A constructor: Factory(const Meta* Class, Args...) creates an object of
  // the class it is handed (through the metaclass's virtual constructor);
  // a factory without the class parameter creates only its own class.
  template <class F>
  TRttiClassBuilder& Constructor(StringView Name, F Factory, std::initializer_list<StringView> Names = {},
                                 TMemberVisibility Visibility = mvPublic) {
    using Tr = detail::TCallableTraits<F>;
    using R = typename Tr::Result;
    TRttiMethod m;
    m.Name.assign(Name);
    m.Visibility = Visibility;
    m.Kind = mkConstructor;
    m.IsClassMethod = true;
    m.Params = detail::ConstructorParameters(Names, static_cast<typename Tr::Params*>(nullptr));
    m.ReturnType = TypeInfo<C*>();
    m.Invoker = [Factory](void* I, TValue* A, int N) {
      return detail::CallConstructor<C, F, R>(Factory, static_cast<const TClass*>(I), A, N,
                                              static_cast<typename Tr::Params*>(nullptr));
    };
    this->FMethods.push_back(std::move(m));
    return *this;
  }

 private:
  TRttiClass& FClass;
};

template <class R>
class TRttiRecordBuilder : public detail::TRttiMemberBuilder<R, TRttiRecordBuilder<R>, false> {
 public:
  explicit TRttiRecordBuilder(StringView Name)
      : detail::TRttiMemberBuilder<R, TRttiRecordBuilder<R>, false>(Mutable()->Members,
                                                                     Mutable()->Methods) {
    Mutable()->Name.assign(Name);
  }

 private:
  static TRttiType* Mutable() { return const_cast<TRttiType*>(TypeInfo<R>()); }
};

// Starts (or continues) the registration of a class's own members.
// The unit name is the folder of the registering file.
template <class C>
TRttiClassBuilder<C> RegisterRtti(std::source_location Where = std::source_location::current()) {
  TRttiClass& c = RegisterRttiClass(C::StaticClass());
  if (c.UnitName.empty()) c.UnitName = UnitNameOf(Where.file_name());
  return TRttiClassBuilder<C>(c);
}
// Names a record type and registers its members.
template <class R>
TRttiRecordBuilder<R> RegisterRttiRecord(StringView Name) {
  return TRttiRecordBuilder<R>(Name);
}

}  // namespace ht
