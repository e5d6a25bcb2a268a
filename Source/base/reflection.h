// Run-time type information of our own: a registry of classes (keyed on
// their TClass metaclass, so an object's ClassType() finds its entry),
// records and other types, with members that carry a name, visibility, kind,
// type and a getter answering a small value type (TValue). Object
// serialisation walks it; the script engine calls native classes through it.
//
//   RegisterRtti<TBox>()
//       .Field(u"FWidth", &TBox::FWidth, mvPrivate)
//       .Property(u"Width", TypeInfo<int>(), [](const TBox& B) { return B.Width(); });
//
// Registration is meant for start-up; lookups may then run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_ENUM(TTypeKind, uint8_t, tkUnknown, tkInteger, tkInt64, tkEnumeration, tkFloat, tkChar, tkString,
        tkVariant, tkClass, tkInterface, tkRecord, tkArray, tkDynArray, tkSet, tkMethod, tkClassRef,
        tkPointer, tkProcedure)
HT_ENUM(TMemberVisibility, uint8_t, mvPrivate, mvProtected, mvPublic, mvPublished)
HT_ENUM(TMemberKind, uint8_t, mkField, mkProperty)
HT_ENUM(TValueKind, uint8_t, vkEmpty, vkInteger, vkFloat, vkString, vkBoolean, vkEnumeration,
        vkObject, vkArray, vkRecord)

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

  TValueKind Kind() const { return FKind; }
  bool IsEmpty() const { return FKind == vkEmpty; }
  int64_t AsInteger() const { return FInt; }
  double AsFloat() const { return FKind == vkFloat ? FFloat : static_cast<double>(FInt); }
  bool AsBoolean() const { return FInt != 0; }
  int Ordinal() const { return static_cast<int>(FInt); }
  const TEnumNames* EnumNames() const { return FNames; }
  TObject* AsObject() const { return FObject; }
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
  const TRttiType* FType = nullptr;
  std::shared_ptr<const std::vector<TValue>> FItems;
};

// Reads a member of the instance at the pointer: a record's address, or an
// object's TObject address (static_cast<const TObject*>(O), as void*).
using TRttiGetter = std::function<TValue(const void* Instance)>;

struct TRttiMember {
  String Name;
  TMemberVisibility Visibility = mvPublic;
  TMemberKind Kind = mkField;
  const TRttiType* Type = nullptr;
  TRttiGetter Getter;

  String TypeName() const;
  bool IsVisible() const { return Visibility == mvPublic || Visibility == mvPublished; }
};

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
  const TClass* ClassRef = nullptr;         // tkClass
  std::vector<TRttiMember> Members;         // tkRecord, tkInterface
};

// The registered members of one class (its own, not its ancestors').
class TRttiClass {
 public:
  explicit TRttiClass(const TClass* AClass) : Class(AClass) {}
  const TClass* Class;
  std::vector<TRttiMember> Members;  // in declaration order

  const TRttiMember* FindMember(StringView Name) const;
};

// The registry. Entries live until the process ends.
TRttiClass& RegisterRttiClass(const TClass* AClass);
const TRttiClass* FindRttiClass(const TClass* AClass);
// By class name, ASCII case-insensitive.
const TRttiClass* FindRttiClass(StringView ClassName);
// A member found along the class and its ancestors, nearest first.
const TRttiMember* FindRttiMember(const TClass* AClass, StringView Name);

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
    } else if constexpr (std::is_same_v<T, TValue>) {
      return V;
    } else if constexpr (std::is_pointer_v<T>) {
      static_assert(std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>,
                    "only object pointers have a value");
      return TValue::Object(const_cast<TObject*>(static_cast<const TObject*>(V)));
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
    } else if constexpr (std::is_same_v<T, TValue>) {
      return new TRttiType(tkVariant, u"Variant");
    } else if constexpr (std::is_pointer_v<T>) {
      using O = std::remove_cv_t<std::remove_pointer_t<T>>;
      auto* t = new TRttiType(tkClass, String(O::StaticClass()->ClassName()));
      t->ClassRef = O::StaticClass();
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

// ---- registration ------------------------------------------------------------

namespace detail {
// Getters receive the instance as a void pointer: a record's own address,
// or, for a class, the object's TObject address (so a class that derives
// from TObject among other bases is still found correctly).
template <class Owner, class Derived, bool IsObject>
class TRttiMemberBuilder {
 public:
  explicit TRttiMemberBuilder(std::vector<TRttiMember>& AMembers) : FMembers(AMembers) {}

  // A data member; Type overrides the type of T (DateTimeType() for a double
  // holding a date-time ...).
  template <class T>
  Derived& Field(StringView Name, T Owner::*Member, TMemberVisibility Visibility = mvPublic,
                 const TRttiType* Type = nullptr) {
    TRttiMember m{String(Name), Visibility, mkField, Type ? Type : TypeInfo<T>(),
                  [Member](const void* I) { return ToValue(Cast(I)->*Member); }};
    FMembers.push_back(std::move(m));
    return static_cast<Derived&>(*this);
  }
  // A property read through Getter(const Owner&), which answers a value of
  // any type ToValue knows (or a TValue).
  template <class F>
  Derived& Property(StringView Name, const TRttiType* Type, F Getter,
                    TMemberVisibility Visibility = mvPublished) {
    TRttiMember m{String(Name), Visibility, mkProperty, Type,
                  [Getter](const void* I) { return ToValue(Getter(*Cast(I))); }};
    FMembers.push_back(std::move(m));
    return static_cast<Derived&>(*this);
  }

 private:
  static const Owner* Cast(const void* I) {
    if constexpr (IsObject)
      return static_cast<const Owner*>(static_cast<const TObject*>(I));
    else
      return static_cast<const Owner*>(I);
  }
  std::vector<TRttiMember>& FMembers;
};
}  // namespace detail

template <class C>
class TRttiClassBuilder : public detail::TRttiMemberBuilder<C, TRttiClassBuilder<C>, true> {
 public:
  TRttiClassBuilder()
      : detail::TRttiMemberBuilder<C, TRttiClassBuilder<C>, true>(
            RegisterRttiClass(C::StaticClass()).Members) {}
};

template <class R>
class TRttiRecordBuilder : public detail::TRttiMemberBuilder<R, TRttiRecordBuilder<R>, false> {
 public:
  explicit TRttiRecordBuilder(StringView Name)
      : detail::TRttiMemberBuilder<R, TRttiRecordBuilder<R>, false>(Mutable()->Members) {
    Mutable()->Name.assign(Name);
  }

 private:
  static TRttiType* Mutable() { return const_cast<TRttiType*>(TypeInfo<R>()); }
};

// Starts (or continues) the registration of a class's own members.
template <class C>
TRttiClassBuilder<C> RegisterRtti() {
  return TRttiClassBuilder<C>();
}
// Names a record type and registers its members.
template <class R>
TRttiRecordBuilder<R> RegisterRttiRecord(StringView Name) {
  return TRttiRecordBuilder<R>(Name);
}

}  // namespace ht
