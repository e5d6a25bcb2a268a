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
