/*
 * Drives the engine the way a host program does: running scripts, calling routines by name,
 * evaluating text, sharing variables and objects, and reading errors. TProgram holds its engine in
 * P, which tests reach into directly, and TCountingDebugger shows which hooks a step has fired.
 * Routines of the text can be found by name only after Parse or Run. Lines in run-time errors
 * count from 0, with -1 when nothing is running.
 */
#include <gtest/gtest.h>

#include "htscriptparse/console.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// Counts the hooks an engine calls.
struct TCountingDebugger : test::TStubDebugger {
  int Created = 0, Runs = 0, Stops = 0, Functions = 0, Destroyed = 0;
  void OnCreate(THtScriptParser*) override { ++Created; }
  void OnRun(THtScriptParser*) override { ++Runs; }
  void OnStop(THtScriptParser*) override { ++Stops; }
  void OnRunFunction(THtScriptParser*, TScriptFunc*, const TVariantArray&) override { ++Functions; }
  void OnDestroy(THtScriptParser*) override { ++Destroyed; }
};

}  // namespace

TEST(ScriptFacade, RunParsesOnce) {
  TCountingDebugger d;
  auto p = std::make_unique<THtScriptParser>(u"x := x + 1 + 2");
  p->SetInstanceDebugger(&d);
  p->SetVar(u"x", Variant(0));
  p->Run();
  TScriptStatement* tree = p->Tree;
  p->Run();
  // The same tree shows that the second run did not parse again; x goes 0, 3, 6 because variables
  // outlive a run.
  EXPECT_EQ(p->Tree, tree);
  EXPECT_EQ(p->GetVar(u"x").AsInteger(), 6);
  EXPECT_EQ(d.Created, 1);
  EXPECT_EQ(d.Runs, 2);
  EXPECT_EQ(d.Stops, 2);
  // Free destroys the engine, so the unique_ptr has to let go of it first.
  THtScriptParser::Free(p.release());
  EXPECT_EQ(d.Destroyed, 1);
}

TEST(ScriptFacade, APausedEngineIsNotFreed) {
  auto* p = new THtScriptParser(u"");
  p->fDebuggerMode = sdmPaused;
  try {
    // The throw must come before anything is destroyed, as the same engine is used again below.
    THtScriptParser::Free(p);
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Script is paused and cannot be destroyed");
  }
  p->fDebuggerMode = sdmNone;
  THtScriptParser::Free(p);
}

TEST(ScriptFacade, TheGlobalDebuggerHearsEnginesWithoutTheirOwn) {
  TCountingDebugger d;
  GlobalScriptDebugger = &d;
  {
    // The inner block destroys the engine while the global debugger is still set, so OnDestroy is
    // counted.
    TProgram p(u"procedure P; begin end;");
    p.Run();
    p.P->RunFunction(u"P");
  }
  // d is a local, so the global pointer must not outlive it.
  GlobalScriptDebugger = nullptr;
  EXPECT_EQ(d.Runs, 1);
  EXPECT_EQ(d.Functions, 1);
  EXPECT_EQ(d.Destroyed, 1);
}

TEST(ScriptFacade, RunFunction) {
  TProgram p(
      u"function Add(a, b: integer): integer; begin result := a + b end;\n"
      u"procedure Inc2(var a: integer); begin a := a + 2 end;\n"
      u"function Obj(o: TObject): TObject; begin result := o end;");
  try {
    // Before parsing even the IfExists call throws; after Parse a missing name gives Null.
    p.P->RunFunctionIfExists(u"Add", {});
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Script is not parsed at line -1 \r\n");
  }
  try {
    p.P->RunFunction(u"Missing", {});
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Function Missing not found at line -1 \r\n");
  }
  p.P->Parse();
  EXPECT_TRUE(p.P->RunFunctionIfExists(u"Missing", {}).IsNull());
  EXPECT_EQ(p.P->RunFunction(u"add", {Variant(2), Variant(3)}).AsInteger(), 5);
  EXPECT_EQ(p.P->RunFunctionIfExists(u"Add", {Variant(2), Variant(5)}).AsInteger(), 7);
  // The var parameter is written back into this array, so the call needs a named one: 5 becomes 7.
  TVariantArray params{Variant(5)};
  p.P->RunVarFunction(u"Inc2", params);
  EXPECT_EQ(params[0].AsInteger(), 7);
  // An integer passed for an object parameter is taken as a reference.
  THtScriptWarning w;
  const Variant r = p.P->RunFunction(u"Obj", {Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(&w)))});
  EXPECT_EQ(r.VarType(), varObject);
  EXPECT_EQ(r.VObject(), &w);
}

TEST(ScriptFacade, Evaluate) {
  TProgram p(u"x := 41");
  p.Run();
  // A variable's name is read directly: no routine is built or run.
  TCountingDebugger d;
  p.P->SetInstanceDebugger(&d);
  EXPECT_EQ(p.P->Evaluate(u"x").AsInteger(), 41);
  EXPECT_EQ(d.Functions, 0);
  EXPECT_EQ(p.P->Evaluate(u"1 + 2").AsInteger(), 3);
  EXPECT_EQ(d.Functions, 1);
  // d is declared after p and dies first; once detached, it cannot be called when the engine is
  // destroyed.
  p.P->SetInstanceDebugger(nullptr);
  EXPECT_EQ(p.P->Evaluate(u"x + 1").AsInteger(), 42);
  EXPECT_EQ(p.P->DebuggerMode(), sdmNone);
  EXPECT_THROW(p.P->Evaluate(u"1 +* 2"), EHtScriptException);
  // A failed Evaluate has to restore the mode too, whether the text is malformed or calls an
  // unknown function.
  EXPECT_EQ(p.P->DebuggerMode(), sdmNone);
  EXPECT_THROW(p.P->Evaluate(u"nosuch()"), EHtScriptException);
  EXPECT_EQ(p.P->DebuggerMode(), sdmNone);
  EXPECT_EQ(p.P->MainLocalFunc, nullptr);
}

