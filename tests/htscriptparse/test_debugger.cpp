// The engine's debugging side: breakpoints of units, the modes and their
// hooks, stepping and the pause on exceptions, driven by a test debugger
// that acts when the paused engine asks it to process messages.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "htscriptparse/scriptunit.h"
#include "scripttest.h"

namespace ht {
namespace {

class TTestDebugger : public test::TStubDebugger {
 public:
  // What the user does at a pause; Continue when not set.
  std::function<void(THtScriptParser*)> AtPause;
  std::vector<std::pair<int, int>> Pauses;  // line and position
  int PauseHooks = 0, ResumeHooks = 0, Exceptions = 0;

  void OnPause(THtScriptParser*) override { ++PauseHooks; }
  void OnResume(THtScriptParser*) override { ++ResumeHooks; }
  void OnException(THtScriptParser*, Exception* E) override {
    ++Exceptions;
    CurrentException = E;  // heard once, not at every level it passes
  }
  void ProcessMessages(THtScriptParser* P) override {
    Pauses.push_back({P->CurrentLine(), P->CurrentPos()});
    if (AtPause)
      AtPause(P);
    else
      P->Continue();
  }
  std::vector<int> Lines() const {
    std::vector<int> l;
    for (const auto& p : Pauses) l.push_back(p.first);
    return l;
  }
};

// The debugger outlives the engine, which calls it while it is destroyed.
struct TDebuggerHolder {
  TTestDebugger Debugger;
};

struct TDebugged : TDebuggerHolder, test::TProgram {
  explicit TDebugged(const String& Text) : TProgram(Text) {
    P->SetInstanceDebugger(&Debugger);
    P->Parse();
  }
};

TEST(Debugger, BreakpointsOfUnits) {
  TDebugged d(u"x := 1;\n\ny := 2");
  THtScriptUnit* u = d.P->MainUnit;
  EXPECT_EQ(d.P->AddBreakPoint(u->ScriptUnitName(), 1, 0, String()), nullptr);  // no code there
  THtBreakpoint* b = d.P->AddBreakPoint(u->ScriptUnitName(), 2, 0, String());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Line, 2);
  EXPECT_EQ(d.P->AddBreakPoint(u->ScriptUnitName(), 2, 0, String()), nullptr);  // already there
  EXPECT_EQ(u->GetLinesAttributes()[2], 3);
  EXPECT_EQ(u->GetLinesAttributes()[0], 1);
  EXPECT_EQ(u->GetBreakpoint(0), b);
  EXPECT_EQ(u->GetBreakpoint(1), nullptr);
  d.P->ToggleBreakpoint(u->ScriptUnitName(), 0);
  EXPECT_EQ(u->BreakpointCount(), 2);
  d.P->ToggleBreakpoint(u->ScriptUnitName(), 0);
  EXPECT_EQ(u->BreakpointCount(), 1);
  EXPECT_FALSE(u->HasBreakpointAt(0));
  d.P->RemoveBreakpoint(u->ScriptUnitName(), 2);
  EXPECT_EQ(u->BreakpointCount(), 0);
  // An unknown unit is created empty.
  EXPECT_FALSE(d.P->HasCodeAt(u"Elsewhere", 0));
  EXPECT_NE(d.P->UnitbyName(u"elsewhere"), nullptr);
}

TEST(Debugger, PassCountsAndConditions) {
  struct TCase {
    int PassCount;
    const char16_t* Condition;
    std::vector<int> Seen;  // i at each pause
  };
  const TCase cases[] = {{0, u"", {1, 2, 3, 4}}, {2, u"", {2, 3, 4}}, {0, u"i > 2", {3, 4}}, {3, u"i < 4", {3}}};
  for (const TCase& c : cases) {
    TDebugged d(u"for i := 1 to 4 do\n  x := i");
    ASSERT_NE(d.P->AddBreakPoint(d.P->MainUnit->ScriptUnitName(), 1, c.PassCount, c.Condition), nullptr);
    std::vector<int> seen;
    d.Debugger.AtPause = [&](THtScriptParser* P) {
      seen.push_back(P->GetDebugVariable(u"i")->FValue.AsInteger());
      P->Continue();
    };
    d.Run();
    EXPECT_EQ(seen, c.Seen) << c.PassCount << " " << StringToUTF8(c.Condition);
    EXPECT_EQ(d.Int(u"x"), 4);
  }
}

TEST(Debugger, AttachedFromAConditionStopsInTheSamePass) {
  // A loop body of plain stores runs them without the debugger's steps; a
  // host call in a condition that attaches a debugger makes the very next
  // statement of that pass stop at its breakpoint.
  TTestDebugger debugger;  // outlives the engine
  test::TProgram p(u"x := 0; for k := 1 to 3 do begin\n  x := x + 1; if Attach() then y := k;\n  x := x + 10 end");
  int calls = 0;
  p.P->RegisterFunc(u"Attach", [&](TObject*, TScriptStack&, int, int, Variant&) {
    if (++calls == 2) p.P->SetInstanceDebugger(&debugger);
  });
  p.P->Parse();
  ASSERT_NE(p.P->AddBreakPoint(p.P->MainUnit->ScriptUnitName(), 2, 0, String()), nullptr);
  std::vector<int> passes;
  debugger.AtPause = [&](THtScriptParser* P) {
    passes.push_back(P->GetDebugVariable(u"k")->FValue.AsInteger());
    P->Continue();
  };
  p.Run();
  EXPECT_EQ(passes, (std::vector<int>{2, 3}));
  EXPECT_EQ(p.Int(u"x"), 33);
  p.P->SetInstanceDebugger(nullptr);
}

TEST(Debugger, StepOverNeverStopsAtTheJumpBack) {
  TDebugged d(u"i := 0; while i < 3 do i := i + 1;\nt := i");
  d.P->RuntoFirstLine();
  d.Debugger.AtPause = [](THtScriptParser* P) { P->StepOver(); };
  d.Run();
  const auto& p = d.Debugger.Pauses;
  ASSERT_GE(p.size(), 4u);
  for (size_t k = 1; k < p.size(); ++k)
    EXPECT_TRUE(p[k].first > p[k - 1].first || p[k].second >= p[k - 1].second) << "pause " << k;
  EXPECT_EQ(p.back().first, 1);
  EXPECT_EQ(d.Int(u"t"), 3);
}

TEST(Debugger, RunUntilReturnAndEvaluate) {
  TDebugged d(u"function F: integer;\nbegin result := 1;\n  result := result + 1 end;\ng := 7; x := F() + 2;\ny := x");
  ASSERT_NE(d.P->AddBreakPoint(d.P->MainUnit->ScriptUnitName(), 2, 0, String()), nullptr);
  int step = 0;
  Variant evaluated;
  d.Debugger.AtPause = [&](THtScriptParser* P) {
    if (step++ == 0) {
      P->RunUntilReturn();
    } else {
      // Evaluate neither pauses nor passes breakpoints.
      evaluated = P->Evaluate(u"g * 10 + F()");
      P->Continue();
    }
  };
  d.Run();
  EXPECT_EQ(d.Debugger.Lines(), (std::vector<int>{2, 4}));
  EXPECT_EQ(evaluated.AsInteger(), 72);
  EXPECT_EQ(d.P->MainUnit->GetBreakpointAt(2)->Counter, 1);
  EXPECT_EQ(d.Int(u"y"), 4);
}

TEST(Debugger, ModeHooksAndNoDebugger) {
  TDebugged d(u"x := 1");
  d.P->SetDebuggerMode(sdmPaused);
  d.P->SetDebuggerMode(sdmPaused);
  EXPECT_EQ(d.Debugger.PauseHooks, 1);
  d.P->SetDebuggerMode(sdmStepOver);
  EXPECT_EQ(d.Debugger.ResumeHooks, 1);
  d.P->SetDebuggerMode(sdmPaused);
  EXPECT_EQ(d.Debugger.PauseHooks, 2);
  d.P->Continue();
  // Without a debugger nothing pauses and no hook is called.
  TTestDebugger unused;
  test::TProgram alone(u"x := 1;\ny := 2");
  alone.P->Parse();
  alone.P->RuntoFirstLine();
  alone.P->AddBreakPoint(alone.P->MainUnit->ScriptUnitName(), 1, 0, String());
  alone.Run();
  EXPECT_EQ(alone.Int(u"y"), 2);
  EXPECT_TRUE(unused.Pauses.empty());
}

TEST(Debugger, AFrontEndWithoutAMessageLoopContinues) {
  // Its messages are never run, so nothing could end the pause: the engine
  // goes on after the hook instead of spinning.
  struct TPlain : test::TStubDebugger {
    int Pauses = 0;
    void OnPause(THtScriptParser*) override { ++Pauses; }
  } debugger;
  test::TProgram p(u"x := 1;\ny := 2");
  p.P->SetInstanceDebugger(&debugger);
  p.P->Parse();
  ASSERT_NE(p.P->AddBreakPoint(p.P->MainUnit->ScriptUnitName(), 1, 0, String()), nullptr);
  p.Run();
  EXPECT_EQ(p.Int(u"y"), 2);
  EXPECT_EQ(debugger.Pauses, 1);
}

TEST(Debugger, PausesOnExceptions) {
  TDebugged d(u"x := 1;\ny := 1 div 0");
  EXPECT_THROW(d.Run(), Exception);
  EXPECT_EQ(d.Debugger.Exceptions, 1);
  EXPECT_EQ(d.Debugger.Lines(), (std::vector<int>{1}));
}

TEST(Debugger, EvaluateInsideAPausedRoutineLeavesItsResult) {
  TDebugged d(u"function F(a: integer): integer;\nbegin\n  result := a + 1;\n  result := result * 2\nend;\ng := 7; x := F(4)");
  ASSERT_NE(d.P->AddBreakPoint(d.P->MainUnit->ScriptUnitName(), 3, 0, String()), nullptr);
  Variant local, global, watched;
  d.Debugger.AtPause = [&](THtScriptParser* P) {
    local = P->Evaluate(u"a * 100");
    watched = P->GetDebugVariable(u"result")->FValue;
    global = P->Evaluate(u"g * 10");
    P->Continue();
  };
  d.Run();
  EXPECT_EQ(local.AsInteger(), 400);  // the routine's locals are seen
  EXPECT_EQ(watched.AsInteger(), 5);
  EXPECT_EQ(global.AsInteger(), 70);
  EXPECT_EQ(d.Int(u"x"), 10);  // and its result is its own
}

// A host that shows console output: it hears every line and continues at
// every pause.
struct TConsoleDebugger : TTestDebugger {
  std::vector<String> Log;
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType, const String& S) override { Log.push_back(S); }
};

