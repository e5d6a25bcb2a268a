// The runtime's variant: a 16-bit type code and a 64-bit payload, or a
// managed string or one-dimensional array. The script engine computes with it.
//
// Rules the conversions and operations follow:
// - Empty reads as 0, '' or False. Null in an arithmetic, bitwise or string
//   operation gives Null; Null = Null is True and Null orders below every
//   other value. Converting Null to a number, Boolean or string raises.
// - Text converts to a number only when all of it is a decimal number
//   (blanks around it allowed, "." as the decimal point); "True" and "False"
//   convert to Booleans; other text raises EVariantTypeCastError.
// - Integer operations work in 64 bits and wrap; shift counts are taken
//   modulo 64. A float given to an integer type is rounded half to even; NaN
//   or a value outside Int64 raises EIntOverflow. A 32-bit target keeps the
//   low 32 bits.
// - div and mod by zero raise EDivByZero, "/" by zero EZeroDivide.
// - Codes 22 (object reference) and 23 (range) are carried bit for bit and
//   read as their 64-bit payload where a number is needed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace ht {

class TObject;

// Variant type codes.
inline constexpr uint16_t varEmpty = 0;
inline constexpr uint16_t varNull = 1;
inline constexpr uint16_t varSmallint = 2;
inline constexpr uint16_t varInteger = 3;
inline constexpr uint16_t varSingle = 4;
inline constexpr uint16_t varDouble = 5;
inline constexpr uint16_t varCurrency = 6;  // fixed point, x 10,000
inline constexpr uint16_t varDate = 7;      // days as a double
inline constexpr uint16_t varOleStr = 8;
inline constexpr uint16_t varDispatch = 9;
inline constexpr uint16_t varExtended = 10;
inline constexpr uint16_t varBoolean = 11;  // True is -1
inline constexpr uint16_t varVariant = 12;
inline constexpr uint16_t varUnknown = 13;
inline constexpr uint16_t varShortInt = 16;
inline constexpr uint16_t varByte = 17;
inline constexpr uint16_t varWord = 18;
inline constexpr uint16_t varLongWord = 19;
inline constexpr uint16_t varInt64 = 20;
inline constexpr uint16_t varUInt64 = 21;
inline constexpr uint16_t varObject = 22;
inline constexpr uint16_t varRange = 23;
inline constexpr uint16_t varRecord = 36;
inline constexpr uint16_t varString = 256;  // byte string
inline constexpr uint16_t varAny = 257;
inline constexpr uint16_t varUString = 258;  // UTF-16 string
inline constexpr uint16_t varArray = 0x2000;
inline constexpr uint16_t varTypeMask = 0x0FFF;

// Nested arrays deeper than this are refused (ERangeError), so copying and
// freeing a value never recurses without bound.
inline constexpr int kMaxVarArrayDepth = 1000;

// The type name the engine prints: "Integer", "String", "array of Integer"
// ...; '' for codes without a name.
String VarTypeName(int VType);
bool VarTypeIsInteger(int VType);  // 2, 3, 16 to 21
// V rounded to single precision (an infinity beyond its range).
double RoundToSingle(double V);
bool VarTypeIsString(int VType);   // 8, 72, 74, 256, 258

struct TVarArray;

class Variant {
 public:
  Variant() noexcept = default;
  // Scalars are copied and assigned here, inline: the script engine does
  // little else. Only a string or array payload takes the out-of-line way.
  Variant(const Variant& V) : FType(V.FType), FBits(V.FBits) {
    if (V.FPtr) CopyFrom(V);
  }
  Variant(Variant&& V) noexcept : FType(V.FType), FBits(V.FBits), FPtr(V.FPtr) {
    V.FType = varEmpty;
    V.FBits = 0;
    V.FPtr = nullptr;
  }
  Variant& operator=(const Variant& V) {
    if (!FPtr && !V.FPtr) {
      FType = V.FType;
      FBits = V.FBits;
      return *this;
    }
    return AssignManaged(V);
  }
  Variant& operator=(Variant&& V) noexcept {
    if (this == &V) return *this;
    void* const old = FPtr;
    const uint16_t oldType = FType;
    // Take the other value first: V may live inside the array this frees.
    FType = V.FType;
    FBits = V.FBits;
    FPtr = V.FPtr;
    V.FType = varEmpty;
    V.FBits = 0;
    V.FPtr = nullptr;
    if (old) ReleasePayload(oldType, old);
    return *this;
  }
  ~Variant() {
    if (FPtr) ReleasePayload(FType, FPtr);
  }

  Variant(int32_t V) noexcept : FType(varInteger), FBits(static_cast<uint64_t>(static_cast<int64_t>(V))) {}
  Variant(int64_t V) noexcept : FType(varInt64), FBits(static_cast<uint64_t>(V)) {}
  Variant(double V) noexcept : FType(varDouble), FBits(__builtin_bit_cast(uint64_t, V)) {}
  Variant(bool V) noexcept : FType(varBoolean), FBits(V ? ~uint64_t(0) : 0) {}
  Variant(const String& V);
  Variant(String&& V);
  Variant(const char16_t* V);

  static Variant Null();
  // An integer code (2, 3, 11, 16 to 23 and the other scalar codes): V cut to
  // the code's width.
  static Variant FromInt(uint16_t VType, int64_t V);
  // A float code (4, 5, 7, 10).
  static Variant FromFloat(uint16_t VType, double V);
  static Variant FromCurrency(int64_t Scaled);
  static Variant FromRawString(RawByteString V);
  static Variant FromObject(const TObject* Obj);
  // Bounds Low..High (High = Low - 1 for an empty array); ElemType 0 or 12
  // holds any values, any other code converts what is stored.
  static Variant CreateArray(int Low, int High, uint16_t ElemType);

