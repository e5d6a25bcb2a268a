// Evaluation of postfix items on the run stack.
#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/variantwork.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/frameform.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/quickops.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// A one-character UTF-16 string.
bool IsOneChar(const Variant& V) { return V.VarType() == varUString && V.UString().size() == 1; }

// Strings read as ParseFloat numbers for "-", "*" and "/": V itself, or
// its number kept in Store.
const Variant& NumberOfText(const Variant& V, bool AlsoOle, Variant& Store) {
  if (V.VarType() != varUString && !(AlsoOle && V.VarType() == varOleStr)) return V;
  Store = Variant(ParseFloat(V.UString()));
  return Store;
}

// Two Integers (+ - * wrapping at 32 bits, comparisons, div and mod) or two
// Doubles (+ - *): the kind and payload of the result. False where the
// general way is needed: other kinds, a zero divisor, and the one quotient
// beyond Integer.
bool ScalarArith(TExOperation Op, uint16_t LT, uint64_t LB, uint16_t RT, uint64_t RB, uint16_t& Code,
                 uint64_t& Bits) {
  if (LT == varDouble && RT == varDouble) {
    const double x = __builtin_bit_cast(double, LB), y = __builtin_bit_cast(double, RB);
    double r;
    switch (Op) {
      case eoPlus: r = x + y; break;
      case eoMinus: r = x - y; break;
      case eoMul: r = x * y; break;
      default: return false;
    }
    Code = varDouble;
    Bits = __builtin_bit_cast(uint64_t, r);
    return true;
  }
  if (LT != varInteger || RT != varInteger) return false;
  const int32_t a = static_cast<int32_t>(LB), b = static_cast<int32_t>(RB);
  int64_t r;
  Code = varInteger;
  switch (Op) {
    case eoPlus: r = Wrap32(static_cast<int64_t>(a) + b); break;
    case eoMinus: r = Wrap32(static_cast<int64_t>(a) - b); break;
    case eoMul: r = Wrap32(static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a)) * static_cast<uint64_t>(static_cast<int64_t>(b)))); break;
    case eoEq: r = a == b; Code = varBoolean; break;
    case eoNotEQ: r = a != b; Code = varBoolean; break;
    case eoLess: r = a < b; Code = varBoolean; break;
    case eoLessEq: r = a <= b; Code = varBoolean; break;
    case eoAbove: r = a > b; Code = varBoolean; break;
    case eoAboveEq: r = a >= b; Code = varBoolean; break;
    case eoDivInt:
      if (b == 0 || (a == INT32_MIN && b == -1)) return false;
      r = a / b;
      break;
    case eoMod:
      if (b == 0 || (a == INT32_MIN && b == -1)) return false;
      r = a % b;
      break;
    default: return false;
  }
  // True is all bits set, as Variant(bool) stores it.
  Bits = Code == varBoolean ? (r ? ~uint64_t(0) : 0) : static_cast<uint64_t>(r);
  return true;
}

// The "date" rule of "+" and "-": a Double result becomes a Date, any other
// non-Date result is converted to a Date.
void ApplyDateRule(Variant& R) {
  if (R.VarType() == varDouble) R.SetVarType(varDate);
  else if (R.VarType() != varDate && !R.IsNull()) R = Variant::FromFloat(varDate, R.AsDouble());
}

}  // namespace

// --- the run stack -----------------------------------------------------------------

void TScriptExpression::GrowStack(int N) {
  // The stack grows whenever a push needs room, so any number of values can
  // be pending at once.
  const size_t need = static_cast<size_t>(RunStackCount) + static_cast<size_t>(N);
  if (need > RunStack.size()) {
    const size_t size = std::max(need, RunStack.size() + 64);
    RunStack.resize(size, nullptr);
    TempStack.resize(size);
  }
}

TExVariable* TScriptExpression::TempSlot(int I) {
  auto& t = TempStack[static_cast<size_t>(I)];
  if (!t) {
    t = std::make_unique<TExVariable>();
    t->fIsTemp = true;
  } else {
    t->FreeOwnedRecord();
  }
  RunStack[static_cast<size_t>(I)] = t.get();
  return t.get();
}

TExVariable* TScriptExpression::WritableSlot(int I) {
  TExVariable* v = RunStack[static_cast<size_t>(I)];
  if (v == TempStack[static_cast<size_t>(I)].get()) {
    v->FreeOwnedRecord();
    return v;
  }
  // A named variable: operations write into a copy, never into it.
  Variant value = v->FValue;
  TExVariable* t = TempSlot(I);
  t->FValue = std::move(value);
  return t;
}

TExVariable* TScriptExpression::PushTemp() {
  EnsureRoom(1);
  return TempSlot(RunStackCount++);
}

Variant& TScriptExpression::BinaryOperands(TExVariable*& Right) {
  Need(2);
  const int li = RunStackCount - 2;
  Right = RunStack[static_cast<size_t>(li + 1)];
  RunStack[static_cast<size_t>(li)]->NotifyGet();
  Right->NotifyGet();
  return WritableSlot(li)->FValue;
}

void TScriptExpression::Need(int N) {
  if (RunStackCount - fBase < N) fParser->RaiseRuntimeError(SErrorInExpression);
}

inline void TScriptExpression::Step(TExItem& it) {
  switch (it.ItemType) {
    case xtOperation:
      (this->*(it.Proc ? it.Proc : &TScriptExpression::OpGeneral))(it.Operation);
      break;
    case xtString:
      PushTemp()->FValue = it.StringValue ? Variant(*it.StringValue) : Variant::Null();
      break;
    case xtInteger:
      PushTemp()->FValue = Variant(it.IntValue);
      break;
    case xtInt64: {
      const int64_t v = it.Int64Value;
      const uint16_t code = v >= 0 && v <= 2147483647 ? varInteger
                            : (v >= 2147483648LL && v <= 4294967295LL ? varLongWord : varInt64);
      PushTemp()->FValue = Variant::FromInt(code, v);
      break;
    }
    case xtFloat:
      PushTemp()->FValue = Variant(it.FloatValue);
      break;
    case xtBoolean:
      PushTemp()->FValue = Variant(it.BoolValue);
      break;
    case xtVar:
      EnsureRoom(1);
      RunStack[static_cast<size_t>(RunStackCount++)] = it.Variable;
      break;
    case xtClass:
      PushTemp()->FValue = ObjectToVar(it.ScriptClass);
      break;
    case xtProcRef:
      PushTemp()->FValue = ObjectToVar(it.SF);
      break;
    case xtStatement: {
      TExVariable* t = PushTemp();
      t->FValue.Clear();
      it.Statement->Calc(t);
      break;
    }
    case xtFunction:
      if (it.FuncType != ftFunction)
        CallMember(it);
      else if (it.Func)
        CallScriptFunction(it.Func, it.ParamCount);
      else
        CallByName(it);
      break;
    default:
      break;
  }
}

bool TScriptExpression::AppendToTarget(int Base) {
  if (RunStackCount - Base != 2 || RunStack[static_cast<size_t>(Base)] != fAppendTarget) return false;
  TExVariable* x = RunStack[static_cast<size_t>(Base + 1)];
  if (!x->fIsTemp && x->fOnGetVar && *x->fOnGetVar) return false;
  return AppendInPlace(fAppendTarget, x->FValue);
}

bool TScriptExpression::AppendInPlace(TExVariable* V, const Variant& X) {
  return X.VarType() == varUString && AppendInPlace(V, StringView(X.UString()));
}

bool TScriptExpression::AppendInPlace(TExVariable* V, StringView X) {
  // Only where the result is exactly what "+" then storing would give: two
  // UTF-16 strings, a slot that keeps a string as it is, and no host hooks
  // that would see the read and the write.
  if (V->FValue.VarType() != varUString || V->IsRecord) return false;
  if ((V->fOnGetVar && *V->fOnGetVar) || (V->fOnSetVar && *V->fOnSetVar)) return false;
  switch (V->DataType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varUInt64: case varSingle: case varDouble: case varCurrency: case varDate:
    case varBoolean: case varOleStr: case varString:
      return false;
    default: break;
  }
  V->FMetaObject.reset();
  VarAppendUString(V->FValue, X);
  return true;
}

// --- the quick form ------------------------------------------------------------------

