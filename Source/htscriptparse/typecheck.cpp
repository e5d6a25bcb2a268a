// The tolerant type check: the postfix items walked with a stack of static
// types. Problems become warnings of the unit (an editor shows them); the
// check also folds constant additions, records the declared types of
// variables in their items and reports each variable and member to the
// host.
#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

namespace {

bool IsIntKind(int K) { return K == varSmallint || K == varInteger || (K >= varShortInt && K <= varUInt64); }
bool IsFloatTypeKind(int K) { return K == varSingle || K == varDouble || K == varCurrency || K == varExtended; }
// Members of a family are interchangeable for the check, so a value of one string kind passes
// where another is expected.
bool IsStrKind(int K) { return K == varOleStr || K == 72 || K == 74 || K == varString || K == varUString; }
bool IsNumericKind(int K) { return IsIntKind(K) || IsFloatTypeKind(K); }
// A value of either kind has a type that is settled only at run time, so the scalar branches of
// TypeAccepts let it through.
bool IsUnknown(int K) { return K == varVariant || K == varUnknown; }

// The helper class that gives values of a kind their members.
const char16_t* HelperName(int K) {
  // All integer widths share one helper, so a varInt64 value finds its members in "integer". Kinds
  // without a row, such as varBoolean or varDate, give nullptr, which ValueMember turns into a
  // warning.
  if (IsIntKind(K)) return u"integer";
  if (K == varSingle) return u"single";
  if (K == varDouble) return u"double";
  if (K == varOleStr || K == varString || K == varUString) return u"string";
  return nullptr;
}

THtTypeStackItem TypeOf(int VarType, TScriptClass* Class) {
  THtTypeStackItem t;
  t.VarType = VarType;
  t.ClassType = Class;
  return t;
}

THtTypeStackItem Literal(int VarType, Variant V) {
  // The constant stays on the stack entry so that Operation can fold it and CheckArgs can
  // recognise nil. Entries made by TypeOf alone carry no constant.
  THtTypeStackItem t = TypeOf(VarType, nullptr);
  t.ConstValue = std::move(V);
  return t;
}

std::shared_ptr<IScriptMetaClass> MetaOf(const TScriptClass* C) {
  if (!C) return nullptr;
  const CScriptMetaClass& m = C->ScriptMetaClass();
  return m ? m() : nullptr;
}

}  // namespace

// Kinds are matched by family, not by exact value: varSmallint fits varInt64, but varInteger does
// not fit varDouble. An expected kind that no branch handles is refused.
bool TypeAccepts(int Expected, const TScriptClass* ExpectedClass, int Given, const TScriptClass* GivenClass) {
  if (Expected == varVariant) return true;
  // The array flag is tested before the families because they compare whole kind values, which a
  // kind combined with varArray would not equal. Element types are not compared.
  if (Expected & varArray) return (Given & varArray) != 0;
  if (IsIntKind(Expected)) return IsIntKind(Given) || IsUnknown(Given);
  if (IsFloatTypeKind(Expected)) return IsFloatTypeKind(Given) || IsUnknown(Given);
  if (Expected == varDate) return Given == varDate || IsUnknown(Given);
  if (Expected == varBoolean) return Given == varBoolean || IsUnknown(Given);
  if (IsStrKind(Expected)) return IsStrKind(Given) || IsUnknown(Given);
  if (Expected == varObject || Expected == 73) {
    // An integer goes only as the constant nil, which the caller lets pass.
    if (Given != varEmpty && Given != varObject && !IsUnknown(Given)) return false;
    // Inheritance is decided only when both sides name a class with a ClassPtr. If either is
    // missing, the object is accepted.
    if (ExpectedClass && GivenClass && ExpectedClass->ClassPtr && GivenClass->ClassPtr)
      return GivenClass->ClassPtr->InheritsFrom(ExpectedClass->ClassPtr);
    return true;
  }
  if (Expected == varRecord) return Given == varObject;
  return false;
}

namespace {

// One walk of an expression's items with the stack of their static types.
class TTypeWalk {
 public:
  // An expression without its own unit reports to the parser's main unit, so fParser must be set
  // by then.
  explicit TTypeWalk(TScriptExpression& E)
      : fE(E), fParser(E.fParser), fUnit(E.ScriptUnit ? E.ScriptUnit : E.fParser->MainUnit) {}