TEST(ScriptFacade, AnonymousFunctions) {
  TProgram p(u"");
  // With true the engine keeps the function; those made with false belong to the caller, hence the
  // unique_ptr below.
  TScriptFunc* f = p.P->CreateAnonymousFunction(u"result := 5", true, u"integer");
  EXPECT_EQ(p.P->RunFunction(f, {}).AsInteger(), 5);
  std::unique_ptr<TScriptFunc> g(p.P->CreateAnonymousFunction(u"function(a: integer): integer; begin result := a * a end;", false, String()));
  EXPECT_EQ(p.P->RunFunction(g.get(), {Variant(7)}).AsInteger(), 49);
  std::unique_ptr<TScriptFunc> h(p.P->CreateAnonymousFunction(u"y := 3", false, String()));
  p.P->RunFunction(h.get(), {});
  EXPECT_EQ(p.Int(u"y"), 3);
  // Anonymous functions always raise; leading blanks before the keyword fail.
  TProgram tolerant(u"", true);
  EXPECT_THROW(tolerant.P->CreateAnonymousFunction(u"result := 1 2", true, u"integer"), EHtScriptException);
  EXPECT_THROW(tolerant.P->CreateAnonymousFunction(u" function(): integer; begin end;", true, String()),
               EHtScriptException);
}

TEST(ScriptFacade, VariablesAndObjects) {
  TProgram p(u"y := x * 2; o2 := o");
  THtScriptWarning obj;
  p.P->SetVar(u"X", Variant(4));
  // obj lives on the stack, so the engine may only refer to it, unlike the object given to
  // CreateObject.
  p.P->SetObj(u"o", &obj);
  p.Run();
  EXPECT_EQ(p.Int(u"y"), 8);
  EXPECT_EQ(p.P->GetObj(u"o2"), &obj);
  EXPECT_EQ(p.P->GetObj(u"nothing"), nullptr);
  EXPECT_TRUE(p.P->GetVar(u"nothing").IsNull());
  EXPECT_EQ(p.P->FindFunction(u"_createarray"), nullptr);  // the library's are not the engine's
  EXPECT_EQ(p.P->GetObj(u"scripter"), p.P.get());
  auto* kept = new THtScriptWarning;
  EXPECT_EQ(p.P->CreateObject(kept), kept);  // freed with the engine
}

TEST(ScriptFacade, UnitsAndThreads) {
  TProgram p(u"");
  EXPECT_EQ(p.P->UnitCount(), 1);
  EXPECT_EQ(p.P->GetUnit(0), p.P->MainUnit);
  EXPECT_EQ(p.P->GetUnit(1), nullptr);
  THtScriptUnit* u = p.P->GetOrCreateUnit(u"Extra");
  EXPECT_EQ(p.P->GetOrCreateUnit(u"EXTRA"), u);
  EXPECT_EQ(p.P->UnitCount(), 2);
  EXPECT_EQ(p.P->CurrentLine(), -1);
  EXPECT_EQ(p.P->CurrentPos(), -1);
  EXPECT_EQ(p.P->CurrentUnit(), p.P->MainUnit);
  // A new thread with the same continuation cancels the earlier one.
  TScriptFunc after(false);
  TOwned<THtAsync> a(NewObject<THtAsync>()), b(NewObject<THtAsync>());
  a->After = b->After = &after;
  p.P->AddThread(a.get());
  p.P->AddThread(b.get());
  EXPECT_TRUE(a->Cleared);
  EXPECT_FALSE(b->Cleared);
  // Cancelling also sets the event, so a waiter wakes; WaitFor(0) only looks, without blocking.
  EXPECT_TRUE(a->Event.WaitFor(0));
  EXPECT_FALSE(b->Event.WaitFor(0));
  p.P->RemoveThread(a.get());
  // Set by hand so that the detaching on destruction can be seen.
  b->Parser = p.P.get();
  p.P.reset();
  EXPECT_EQ(b->Parser, nullptr);  // the engine detached it
  EXPECT_TRUE(b->Event.WaitFor(0));
}

TEST(ScriptFacade, RunTimeErrorsCarryLineAndCallStack) {
  TProgram p(
      u"function F(a: integer): integer;\n"
      u"begin\n"
      u"  result := nosuch(a)\n"
      u"end;\n"
      u"begin\n"
      u"  x := F(1)\n"
      u"end");
  try {
    p.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Function nosuch not found at line 2 \r\nF [5]\r\n");
    EXPECT_EQ(e.Line, 2);
    EXPECT_EQ(e.LastLineText, u"  result := nosuch(a)");
  }
  // The throw must also leave the call stack empty, or the engine would still appear to be inside
  // F.
  EXPECT_TRUE(p.P->DebugStack.empty());
  EXPECT_EQ(p.P->LocalFunc, nullptr);
  // Routines of a unit print with the unit's name.
  TProgram q(u"program P; uses U;\nx := G(1)");
  // Supplies the text of U when the uses clause asks for it, so it is set before Run.
  q.P->fOnGetUnit = [](THtScriptParser*, const String&, String& Text) {
    Text = u"unit U;\nfunction G(a: integer): integer; begin result := nosuch(a) end;";
    return true;
  };
  try {
    q.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Function nosuch not found at line 1 \r\nu.G [1]\r\n");
  }
}