namespace {

// Entries the quick form keeps pending at most; deeper expressions take
// the general way.
constexpr int kQuickDepth = 8;

// The quick item of one postfix item, the entries it takes (Need) and the
// change of the stack depth it makes; false for items without one. Calls
// of script functions only with Calls.
bool QuickItemOf(const TExItem& It, bool Calls, bool Procedure, TQuickItem& Q, int& Need, int& Change) {
  Need = 0;
  Change = 1;
  switch (It.ItemType) {
    case xtVar:
      if (!It.Variable) return false;
      Q.Kind = TQuickItem::qkVar;
      Q.Variable = It.Variable;
      return true;
    case xtInteger:
      Q.Type = varInteger;
      Q.Bits = static_cast<uint64_t>(static_cast<int64_t>(It.IntValue));
      return true;
    case xtInt64:
      // Step gives Integer only to these; the others are rare.
      if (It.Int64Value < 0 || It.Int64Value > INT32_MAX) return false;
      Q.Type = varInteger;
      Q.Bits = static_cast<uint64_t>(It.Int64Value);
      return true;
    case xtFloat:
      Q.Type = varDouble;
      Q.Bits = __builtin_bit_cast(uint64_t, It.FloatValue);
      return true;
    case xtBoolean:
      Q.Type = varBoolean;
      Q.Bits = It.BoolValue ? ~uint64_t(0) : 0;
      return true;
    case xtOperation:
      Q.Operation = It.Operation;
      switch (It.Operation) {
        case eoNot: Q.Kind = TQuickItem::qkNot; Need = 1; Change = 0; return true;
        case eoUnarMinus: Q.Kind = TQuickItem::qkNegate; Need = 1; Change = 0; return true;
        case eoPlus: case eoMinus: case eoMul: case eoDivInt: case eoMod: case eoEq: case eoNotEQ:
        case eoLess: case eoLessEq: case eoAbove: case eoAboveEq: case eoAnd: case eoOr: case eoXor:
          if (It.Proc == &TScriptExpression::OpDiv) return false;
          Q.Kind = TQuickItem::qkBinary;
          Need = 2;
          Change = -1;
          return true;
        default: return false;
      }
    case xtFunction:
      if (It.FuncType == ftFunction) {
        // A function written in the script, as CallScriptFunction calls it.
        if (!Calls || !It.Func || It.Func->MagicFunc || It.Func->IsExternal ||
            (It.Func->ResultType == 0 && !Procedure) || It.ParamCount < 0 || It.ParamCount > kQuickDepth)
          return false;
        Q.Kind = TQuickItem::qkCall;
        Q.Func = It.Func;
        Q.Count = It.ParamCount;
        Need = It.ParamCount;
        Change = 1 - It.ParamCount;
        return true;
      }
      // "a[i]": CallMember's array element read.
      if (It.ScriptClass || It.ParamCount != 1 || !It.MethodName || *It.MethodName != u"[") return false;
      Q.Kind = TQuickItem::qkIndex;
      Need = 2;
      Change = -1;
      return true;
    default:
      return false;
  }
}

// L := L op R.
[[gnu::always_inline]] inline bool QuickBinary(TExOperation Op, TQuickEntry& L, const TQuickEntry& R) {
  // Two Integers without the general arithmetic's dispatch on kinds (an
  // array's entry has the kind varEmpty).
  if (L.Type == varInteger && R.Type == varInteger) {
    const auto a = static_cast<int32_t>(L.Bits), b = static_cast<int32_t>(R.Bits);
    switch (Op) {
#define HT_QUICK_OP(O) \
  case O: return IntegerOp<O>(a, b, L.Type, L.Bits);
      HT_QUICK_OPS(HT_QUICK_OP)
#undef HT_QUICK_OP
      default: break;
    }
  }
  if (Op == eoAnd || Op == eoOr || Op == eoXor) {
    // Logical on two Booleans (bitwise on two Integers above).
    if (L.Type != varBoolean || R.Type != varBoolean) return false;
    const bool b = Op == eoAnd ? (L.Bits && R.Bits) : Op == eoOr ? (L.Bits || R.Bits) : (!L.Bits != !R.Bits);
    L.Bits = b ? ~uint64_t(0) : 0;
    return true;
  }
  return ScalarArith(Op, L.Type, L.Bits, R.Type, R.Bits, L.Type, L.Bits);
}

inline bool QuickNot(TQuickEntry& E) {
  if (E.Type != varBoolean || E.Array) return false;
  E.Bits = E.Bits ? 0 : ~uint64_t(0);
  return true;
}

inline bool QuickNegate(TQuickEntry& E) {
  if (E.Array) return false;
  if (E.Type == varDouble) {
    E.Bits = __builtin_bit_cast(uint64_t, -__builtin_bit_cast(double, E.Bits));
    return true;
  }
  if (E.Type != varInteger || static_cast<int32_t>(E.Bits) == INT32_MIN) return false;
  E.Bits = static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int32_t>(E.Bits)));
  return true;
}

}  // namespace

namespace {

// The quick form's value by its stack: the shapes without an evaluation of
// their own.
bool QuickValueOfStack(const TQuickItem* q, size_t n, uint16_t& Type, uint64_t& Bits) {
  TQuickEntry st[kQuickDepth];
  int top = -1;
  for (size_t k = 0; k < n; ++k) {
    const TQuickItem& x = q[k];
    switch (x.Kind) {
      case TQuickItem::qkConst:
      case TQuickItem::qkVar:
        if (!QuickLeaf(x, st[++top])) return false;
        break;
      case TQuickItem::qkIndex:
        if (!QuickIndex(st[top - 1], st[top])) return false;
        --top;
        break;
      case TQuickItem::qkBinary:
        if (!QuickBinary(x.Operation, st[top - 1], st[top])) return false;
        --top;
        break;
      case TQuickItem::qkNot:
        if (!QuickNot(st[top])) return false;
        break;
      case TQuickItem::qkNegate:
        if (!QuickNegate(st[top])) return false;
        break;
      case TQuickItem::qkCall:
        return false;
    }
  }
  if (st[0].Array) return false;
  Type = st[0].Type;
  Bits = st[0].Bits;
  return true;
}

// The commonest shapes, a single value, "x op y", "a[i]" and "a[i] op x",
// each with the kinds of its leaves and its operation fixed: no dispatch on
// them at run time. Anything but two Integers goes the shared way.
template <bool Var, bool Hooks>
bool EvalLeaf(const TQuickItem* q, size_t, uint16_t& Type, uint64_t& Bits) {
  TQuickEntry a;
  if (!LeafOf<Var, Hooks>(q[0], a) || a.Array) return false;
  Type = a.Type;
  Bits = a.Bits;
  return true;
}

template <bool LVar, bool RVar, TExOperation Op, bool Hooks>
bool EvalBinary(const TQuickItem* q, size_t, uint16_t& Type, uint64_t& Bits) {
  TQuickEntry a, b;
  if (!LeafOf<LVar, Hooks>(q[0], a) || !LeafOf<RVar, Hooks>(q[1], b)) return false;
  if (a.Type == varInteger && b.Type == varInteger && !a.Array && !b.Array)
    return IntegerOp<Op>(static_cast<int32_t>(a.Bits), static_cast<int32_t>(b.Bits), Type, Bits);
  if (!QuickBinary(Op, a, b) || a.Array) return false;
  Type = a.Type;
  Bits = a.Bits;
  return true;
}

// "a[i]", and with Not "not a[i]".
template <bool RVar, bool Not, bool Hooks>
bool EvalIndex(const TQuickItem* q, size_t, uint16_t& Type, uint64_t& Bits) {
  TQuickEntry a, i;
  if (!QuickLeaf<Hooks>(q[0], a) || !LeafOf<RVar, Hooks>(q[1], i) || !QuickIndex(a, i)) return false;
  if constexpr (Not)
    if (!QuickNot(a)) return false;
  Type = a.Type;
  Bits = a.Bits;
  return true;
}

// "a[i] op x", the loop conditions of sorts and searches ("a[i] < p").
template <bool IVar, bool XVar, TExOperation Op, bool Hooks>
bool EvalIndexBinary(const TQuickItem* q, size_t, uint16_t& Type, uint64_t& Bits) {
  TQuickEntry a, i, x;
  if (!QuickLeaf<Hooks>(q[0], a) || !LeafOf<IVar, Hooks>(q[1], i) || !QuickIndex(a, i) ||
      !LeafOf<XVar, Hooks>(q[3], x) || x.Array)
    return false;
  if (a.Type == varInteger && x.Type == varInteger)
    return IntegerOp<Op>(static_cast<int32_t>(a.Bits), static_cast<int32_t>(x.Bits), Type, Bits);
  if (!QuickBinary(Op, a, x)) return false;
  Type = a.Type;
  Bits = a.Bits;
  return true;
}

using TQuickEval = bool (*)(const TQuickItem*, size_t, uint16_t&, uint64_t&);

// The evaluation of "x op y", or with Index of "a[x] op y", for Op.
template <bool Index, bool LVar, bool RVar, bool Hooks>
TQuickEval BinaryEval(TExOperation Op) {
  switch (Op) {
#define HT_QUICK_OP(O)                                                  \
  case O:                                                               \
    if constexpr (Index) return &EvalIndexBinary<LVar, RVar, O, Hooks>; \
    else return &EvalBinary<LVar, RVar, O, Hooks>;
    HT_QUICK_OPS(HT_QUICK_OP)
#undef HT_QUICK_OP
    default: return &QuickValueOfStack;
  }
}

// The evaluation for a form's shape; without Hooks the one that does not
// look at read hooks (the stack's way always does).
template <bool Hooks>
TQuickEval EvalOfShape(const std::vector<TQuickItem>& q) {
  auto leaf = [](const TQuickItem& x) { return x.Kind == TQuickItem::qkVar || x.Kind == TQuickItem::qkConst; };
  if (q.size() == 1 && leaf(q[0]))
    return q[0].Kind == TQuickItem::qkVar ? &EvalLeaf<true, Hooks> : &EvalLeaf<false, Hooks>;
  if (q.size() == 4 && q[0].Kind == TQuickItem::qkVar && leaf(q[1]) && q[2].Kind == TQuickItem::qkIndex &&
      q[3].Kind == TQuickItem::qkNot)
    return q[1].Kind == TQuickItem::qkVar ? &EvalIndex<true, true, Hooks> : &EvalIndex<false, true, Hooks>;
  if (q.size() == 5 && q[0].Kind == TQuickItem::qkVar && leaf(q[1]) && q[2].Kind == TQuickItem::qkIndex &&
      leaf(q[3]) && q[4].Kind == TQuickItem::qkBinary) {
    const bool i = q[1].Kind == TQuickItem::qkVar, x = q[3].Kind == TQuickItem::qkVar;
    const TExOperation op = q[4].Operation;
    return i ? (x ? BinaryEval<true, true, true, Hooks>(op) : BinaryEval<true, true, false, Hooks>(op))
             : (x ? BinaryEval<true, false, true, Hooks>(op) : BinaryEval<true, false, false, Hooks>(op));
  }
  if (q.size() != 3 || !leaf(q[0]) || !leaf(q[1])) return &QuickValueOfStack;
  const bool l = q[0].Kind == TQuickItem::qkVar, r = q[1].Kind == TQuickItem::qkVar;
  if (q[2].Kind == TQuickItem::qkIndex) {
    if (!l) return &QuickValueOfStack;
    return r ? &EvalIndex<true, false, Hooks> : &EvalIndex<false, false, Hooks>;
  }
  if (q[2].Kind != TQuickItem::qkBinary) return &QuickValueOfStack;
  const TExOperation op = q[2].Operation;
  return l ? (r ? BinaryEval<false, true, true, Hooks>(op) : BinaryEval<false, true, false, Hooks>(op))
           : (r ? BinaryEval<false, false, true, Hooks>(op) : BinaryEval<false, false, false, Hooks>(op));
}

}  // namespace

