// The runtime's Format: "%" [index ":"] ["-"] [width] ["." precision] type,
// with types d u x e f g n m p s; "*" takes a width or precision from the
// arguments. "." is the decimal separator whatever the locale.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/ustring.h"

namespace ht {

class TVarRec {
 public:
  enum TKind { vkInt32, vkInt64, vkFloat, vkString, vkPointer, vkChar };

  TVarRec(int V) : FKind(vkInt32), FInt(V) {}
  TVarRec(unsigned V) : FKind(vkInt64), FInt(V) {}
  TVarRec(long V) : FKind(vkInt64), FInt(V) {}
  TVarRec(unsigned long V) : FKind(vkInt64), FInt(static_cast<int64_t>(V)) {}
  TVarRec(long long V) : FKind(vkInt64), FInt(V) {}
  TVarRec(unsigned long long V) : FKind(vkInt64), FInt(static_cast<int64_t>(V)) {}
  TVarRec(double V) : FKind(vkFloat), FFloat(V) {}
  TVarRec(char16_t V) : FKind(vkChar), FInt(V) {}
  TVarRec(StringView V) : FKind(vkString), FStr(V) {}
  TVarRec(const String& V) : FKind(vkString), FStr(V) {}
  TVarRec(const char16_t* V) : FKind(vkString), FStr(V ? StringView(V) : StringView()) {}
  TVarRec(const void* V) : FKind(vkPointer), FInt(static_cast<int64_t>(reinterpret_cast<uintptr_t>(V))) {}

  TKind Kind() const { return FKind; }
  int64_t AsInt() const { return FInt; }
  double AsFloat() const { return FFloat; }
  StringView AsString() const { return FStr; }

 private:
  TKind FKind;
  int64_t FInt = 0;
  double FFloat = 0;
  StringView FStr;
};

// Raises EConvertError ("Format '%s' invalid or incompatible with argument",
// "No argument for format '%s'") when the format and the arguments disagree.
String Format(StringView Fmt, std::initializer_list<TVarRec> Args);
// The same over an argument array made at run time.
String Format(StringView Fmt, const TVarRec* Args, size_t Count);

// Digits of a double: fixed with Decimals places, or scientific with
// Precision significant digits; locale-independent, ties to even on the
// exact binary value.
String FloatToFixed(double Value, int Decimals);

}  // namespace ht
