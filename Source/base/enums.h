// Enumerations whose value names are part of a format (CSS keywords, stored
// properties) are declared through HT_ENUM, which also yields the value-name
// table, so names are available without run-time type information:
//
//   HT_ENUM(TDisplay, uint8_t, dsInline, dsBlock, dsNone)
//   EnumName(dsBlock) == u"dsBlock";  EnumCount<TDisplay>() == 3
//
// Values are consecutive from 0 (no explicit values), as the name tables
// index them by ordinal. Use at namespace scope.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/ustring.h"

namespace ht {

// The parsed name table of one enumeration.
class TEnumNames {
 public:
  TEnumNames(const char* StringizedValues, int Count);
  int Count() const { return static_cast<int>(FNames.size()); }
  const String& Name(int Ordinal) const;
  // Ordinal of a name compared with ASCII case folding; -1 when absent.
  int IndexOf(StringView Name) const;

 private:
  std::vector<String> FNames;
};

#define HT_ENUM(Name, Base, ...)                                                     \
  enum Name : Base { __VA_ARGS__ };                                                  \
  [[maybe_unused]] inline constexpr int HtEnumCount(Name) {                          \
    return static_cast<int>(std::initializer_list<int>{__VA_ARGS__}.size());         \
  }                                                                                  \
  [[maybe_unused]] inline const ::ht::TEnumNames& HtEnumNames(Name) {                \
    static const ::ht::TEnumNames names(#__VA_ARGS__, HtEnumCount(Name{}));          \
    return names;                                                                    \
  }

template <class E>
constexpr int EnumCount() {
  return HtEnumCount(E{});
}

template <class E>
const TEnumNames& EnumNames() {
  return HtEnumNames(E{});
}

// Name of an enumeration value; "" for an ordinal outside the table.
template <class E>
const String& EnumName(E Value) {
  return HtEnumNames(E{}).Name(static_cast<int>(Value));
}

// A set over an enumeration: the runtime's "set of E".
template <class E, int N = EnumCount<E>()>
class TSet {
 public:
  constexpr TSet() = default;
  TSet(std::initializer_list<E> Values) {
    for (E v : Values) Include(v);
  }

  bool Contains(E V) const { return InRange(V) && FBits.test(static_cast<size_t>(V)); }
  TSet& Include(E V) {
    if (InRange(V)) FBits.set(static_cast<size_t>(V));
    return *this;
  }
  TSet& Exclude(E V) {
    if (InRange(V)) FBits.reset(static_cast<size_t>(V));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  int Count() const { return static_cast<int>(FBits.count()); }
  void Clear() { FBits.reset(); }

  TSet operator+(const TSet& O) const { TSet r; r.FBits = FBits | O.FBits; return r; }
  TSet operator-(const TSet& O) const { TSet r; r.FBits = FBits & ~O.FBits; return r; }
  TSet operator*(const TSet& O) const { TSet r; r.FBits = FBits & O.FBits; return r; }
  TSet& operator+=(const TSet& O) { FBits |= O.FBits; return *this; }
  TSet& operator-=(const TSet& O) { FBits &= ~O.FBits; return *this; }
  TSet& operator*=(const TSet& O) { FBits &= O.FBits; return *this; }
  bool operator==(const TSet& O) const { return FBits == O.FBits; }
  // Subset test, the runtime's "<=" on sets.
  bool operator<=(const TSet& O) const { return (FBits & ~O.FBits).none(); }

  const std::bitset<N>& Bits() const { return FBits; }

 private:
  static bool InRange(E V) { return static_cast<size_t>(V) < static_cast<size_t>(N); }
  std::bitset<N> FBits;
};

}  // namespace ht
