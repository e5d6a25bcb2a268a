// Storing a value into the target of an assignment.
#include "base/exceptions.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"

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

bool TScriptExpression::AssignToVariable(Variant& Value) {
  // What Calc would do for this target, less what has no effect here: no
  // items run before the store, and a debugger does not stop at a target.
  if (!fCompiled || FItems.size() != 1 || fAssignOperation != eoNone) return false;
  TExVariable* v = FItems[0].ItemType == xtVar ? FItems[0].Variable : nullptr;
  // A record value is copied for the variable: AssignTarget does that.
  if (!v || Value.VarType() == varObject) return false;
  THtScriptParser* p = fParser ? fParser : Parser();
  p->CurrentExpression = this;
  if (p->Halted()) return true;
  // A number of the slot's own kind into a slot without a record, class
  // information or write hook: what SetValue would do, without its steps.
  const uint16_t t = Value.VarType();
  if ((t == varInteger || t == varDouble) && (v->fDataType == t || v->fDataType == varEmpty || v->fDataType == varVariant) &&
      !v->IsRecord && !v->FMetaObject && !v->HasSetHook()) {
    v->FValue.SetScalar(t, Value.Bits());
    return true;
  }
  try {
    v->SetValue(std::move(Value));
  } catch (const Exception& e) {
    ExceptionRaised(p, e);
    throw;
  }
  return true;
}

void TScriptExpression::AssignTarget() {
  if (FItems.empty()) fParser->RaiseRuntimeError(SVariableOrPropertyExpected);
  TExItem& target = FItems.back();
  if (target.ItemType == xtVar && target.Variable) {
    TExVariable* v = target.Variable;
    if (fAssignOperation == eoNone && LiveObjectOrNil(AssignVar) &&
        AssignVar.VObject()->ClassType() == THtRecordWrapper::StaticClass())
      // Records are values: the variable gets a copy of its own.
      v->SetAsObject(new THtRecordWrapper(static_cast<THtRecordWrapper*>(AssignVar.VObject())->Data));
    else if (fAssignOperation == eoNone)
      v->SetValue(std::move(AssignVar));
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
  const String name = Item.MethodName ? *Item.MethodName : String();
  // As for reading a member: only an object value has members; a number is
  // no object, whatever it holds.
  if (holder->FValue.VarType() != varObject && !holder->FValue.IsEmpty() && !holder->FValue.IsNull())
    fParser->RaiseRuntimeErrorFmt(SObjectInstanceExpectedMethod, {name});
  TObject* o = holder->GetAsObject();
  const int objPos = RunStackCount - 1 - n;
  Variant newValue = AssignVar;
  if (fAssignOperation != eoNone) {
    // "o.P += v": the member's value through the member call, combined.
    const int saved = RunStackCount;
    const Variant current = CallNativeMember(Item, o, objPos, n, holder);
    RunStackCount = saved;
    newValue = Combine(fAssignOperation, current, newValue);
  }
  const TClass* c = o->ClassType();
  if (TScriptClass* g = fParser->FindGenericHandlerClass(c); g && g->GenericHandler()) {
    Variant v = newValue;
    if (g->GenericHandler()(fParser, o, name, RunStack, RunStackCount - 1, n, true, v)) return;
  }
  TScriptClass* sc = ClassOfObject(c);
  TScriptFunc* setter = nullptr;
  if (name == u"[") {
    const int kind = n > 0 ? RunStack[static_cast<size_t>(objPos + 1)]->FValue.VarType() : 0;
    THtClassProperty* p = sc->FindDefaultProperty(kind);
    if (!p) fParser->RaiseRuntimeErrorFmt(SNoDefaultProperty, {String(c->ClassName())});
    setter = p->Setter;
  } else if (TScriptFunc* f = sc->FindMethod(name + u"__set", false, true)) {
    setter = f;
  } else if (THtClassProperty* p = sc->FindProperty(name)) {
    if (p->Setter) {
      setter = p->Setter;
    } else if (n > 0 && p->Member && p->ResultType == varObject) {
      // "o.List[i] := v" on a plain member holding an object sets that
      // object's default property.
      o = p->Member->Getter(o).AsObject();
      setter = DefaultPropertyOf(o, RunStack[static_cast<size_t>(objPos + 1)]->FValue.VarType())->Setter;
      if (!setter) fParser->RaiseRuntimeErrorFmt(SNoDefaultProperty, {String(o->ClassName())});
    } else if (p->SetterField && n == 0) {
      AssignRttiMember(fParser, o, *p->SetterField, newValue);
      return;
    }
  }
  if (!setter) fParser->RaiseRuntimeErrorFmt(SPropertyNotFound, {name});
  // The value goes after the index arguments.
  EnsureRoom(1);
  TExVariable* v = TempSlot(RunStackCount);
  v->FValue = newValue;
  ++RunStackCount;
  Variant res;
  setter->Run(fParser, o, RunStack, RunStackCount - 1, n + 1, res);
  --RunStackCount;
}

}  // namespace ht
