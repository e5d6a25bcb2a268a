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
bool IsStrKind(int K) { return K == varOleStr || K == 72 || K == 74 || K == varString || K == varUString; }
bool IsNumericKind(int K) { return IsIntKind(K) || IsFloatTypeKind(K); }
bool IsUnknown(int K) { return K == varVariant || K == varUnknown; }

// The helper class that gives values of a kind their members.
const char16_t* HelperName(int K) {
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

bool TypeAccepts(int Expected, const TScriptClass* ExpectedClass, int Given, const TScriptClass* GivenClass) {
  if (Expected == varVariant) return true;
  if (Expected & varArray) return (Given & varArray) != 0;
  if (IsIntKind(Expected)) return IsIntKind(Given) || IsUnknown(Given);
  if (IsFloatTypeKind(Expected)) return IsFloatTypeKind(Given) || IsUnknown(Given);
  if (Expected == varDate) return Given == varDate || IsUnknown(Given);
  if (Expected == varBoolean) return Given == varBoolean || IsUnknown(Given);
  if (IsStrKind(Expected)) return IsStrKind(Given) || IsUnknown(Given);
  if (Expected == varObject || Expected == 73) {
    // An integer goes only as the constant nil, which the caller lets pass.
    if (Given != varEmpty && Given != varObject && !IsUnknown(Given)) return false;
    if (ExpectedClass && GivenClass && ExpectedClass->ClassPtr && GivenClass->ClassPtr)
      return GivenClass->ClassPtr->InheritsFrom(ExpectedClass->ClassPtr);
    return true;
  }
  if (Expected == varRecord) return Given == varObject;
  return false;
}

void TScriptExpression::TypeCheck(PHtTypeStackItem ResultType) {
  std::vector<THtTypeStackItem> st;
  THtScriptUnit* unit = ScriptUnit ? ScriptUnit : fParser->MainUnit;
  auto warn = [&](const TExItem& It, const String& Msg, THtWarningType Type) {
    if (unit) unit->AddWarning(Msg, Line, It.ScriptPos.X, It.ScriptPos.Y, Type);
  };
  auto pop = [&](int N) {
    if (N > static_cast<int>(st.size())) throw ERangeError(u"Expression stack overflow");
    st.resize(st.size() - static_cast<size_t>(N));
  };
  auto notify = [&](size_t Index) {
    if (fParser->FOnExpressionCompile && !st.empty())
      fParser->FOnExpressionCompile(fParser, this, static_cast<int>(Index), &st.back());
  };
  // The argument check of a method against the N entries from First on.
  auto checkArgs = [&](const TExItem& It, TScriptFunc* F, size_t First, int N) {
    if (N < F->MinParamCount || (F->ParamCount >= 0 && N > F->ParamCount)) {
      warn(It, Format(SParamCountMismatch, {F->Name()}) + u" " + F->Declaration, swtWarning);
      return;
    }
    for (int i = 0; i < N && F->ParamCount >= 0 && i < kMaxFuncParams; ++i) {
      const THtTypeStackItem& a = st[First + static_cast<size_t>(i)];
      const TFuncParam& p = F->Params[i];
      // nil is the integer constant 0.
      const bool isNil = a.VarType == varInteger && !a.ConstValue.IsNull() && a.ConstValue.AsInt64() == 0 &&
                         (p.ParamType == varObject || p.ParamType == 73);
      if (!isNil && !TypeAccepts(p.ParamType, p.ParamClass, a.VarType, a.ClassType))
        warn(It, Format(SIncompatibleMethodParam, {F->Name(), VarTypeName(p.ParamType), VarTypeName(a.VarType)}),
             swtWarning);
    }
  };

  for (size_t k = 0; k < FItems.size(); ++k) {
    TExItem& it = FItems[k];
    const String name = it.MethodName ? *it.MethodName : String();
    if (it.ItemType == xtFunction && it.FuncType == ftFunction && !it.Func)
      warn(it, Format(SFunctionNotFound, {name}), swtWarning);
    switch (it.ItemType) {
      case xtOperation: {
        const TExOperation op = it.Operation;
        if (op == eoNot || op == eoRef || op == eoAddress || op == eoUnarMinus || op == eoNone) break;
        if (op == eoPlus) {
          if (st.size() < 2) {
            warn(it, SExpressionExpected, swtError);
          } else {
            THtTypeStackItem& l = st[st.size() - 2];
            const THtTypeStackItem& r = st.back();
            if ((IsNumericKind(l.VarType) && IsStrKind(r.VarType)) || (IsStrKind(l.VarType) && IsNumericKind(r.VarType)))
              warn(it, u"Addition is not applicable to string and integer", swtError);
            if (l.VarType == varObject || r.VarType == varObject)
              warn(it, u"Addition is not applicable to objects", swtError);
            if (l.ConstValue.IsNull() || r.ConstValue.IsNull()) {
              l.ConstValue = Variant::Null();
            } else {
              try {
                l.ConstValue = VarAdd(l.ConstValue, r.ConstValue);
              } catch (const Exception&) {
                l.ConstValue = Variant::Null();
              }
            }
          }
        }
        if (st.empty()) {
          warn(it, SExpressionExpected, swtError);
          break;
        }
        pop(1);
        // Comparisons, in and is give a Boolean.
        if ((op >= eoEq && op <= eoLessEq) || op == eoIs || op == eoIn || op == eoNotIn) {
          if (!st.empty()) st.back() = TypeOf(varBoolean, nullptr);
        }
        break;
      }
      case xtString:
        // A Null constant is a literal without text.
        st.push_back(Literal(varString, it.StringValue ? Variant(*it.StringValue) : Variant::Null()));
        break;
      case xtInteger: st.push_back(Literal(varInteger, Variant(it.IntValue))); break;
      case xtInt64: st.push_back(Literal(varInt64, Variant(it.Int64Value))); break;
      case xtFloat: st.push_back(Literal(varDouble, Variant(it.FloatValue))); break;
      case xtBoolean: st.push_back(Literal(varBoolean, Variant(it.BoolValue))); break;
      case xtVar: {
        TExVariable* v = it.Variable;
        // A variable declared without a type holds any value.
        const int type = v && v->fDataType ? v->fDataType : varVariant;
        THtTypeStackItem t = TypeOf(type, type == varObject && v ? v->fDataClass : nullptr);
        if (t.ClassType) t.MetaObject = v->FMetaObject ? v->FMetaObject : MetaOf(t.ClassType);
        it.ContextType = type;
        it.ContextClass = t.ClassType;
        st.push_back(std::move(t));
        notify(k);
        break;
      }
      case xtClass: st.push_back(TypeOf(varClassRef, it.ScriptClass)); break;
      case xtProcRef: st.push_back(TypeOf(varObject, nullptr)); break;
      case xtStatement: st.push_back(TypeOf(varUnknown, nullptr)); break;
      case xtFunction: {
        const int n = it.ParamCount < 0 ? 0 : it.ParamCount;
        if (n > static_cast<int>(st.size())) throw ERangeError(u"Expression stack overflow");
        const size_t first = st.size() - static_cast<size_t>(n);
        std::vector<int> kinds;
        for (int i = 0; i < n; ++i) kinds.push_back(st[first + static_cast<size_t>(i)].VarType);
        if (it.FuncType == ftFunction) {
          TScriptFunc* f = it.Func;
          THtTypeStackItem r;
          bool push = !f || f->ResultType != 0;
          if (f && f->ResultType) r = TypeOf(f->ResultType, f->ResultClass);
          if (f && f->FunName == u"_createarray") {
            r = TypeOf(varArray | varVariant, nullptr);
            for (int i = 0; i < n; ++i) {
              const THtTypeStackItem& a = st[first + static_cast<size_t>(i)];
              r.ArrayTypes.push_back(TypeOf(a.VarType, a.ClassType));
            }
            push = true;
          }
          pop(n);
          if (push) st.push_back(std::move(r));
          break;
        }
        if (it.ScriptClass) {
          // A call on a class name: no object entry below the arguments.
          TScriptClass* c = it.ScriptClass;
          TScriptFunc* m = c->FindMethod(name, kinds, true);
          if (!m) m = c->FindMethod(name, false, true);
          if (!m) warn(it, Format(SMethodNotFoundInClass, {name, c->Declaration}), swtWarning);
          else checkArgs(it, m, first, n);
          pop(n);
          THtTypeStackItem r;
          if (m && m->IsConstructor) {
            r = TypeOf(m->ResultType ? m->ResultType : varObject, c);
            r.MetaObject = MetaOf(c);
            if (r.MetaObject) r.MetaObject->CheckMethod(this, m, &st, Line, &it, &r);
          } else if (m && m->ResultType) {
            r = TypeOf(m->ResultType, m->ResultClass);
          }
          st.push_back(std::move(r));
          break;
        }
        if (first == 0) throw ERangeError(u"Expression stack overflow");
        THtTypeStackItem obj = st[first - 1];
        THtTypeStackItem r;
        if (obj.VarType == varObject && obj.ClassType) {
          TScriptClass* c = obj.ClassType;
          it.ContextType = varObject;
          it.ContextClass = c;
          THtClassProperty* p = name == u"[" ? c->FindDefaultProperty(kinds.empty() ? 0 : kinds[0]) : c->FindProperty(name);
          TScriptFunc* m = nullptr;
          if (p) {
            if (static_cast<int>(p->IndexTypes.size()) != n) {
              warn(it, Format(SParamCountMismatch, {name}), swtWarning);
            } else {
              for (int i = 0; i < n; ++i)
                if (!TypeAccepts(p->IndexTypes[static_cast<size_t>(i)], nullptr, kinds[static_cast<size_t>(i)], nullptr))
                  warn(it,
                       Format(SIncompatiblePropertyIndex,
                              {p->Name, VarTypeName(p->IndexTypes[static_cast<size_t>(i)]),
                               VarTypeName(kinds[static_cast<size_t>(i)])}),
                       swtWarning);
            }
            r = TypeOf(p->ResultType, p->ResultClass);
          } else {
            m = c->FindMethod(name, kinds, false);
            if (!m) m = c->FindMethod(name, false, true);
            if (!m) {
              const bool accepted = obj.MetaObject && obj.MetaObject->CheckMethod(this, nullptr, &st, Line, &it, &r);
              if (!accepted) warn(it, Format(SMethodNotFoundInClass, {name, c->Declaration}), swtWarning);
            } else {
              checkArgs(it, m, first, n);
              if (obj.MetaObject) obj.MetaObject->CheckMethod(this, m, &st, Line, &it, &r);
              if (m->ResultType) {
                r = TypeOf(m->ResultType, m->ResultClass);
                r.MetaObject = MetaOf(m->ResultClass);
              }
            }
          }
          if (!r.MetaObject) r.MetaObject = MetaOf(r.ClassType);
          pop(n + 1);
          st.push_back(std::move(r));
          notify(k);
          break;
        }
        pop(n + 1);
        const int t = obj.VarType;
        if (t == varObject || (t & varArray) || IsUnknown(t) || t == varClassRef) {
          // Not known until the script runs.
        } else if (name == u"[" && IsStrKind(t)) {
          r = TypeOf(varUString, nullptr);  // a character
        } else {
          const char16_t* hn = HelperName(t);
          TScriptClass* helper = hn ? fParser->FindTypeHelperClass(hn) : nullptr;
          if (!helper) {
            warn(it, Format(u"No ordinal helper for type %s", {VarTypeName(t)}), swtWarning);
          } else {
            it.ContextType = t;
            it.ContextClass = helper;
            if (THtClassProperty* p = helper->FindProperty(name)) {
              r = TypeOf(p->ResultType, p->ResultClass);
            } else {
              TScriptFunc* m = helper->FindMethod(name, kinds, false);
              if (!m) m = helper->FindMethod(name, false, true);
              if (!m) warn(it, Format(SMethodNotFoundInClass, {name, helper->Declaration}), swtWarning);
              else if (m->ResultType) r = TypeOf(m->ResultType, m->ResultClass);
            }
          }
        }
        st.push_back(std::move(r));
        break;
      }
      default: break;  // xtNone, xtBracket
    }
  }
  if (ResultType && !st.empty()) *ResultType = st.back();
}

}  // namespace ht