bool TScriptExpression::QuickFormOf(const TExItem* Items, size_t Count, std::vector<TQuickItem>& Out,
                                    bool Calls, bool UnusedLast) {
  Out.clear();
  std::vector<TQuickItem> q;
  q.reserve(Count);
  int depth = 0;
  for (size_t k = 0; k < Count; ++k) {
    TQuickItem x;
    int need, change;
    if (!QuickItemOf(Items[k], Calls, UnusedLast && k + 1 == Count, x, need, change)) return false;
    if (depth < need) return false;
    depth += change;
    if (depth > kQuickDepth) return false;
    q.push_back(x);
  }
  if (depth != 1) return false;
  q[0].Eval = EvalOfShape<true>(q);
  q[0].EvalClear = EvalOfShape<false>(q);
  Out = std::move(q);
  return true;
}

void TScriptExpression::BuildQuickForm() {
  fCallForm.clear();
  fPlanCalls.clear();
  fPlanArgs.clear();
  fCallShape = csNone;
  if (QuickFormOf(FItems.data(), FItems.size(), fQuick)) return;
  const bool calls = std::any_of(FItems.begin(), FItems.end(), [](const TExItem& It) {
    return It.ItemType == xtFunction && It.FuncType == ftFunction;
  });
  // A call standing as a statement ("qsort(lo, j);") may name a procedure.
  if (calls && QuickFormOf(FItems.data(), FItems.size(), fCallForm, true, fValueUnused)) BuildCallPlan();
}

void TScriptExpression::BuildCallPlan() {
  if (fCallForm.size() > UINT16_MAX) return;
  // Where each value on the form's stack begins: in postfix order the top
  // Count values of a call are its arguments, side by side up to the call.
  std::vector<size_t> starts;
  size_t planned = 0;  // the items the planned calls cover
  for (size_t k = 0; k < fCallForm.size(); ++k) {
    const TQuickItem& x = fCallForm[k];
    switch (x.Kind) {
      case TQuickItem::qkConst:
      case TQuickItem::qkVar:
        starts.push_back(k);
        continue;
      case TQuickItem::qkBinary:
      case TQuickItem::qkIndex:
        starts.pop_back();
        continue;
      case TQuickItem::qkNot:
      case TQuickItem::qkNegate:
        continue;
      case TQuickItem::qkCall:
        break;
    }
    const size_t count = static_cast<size_t>(x.Count);
    const size_t first = count ? starts[starts.size() - count] : k;
    // Only calls that follow the planned ones directly, their arguments
    // being all that lies between: a call inside an argument, or a value
    // computed before the call from something else, ends the plan.
    if (first != planned) return;
    for (size_t i = 0; i < count; ++i) {
      const size_t from = starts[starts.size() - count + i];
      const size_t to = i + 1 < count ? starts[starts.size() - count + i + 1] : k;
      const std::vector<TQuickItem> arg(fCallForm.begin() + static_cast<std::ptrdiff_t>(from),
                                        fCallForm.begin() + static_cast<std::ptrdiff_t>(to));
      fCallForm[from].Eval = EvalOfShape<true>(arg);
      fPlanArgs.push_back(static_cast<uint16_t>(from));
    }
    fPlanCalls.push_back(static_cast<uint16_t>(k));
    starts.resize(starts.size() - count);
    starts.push_back(first);
    planned = k + 1;
  }
  if (fPlanCalls.size() == 1 && planned == fCallForm.size())
    fCallShape = csSingle;
  else if (fPlanCalls.size() == 2 && planned + 1 == fCallForm.size() &&
           fCallForm.back().Kind == TQuickItem::qkBinary && fPlanCalls[1] + 2u == fCallForm.size())
    fCallShape = csPair;
}

namespace {

// An entry of the call form's stack.
struct TPending {
  TQuickEntry E;
  const TQuickItem* Var;  // a variable not read yet
};

// The arguments of the planned call at At, its first argument's first item
// at Arg[0]; false where one needs the general way.
[[gnu::always_inline]] inline bool PlannedArgs(const TQuickItem* Q, const uint16_t* Arg, int At, uint16_t* Types,
                                               uint64_t* Bits) {
  const int count = Q[At].Count;
  if (count == 1) {
    // One argument, the common case: it runs up to the call.
    const TQuickItem* a = Q + Arg[0];
    return a->Eval(a, static_cast<size_t>(At - Arg[0]), Types[0], Bits[0]);
  }
  for (int i = 0; i < count; ++i) {
    const TQuickItem* a = Q + Arg[i];
    const size_t len = static_cast<size_t>((i + 1 < count ? Arg[i + 1] : At) - Arg[i]);
    if (!a->Eval(a, len, Types[i], Bits[i])) return false;
  }
  return true;
}

// The value of a pending entry; false for a watched variable or a value of
// another kind (Arrays: also the array a variable holds).
[[gnu::always_inline]] inline bool PendingValue(const TPending& X, TQuickEntry& E, bool Arrays) {
  if (!X.Var) {
    E = X.E;
    return true;
  }
  return QuickLeaf(*X.Var, E) && (Arrays || !E.Array);
}

}  // namespace

bool TScriptExpression::CallFormValue(THtScriptParser* P, int& From, Variant& Result) {
  // As QuickValue, except that a variable stays pending as itself until an
  // item takes its value (a call before then may change it), and that once
  // a call has run there is no starting afresh: the general way goes on
  // from the item that needs it, with what is pending on the run stack.
  const TQuickItem* q = fCallForm.data();
  const int n = static_cast<int>(fCallForm.size());
  TPending st[kQuickDepth];
  int top = -1;
  int k = 0;
  Variant res;
  bool resPending = false;
  // The planned calls first: each argument by its own evaluation, bound as
  // it is computed, with no pending entries. Whatever the plan cannot do
  // goes on in the loop below from the item where the plan stopped (from
  // the start when no call has run), the results so far on the stack.
  const uint16_t* arg = fPlanArgs.data();
  for (const uint16_t at : fPlanCalls) {
    const TQuickItem& x = q[at];
    if (P->DebugStops()) break;
    uint16_t types[kQuickDepth];
    uint64_t bits[kQuickDepth];
    if (!PlannedArgs(q, arg, at, types, bits)) break;
    P->CurrentExpression = this;
    if (!x.Func->RunScalars(P, types, bits, x.Count, res)) break;
    if (fValueUnused && at == n - 1) return true;
    arg += x.Count;
    k = at + 1;
    const uint16_t t = res.VarType();
    if (!IsQuickScalar(t)) {
      resPending = true;
      break;
    }
    st[++top] = {{t, res.Bits(), nullptr}, nullptr};
  }
  for (; k < n && !resPending; ++k) {
    const TQuickItem& x = q[k];
    TQuickEntry a, b;
    switch (x.Kind) {
      case TQuickItem::qkConst:
        st[++top] = {{x.Type, x.Bits, nullptr}, nullptr};
        continue;
      case TQuickItem::qkVar:
        st[++top] = {{}, &x};
        continue;
      case TQuickItem::qkBinary:
        if (!PendingValue(st[top - 1], a, false) || !PendingValue(st[top], b, false) ||
            !QuickBinary(x.Operation, a, b))
          break;
        st[--top] = {a, nullptr};
        continue;
      case TQuickItem::qkIndex:
        if (!PendingValue(st[top - 1], a, true) || !PendingValue(st[top], b, false) || !QuickIndex(a, b)) break;
        st[--top] = {a, nullptr};
        continue;
      case TQuickItem::qkNot:
        if (!PendingValue(st[top], a, false) || !QuickNot(a)) break;
        st[top] = {a, nullptr};
        continue;
      case TQuickItem::qkNegate:
        if (!PendingValue(st[top], a, false) || !QuickNegate(a)) break;
        st[top] = {a, nullptr};
        continue;
      case TQuickItem::qkCall: {
        if (P->DebugStops()) break;
        uint16_t types[kQuickDepth];
        uint64_t bits[kQuickDepth];
        const int first = top - x.Count + 1;
        bool ok = true;
        for (int i = 0; ok && i < x.Count; ++i) {
          ok = PendingValue(st[first + i], a, false);
          types[i] = a.Type;
          bits[i] = a.Bits;
        }
        if (!ok) break;
        P->CurrentExpression = this;
        if (!x.Func->RunScalars(P, types, bits, x.Count, res)) break;
        // A statement's call: nobody reads its value.
        if (fValueUnused && k == n - 1) return true;
        top = first - 1;
        const uint16_t t = res.VarType();
        if (IsQuickScalar(t)) {
          st[++top] = {{t, res.Bits(), nullptr}, nullptr};
          continue;
        }
        // A result of another kind: the general way goes on after the call.
        resPending = true;
        ++k;
        break;
      }
    }
    break;
  }
  if (k == n && !resPending) {
    TQuickEntry r;
    if (PendingValue(st[0], r, false)) {
      Result.SetScalar(r.Type, r.Bits);
      return true;
    }
  }
  EnsureRoom(top + 2);
  for (int i = 0; i <= top; ++i) {
    if (st[i].Var)
      RunStack[static_cast<size_t>(RunStackCount++)] = st[i].Var->Variable;
    else
      PushTemp()->FValue.SetScalar(st[i].E.Type, st[i].E.Bits);
  }
  if (resPending) PushTemp()->FValue = std::move(res);
  From = k;
  return false;
}