TEST(Debugger, AListeningDebuggerLeavesTheQuickFormsOn) {
  // The expressions evaluated the general way are the same with and
  // without such a debugger (a for loop's bounds, the console call): the
  // stores, conditions, calls and recursive frames of the loops' bodies
  // keep their quick forms.
  struct TCase {
    const char16_t* Name;
    const char16_t* Text;  // n passes, the result in x
    int64_t Small, Large;  // x for n = 10 and n = 1000
  };
  const TCase cases[] = {
      {u"loop", u"s := 0; for i := 1 to n do for j := 1 to 10 do s := s + 3; x := s", 300, 30000},
      {u"while", u"i := 0; s := 0; while i < n do begin i := i + 1; if i mod 2 = 0 then s := s + i end; x := s", 30,
       250500},
      {u"recursion",
       u"function f(k: integer): integer;\nbegin if k < 2 then result := k else result := f(k - 1) + f(k - 2) end;\n"
       u"m := 0; for i := 1 to n do m := f(8); x := m + n",
       31, 1021},
      {u"array",
       u"var a: array of integer;\nSetLength(a, n + 1); for i := 0 to n do a[i] := i;\n"
       u"s := 0; for i := 0 to n do begin t := a[i]; s := s + t end; x := s",
       55, 500500},
  };
  for (const TCase& c : cases) {
    auto run = [&](int n, bool Debugged) {
      TConsoleDebugger debugger;  // outlives the engine
      test::TProgram p(String(c.Text) + u";\nconsole.log('end')");
      if (Debugged) p.P->SetInstanceDebugger(&debugger);
      p.P->Parse();
      p.P->SetVar(u"n", Variant(n));
      p.Run();
      EXPECT_EQ(p.Int(u"x"), n == 10 ? c.Small : c.Large) << StringToUTF8(c.Name);
      if (Debugged) {
        EXPECT_EQ(debugger.Log, std::vector<String>{u"end"}) << StringToUTF8(c.Name);
      }
      EXPECT_TRUE(debugger.Pauses.empty());
      return p.P->GeneralEvaluations.load();
    };
    for (const int n : {10, 1000}) {
      const uint64_t alone = run(n, false);
      EXPECT_EQ(run(n, true), alone) << StringToUTF8(c.Name) << " " << n;
    }
  }
}

