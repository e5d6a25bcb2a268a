// What a script editor asks a parsed engine about a caret position: the
// expression item there, the enclosing routine, completion lists and the
// heading of the routine being called.
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/scriptvalues.h"
#include "htscriptparse/statements.h"

namespace ht {

namespace {

// The comparison is exact, so both strings must already be in lower case. An empty filter accepts
// everything; a name shorter than the filter is refused, as "ge" is for "get".
bool StartsWithLower(const String& LowerName, const String& LowerFilter) {
  return LowerFilter.empty() || LowerName.compare(0, LowerFilter.size(), LowerFilter) == 0;
}

void AddVariableLine(std::vector<String>& L, const TExVariable* V) {
  L.push_back(u"var " + V->Name + u": " + V->DataTypeAsString());
}

}  // namespace

bool THtScriptParser::GetExpressionAt(THtScriptUnit* AScriptUnit, int ScriptPos, TScriptExpression*& Ex,
                                      int& ItemIndex) {
  Ex = nullptr;
  std::vector<TScriptFunc*> funcs;
  ProcList->GetAll(funcs);
  // Routine bodies are searched first. The main body is tried only for the main unit, since Tree
  // belongs to that unit.
  for (TScriptFunc* f : funcs)
    if (!f->IsExternal && f->ScriptUnit == AScriptUnit && f->FindExpression(ScriptPos, Ex, ItemIndex)) return true;
  if (AScriptUnit == MainUnit && Tree) return Tree->FindExpression(ScriptPos, Ex, ItemIndex);
  return false;
}

bool THtScriptParser::GetFunctionAt(THtScriptUnit* AScriptUnit, int ScriptPos, TScriptFunc*& Res) {
  std::vector<TScriptFunc*> funcs;
  ProcList->GetAll(funcs);
  for (TScriptFunc* f : funcs) {
    // Routines without a body are passed over here, which also keeps the range test below from
    // using a nil body.
    if (f->IsExternal || f->ScriptUnit != AScriptUnit || !f->Body()) continue;
    // Both ends count: a body from 10 to 20 holds the positions 10 and 20. The first match in list
    // order is returned.
    if (f->Body()->StartPos <= ScriptPos && ScriptPos <= f->Body()->EndPos) {
      Res = f;
      return true;
    }
  }
  Res = nullptr;
  return false;
}

void THtScriptParser::GetCompletionAt(THtScriptUnit* AScriptUnit, int ScriptPos, std::vector<String>& L,
                                      const String& Filter) {
  TScriptExpression* ex = nullptr;
  int index = 0;
  if (GetExpressionAt(AScriptUnit, ScriptPos, ex, index)) {
    // A caret on a blank that has no class context belongs to the item before it: index 3 becomes
    // 2. The test for index > 0 keeps the step inside the list.
    if (index > 0 && ex->FItems[static_cast<size_t>(index)].TokenType == ttSpace &&
        !ex->FItems[static_cast<size_t>(index)].ContextClass)
      --index;
    const TExItem& it = ex->FItems[static_cast<size_t>(index)];
    // A context class takes precedence over the item's own class. Either one ends the search, so
    // members are not mixed with variables, routines and class names.
    if (it.ContextClass) {
      it.ContextClass->GetDeclarations(L, false, Filter);
      return;
    }
    if (it.ScriptClass) {
      it.ScriptClass->GetDeclarations(L, true, Filter);
      return;
    }
  }
  TScriptFunc* f = nullptr;
  // Outside a member context everything visible is gathered, the enclosing routine's locals ahead
  // of the engine's variables.
  if (GetFunctionAt(AScriptUnit, ScriptPos, f) && f->LocalVars)
    for (int i = 0; i < f->LocalVars->Count(); ++i) AddVariableLine(L, f->LocalVars->GetVar(i));
  for (int i = 0; Vars && i < Vars->Count(); ++i) AddVariableLine(L, Vars->GetVar(i));
  const String filter = LowerCase(Filter);
  THtScriptParser* lib = GetScriptGlobal();
  std::vector<TScriptFunc*> funcs;
  ProcList->GetAll(funcs);
  // The global engine may be this one; without the test its routines would be listed twice. The
  // class lists below are guarded in the same way.
  if (lib && lib != this) lib->ProcList->GetAll(funcs);
  for (TScriptFunc* fn : funcs)
    if (!fn->Declaration.empty() && StartsWithLower(fn->FunName, filter)) L.push_back(fn->Declaration);
  for (const THtClassList* list : {FClassList, lib && lib != this ? lib->FClassList : nullptr}) {
    if (!list) continue;
    int pos = 0;
    // Next advances pos itself, so the loop must not change it; nil ends the list.
    while (TObject* o = list->Next(pos)) {
      auto* c = static_cast<TScriptClass*>(o);
      // Generic instantiations ("TList<T>") are not offered.
      if (c->Name.find(u'>') != String::npos || !StartsWithLower(c->Name, filter)) continue;
      L.push_back(u"class " + c->Declaration);
    }
  }
}

void THtScriptParser::GetVariableCompletionAt(THtScriptUnit* AUnit, int ScriptPos, std::vector<String>& L,
                                              const String& Filter) {
  TScriptExpression* ex = nullptr;
  int index = 0;
  // Unlike GetCompletionAt, there is no fallback to variables or routines: without an expression
  // or a context class, L stays as it was.
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index)) return;
  if (TScriptClass* c = ex->FItems[static_cast<size_t>(index)].ContextClass) c->GetDeclarations(L, true, Filter);
}

// Takes the first routine call after the caret's item, which is the innermost call still open
// there. For Foo(Bar(a), b) the order is a, Bar, b, Foo: a caret on a gives Bar's heading, one on
// b gives Foo's. The result is empty when no call follows.
String THtScriptParser::GetFunctionHintAt(THtScriptUnit* AUnit, int ScriptPos) {
  TScriptExpression* ex = nullptr;
  int index = 0;
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index)) return String();
  // In postfix order a call follows its arguments.
  for (size_t i = static_cast<size_t>(index) + 1; i < ex->FItems.size(); ++i)
    if (ex->FItems[i].ItemType == xtFunction && ex->FItems[i].Func) return ex->FItems[i].Func->Declaration;
  return String();
}

void THtScriptParser::GetTokenAt(THtScriptUnit*, int, TScriptToken&) const {}

}  // namespace ht