bool TScriptExpression::RunSingleCall(Variant& Result, bool Checked) {
  // Calc's set-up and the call form's stack serve expressions with more in
  // them; a lone call needs its arguments and the call only.
  THtScriptParser* const P = fParser;
  const int n = static_cast<int>(fCallForm.size());
  if (!P || (!Checked && (fIsAssign || fAppendTarget || P->QuickOff()))) return false;
  const TQuickItem* q = fCallForm.data();
  const TQuickItem& x = q[n - 1];
  uint16_t types[kQuickDepth];
  uint64_t bits[kQuickDepth];
  if (!PlannedArgs(q, fPlanArgs.data(), n - 1, types, bits)) return false;
  fAppended = false;
  P->CurrentExpression = this;
  P->fDebugLastExecutedPos = ScriptPos;
  try {
    return x.Func->RunScalars(P, types, bits, x.Count, Result);
  } catch (const Exception& e) {
    ExceptionRaised(P, e);
    throw;
  }
}

bool TScriptExpression::RunCallPair(Variant& Result, bool Checked) {
  // "f(a) op g(b)", the shape of recursive sums: the two calls and the
  // operation without Calc's set-up or the call form's stack. Once the
  // first call has run, whatever the pair cannot do goes on in the general
  // way from the item after it, as CallFormValue hands over.
  THtScriptParser* const P = fParser;
  if (!P || (!Checked && (fIsAssign || fAppendTarget || P->QuickOff()))) return false;
  const TQuickItem* q = fCallForm.data();
  const int n = static_cast<int>(fCallForm.size());
  const int first = fPlanCalls[0], second = n - 2;
  const TQuickItem& f = q[first];
  const TQuickItem& g = q[second];
  uint16_t types[kQuickDepth];
  uint64_t bits[kQuickDepth];
  if (!PlannedArgs(q, fPlanArgs.data(), first, types, bits)) return false;
  fAppended = false;
  P->CurrentExpression = this;
  P->fDebugLastExecutedPos = ScriptPos;
  Variant done[2];
  int from = first + 1, count = 1;
  try {
    if (!f.Func->RunScalars(P, types, bits, f.Count, done[0])) return false;
    const uint16_t t = done[0].VarType();
    if (IsQuickScalar(t) && !P->DebugStops() &&
        PlannedArgs(q, fPlanArgs.data() + f.Count, second, types, bits)) {
      P->CurrentExpression = this;
      if (g.Func->RunScalars(P, types, bits, g.Count, done[1])) {
        TQuickEntry a{t, done[0].Bits(), nullptr};
        const TQuickEntry b{done[1].VarType(), done[1].Bits(), nullptr};
        if (IsQuickScalar(b.Type) && QuickBinary(q[n - 1].Operation, a, b)) {
          Result.SetScalar(a.Type, a.Bits);
          return true;
        }
        from = n - 1;
        count = 2;
      }
    }
  } catch (const Exception& e) {
    ExceptionRaised(P, e);
    throw;
  }
  Result = GoOnFrom(P, from, done, count);
  return true;
}

bool TScriptExpression::QuickCalc(Variant& Result) const {
  uint16_t t;
  uint64_t b;
  if (!QuickValue(fQuick, t, b)) return false;
  Result.SetScalar(t, b);
  return true;
}

// --- Calc ----------------------------------------------------------------------------

[[gnu::always_inline]] inline Variant TScriptExpression::CalcFrom(THtScriptParser* p, int From, Variant* Done,
                                                                  int DoneCount) {
  const int base = RunStackCount;
  const int savedBase = fBase;
  fBase = base;
  Variant result;
  try {
    int from = From;
    if (DoneCount) {
      for (int i = 0; i < DoneCount; ++i) PushTemp()->FValue = std::move(Done[i]);
    } else if (!fCallForm.empty() && !fIsAssign && !fAppendTarget && !p->DebugStops() &&
               CallFormValue(p, from, result)) {
      RunStackCount = base;
      fBase = savedBase;
      return result;
    }
    const int n = ItemsCount() - (fIsAssign ? 1 : 0);
    // "s := s + x": the last "+" may append to s itself (AppendToTarget).
    const int stop = fAppendTarget ? n - 1 : n;
    for (int i = from; i < stop; ++i) {
      p->CurrentExpression = this;
      Step(FItems[static_cast<size_t>(i)]);
    }
    if (stop < n) {
      if (AppendToTarget(base)) {
        fAppended = true;
        RunStackCount = base;
        fBase = savedBase;
        return Variant();
      }
      Step(FItems[static_cast<size_t>(stop)]);
    }
    // Set after the items: a recursive call of this expression has set it too.
    fAppended = false;
    if (fIsAssign) {
      AssignTarget();
    } else {
      if (RunStackCount - base != 1) p->RaiseRuntimeError(SErrorInExpression);
      TExVariable* v = RunStack[static_cast<size_t>(base)];
      if (v) {
        v->NotifyGet();
        if (!v->fIsTemp && v->FValue.IsEmpty())
          p->RaiseRuntimeErrorFmt(SVariableNotInitialized, {v->Name});
        // A temporary is not read again: its value moves out, unless it
        // is a record the temporary owns (the receiver copies it).
        if (v->fIsTemp && !v->IsRecord && static_cast<size_t>(base) < TempStack.size() &&
            v == TempStack[static_cast<size_t>(base)].get())
          result = std::move(v->FValue);
        else if (!fValueUnused)
          result = v->FValue;
      }
    }
  } catch (const Exception& e) {
    RunStackCount = base;
    fBase = savedBase;
    ExceptionRaised(p, e);
    throw;
  }
  RunStackCount = base;
  fBase = savedBase;
  return result;
}

Variant TScriptExpression::Calc() {
  THtScriptParser* p = fParser ? fParser : Parser();
  if (!fCompiled) Compile();
  fAppended = false;
  EnsureRoom(64);
  p->CurrentExpression = this;
  p->GeneralEvaluations.store(p->GeneralEvaluations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // An assignment stops once, at its right side, not again at its target.
  // Without a mode that stops or a breakpoint the hook has nothing to do.
  if (!fIsAssign && p->DebugStops() && p->Debugger()) p->DebugHook();
  if (p->Halted()) return Variant();
  CheckScriptStack(p);
  p->fDebugLastExecutedPos = ScriptPos;
  if (!fQuick.empty() && !fIsAssign) {
    Variant quick;
    if (QuickCalc(quick)) return quick;
  }
  return CalcFrom(p, 0, nullptr, 0);
}

Variant TScriptExpression::GoOnFrom(THtScriptParser* P, int From, Variant* Done, int DoneCount) {
  EnsureRoom(64);
  return CalcFrom(P, From, Done, DoneCount);
}

void TScriptExpression::ExceptionRaised(THtScriptParser* P, const Exception& E) {
  if (P->ExceptionLine == 0) P->ExceptionLine = Line;
  // An attached debugger hears of the exception and the script pauses
  // before it travels on.
  THtScriptDebugger* d = P->Debugger();
  if (d && P->fDebuggerMode != sdmDisabled && d->CurrentException != &E) {
    d->OnException(P, const_cast<Exception*>(&E));
    P->CurrentExpression = this;
    P->SetDebuggerMode(sdmPaused);
    P->DebugHook();
  }
}

Variant TScriptExpression::Evaluate(const String& AExpression) {
  auto e = CreateAndParse(AExpression);
  return e->Calc();
}

Variant TScriptExpression::GetVar(const String& VarName) {
  TExVariable* v = Parser()->FindVariable(VarName, false, false);
  return v ? v->GetValue() : Variant();
}

void TScriptExpression::SetVar(const String& VarName, const Variant& Value) {
  TExVariable* v = Parser()->FindVariable(VarName, false, false);
  if (!v) return;
  const uint16_t t = Value.VarType();
  if (t == varSmallint || t == varShortInt || t == varByte || t == varWord)
    v->SetValue(Variant(Value.AsInteger()));
  else
    v->SetValue(Value);
}

void TScriptExpression::RecordExceptionStack(THtScriptParser* AParser) {
  if (AParser->ExceptionStack.empty()) {
    // The chain runs from the innermost call; the report starts outermost.
    std::vector<const TScriptCallFrame*> frames;
    for (const TScriptCallFrame* c = AParser->DebugStack.Top(); c; c = c->Caller) frames.push_back(c);
    String s;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      const TScriptFunc* f = (*it)->Func;
      if (f->ScriptUnit && f->ScriptUnit != AParser->MainUnit) s += f->ScriptUnit->ScriptUnitName() + u".";
      s += f->Name() + u" [" + IntToStr((*it)->Line) + u"]\r\n";
    }
    AParser->ExceptionStack = s;
  }
  if (AParser->ExceptionLine == 0) {
    AParser->ExceptionLine = AParser->CurrentLine();
    THtScriptUnit* u = AParser->CurrentUnit();
    AParser->ExceptionLineText = u ? u->GetLine(AParser->ExceptionLine) : String();
  }
}