TEST(Debugger, APauseRequestAndANewBreakpointStopTheQuickForms) {
  // A front end asks for a pause while the script runs (here when the
  // console writes, at i = 50): the next statement stops. A breakpoint set
  // there stops the next pass at the loop's first store; once it is
  // removed the loop runs on to the end.
  struct TRequester : TConsoleDebugger {
    void OnConsoleLog(THtScriptParser* S, THtConsoleMessageType, const String&) override {
      S->SetDebuggerMode(sdmPaused);
    }
  } d;  // outlives the engine
  test::TProgram p(u"s := 0;\nfor i := 1 to 100 do begin\n  s := s + i;\n  if i = 50 then console.log('half');\n  t := s\nend");
  p.P->SetInstanceDebugger(&d);
  p.P->Parse();
  std::vector<std::pair<int, int>> seen;  // line and i
  d.AtPause = [&](THtScriptParser* P) {
    seen.push_back({P->CurrentLine(), P->GetDebugVariable(u"i")->FValue.AsInteger()});
    if (seen.size() == 1)
      P->AddBreakPoint(P->MainUnit->ScriptUnitName(), 2, 0, String());
    else
      P->RemoveBreakpoint(P->MainUnit->ScriptUnitName(), 2);
    P->Continue();
  };
  p.Run();
  p.P->SetInstanceDebugger(nullptr);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 50}, {2, 51}}));
  EXPECT_EQ(p.Int(u"t"), 5050);
}

