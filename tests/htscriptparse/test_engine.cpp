/*
 * Checks the script engine through small scripts built on the shared library object: name lookup,
 * constants, declaration checks, error reports, native routines, units and inline statements. A
 * script is parsed, then calculated, and the tests read the engine's state after either step.
 * Variables can be set between parsing and calculating, so one parsed expression can serve several
 * values. Native callbacks receive the argument count and hand their value back through the result
 * parameter.
 */
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// Raises through the engine rather than with a plain throw, so the error arrives with the script
// line and call stack that the run-time error test compares.
void RaiseFromMagic(THtScriptParser* P, TScriptStack&, int, int, Variant&) {
  P->RaiseRuntimeError(u"boom");
}

void Count(THtScriptParser*, TScriptStack&, int, int ParamCount, Variant& Res) { Res = Variant(ParamCount); }

}  // namespace

TEST(ScriptEngine, LibraryRegistersArrayBuilderAndConstants) {
  THtScriptGlobal* lib = Library();
  EXPECT_EQ(lib, GetScriptGlobal());
  TScriptFunc* f = lib->ProcList->Find(u"_createarray");
  ASSERT_NE(f, nullptr);
  // A count of -1 stands for a variable number of arguments; Count, registered the same way below,
  // is called with three and with none.
  EXPECT_EQ(f->ParamCount, -1);
  EXPECT_EQ(f->ResultType, varArray);
  Variant v;
  ASSERT_TRUE(lib->Consts().FindConst(u"NIL", v));
  EXPECT_EQ(v.VarType(), varObject);
  EXPECT_EQ(v.Bits(), 0u);
  ASSERT_TRUE(lib->Consts().FindConst(u"null", v));
  EXPECT_TRUE(v.IsNull());
  // An engine looks in its own lists first, then in the library's.
  TScript s(u"");
  EXPECT_EQ(s.P->FindProc(u"_CreateArray"), f);
  s.P->RegisterMagicFunc(u"_createarray", Count, -1, String());
  // Names match without regard to case, so the engine's own entry now hides the library routine
  // found a moment ago as _CreateArray.
  EXPECT_NE(s.P->FindProc(u"_createarray"), f);
  s.P->Tokenizer = s.P->Tokenizer;  // unchanged
}

TEST(ScriptEngine, Constants) {
  THtConstList c;
  c.AddConst(u"Pi", Variant(3.25));
  c.AddConst(u"PI", Variant(3.25));  // the same value again is accepted
  try {
    // Same name but 3.0 against the stored 3.25, so this is a conflict and not a harmless repeat.
    c.AddConst(u"Pi", Variant(3.0));
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Constant Pi already registered");
  }
  Variant v;
  EXPECT_TRUE(c.FindConst(u"pI", v));
  EXPECT_EQ(v.AsDouble(), 3.25);
  EXPECT_FALSE(c.FindConst(u"e", v));
}

TEST(ScriptEngine, RequiredDeclarations) {
  TScript strict(u"y + 1");
  strict.P->fOptions.Include(soRequireVarDeclaration);
  try {
    strict.Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Variable 'y' not declared at line 1");
  }
  // With the second argument true, parsing carries on: the same message becomes a warning and y
  // still gets a variable.
  TScript tolerant(u"y + 1", true);
  tolerant.P->fOptions.Include(soRequireVarDeclaration);
  tolerant.Parse();
  EXPECT_NE(tolerant.P->FindVariable(u"y", false, false), nullptr);
  ASSERT_NE(tolerant.P->MainUnit->Warnings(), nullptr);
  EXPECT_EQ(tolerant.P->MainUnit->Warnings()->GetItem(0)->Message, u"Variable 'y' not declared at line 1");
}

TEST(ScriptEngine, RunTimeErrorsCarryLineAndCallStack) {
  TScript s(u"\n1 + Boom()");
  s.P->RegisterMagicFunc(u"Boom", RaiseFromMagic, 0, u"procedure Boom");
  try {
    s.Calc();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"boom at line 1 \r\nBoom [1]\r\n");
    EXPECT_EQ(e.Line, 1);
    EXPECT_EQ(e.Sender, s.P.get());
    EXPECT_EQ(e.ExceptionStack, u"Boom [1]\r\n");
    EXPECT_EQ(e.LastLineText, u"1 + Boom()");
  }
  // The live call stack is unwound by now; the exception keeps its own text copy, and the engine
  // still remembers the failing line.
  EXPECT_TRUE(s.P->DebugStack.empty());
  EXPECT_EQ(s.P->DebugStack.size(), 0u);
  EXPECT_EQ(s.P->ExceptionLine, 1);
}