// --- calls ---------------------------------------------------------------------------

void TScriptExpression::CallScriptFunction(TScriptFunc* F, int N) {
  if (N < 0) N = 0;
  Need(N);
  const int first = RunStackCount - N;
  // The call keeps exactly one entry: its value.
  if (N == 0) {
    EnsureRoom(1);
    TempSlot(first)->FValue.Clear();
    ++RunStackCount;
  } else {
    RunStackCount = first + 1;
  }
  Variant res;
  // The argument entries above the first are dropped after the call.
  F->Run(fParser, nullptr, RunStack, first + N - 1, N, res, true);
  if (!res.IsEmpty() || F->ResultType != 0) TempSlot(first)->FValue = std::move(res);
}

void TScriptExpression::CallByName(TExItem& Item) {
  const String name = Item.MethodName ? *Item.MethodName : String();
  const Variant v = GetVar(name);
  if (v.VarType() == varObject) {
    auto* f = ObjectAs<TScriptFunc>(LiveObject(v));
    if (!f) throw EInvalidCast(SInvalidCast);
    CallScriptFunction(f, Item.ParamCount);
    return;
  }
  if (fParser->FindScriptClass(name)) {
    // A class cast: the value is the object of the last argument.
    const int n = Item.ParamCount;
    if (n < 1) fParser->RaiseRuntimeError(SErrorInExpression);
    Need(n);
    const int first = RunStackCount - n;
    TObject* o = RunStack[static_cast<size_t>(RunStackCount - 1)]->GetAsObject();
    RunStackCount = first + 1;
    TempSlot(first)->FValue = ObjectToVar(o);
    return;
  }
  fParser->RaiseRuntimeErrorFmt(SFunctionNotFound, {name});
}

bool TScriptExpression::ArrayItemFastPath(int N) {
  // "a[i]" with an Integer index, neither read by a host hook: the element
  // straight into the temporary at the array's position.
  if (N != 1 || RunStackCount - fBase < 2) return false;
  const int objPos = RunStackCount - 2;
  const TExVariable* holder = RunStack[static_cast<size_t>(objPos)];
  const TExVariable* idx = RunStack[static_cast<size_t>(objPos + 1)];
  if (!holder->FValue.IsArray() || idx->FValue.VarType() != varInteger || holder->HasGetHook() ||
      idx->HasGetHook())
    return false;
  const Variant& value = holder->FValue;
  const int i = static_cast<int32_t>(idx->FValue.Bits());
  if (i < value.ArrayLowBound() || i > value.ArrayHighBound()) return false;
  const Variant& item = value.ArrayItem(i);
  const uint16_t t = item.VarType();
  // Objects (records the slot would own) and OLE strings as CallMember.
  if (t == varObject || t == varOleStr) return false;
  // The array may be the temporary itself: the assignment copies the
  // element before it lets the array go.
  TempSlot(objPos)->FValue = item;
  RunStackCount = objPos + 1;
  return true;
}

void TScriptExpression::CallMember(TExItem& Item) {
  const int n = Item.ParamCount < 0 ? 0 : Item.ParamCount;
  if (Item.ScriptClass) {
    CallClassMember(Item, n);
    return;
  }
  if (ArrayItemFastPath(n)) return;
  const String name = Item.MethodName ? *Item.MethodName : String();
  Need(n + 1);
  const int objPos = RunStackCount - 1 - n;
  TExVariable* holder = RunStack[static_cast<size_t>(objPos)];
  if (fParser->fOnGetVar) holder->NotifyGet();
  const Variant& value = holder->FValue;
  Variant result;
  if (value.IsArray()) {
    if (n < 1) fParser->RaiseRuntimeError(SArrayIndexExpected);
    TExVariable* idx = RunStack[static_cast<size_t>(objPos + 1)];
    idx->NotifyGet();
    const int i = idx->FValue.AsInteger();
    if (i < value.ArrayLowBound() || i > value.ArrayHighBound()) fParser->RaiseRuntimeError(SRangeCheckError);
    result = value.ArrayItem(i);
    if (result.VarType() == varOleStr) result = Variant(result.AsString());
  } else if ((value.VarType() == varUString || value.VarType() == varOleStr) && name == u"[") {
    if (n < 1) fParser->RaiseRuntimeError(SStringIndexExpected);
    TExVariable* idx = RunStack[static_cast<size_t>(objPos + 1)];
    idx->NotifyGet();
    const int64_t i = idx->FValue.AsInt64();
    const String& s = value.UString();
    if (i < 1 || i > static_cast<int64_t>(s.size())) fParser->RaiseRuntimeError(SRangeCheckError);
    result = Variant(String(1, s[static_cast<size_t>(i - 1)]));
  } else if ((value.IsNull() || (value.VarType() == varInteger && value.Bits() == 0)) &&
             SameText(name, u"free")) {
    result = value;  // freeing nothing does nothing
  } else if (TScriptClass* helper = HelperOf(value.VarType())) {
    result = CallHelper(Item, helper, holder, objPos, n);
  } else if (value.VarType() != varObject) {
    fParser->RaiseRuntimeErrorFmt(SObjectInstanceExpectedMethod, {name});
  } else if (!value.VObject()) {
    fParser->RaiseRuntimeError(SObjectIsNul);
  } else {
    result = CallNativeMember(Item, LiveObject(value), objPos, n, holder);
  }
  RunStackCount = objPos + 1;
  TExVariable* t = TempSlot(objPos);
  t->FValue = std::move(result);
  // A record read or returned here belongs to the slot.
  TObject* r = LiveObjectOrNil(t->FValue);
  t->IsRecord = r && r->ClassType() == THtRecordWrapper::StaticClass();
}

void TScriptExpression::CallClassMember(TExItem& Item, int N) {
  const String name = Item.MethodName ? *Item.MethodName : String();
  TScriptClass* sc = Item.ScriptClass;
  Need(N);
  const int first = RunStackCount - N;
  if (sc->GenericHandler()) {
    Variant r;
    if (sc->GenericHandler()(fParser, nullptr, name, RunStack, RunStackCount - 1, N, false, r)) {
      if (N == 0) EnsureRoom(1);
      RunStackCount = first + 1;
      TempSlot(first)->FValue = std::move(r);
      return;
    }
  }
  std::vector<int> kinds;
  for (int i = 0; i < N; ++i) kinds.push_back(RunStack[static_cast<size_t>(first + i)]->FValue.VarType());
  TScriptFunc* f = sc->FindMethod(name, kinds, true);
  if (!f) fParser->RaiseRuntimeErrorFmt(SMethodNotFoundInClass, {name, sc->Declaration});
  // An inherited constructor creates the class named in the script.
  if (f->IsConstructor && sc->ClassPtr) f->ClassPtr = sc->ClassPtr;
  CallScriptFunction(f, N);
}

TScriptClass* TScriptExpression::HelperOf(uint16_t Kind) const {
  const THtScriptGlobal* g = ScriptGlobalInstance();
  if (!g) return nullptr;
  switch (Kind) {
    case varOleStr:
    case varUString: return g->StringHelper;
    case varInteger: return g->IntegerHelper;
    case varSingle: return g->SingleHelper;
    case varDouble: return g->DoubleHelper;
    default: return nullptr;
  }
}

Variant TScriptExpression::CallHelper(TExItem& Item, TScriptClass* Helper, TExVariable* Holder, int ObjPos, int N) {
  const String name = Item.MethodName ? *Item.MethodName : String();
  const TRttiType* t = Helper->HelperType;
  if (!t) fParser->RaiseRuntimeError(SNoTypeInfoForHelper);
  // Helper methods are static functions whose first parameter is the value.
  // The method found is kept in the item for the later calls on values of
  // the same helper.
  const TRttiMethod* m = Item.HelperType == t ? Item.HelperMethod : nullptr;
  if (!m) {
    for (const TRttiMethod& x : t->Methods)
      if (SameText(x.Name, name) && x.ParamCount() == N + 1) {
        m = &x;
        break;
      }
    if (m) {
      Item.HelperType = t;
      Item.HelperMethod = m;
      Item.FuncType = ftHtMethod;
    }
  }
  Variant self = Holder->FValue;
  if (self.VarType() == varOleStr) self = Variant(self.AsString());
  if (!m) {
    for (const TRttiMember& p : t->Members)
      if (SameText(p.Name, name)) {
        const TValue v = VariantToRttiValue(self, p.Type, nullptr, 0);
        return RttiValueToVariant(p.Getter(&v));
      }
    fParser->RaiseRuntimeErrorFmt(SMethodNotFoundInClass, {name, String(u"helper")});
  }
  if (UsesDirectCall(*m)) {
    // A simple helper runs straight on the value and its argument.
    const Variant* direct[2] = {&self, nullptr};
    if (N == 1) {
      TExVariable* a = RunStack[static_cast<size_t>(ObjPos + 1)];
      a->NotifyGet();
      direct[1] = &a->FValue;
    }
    Variant r;
    CallDirect(*m, nullptr, direct, r);
    return r;
  }
  std::vector<TValue> args(static_cast<size_t>(N + 1));
  for (int i = 0; i <= N; ++i) {
    const TRttiType* pt = m->Params[static_cast<size_t>(i)].Type;
    if (!pt || pt->Kind == tkChar || pt->Kind == tkRecord || pt->Kind == tkMethod || pt->Kind == tkUnknown)
      fParser->RaiseRuntimeError(SHelperParameterTypeNotSupported);
    TExVariable* v = i == 0 ? nullptr : RunStack[static_cast<size_t>(ObjPos + i)];
    if (v) v->NotifyGet();
    args[static_cast<size_t>(i)] = VariantToRttiValue(v ? v->FValue : self, pt, m, i);
  }
  const TValue r = m->Invoke(nullptr, args.data(), N + 1);
  // A helper that changes its value changes a string variable.
  if (m->Params[0].Flags.Contains(pfVar) && !Holder->fIsTemp && Holder->FValue.VarType() == varUString)
    Holder->SetValue(RttiValueToVariant(args[0]));
  return m->ReturnType ? RttiValueToVariant(r) : Variant();
}