  // Items must be passed in order from index 0, because each one works on the entries its
  // predecessors left in fSt.
  void Item(size_t K);
  const std::vector<THtTypeStackItem>& Stack() const { return fSt; }

 private:
  void Warn(const TExItem& It, const String& Msg, THtWarningType Type) {
    if (fUnit) fUnit->AddWarning(Msg, fE.Line, It.ScriptPos.X, It.ScriptPos.Y, Type);
  }
  // Asking for more entries than exist means the item list is unbalanced. That raises an exception
  // instead of a warning, since no later type could be relied on.
  void Pop(int N) {
    if (N > static_cast<int>(fSt.size())) throw ERangeError(u"Expression stack overflow");
    fSt.resize(fSt.size() - static_cast<size_t>(N));
  }
  // Reports the entry on top, the type of item Index, to the host.
  void Notify(size_t Index) {
    // The handler gets a pointer into fSt itself, which holds only during the call: a later push
    // may move the entries.
    if (fParser->FOnExpressionCompile && !fSt.empty())
      fParser->FOnExpressionCompile(fParser, &fE, static_cast<int>(Index), &fSt.back());
  }
  // First is an index into fSt, so this has to run before the caller pops the arguments.
  void CheckArgs(const TExItem& It, TScriptFunc* F, size_t First, int N);
  void Operation(const TExItem& It);
  void Variable(TExItem& It, size_t K);
  // Calls: of a routine by name, of a class's own method, of a member of
  // an object of a known class, of a member of another value (its helper).
  void Call(TExItem& It, size_t K);
  void RoutineCall(TExItem& It, size_t First, int N);
  void ClassCall(TExItem& It, const String& Name, const std::vector<int>& Kinds, size_t First, int N);
  void ObjectMember(TExItem& It, const THtTypeStackItem& Obj, const String& Name, const std::vector<int>& Kinds,
                    size_t First, int N, size_t K);
  THtTypeStackItem PropertyType(const TExItem& It, THtClassProperty* P, const String& Name,
                                const std::vector<int>& Kinds, int N);
  THtTypeStackItem ValueMember(TExItem& It, int T, const String& Name, const std::vector<int>& Kinds);