TEST(Debugger, ABreakpointTurnsTheQuickFormsOffInItsRoutineOnly) {
  // g has a breakpoint; the main body's loop and the recursive f it calls
  // keep their quick forms: the expressions evaluated the general way grow
  // with the passes as they do without a debugger. A breakpoint in f
  // stops f's quick forms (and every activation there).
  const String text =
      u"function f(k: integer): integer;\n"
      u"begin if k < 2 then result := k else result := f(k - 1) + f(k - 2) end;\n"
      u"procedure g;\n"
      u"begin\n"
      u"  y := y + 1\n"
      u"end;\n"
      u"y := 0; m := 0; for i := 1 to n do m := f(8); g(); x := m + y";
  struct TRun {
    uint64_t General;
    size_t Pauses;
  };
  auto run = [&](int n, int BreakpointLine) {
    TTestDebugger debugger;  // outlives the engine
    test::TProgram p(text);
    if (BreakpointLine >= 0) p.P->SetInstanceDebugger(&debugger);
    p.P->Parse();
    if (BreakpointLine >= 0) {
      EXPECT_NE(p.P->AddBreakPoint(p.P->MainUnit->ScriptUnitName(), BreakpointLine, 0, String()), nullptr);
    }
    p.P->SetVar(u"n", Variant(n));
    p.Run();
    EXPECT_EQ(p.Int(u"x"), 22);
    return TRun{p.P->GeneralEvaluations.load(), debugger.Pauses.size()};
  };
  const uint64_t alone = run(1000, -1).General - run(10, -1).General;
  const TRun inG10 = run(10, 4), inG = run(1000, 4);
  EXPECT_EQ(inG.General - inG10.General, alone);
  EXPECT_EQ(inG.Pauses, 1u);
  const TRun inF10 = run(10, 1), inF = run(1000, 1);
  EXPECT_GT(inF.General - inF10.General, alone + 990 * 67);
  EXPECT_GE(inF.Pauses, 1000u * 67);  // f(8) has 67 activations
}

TEST(Debugger, BreakpointsInARecursiveRoutineStopEveryActivation) {
  // Its activations otherwise run in frames of their own; a breakpoint
  // makes each of them run the general way and stop, its locals watched.
  TDebugged d(u"function f(n: integer): integer;\nbegin\n  if n < 2 then\n    result := n\n  else\n"
              u"    result := f(n - 1) + f(n - 2)\nend;\nx := f(10)");
  ASSERT_NE(d.P->AddBreakPoint(d.P->MainUnit->ScriptUnitName(), 3, 0, String()), nullptr);
  int stops = 0, outside = 0;
  d.Debugger.AtPause = [&](THtScriptParser* P) {
    ++stops;
    const int n = P->GetDebugVariable(u"n")->FValue.AsInteger();
    if (n != 0 && n != 1) ++outside;
    P->Continue();
  };
  d.Run();
  EXPECT_EQ(d.Int(u"x"), 55);
  EXPECT_EQ(stops, 89);  // the activations with n < 2
  EXPECT_EQ(outside, 0);
}

// A front end made through its class reference, as a host picks one.
class TWindowDebugger : public test::TStubDebugger {
  HT_CLASS(TWindowDebugger, THtScriptDebuggerClass)
 public:
  using TStubDebugger::TStubDebugger;
};
HT_IMPLEMENT_CLASS(TWindowDebugger, THtScriptDebuggerClassOf<TWindowDebugger>, THtScriptDebugger)

TEST(Debugger, MadeThroughItsClassReferenceWithAWindow) {
  struct TWindow : IHtDebuggerWindow {};
  TRef<IHtDebuggerWindow> window(new TWindow);
  CHtScriptDebugger cls = TWindowDebugger::StaticClass();
  TOwned<THtScriptDebugger> d(cls->Create(window));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ClassType(), TWindowDebugger::StaticClass());
  EXPECT_EQ(d->Window(), window);
  EXPECT_EQ(window->RefCount(), 2);
  d.reset();
  EXPECT_EQ(window->RefCount(), 1);  // the debugger let its window go
  // The base class is abstract: its class reference makes nothing.
  EXPECT_EQ(THtScriptDebugger::StaticClass()->Create(window), nullptr);
}

}  // namespace
}  // namespace ht