TScriptClass* TScriptExpression::ClassOfObject(const TClass* C) {
  if (TScriptClass* sc = fParser->FindClassbyVanticClass(C)) return sc;
  return fParser->RegisterClass(String(), nullptr, C);
}

THtClassProperty* TScriptExpression::DefaultPropertyOf(TObject* Obj, int IndexKind) {
  if (!Obj) fParser->RaiseRuntimeError(SObjectIsNul);
  THtClassProperty* p = ClassOfObject(Obj->ClassType())->FindDefaultProperty(IndexKind);
  if (!p) fParser->RaiseRuntimeErrorFmt(SNoDefaultProperty, {String(Obj->ClassName())});
  return p;
}

Variant TScriptExpression::CallNativeMember(TExItem& Item, TObject* O, int ObjPos, int N, TExVariable* Holder) {
  const String name = Item.MethodName ? *Item.MethodName : String();
  if (auto* w = ObjectAs<THtRecordWrapper>(O)) {
    // A record's fields by name; arguments are dropped.
    const TRttiType* t = w->TypeInfo();
    for (size_t i = 0; t && i < t->Members.size() && i < w->Data.Items().size(); ++i)
      if (SameText(t->Members[i].Name, name)) return RttiValueToVariant(w->Data.Items()[i]);
    fParser->RaiseRuntimeErrorFmt(SMethodNotFoundInClass, {name, t ? t->Name : String()});
  }
  const TClass* c = O->ClassType();
  if (Item.LastClass != c) {
    Item.GenericHandlerClass = nullptr;
    Item.Func = nullptr;
    Item.Member = nullptr;
    Item.Bound = false;
  }
  Item.LastClass = c;
  const int top = ObjPos + N;
  if (!Item.GenericHandlerClass) Item.GenericHandlerClass = fParser->FindGenericHandlerClass(c);
  if (Item.GenericHandlerClass && Item.GenericHandlerClass->GenericHandler()) {
    Variant r;
    if (Item.GenericHandlerClass->GenericHandler()(fParser, O, name, RunStack, top, N, false, r)) return r;
  }
  if (!Item.Bound) {
    TScriptClass* sc = ClassOfObject(c);
    std::vector<int> kinds;
    for (int i = 0; i < N; ++i) kinds.push_back(RunStack[static_cast<size_t>(ObjPos + 1 + i)]->FValue.VarType());
    if (name == u"[") {
      THtClassProperty* p = sc->FindDefaultProperty(kinds.empty() ? 0 : kinds[0]);
      if (!p || !p->Getter) fParser->RaiseRuntimeErrorFmt(SNoDefaultProperty, {String(c->ClassName())});
      Item.Func = p->Getter;
    } else if (TScriptFunc* f = sc->FindMethod(name, kinds, false)) {
      Item.Func = f;
    } else if (THtClassProperty* p = sc->FindProperty(name); p && (p->Getter || p->Member)) {
      Item.Func = p->Getter;
      Item.Member = p->Getter ? nullptr : p->Member;
    } else if (TScriptFunc* any = sc->FindMethod(name, false, true)) {
      // The count or kinds do not fit: the call reports it.
      Item.Func = any;
    } else {
      fParser->RaiseRuntimeErrorFmt(SMethodNotFoundInClass, {name, String(c->ClassName())});
    }
    Item.FuncType = Item.Member ? (Item.Member->Kind == mkField ? ftRTTIField : ftRttiProperty) : ftMethod;
    Item.Bound = true;
  }
  if (Item.Member) {
    const TValue v = Item.Member->Getter(O);
    if (N > 0 && v.Kind() == vkObject) {
      // "o.List[i]" on a plain member holding an object indexes that object.
      THtClassProperty* p = DefaultPropertyOf(v.AsObject(), RunStack[static_cast<size_t>(ObjPos + 1)]->FValue.VarType());
      if (!p->Getter) fParser->RaiseRuntimeErrorFmt(SNoDefaultProperty, {String(v.AsObject()->ClassName())});
      Variant res;
      p->Getter->Run(fParser, v.AsObject(), RunStack, top, N, res);
      return res;
    }
    if (v.Kind() == vkFloat && Item.Member->Type && RttiTypeToVarType(Item.Member->Type) == varDate)
      return Variant::FromFloat(varDate, v.AsFloat());
    return RttiValueToVariant(v);
  }
  TScriptFunc* f = Item.Func;
  const bool isFree = ScriptGlobalInstance() && f == ScriptGlobalInstance()->fFreeMethod;
  if (isFree || f->IsDestructor) {
    // The engines and their consoles go on using themselves.
    fParser->CheckFreeable(O);
    fParser->ScriptObjects->Extract(O);
  }
  Variant res;
  f->Run(fParser, O, RunStack, top, N, res);
  if (isFree || f->IsDestructor) {
    if (!Holder->fIsTemp && Holder->IsObject()) Holder->SetNull();
    return Variant::Null();
  }
  if (f->ResultType != 0) return res;
  return ObjectToVar(O);
}

// --- operations ----------------------------------------------------------------------

bool TScriptExpression::ValuesEqual(const Variant& L, const Variant& R) {
  if (L.VarType() == varObject || R.VarType() == varObject) {
    // References compare by value; an integer is a reference of that
    // value, so nil and 0 equal a nil object.
    auto ref = [](const Variant& V, bool& Ok) -> uint64_t {
      Ok = V.VarType() == varObject || VarTypeIsInteger(V.VarType());
      return V.VarType() == varObject ? V.Bits() : (Ok ? static_cast<uint64_t>(V.AsInt64()) : 0);
    };
    bool okL, okR;
    const uint64_t a = ref(L, okL), b = ref(R, okR);
    return okL && okR && a == b;
  }
  if (L.IsNull() != R.IsNull()) return false;
  return VarEquals(L, R);
}

bool TScriptExpression::SetContains(const Variant& X, const Variant& S) {
  if (!S.IsArray()) VarCastError(S.VarType(), varArray | varVariant);
  for (int i = S.ArrayLowBound(); i <= S.ArrayHighBound(); ++i) {
    const Variant& e = S.ArrayItem(i);
    if (e.IsArray()) {
      // A range pair [low, high].
      if (e.ArrayHighBound() - e.ArrayLowBound() < 1) continue;
      const Variant& lo = e.ArrayItem(e.ArrayLowBound());
      const Variant& hi = e.ArrayItem(e.ArrayLowBound() + 1);
      if (IsOneChar(X)) {
        const int64_t c = X.UString()[0];
        if (lo.AsInt64() <= c && c <= hi.AsInt64()) return true;
      } else {
        const int a = VarCompare(X, lo), b = VarCompare(X, hi);
        if ((a == 0 || a == 1) && (b == 0 || b == -1)) return true;
      }
    } else if (VarEquals(e, X)) {
      return true;
    }
  }
  return false;
}

bool TScriptExpression::IntegerFastPath(TExOperation Op) {
  // The result straight into the left entry's temporary, without first
  // copying a named variable's value there. A host hook may change the
  // value it is asked for: operands with one take the general way, which
  // runs it once.
  if (RunStackCount - fBase < 2) return false;
  const int li = RunStackCount - 2;
  const TExVariable* lv = RunStack[static_cast<size_t>(li)];
  const TExVariable* rv = RunStack[static_cast<size_t>(li + 1)];
  if (lv->HasGetHook() || rv->HasGetHook()) return false;
  uint16_t code;
  uint64_t bits;
  if (!ScalarArith(Op, lv->FValue.VarType(), lv->FValue.Bits(), rv->FValue.VarType(), rv->FValue.Bits(), code, bits))
    return false;
  TempSlot(li)->FValue.SetScalar(code, bits);
  Pop();
  return true;
}

