// The quick form's values and Integer operations, shared by the expression
// evaluation and the statements specialised for a quick form's shape.
// Internal to the script engine.
#pragma once

#include <cstdint>

#include "base/exceptions.h"
#include "base/variant.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

inline int32_t Wrap32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(V))); }

// A value of the quick form: a scalar, or the array a variable holds.
struct TQuickEntry {
  uint16_t Type;
  uint64_t Bits;
  const Variant* Array;
};

inline bool IsQuickScalar(uint16_t T) { return T == varInteger || T == varDouble || T == varBoolean; }

// The value of a constant or variable; false for a watched variable or a
// value of another kind. Without Hooks the caller has made sure that no
// read hook is set on the variable. These three are inlined into every
// evaluation: a call would cost as much as the leaf itself.
template <bool Hooks = true>
[[gnu::always_inline]] inline bool QuickLeaf(const TQuickItem& Q, TQuickEntry& E) {
  if (Q.Kind == TQuickItem::qkConst) {
    E = {Q.Type, Q.Bits, nullptr};
    return true;
  }
  const TExVariable* v = Q.Variable;
  if (Hooks && v->HasGetHook()) return false;
  const uint16_t t = v->FValue.VarType();
  if (IsQuickScalar(t))
    E = {t, v->FValue.Bits(), nullptr};
  else if (v->FValue.IsArray())
    E = {varEmpty, 0, &v->FValue};
  else
    return false;
  return true;
}

// What SetValue stores as it is: a scalar of the quick form's kinds into a
// slot without a record, class information or write hook.
// Without Hooks the caller has made sure that no write hook is set.
template <bool Hooks = true>
[[gnu::always_inline]] inline bool StoresAsIs(const TExVariable* V, uint16_t T) {
  const int dt = V->fDataType;
  return (dt == varEmpty || dt == varVariant || (dt == T && (T == varInteger || T == varDouble))) && !V->IsRecord &&
         !V->FMetaObject && !(Hooks && V->HasSetHook());
}

// The element of A at Index for a store in place of a value of kind T; null
// where the general store must run: no array, out of bounds, or an array
// that converts what it stores to a kind of its own. An array's code is
// varArray with its element code, so the kind needs no call.
[[gnu::always_inline]] inline Variant* QuickElementSlot(Variant& A, int32_t Index, uint16_t T) {
  if (!A.IsArray()) return nullptr;
  const uint16_t et = A.VarType() & varTypeMask;
  if (et != varEmpty && et != varVariant && et != T) return nullptr;
  return A.ArrayItemPtr(Index);
}

// A := A[I] for an array and an Integer index within its bounds.
[[gnu::always_inline]] inline bool QuickIndex(TQuickEntry& A, const TQuickEntry& I) {
  if (!A.Array || I.Type != varInteger) return false;
  const Variant* item = A.Array->ArrayItemPtr(static_cast<int32_t>(I.Bits));
  if (!item || !IsQuickScalar(item->VarType())) return false;
  A = {item->VarType(), item->Bits(), nullptr};
  return true;
}

// The binary operations of the quick form.
#define HT_QUICK_OPS(X)                                                                                    \
  X(eoPlus) X(eoMinus) X(eoMul) X(eoDivInt) X(eoMod) X(eoEq) X(eoNotEQ) X(eoLess) X(eoLessEq) X(eoAbove) \
  X(eoAboveEq) X(eoAnd) X(eoOr) X(eoXor)

// Op on two Integers, as ScalarArith and the logical operations give it.
template <TExOperation Op>
inline bool IntegerOp(int32_t A, int32_t B, uint16_t& Type, uint64_t& Bits) {
  const int64_t a = A, b = B;
  int64_t r;
  if constexpr (Op == eoEq || Op == eoNotEQ || Op == eoLess || Op == eoLessEq || Op == eoAbove || Op == eoAboveEq) {
    bool c;
    if constexpr (Op == eoEq) c = a == b;
    else if constexpr (Op == eoNotEQ) c = a != b;
    else if constexpr (Op == eoLess) c = a < b;
    else if constexpr (Op == eoLessEq) c = a <= b;
    else if constexpr (Op == eoAbove) c = a > b;
    else c = a >= b;
    Type = varBoolean;
    Bits = c ? ~uint64_t(0) : 0;
    return true;
  } else {
    if constexpr (Op == eoPlus) r = Wrap32(a + b);
    else if constexpr (Op == eoMinus) r = Wrap32(a - b);
    else if constexpr (Op == eoMul) r = Wrap32(static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)));
    else if constexpr (Op == eoAnd) r = a & b;
    else if constexpr (Op == eoOr) r = a | b;
    else if constexpr (Op == eoXor) r = a ^ b;
    else {
      static_assert(Op == eoDivInt || Op == eoMod);
      if (b == 0 || (a == INT32_MIN && b == -1)) return false;
      r = Op == eoDivInt ? a / b : a % b;
    }
    Type = varInteger;
    Bits = static_cast<uint64_t>(r);
    return true;
  }
}

// A leaf whose kind (variable or constant) the shape fixed.
template <bool Var, bool Hooks = true>
[[gnu::always_inline]] inline bool LeafOf(const TQuickItem& Q, TQuickEntry& E) {
  if constexpr (Var) {
    return QuickLeaf<Hooks>(Q, E);
  } else {
    E = {Q.Type, Q.Bits, nullptr};
    return true;
  }
}

}  // namespace ht