  uint16_t VarType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsArray() const { return (FType & varArray) != 0; }
  bool IsString() const { return VarTypeIsString(FType); }
  void Clear() {
    if (FPtr) ReleasePayload(FType, FPtr);
    FType = varEmpty;
    FBits = 0;
    FPtr = nullptr;
  }

  // The payload of a scalar value, bit for bit.
  uint64_t Bits() const { return FBits; }
  double VDouble() const { return __builtin_bit_cast(double, FBits); }
  // Writes a scalar of the same code in place: the code and the payload.
  void SetScalar(uint16_t VType, uint64_t Bits) {
    if (FPtr) Clear();
    FType = VType;
    FBits = Bits;
  }
  // SetScalar without the look at the old value, for a value known to hold
  // no payload (an element of an array of a scalar code, which converts
  // all it stores): a store into a large array touches the element once.
  void OverwriteScalar(uint16_t VType, uint64_t Bits) noexcept {
    FType = VType;
    FBits = Bits;
  }
  TObject* VObject() const { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(FBits)); }
  // Retags a scalar value, keeping its payload.
  void SetVarType(uint16_t VType);
  // The text of a UTF-16 string (codes 8 and 258), for changes in place.
  String& UStringRef();
  const String& UString() const;
  const RawByteString& RawString() const;

  int64_t AsInt64() const;
  int32_t AsInteger() const;
  uint64_t AsUInt64() const;
  double AsDouble() const;
  int64_t AsCurrency() const;  // scaled by 10,000
  bool AsBoolean() const;
  String AsString() const;
  RawByteString AsRawByteString() const;
  // The value converted to a type code (integers cut to its width; 8 and
  // 258 give a UTF-16 string, 4 a code-5 value rounded to single
  // precision); codes without a conversion keep the value as it is.
  Variant AsType(uint16_t VType) const;

  int ArrayLowBound() const;
  int ArrayHighBound() const;
  uint16_t ArrayElemType() const;
  // Element access with a bounds check (ERangeError); no array raises
  // EVariantTypeCastError. Inline, the errors out of line.
  const Variant& ArrayItem(int Index) const;
  // The element at Index in place, null out of the bounds or for a value
  // that is no array. Inline and raising nothing: the script engine's
  // element reads and stores. A store through it bypasses the element
  // code's conversion and the depth count, so it may only write a value of
  // the element code (any code for 0 and 12) that is no array. An array is
  // never shared (a copy copies its elements), so the write changes this
  // value alone.
  const Variant* ArrayItemPtr(int Index) const noexcept;
  Variant* ArrayItemPtr(int Index) noexcept {
    return const_cast<Variant*>(static_cast<const Variant*>(this)->ArrayItemPtr(Index));
  }
  void PutArrayItem(int Index, const Variant& V);
  // Sets the high bound; elements within the new bounds stay.
  void ArrayRedim(int NewHigh);

 private:
  // Frees a string or array payload of the given code.
  static void ReleasePayload(uint16_t VType, void* Ptr) noexcept;
  int64_t ToInt(uint16_t Target) const;
  // The deep copy of V's payload (the code and bits are set already).
  void CopyFrom(const Variant& V);
  // Assignment where either side holds a payload.
  Variant& AssignManaged(const Variant& V);
  const TVarArray& Arr() const;
  TVarArray& Arr();
  // The error of ArrayItem at an index it has no element for.
  [[noreturn, gnu::noinline, gnu::cold]] void RaiseArrayItemError() const;

  uint16_t FType = varEmpty;
  uint64_t FBits = 0;
  void* FPtr = nullptr;  // String, RawByteString or TVarArray
};

// An array's payload. Here rather than in variant.cpp so that the element
// access inlines.
struct TVarArray {
  int Low = 0;
  uint16_t ElemType = varVariant;
  int Depth = 1;  // 1 + the depth of the deepest array element
  std::vector<Variant> Items;
};

inline const Variant* Variant::ArrayItemPtr(int Index) const noexcept {
  if (!IsArray()) return nullptr;
  const TVarArray& a = *static_cast<const TVarArray*>(FPtr);
  // One unsigned comparison with the end for both bounds.
  const uint64_t i = static_cast<uint64_t>(static_cast<int64_t>(Index) - a.Low);
  if (i >= static_cast<uint64_t>(a.Items.size())) return nullptr;
  return a.Items.data() + i;
}

inline const Variant& Variant::ArrayItem(int Index) const {
  const Variant* item = ArrayItemPtr(Index);
  if (!item) RaiseArrayItemError();
  return *item;
}

Variant VarAdd(const Variant& A, const Variant& B);
Variant VarSub(const Variant& A, const Variant& B);
Variant VarMul(const Variant& A, const Variant& B);
Variant VarDiv(const Variant& A, const Variant& B);     // "/": real division
Variant VarIntDiv(const Variant& A, const Variant& B);  // div
Variant VarMod(const Variant& A, const Variant& B);
Variant VarAnd(const Variant& A, const Variant& B);  // logical for Booleans, else bitwise
Variant VarOr(const Variant& A, const Variant& B);
Variant VarXor(const Variant& A, const Variant& B);
Variant VarShl(const Variant& A, const Variant& B);
Variant VarShr(const Variant& A, const Variant& B);
Variant VarNot(const Variant& A);
Variant VarNeg(const Variant& A);
bool VarEquals(const Variant& A, const Variant& B);
// -1, 0 or 1, and 2 when the two are unordered (NaN); strings by UTF-16
// code unit; arrays cannot be ordered (EVariantTypeCastError).
int VarCompare(const Variant& A, const Variant& B);

// Raises EVariantTypeCastError for a conversion from one code to another.
[[noreturn]] void VarCastError(int FromType, int ToType);

}  // namespace ht