void TScriptExpression::OpGeneral(TExOperation Op) {
  if (Op == eoNot || Op == eoUnarMinus || Op == eoRef || Op == eoAddress) {
    Need(1);
    if (Op == eoRef || Op == eoAddress) return;
    const int i = RunStackCount - 1;
    RunStack[static_cast<size_t>(i)]->NotifyGet();
    TExVariable* v = WritableSlot(i);
    if (Op == eoNot)
      v->FValue = VarNot(v->FValue);
    else if (v->FValue.VarType() == varUString)
      v->FValue = Variant(-ParseFloat(v->FValue.UString()));
    else
      v->FValue = VarNeg(v->FValue);
    return;
  }
  if (IntegerFastPath(Op)) return;
  TExVariable* rv;
  Variant& L = BinaryOperands(rv);
  const Variant& R = rv->FValue;
  Variant r;
  switch (Op) {
    case eoDivInt: r = VarIntDiv(L, R); break;
    case eoMod: r = VarMod(L, R); break;
    case eoAnd: r = VarAnd(L, R); break;
    case eoOr:
      if (L.VarType() == varBoolean)
        r = Variant(L.AsBoolean() || R.AsBoolean());
      else
        r = VarOr(L, R);
      break;
    case eoXor: r = VarXor(L, R); break;
    case eoShl: r = VarShl(L, R); break;
    case eoShr: r = VarShr(L, R); break;
    case eoEq:
    case eoNotEQ: {
      const bool eq = ValuesEqual(L, R);
      r = Variant(Op == eoEq ? eq : !eq);
      break;
    }
    case eoAbove:
    case eoAboveEq:
    case eoLess:
    case eoLessEq: {
      const int c = VarCompare(L, R);
      const bool b = Op == eoAbove ? c == 1 : Op == eoAboveEq ? (c == 1 || c == 0)
                     : Op == eoLess ? c == -1 : (c == -1 || c == 0);
      r = Variant(b);
      break;
    }
    case eoIs:
      if (R.VarType() == varObject) {
        auto* cls = ObjectAs<TScriptClass>(LiveObject(R));
        if (L.VarType() != varObject) {
          r = Variant(false);
        } else {
          if (!L.VObject()) fParser->RaiseRuntimeError(SObjectIsNul);
          r = Variant(cls && cls->ClassPtr && LiveObject(L)->InheritsFrom(cls->ClassPtr));
        }
      } else if (R.VarType() == varInteger) {
        r = Variant(static_cast<int64_t>(L.VarType()) == R.AsInt64());
      } else {
        r = Variant(false);
      }
      break;
    case eoIn:
    case eoNotIn: {
      bool in;
      if (R.VarType() == varObject) {
        // Enumerating objects needs the enumerator classes of the library.
        TObject* o = LiveObject(R);
        fParser->RaiseRuntimeErrorFmt(SNoEnumerator, {o ? String(o->ClassName()) : String(u"nil")});
      }
      in = SetContains(L, R);
      r = Variant(Op == eoIn ? in : !in);
      break;
    }
    case eoRange: {
      uint64_t payload;
      if (IsOneChar(L) && IsOneChar(R))
        payload = (static_cast<uint64_t>(L.UString()[0]) << 32) + R.UString()[0];
      else
        payload = (static_cast<uint64_t>(L.AsInt64()) << 32) +
                  static_cast<uint64_t>(static_cast<int64_t>(R.AsInteger()));
      r = Variant::FromInt(varRange, static_cast<int64_t>(payload));
      break;
    }
    default:
      fParser->RaiseRuntimeError(SErrorInExpression);
  }
  L = std::move(r);
  Pop();
}

void TScriptExpression::OpAdd(TExOperation Op) {
  if (IntegerFastPath(Op)) return;
  TExVariable* rv;
  Variant& L = BinaryOperands(rv);
  const Variant& R = rv->FValue;
  const uint16_t lt = L.VarType(), rt = R.VarType();
  const bool date = lt == varDate || rt == varDate;
  Variant r;
  bool general = false;
  if (lt == varInteger && rt == varInteger) {
    r = Variant(Wrap32(static_cast<int64_t>(L.Bits()) + static_cast<int64_t>(R.Bits())));
  } else if (lt == varInteger) {
    r = VarAdd(L, R);
  } else if (lt == varDouble && rt == varDouble) {
    r = Variant(L.VDouble() + R.VDouble());
  } else if (lt == varDouble) {
    r = Variant(VarAdd(R, L).AsDouble());
  } else if (lt == varLongWord) {
    const int64_t s = (rt == varInteger || rt == varWord || rt == varLongWord)
                          ? static_cast<int64_t>(L.Bits()) + R.AsInt64()
                          : VarAdd(L, R).AsInt64();
    r = Variant::FromInt(s >= 0 && s <= 4294967295LL ? varLongWord : varInt64, s);
  } else if (lt == varUString && ((rt >= varSmallint && rt <= varDate) || (rt >= varByte && rt <= varUInt64))) {
    r = VarAdd(Variant(ParseFloat(L.UString())), R);
  } else if (lt == varUString && rt == varUString) {
    // L is the operation's own slot: append in place.
    VarAppendUString(L, R.UString());
    Pop();
    return;
  } else {
    general = true;
  }
  if (general) {
    r = VarAdd(L, R);
    if (r.VarType() == varInt64) {
      const int64_t v = static_cast<int64_t>(r.Bits());
      if (v >= INT32_MIN && v <= INT32_MAX) r = Variant::FromInt(varInteger, v);
      else if (v >= 0 && v <= 4294967294LL) r = Variant::FromInt(varLongWord, v);
    }
  }
  if (date) ApplyDateRule(r);
  L = std::move(r);
  Pop();
}

void TScriptExpression::OpSub(TExOperation Op) {
  if (IntegerFastPath(Op)) return;
  TExVariable* rv;
  Variant& LS = BinaryOperands(rv);
  Variant ln, rn;
  const Variant& L = NumberOfText(LS, false, ln);
  const Variant& R = NumberOfText(rv->FValue, false, rn);
  const uint16_t lt = L.VarType(), rt = R.VarType();
  Variant r;
  if (lt == varInteger && rt == varInteger)
    r = Variant(Wrap32(static_cast<int64_t>(L.Bits()) - static_cast<int64_t>(R.Bits())));
  else if (lt == varDouble && rt == varDouble)
    r = Variant(L.VDouble() - R.VDouble());
  else if (lt == varDouble)
    r = Variant(VarSub(L, R).AsDouble());
  else
    r = VarSub(L, R);
  if (lt == varDate || rt == varDate) ApplyDateRule(r);
  LS = std::move(r);
  Pop();
}

void TScriptExpression::OpMul(TExOperation Op) {
  if (IntegerFastPath(Op)) return;
  TExVariable* rv;
  Variant& LS = BinaryOperands(rv);
  Variant ln, rn;
  const Variant& L = NumberOfText(LS, true, ln);
  const Variant& R = NumberOfText(rv->FValue, true, rn);
  Variant r;
  if (L.VarType() == varInteger && R.VarType() == varInteger)
    r = Variant(Wrap32(static_cast<int64_t>(static_cast<uint64_t>(L.Bits()) * R.Bits())));
  else if (L.VarType() == varDouble && R.VarType() == varDouble)
    r = Variant(L.VDouble() * R.VDouble());
  else
    r = VarMul(L, R);
  LS = std::move(r);
  Pop();
}

void TScriptExpression::OpDiv(TExOperation) {
  TExVariable* rv;
  Variant& LS = BinaryOperands(rv);
  Variant ln, rn;
  const Variant& L = NumberOfText(LS, true, ln);
  const Variant& R = NumberOfText(rv->FValue, true, rn);
  Variant r;
  if (L.VarType() == varDouble && R.VarType() == varDouble) {
    if (R.VDouble() == 0) throw EZeroDivide(SZeroDivide);
    r = Variant(L.VDouble() / R.VDouble());
  } else {
    r = VarDiv(L, R);
  }
  LS = std::move(r);
  Pop();
}

// --- the frame form ------------------------------------------------------------------

namespace {

// The items of a quick form over F's own slots; false where one reads
// another variable or is no operation the frame computes.
bool FrameItems(const TQuickItem* Q, size_t N, TExVariable* const* Slots, int Count, TFrameForm::TItems& Out) {
  int depth = 0;
  for (size_t i = 0; i < N; ++i) {
    const TQuickItem& x = Q[i];
    TFrameForm::TItem it{static_cast<uint8_t>(x.Kind), static_cast<uint8_t>(x.Operation), x.Type, -1, 2, x.Bits};
    switch (x.Kind) {
      case TQuickItem::qkVar:
        for (int k = 0; k < Count; ++k)
          if (Slots[k] == x.Variable) it.Slot = static_cast<int16_t>(k);
        if (it.Slot < 0) return false;
        [[fallthrough]];
      case TQuickItem::qkConst:
        if (++depth > kQuickDepth) return false;
        break;
      case TQuickItem::qkBinary:
        if (--depth < 1) return false;
        break;
      case TQuickItem::qkNot:
      case TQuickItem::qkNegate:
        if (depth < 1) return false;
        break;
      default:
        return false;
    }
    Out.push_back(it);
  }
  if (depth != 1) return false;
  const auto leaf = [&](size_t I) { return Out[I].Kind == TQuickItem::qkVar || Out[I].Kind == TQuickItem::qkConst; };
  if (N == 1)
    Out[0].Shape = 0;
  else if (N == 3 && leaf(0) && leaf(1))
    Out[0].Shape = 1;
  return true;
}

[[gnu::always_inline]] inline bool FrameLeaf(const TFrameForm::TItem& X, const TFrameActivation& A, TQuickEntry& E) {
  if (X.Kind == TQuickItem::qkConst) {
    E = {X.Type, X.Bits, nullptr};
    return true;
  }
  const uint16_t t = A.Types[X.Slot];
  if (!IsQuickScalar(t)) return false;
  E = {t, A.Bits[X.Slot], nullptr};
  return true;
}

// The value of frame items; false where the general way is needed (a local
// of another kind, an operation the quick form refuses).
[[gnu::noinline]] bool FrameStack(const TFrameForm::TItems& Items, const TFrameActivation& A, TQuickEntry& Out) {
  TQuickEntry st[kQuickDepth];
  int top = -1;
  for (const TFrameForm::TItem& x : Items) {
    switch (x.Kind) {
      case TQuickItem::qkConst:
        st[++top] = {x.Type, x.Bits, nullptr};
        break;
      case TQuickItem::qkVar: {
        const uint16_t t = A.Types[x.Slot];
        if (!IsQuickScalar(t)) return false;
        st[++top] = {t, A.Bits[x.Slot], nullptr};
        break;
      }
      case TQuickItem::qkBinary:
        if (!QuickBinary(static_cast<TExOperation>(x.Operation), st[top - 1], st[top])) return false;
        --top;
        break;
      case TQuickItem::qkNot:
        if (!QuickNot(st[top])) return false;
        break;
      default:
        if (!QuickNegate(st[top])) return false;
        break;
    }
  }
  Out = st[0];
  return true;
}

[[gnu::always_inline]] inline bool FrameValue(const TFrameForm::TItems& Items, const TFrameActivation& A,
                                              TQuickEntry& Out) {
  // A leaf, or an operation on two: most conditions and arguments.
  const TFrameForm::TItem* q = Items.data();
  if (q[0].Shape == 0) return FrameLeaf(q[0], A, Out);
  if (q[0].Shape == 1) {
    TQuickEntry b;
    return FrameLeaf(q[0], A, Out) && FrameLeaf(q[1], A, b) &&
           QuickBinary(static_cast<TExOperation>(q[2].Operation), Out, b);
  }
  return FrameStack(Items, A, Out);
}

// The arguments of a call into Types and Bits.
[[gnu::always_inline]] inline bool FrameArgs(const std::vector<TFrameForm::TItems>& Args, size_t First, int Count, const TFrameActivation& A,
               uint16_t* Types, uint64_t* Bits) {
  TQuickEntry e;
  if (Count == 1) {
    if (!FrameValue(Args[First], A, e)) return false;
    Types[0] = e.Type;
    Bits[0] = e.Bits;
    return true;
  }
  for (int i = 0; i < Count; ++i) {
    if (!FrameValue(Args[First + static_cast<size_t>(i)], A, e)) return false;
    Types[i] = e.Type;
    Bits[i] = e.Bits;
  }
  return true;
}

}  // namespace