TEST(ScriptEngine, MagicRoutinesSeeTheirArguments) {
  TScript s(u"Count(1, 2, 3) + Count()");
  s.P->RegisterMagicFunc(u"Count", Count, -1, String());
  // The calls return their argument counts, 3 + 0 = 3, and the run stack must end up empty.
  EXPECT_EQ(s.Calc().AsInt64(), 3);
  EXPECT_EQ(s.E->RunStackCount, 0);
}

TEST(ScriptEngine, ScriptUnits) {
  THtScriptUnit u;
  // Each break style ends one line, and \r\n counts once; otherwise b would not be at index 1.
  u.UnitText = u"a\r\nb\rc\nd";
  EXPECT_EQ(u.GetLine(0), u"a");
  EXPECT_EQ(u.GetLine(1), u"b");
  EXPECT_EQ(u.GetLine(2), u"c");
  EXPECT_EQ(u.GetLine(3), u"d");
  EXPECT_EQ(u.GetLine(4), u"");
  EXPECT_EQ(u.GetLine(-1), u"");
  EXPECT_FALSE(u.HasCodeAt(5));
  u.SetCodeLine(5);
  EXPECT_TRUE(u.HasCodeAt(5));
  EXPECT_EQ(u.CodeLines().size(), 105u);
  EXPECT_EQ(u.Warnings(), nullptr);
  u.AddWarning(u"w", 1, 2, 3, swtHint);
  EXPECT_EQ(u.Warnings()->Count(), 1);
  u.SetScriptUnitName(u"Tools");
  EXPECT_EQ(u.UnitNameLower(), u"tools");

  TScript s(u"x");
  EXPECT_EQ(s.P->MainUnit->ScriptUnitName(), u"Program");
  EXPECT_EQ(s.P->Tokenizer->ScriptUnit, s.P->MainUnit);
  EXPECT_EQ(s.P->CurrentLine(), -1);
  EXPECT_EQ(s.P->CurrentUnit(), s.P->MainUnit);
}

TEST(ScriptEngine, EnginesCopyTheLibraryVariables) {
  THtScriptGlobal* lib = Library();
  lib->Vars->GetVariable(u"libvar", true)->SetValue(Variant(42));
  TScript s(u"libvar");
  EXPECT_EQ(s.Calc().AsInt64(), 42);
}

TEST(ScriptEngine, InlineStatements) {
  TScript s(u"if a then b + 1 else 'x'");
  TScriptExpression& e = s.Parse();
  ASSERT_EQ(e.ItemsCount(), 1);
  TScriptStatement* st = e.GetItem(0)->Statement.get();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->SType, stIf);
  EXPECT_EQ(st->StartPos, 1);
  EXPECT_EQ(st->Run(), erExit);  // inline statements are not run as statements
  THtObjectList items(false);
  st->GetStatementsAndExpressions(items, true);
  ASSERT_EQ(items.Count(), 3);
  // The items come as condition, then branch, else branch, so index 1 is b + 1.
  auto* then = static_cast<TScriptExpression*>(items[1]);
  EXPECT_EQ(Postfix(*then), u"b 1 eoPlus");
  TScriptExpression* found = nullptr;
  int index = -1;
  // Positions count from 1 in the whole script text, which puts b at 11; the index returned is its
  // place in the postfix order, 0.
  EXPECT_TRUE(st->FindExpression(11, found, index));  // the "b"
  EXPECT_EQ(found, then);
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(st->FindExpression(100, found, index));
  s.Var(u"a")->SetValue(Variant(false));
  EXPECT_EQ(s.E->Calc().AsString(), u"x");

  TScript c(u"case k of 1: 'one' else 'other' end");
  c.Parse();
  auto* cs = static_cast<TExCaseStatement*>(c.E->GetItem(0)->Statement.get());
  EXPECT_EQ(cs->Cases.size(), 1u);
  c.Var(u"k")->SetValue(Variant(1));
  EXPECT_EQ(c.E->Calc().AsString(), u"one");
  c.Var(u"k")->SetValue(Variant(2));
  EXPECT_EQ(c.E->Calc().AsString(), u"other");
  // Without a match and without else the value is left empty.
  TScript n(u"case 5 of 1: 'one' end");
  EXPECT_TRUE(n.Calc().IsEmpty());
}
