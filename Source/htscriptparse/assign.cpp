// Storing a value into the target of an assignment.
#include "base/exceptions.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"

namespace ht {

namespace {

Variant Combine(TExOperation Op, const Variant& Current, const Variant& Value) {
  switch (Op) {
    case eoPlus: return VarAdd(Current, Value);
    case eoMinus: return VarSub(Current, Value);
    case eoMul: return VarMul(Current, Value);
    default: return Value;
  }
}

}  // namespace

void TScriptExpression::AssignTarget() {
  if (FItems.empty()) fParser->RaiseRuntimeError(SVariableOrPropertyExpected);
  TExItem& target = FItems.back();
  if (target.ItemType == xtVar && target.Variable) {
    TExVariable* v = target.Variable;
    if (fAssignOperation == eoNone)
      v->SetValue(AssignVar);
    else
      v->SetValue(Combine(fAssignOperation, v->GetValue(), AssignVar));
  } else if (target.ItemType == xtFunction) {
    AssignMember(target);
  } else {
    fParser->RaiseRuntimeError(SVariableOrPropertyExpected);
  }
}

void TScriptExpression::AssignMember(TExItem& Item) {
  const int n = Item.ParamCount < 0 ? 0 : Item.ParamCount;
  Need(n + 1);
  TExVariable* holder = RunStack[static_cast<size_t>(RunStackCount - 1 - n)];
  holder->NotifyGet();
  Variant& value = holder->FValue;
  if (value.IsArray()) {
    if (n == 0) fParser->RaiseRuntimeError(SArrayIndexExpected);
    TExVariable* idx = RunStack[static_cast<size_t>(RunStackCount - 1)];
    idx->NotifyGet();
    const int i = idx->FValue.AsInteger();
    if (i < value.ArrayLowBound() || i > value.ArrayHighBound())
      fParser->RaiseRuntimeError(SRangeCheckError);
    // In place: a named variable's own array changes, without coercion and
    // without its write hook. "a[i] += v" combines with the element.
    const Variant v = Combine(fAssignOperation, value.ArrayItem(i), AssignVar);
    value.PutArrayItem(i, v);
    return;
  }
  if (value.VarType() == varUString) {
    if (n == 0) fParser->RaiseRuntimeError(SStringIndexExpected);
    TExVariable* idx = RunStack[static_cast<size_t>(RunStackCount - 1)];
    idx->NotifyGet();
    const int64_t i = idx->FValue.AsInt64();
    String& s = value.UStringRef();
    // Only characters of the string can be written.
    if (i < 1 || i > static_cast<int64_t>(s.size())) fParser->RaiseRuntimeError(SRangeCheckError);
    const Variant v = fAssignOperation == eoNone
                          ? AssignVar
                          : Combine(fAssignOperation, Variant(String(1, s[static_cast<size_t>(i - 1)])), AssignVar);
    Char c;
    if (v.VarType() == varWord) {
      c = static_cast<Char>(v.Bits());
    } else {
      const String t = v.AsString();
      if (t.empty()) fParser->RaiseRuntimeError(SRangeCheckError);
      c = t[0];
    }
    s[static_cast<size_t>(i - 1)] = c;
    return;
  }
  holder->GetAsObject();
  // Members of native objects are written through the registration of
  // native classes; none is registered here.
  fParser->RaiseRuntimeErrorFmt(SPropertyNotFound, {Item.MethodName ? *Item.MethodName : String()});
}

}  // namespace ht