// The store of an assignment in the frame: a plain "v := e" into one of F's
// locals whose right side has a quick form without calls, or is F's own
// planned call or pair of calls.
std::unique_ptr<TFrameForm::TStore> TFrameForm::StoreOf(TScriptFunc* F, TScriptStatement* S, bool& Later) {
  auto* a = dynamic_cast<TAssignStatement*>(S);
  if (!a) return nullptr;
  if (a->fQuickState == 0) {
    Later = true;
    return nullptr;
  }
  TExVariables* vars = F->LocalVars;
  TExVariable* const* slots = vars->Slots();
  const int n = vars->Count();
  const bool calls = a->fQuickState == 3;
  if ((a->fQuickState != 1 && !calls) || a->Operation != eoNone || !a->fQuickIndex.empty()) return nullptr;
  auto st = std::make_unique<TFrameForm::TStore>();
  st->Statement = a;
  st->TargetVar = a->fQuickTarget;
  st->Target = -1;
  for (int k = 0; k < n; ++k)
    if (slots[k] == a->fQuickTarget) st->Target = k;
  if (st->Target < 0) return nullptr;
  TScriptExpression& r = *a->Right;
  if (!calls) return FrameItems(r.fQuick.data(), r.fQuick.size(), slots, n, st->Value) ? std::move(st) : nullptr;
  if (r.fCallShape == TScriptExpression::csNone || r.fAppendTarget) return nullptr;
  const std::vector<TQuickItem>& q = r.fCallForm;
  const uint16_t* arg = r.fPlanArgs.data();
  // The calls in order: the planned first, for a pair the second just
  // before the operation; each with its arguments' items.
  std::vector<int> at{r.fPlanCalls[0]};
  if (r.fCallShape == TScriptExpression::csPair) at.push_back(static_cast<int>(q.size()) - 2);
  size_t used = 0;
  for (const int c : at) {
    if (q[static_cast<size_t>(c)].Func != F) return nullptr;
    const int count = q[static_cast<size_t>(c)].Count;
    for (int i = 0; i < count; ++i) {
      const int from = arg[used + static_cast<size_t>(i)];
      const int to = i + 1 < count ? arg[used + static_cast<size_t>(i) + 1] : c;
      st->Args.emplace_back();
      if (!FrameItems(q.data() + from, static_cast<size_t>(to - from), slots, n, st->Args.back())) return nullptr;
    }
    used += static_cast<size_t>(count);
  }
  return st;
}

std::unique_ptr<TFrameForm> TFrameForm::Of(TScriptFunc* F, TScriptStatement* S, bool& Later) {
  Later = false;
  if (!F->LocalVars || F->LocalVars->Count() > kFrameSlots) return nullptr;
  // The locals must be plain slots: no host hooks, records or classes.
  TExVariable* const* slots = F->LocalVars->Slots();
  for (int k = 0; k < F->LocalVars->Count(); ++k) {
    const TExVariable* v = slots[k];
    if (v->fOnGetVar || v->fOnSetVar || v->IsRecord || v->FMetaObject) return nullptr;
  }
  auto form = std::make_unique<TFrameForm>();
  if (auto* c = dynamic_cast<TIfStatement*>(S)) {
    if (!c->Condition || c->Condition->fQuick.empty() || !c->StThen) return nullptr;
    const std::vector<TQuickItem>& q = c->Condition->fQuick;
    if (!FrameItems(q.data(), q.size(), slots, F->LocalVars->Count(), form->fCondition)) return nullptr;
    form->fIf = c;
    form->fThen = StoreOf(F, c->StThen.get(), Later);
    if (!form->fThen) return nullptr;
    if (c->StElse) {
      form->fElse = StoreOf(F, c->StElse.get(), Later);
      if (!form->fElse) return nullptr;
    }
    return form;
  }
  form->fThen = StoreOf(F, S, Later);
  return form->fThen ? std::move(form) : nullptr;
}

void TFrameForm::Run(THtScriptParser* P, TFrameActivation& A) const {
  TStatementNestingGuard nesting(P);
  const TStore* s = fThen.get();
  if (fIf) {
    TQuickEntry c;
    if (!FrameValue(fCondition, A, c) || c.Type != varBoolean) {
      A.Spill();
      fIf->Run();
      return;
    }
    P->CurrentExpression = fIf->Condition.get();
    P->fDebugLastExecutedPos = fIf->Condition->ScriptPos;
    if (!c.Bits) s = fElse.get();
    if (!s) return;
  }
  RunStore(P, A, *s);
}

void TFrameForm::RunStore(THtScriptParser* P, TFrameActivation& A, const TStore& S) const {
  TAssignStatement& a = *S.Statement;
  TScriptExpression& r = *a.Right;
  if (S.Args.empty()) {
    TQuickEntry v;
    if (FrameValue(S.Value, A, v) && StoresAsIs<false>(S.TargetVar, v.Type)) {
      P->CurrentExpression = &r;
      P->fDebugLastExecutedPos = r.ScriptPos;
      A.Types[S.Target] = v.Type;
      A.Bits[S.Target] = v.Bits;
      return;
    }
    A.Spill();
    a.Run();
    return;
  }
  // As RunCallQuick with RunSingleCall or RunCallPair, the arguments read
  // from the frame.
  const std::vector<TQuickItem>& q = r.fCallForm;
  const int n = static_cast<int>(q.size());
  const int first = r.fPlanCalls[0];
  const TQuickItem& f = q[static_cast<size_t>(first)];
  uint16_t types[kQuickDepth];
  uint64_t bits[kQuickDepth];
  if (!FrameArgs(S.Args, 0, f.Count, A, types, bits)) {
    A.Spill();
    a.Run();
    return;
  }
  r.fAppended = false;
  P->CurrentExpression = &r;
  P->fDebugLastExecutedPos = r.ScriptPos;
  Variant done[2];
  int from = first + 1, count = 1;
  Variant value;
  try {
    if (!f.Func->RunScalars(P, types, bits, f.Count, done[0])) {
      A.Spill();
      a.Run();
      return;
    }
    if (r.fCallShape == TScriptExpression::csSingle) {
      value = std::move(done[0]);
      count = 0;
    } else {
      const TQuickItem& g = q[static_cast<size_t>(n - 2)];
      const uint16_t t = done[0].VarType();
      if (IsQuickScalar(t) && !P->DebugStops() &&
          FrameArgs(S.Args, static_cast<size_t>(f.Count), g.Count, A, types, bits)) {
        P->CurrentExpression = &r;
        if (g.Func->RunScalars(P, types, bits, g.Count, done[1])) {
          TQuickEntry x{t, done[0].Bits(), nullptr};
          const TQuickEntry y{done[1].VarType(), done[1].Bits(), nullptr};
          if (IsQuickScalar(y.Type) && QuickBinary(q[static_cast<size_t>(n - 1)].Operation, x, y)) {
            value.SetScalar(x.Type, x.Bits);
            count = 0;
          } else {
            from = n - 1;
            count = 2;
          }
        }
      }
    }
  } catch (const Exception& e) {
    r.ExceptionRaised(P, e);
    throw;
  }
  if (count == 0) {
    const uint16_t t = value.VarType();
    if (!A.Spilled && IsQuickScalar(t) && !P->Halted() && StoresAsIs<false>(S.TargetVar, t)) {
      P->CurrentExpression = a.Left.get();
      A.Types[S.Target] = t;
      A.Bits[S.Target] = value.Bits();
      return;
    }
    A.Spill();
  } else {
    // The general way goes on after the calls that ran, on the slots.
    A.Spill();
    value = r.GoOnFrom(P, from, done, count);
  }
  a.StoreCalled(value);
}

}  // namespace ht