  TScriptExpression& fE;
  THtScriptParser* fParser;
  THtScriptUnit* fUnit;
  // The last element is the top. Arguments lie in call order, with the object of a member call
  // directly below the first one.
  std::vector<THtTypeStackItem> fSt;
};

// The argument check of a method against the N entries from First on.
void TTypeWalk::CheckArgs(const TExItem& It, TScriptFunc* F, size_t First, int N) {
  // A negative ParamCount means no upper limit. With a minimum of 1 and a ParamCount of 3, a call
  // with 4 arguments warns and its types are not looked at.
  if (N < F->MinParamCount || (F->ParamCount >= 0 && N > F->ParamCount)) {
    Warn(It, Format(SParamCountMismatch, {F->Name()}) + u" " + F->Declaration, swtWarning);
    return;
  }
  // Without a fixed ParamCount there are no declared types to compare, so the loop does not run.
  // kMaxFuncParams keeps the index within Params.
  for (int i = 0; i < N && F->ParamCount >= 0 && i < kMaxFuncParams; ++i) {
    const THtTypeStackItem& a = fSt[First + static_cast<size_t>(i)];
    const TFuncParam& p = F->Params[i];
    // nil is the integer constant 0.
    const bool isNil = a.VarType == varInteger && !a.ConstValue.IsNull() && a.ConstValue.AsInt64() == 0 &&
                       (p.ParamType == varObject || p.ParamType == 73);
    // A literal 0 passed to a varObject parameter counts as nil and passes. An integer variable
    // has a Null constant, so it goes to TypeAccepts and gets the warning.
    if (!isNil && !TypeAccepts(p.ParamType, p.ParamClass, a.VarType, a.ClassType))
      Warn(It, Format(SIncompatibleMethodParam, {F->Name(), VarTypeName(p.ParamType), VarTypeName(a.VarType)}),
           swtWarning);
  }
}

void TTypeWalk::Item(size_t K) {
  TExItem& it = fE.FItems[K];
  // An unresolved routine is only reported here; RoutineCall still pushes an entry for it, so the
  // items that follow find the stack depth they expect.
  if (it.ItemType == xtFunction && it.FuncType == ftFunction && !it.Func)
    Warn(it, Format(SFunctionNotFound, {it.MethodName ? *it.MethodName : String()}), swtWarning);
  switch (it.ItemType) {
    case xtOperation: Operation(it); break;
    case xtString:
      // A Null constant is a literal without text.
      fSt.push_back(Literal(varString, it.StringValue ? Variant(*it.StringValue) : Variant::Null()));
      break;
    case xtInteger: fSt.push_back(Literal(varInteger, Variant(it.IntValue))); break;
    case xtInt64: fSt.push_back(Literal(varInt64, Variant(it.Int64Value))); break;
    case xtFloat: fSt.push_back(Literal(varDouble, Variant(it.FloatValue))); break;
    case xtBoolean: fSt.push_back(Literal(varBoolean, Variant(it.BoolValue))); break;
    case xtVar: Variable(it, K); break;
    case xtClass: fSt.push_back(TypeOf(varClassRef, it.ScriptClass)); break;
    // With no class attached, a member call on this entry goes to ValueMember, which leaves the
    // type open.
    case xtProcRef: fSt.push_back(TypeOf(varObject, nullptr)); break;
    case xtStatement: fSt.push_back(TypeOf(varUnknown, nullptr)); break;
    case xtFunction: Call(it, K); break;
    default: break;  // xtNone, xtBracket
  }
}

// A binary operator consumes the right operand and leaves its result in the left operand's entry,
// so the depth drops by one.
void TTypeWalk::Operation(const TExItem& It) {
  const TExOperation op = It.Operation;
  // These take one operand or none, so the depth must stay as it is.
  if (op == eoNot || op == eoRef || op == eoAddress || op == eoUnarMinus || op == eoNone) return;
  if (op == eoPlus) {
    if (fSt.size() < 2) {
      Warn(It, SExpressionExpected, swtError);
    } else {
      // Both references point into fSt and stay valid because nothing is pushed or popped until
      // the folding is done.
      THtTypeStackItem& l = fSt[fSt.size() - 2];
      const THtTypeStackItem& r = fSt.back();
      if ((IsNumericKind(l.VarType) && IsStrKind(r.VarType)) || (IsStrKind(l.VarType) && IsNumericKind(r.VarType)))
        Warn(It, u"Addition is not applicable to string and integer", swtError);
      if (l.VarType == varObject || r.VarType == varObject) Warn(It, u"Addition is not applicable to objects", swtError);
      // Only two constants fold: for 2 + 3 the left entry's constant becomes 5 and the Pop below
      // drops the entry of the 3. With a variable on either side the sum is marked as not
      // constant.
      if (l.ConstValue.IsNull() || r.ConstValue.IsNull()) {
        l.ConstValue = Variant::Null();
      } else {
        try {
          l.ConstValue = VarAdd(l.ConstValue, r.ConstValue);
        } catch (const Exception&) {
          // Constants that cannot be added make the sum non-constant, and the walk goes on.
          l.ConstValue = Variant::Null();
        }
      }
    }
  }
  // Checked ahead of Pop, which would throw on an empty stack and end the walk instead of leaving
  // a warning.
  if (fSt.empty()) {
    Warn(It, SExpressionExpected, swtError);
    return;
  }
  Pop(1);
  // Comparisons, in and is give a Boolean.
  if ((op >= eoEq && op <= eoLessEq) || op == eoIs || op == eoIn || op == eoNotIn)
    if (!fSt.empty()) fSt.back() = TypeOf(varBoolean, nullptr);
}

// Besides pushing the type, this stores it in the item's ContextType and ContextClass, so the walk
// changes the expression it checks.
void TTypeWalk::Variable(TExItem& It, size_t K) {
  TExVariable* v = It.Variable;
  // A variable declared without a type holds any value.
  const int type = v && v->fDataType ? v->fDataType : varVariant;
  THtTypeStackItem t = TypeOf(type, type == varObject && v ? v->fDataClass : nullptr);
  // A class is present only if v is, so v needs no test here. The variable's own meta object takes
  // precedence over the one its class supplies.
  if (t.ClassType) t.MetaObject = v->FMetaObject ? v->FMetaObject : MetaOf(t.ClassType);
  It.ContextType = type;
  It.ContextClass = t.ClassType;
  fSt.push_back(std::move(t));
  // Has to follow the push, because Notify reports whatever entry is on top.
  Notify(K);
}

void TTypeWalk::Call(TExItem& It, size_t K) {
  const String name = It.MethodName ? *It.MethodName : String();
  const int n = It.ParamCount < 0 ? 0 : It.ParamCount;
  // Compared before the subtraction, which is unsigned and would wrap round. With 5 entries and 2
  // arguments, first is 3 and the object, if the call has one, is at index 2.
  if (n > static_cast<int>(fSt.size())) throw ERangeError(u"Expression stack overflow");
  const size_t first = fSt.size() - static_cast<size_t>(n);
  if (It.FuncType == ftFunction) {
    RoutineCall(It, first, n);
    return;
  }
  std::vector<int> kinds;
  for (int i = 0; i < n; ++i) kinds.push_back(fSt[first + static_cast<size_t>(i)].VarType);
  // A call on a class name has no object entry, so it must branch off before the entry below the
  // arguments is read.
  if (It.ScriptClass) {
    ClassCall(It, name, kinds, first, n);
    return;
  }
  if (first == 0) throw ERangeError(u"Expression stack overflow");
  // A copy is needed: the entry is removed from fSt before its type is last used.
  const THtTypeStackItem obj = fSt[first - 1];
  if (obj.VarType == varObject && obj.ClassType) {
    ObjectMember(It, obj, name, kinds, first, n, K);
    return;
  }
  Pop(n + 1);
  fSt.push_back(ValueMember(It, obj.VarType, name, kinds));
}

// Pushes an entry only if the routine has a result or was not found; a procedure just removes its
// arguments. Argument counts and types are not checked here.
void TTypeWalk::RoutineCall(TExItem& It, size_t First, int N) {
  TScriptFunc* f = It.Func;
  THtTypeStackItem r;
  bool push = !f || f->ResultType != 0;
  if (f && f->ResultType) r = TypeOf(f->ResultType, f->ResultClass);
  // The result records one type per argument, so 1 and 'a' give ArrayTypes of varInteger and
  // varString. They must be collected before the arguments are popped.
  if (f && f->FunName == u"_createarray") {
    r = TypeOf(varArray | varVariant, nullptr);
    for (int i = 0; i < N; ++i) {
      const THtTypeStackItem& a = fSt[First + static_cast<size_t>(i)];
      r.ArrayTypes.push_back(TypeOf(a.VarType, a.ClassType));
    }
    push = true;
  }
  Pop(N);
  if (push) fSt.push_back(std::move(r));
}

// A call on a class name: no object entry below the arguments.
void TTypeWalk::ClassCall(TExItem& It, const String& Name, const std::vector<int>& Kinds, size_t First, int N) {
  TScriptClass* c = It.ScriptClass;
  TScriptFunc* m = c->FindMethod(Name, Kinds, true);
  // The second lookup leaves out the argument kinds. A method that exists but was called with the
  // wrong arguments is then reported by CheckArgs with the details, not as missing.
  if (!m) m = c->FindMethod(Name, false, true);
  if (!m)
    Warn(It, Format(SMethodNotFoundInClass, {Name, c->Declaration}), swtWarning);
  else
    CheckArgs(It, m, First, N);
  Pop(N);
  THtTypeStackItem r;
  if (m && m->IsConstructor) {
    // The result has the class the constructor was called on, not the method's ResultClass, so
    // calling an inherited constructor gives the derived class.
    r = TypeOf(m->ResultType ? m->ResultType : varObject, c);
    r.MetaObject = MetaOf(c);
    if (r.MetaObject) r.MetaObject->CheckMethod(&fE, m, &fSt, fE.Line, &It, &r);
  } else if (m && m->ResultType) {
    r = TypeOf(m->ResultType, m->ResultClass);
  }
  // Pushed even if the method is missing or has no result, unlike in RoutineCall.
  fSt.push_back(std::move(r));
}

void TTypeWalk::ObjectMember(TExItem& It, const THtTypeStackItem& Obj, const String& Name,
                             const std::vector<int>& Kinds, size_t First, int N, size_t K) {
  TScriptClass* c = Obj.ClassType;
  It.ContextType = varObject;
  It.ContextClass = c;
  // Properties are looked up before methods. For "[" the kind of the first index selects the
  // default property, with 0 standing for no index.
  THtClassProperty* p = Name == u"[" ? c->FindDefaultProperty(Kinds.empty() ? 0 : Kinds[0]) : c->FindProperty(Name);
  THtTypeStackItem r;
  if (p) {
    r = PropertyType(It, p, Name, Kinds, N);
  } else {
    TScriptFunc* m = c->FindMethod(Name, Kinds, false);
    if (!m) m = c->FindMethod(Name, false, true);
    if (!m) {
      // A null method asks the meta object whether it knows the name itself. If it answers true,
      // there is no warning and r keeps what it filled in.
      const bool accepted = Obj.MetaObject && Obj.MetaObject->CheckMethod(&fE, nullptr, &fSt, fE.Line, &It, &r);
      if (!accepted) Warn(It, Format(SMethodNotFoundInClass, {Name, c->Declaration}), swtWarning);
    } else {
      CheckArgs(It, m, First, N);
      if (Obj.MetaObject) Obj.MetaObject->CheckMethod(&fE, m, &fSt, fE.Line, &It, &r);
      if (m->ResultType) {
        // A declared result type replaces anything CheckMethod wrote into r.
        r = TypeOf(m->ResultType, m->ResultClass);
        r.MetaObject = MetaOf(m->ResultClass);
      }
    }
  }
  // Fills in the meta object for property results too, so that the next member in a chain can
  // consult it; one already set is kept.
  if (!r.MetaObject) r.MetaObject = MetaOf(r.ClassType);
  // Removes the arguments and the object only now, since CheckArgs and CheckMethod above read them
  // from the stack.
  Pop(N + 1);
  fSt.push_back(std::move(r));
  Notify(K);
}

// A property read with N indexes: their count and kinds checked.
THtTypeStackItem TTypeWalk::PropertyType(const TExItem& It, THtClassProperty* P, const String& Name,
                                         const std::vector<int>& Kinds, int N) {
  if (static_cast<int>(P->IndexTypes.size()) != N) {
    Warn(It, Format(SParamCountMismatch, {Name}), swtWarning);
  } else {
    // Index classes are passed as nullptr, so object indexes are compared by kind alone.
    for (int i = 0; i < N; ++i) {
      const int want = P->IndexTypes[static_cast<size_t>(i)], given = Kinds[static_cast<size_t>(i)];
      if (!TypeAccepts(want, nullptr, given, nullptr))
        Warn(It, Format(SIncompatiblePropertyIndex, {P->Name, VarTypeName(want), VarTypeName(given)}), swtWarning);
    }
  }
  // The declared type is returned even after a warning, so one bad index does not disturb the
  // checks of the rest of the expression.
  return TypeOf(P->ResultType, P->ResultClass);
}

// A member of a value of kind T: through its type's helper, where the
// kind is known before the script runs.
THtTypeStackItem TTypeWalk::ValueMember(TExItem& It, int T, const String& Name, const std::vector<int>& Kinds) {
  THtTypeStackItem r;
  // The default entry is returned without a warning and the item's context is left untouched.
  if (T == varObject || (T & varArray) || IsUnknown(T) || T == varClassRef) return r;  // known at run time
  if (Name == u"[" && IsStrKind(T)) return TypeOf(varUString, nullptr);                 // a character
  const char16_t* hn = HelperName(T);
  TScriptClass* helper = hn ? fParser->FindTypeHelperClass(hn) : nullptr;
  if (!helper) {
    Warn(It, Format(u"No ordinal helper for type %s", {VarTypeName(T)}), swtWarning);
    return r;
  }
  // Recorded once the helper is known, whether or not the member is then found in it.
  It.ContextType = T;
  It.ContextClass = helper;
  if (THtClassProperty* p = helper->FindProperty(Name)) return TypeOf(p->ResultType, p->ResultClass);
  TScriptFunc* m = helper->FindMethod(Name, Kinds, false);
  if (!m) m = helper->FindMethod(Name, false, true);
  if (!m)
    Warn(It, Format(SMethodNotFoundInClass, {Name, helper->Declaration}), swtWarning);
  else if (m->ResultType)
    r = TypeOf(m->ResultType, m->ResultClass);
  return r;
}

}  // namespace

// Script problems end up as warnings, but the ERangeError of an unbalanced item list reaches the
// caller.
void TScriptExpression::TypeCheck(PHtTypeStackItem ResultType) {
  TTypeWalk walk(*this);
  for (size_t k = 0; k < FItems.size(); ++k) walk.Item(k);
  // The entry left on top is the type of the whole expression. ResultType may be null, and it is
  // not written if nothing remains, as after a lone procedure call.
  if (ResultType && !walk.Stack().empty()) *ResultType = walk.Stack().back();
}

}  // namespace ht
