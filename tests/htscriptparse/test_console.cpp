#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/threads.h"
#include "htscriptparse/console.h"
#include "htutils/strutils.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// Only listens: an engine that pauses (on an exception a script raises) is
// let go at once, as a front end's "run" would, also on worker threads.
struct TLogDebugger : TStubDebugger {
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType T, const String& S) override {
    Log += EnumName(T) + u":" + S + u"\n";
  }
  void OnPause(THtScriptParser* Sender) override { Sender->Continue(); }
  String Log;
};

// Runs the main-thread queue, as a host's main loop would, until Done
// holds or the time is up (by default a minute, which only a hang reaches).
template <class F>
bool PumpUntil(F Done, int Milliseconds = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  for (;;) {
    MainThreadQueue().ProcessQueue();
    if (Done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Pumps until something queued has run.
bool PumpSomething(int Milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (MainThreadQueue().ProcessQueue() == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Pumps for a while, for what must not happen.
void PumpFor(int Milliseconds) {
  PumpUntil([] { return false; }, Milliseconds);
}

// An engine with a test debugger and two native probes: OnMain() tells the
// calling thread, Mark(s) appends s to Marks (any thread).
struct TAsyncProgram : TProgram {
  explicit TAsyncProgram(const String& Text) : TProgram(Text) {
    P->SetInstanceDebugger(&Debugger);
    P->RegisterFunc(u"OnMain(): boolean", MakeRttiRoutine(u"OnMain", [] { return IsMainThread(); }));
    P->RegisterFunc(u"Mark(s: string)", MakeRttiRoutine(u"Mark", [this](const String& S) {
                      std::lock_guard<std::mutex> g(Lock);
                      Marks += S;
                    }));
  }
  ~TAsyncProgram() { P.reset(); }
  String GetMarks() {
    std::lock_guard<std::mutex> g(Lock);
    return Marks;
  }
  TLogDebugger Debugger;
  std::mutex Lock;
  String Marks;
};

}  // namespace

TEST(ScriptConsole, DeliversToTheDebugger) {
  TLogDebugger d;
  TProgram p(u"console.log('a', 'b'); console.info(1); console.warn('w'); console.error('e'); console.assert(true, 'fine');"
             u"console.time('t'); console.time('t'); console.timeend('t'); console.timeend('t'); CONSOLE.LOG('up')");
  p.P->SetInstanceDebugger(&d);
  p.Run();
  // Only the last argument is written; a timer reports once.
  const String log = d.Log;
  EXPECT_TRUE(StrStartsWith(log, u"cmtLog:b\ncmtInfo:1\ncmtWarn:w\ncmtError:e\ncmtInfo:t: ")) << StringToUTF8(log);
  EXPECT_TRUE(StrEndsWith(log, u"ms\ncmtLog:up\n")) << StringToUTF8(log);
  EXPECT_EQ(std::count(log.begin(), log.end(), u'\n'), 6);
}

TEST(ScriptConsole, TimerMeasuresFromTheFirstTime) {
  TLogDebugger d;
  TProgram p(u"procedure Again; begin console.time('t') end;\nprocedure Stop; begin console.timeend('t') end;\nconsole.time('t')");
  p.P->SetInstanceDebugger(&d);
  p.Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  p.P->RunFunction(u"Again");
  p.P->RunFunction(u"Stop");
  ASSERT_TRUE(StrStartsWith(d.Log, u"cmtInfo:t: ")) << StringToUTF8(d.Log);
  const int ms = std::stoi(StringToUTF8(d.Log.substr(11, d.Log.size() - 11 - 3)));
  EXPECT_GE(ms, 30);
}

TEST(ScriptConsole, AssertAndUnknownMethods) {
  TLogDebugger d;
  TProgram p(u"console.assert(false, 'bad')");
  p.P->SetInstanceDebugger(&d);
  try {
    p.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Assertion failed: bad at line 0 \r\n");
  }
  EXPECT_EQ(d.Log, u"cmtError:bad\n");
  EXPECT_EQ(RunError(u"console.debug(1)"), u"Method debug not found in class THtConsole at line 0 \r\n");
  // Without a debugger the output goes nowhere; an assertion still raises.
  EXPECT_EQ(RunError(u"console.log('x')"), u"");
  EXPECT_EQ(FirstLine(RunError(u"console.assert(0 = 1, 'no')")), u"Assertion failed: no");
}

TEST(ScriptConsole, GlobalDebuggerHearsEnginesWithoutTheirOwn) {
  TLogDebugger d;
  GlobalScriptDebugger = &d;
  TProgram(u"console.warn('g')").Run();
  GlobalScriptDebugger = nullptr;
  EXPECT_EQ(d.Log, u"cmtWarn:g\n");
}

// Later: after a timer of a shorter time set after it (the two times far
// apart, so that no load on the machine turns their order).
TEST(ScriptTimers, SetTimeoutCallsOnTheMainThreadLater) {
  TAsyncProgram p(u"procedure F; begin if OnMain() then Mark('F') end;\nprocedure G; begin if OnMain() then Mark('G') end;\n"
                  u"t := SetTimeout(@F, 600); SetTimeout(@G, 1)");
  p.Run();
  EXPECT_EQ(p.GetMarks(), u"");
  ASSERT_TRUE(PumpUntil([&] { return p.GetMarks().size() == 2; }));
  EXPECT_EQ(p.GetMarks(), u"GF");
  // The timer's thread leaves the list after the call it posted: on a
  // loaded machine that may be a while later.
  EXPECT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
}

TEST(ScriptTimers, CancelledTimersDoNotCall) {
  // ClearInterval before the time; a second call with the same function
  // replaces the first; different functions both run.
  TAsyncProgram p(u"procedure F; begin Mark('F') end;\nprocedure G; begin Mark('G') end;\n"
                  u"t := SetTimeout(@F, 50); ClearInterval(t); SetTimeout(@F, 10); SetTimeout(@F, 20); SetTimeout(@G, 30)");
  p.Run();
  ASSERT_TRUE(PumpUntil([&] { return p.GetMarks().size() == 2; }));
  // Once every timer's thread has ended, the cancelled one included, no
  // call can come any more: what is queued runs in the last pumps.
  ASSERT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
  PumpFor(20);
  String marks = p.GetMarks();
  std::sort(marks.begin(), marks.end());  // the two threads race
  EXPECT_EQ(marks, u"FG");
}

TEST(ScriptTimers, ARunningTimerIsNotFreedByTheScript) {
  TAsyncProgram p(u"procedure F; begin Mark('F') end;\nt := SetTimeout(@F, 10000)");
  p.Run();
  for (const char16_t* free : {u"FreeAndNil(t)", u"t.Free"}) {
    try {
      p.P->Evaluate(free);
      ADD_FAILURE() << StringToUTF8(free);
    } catch (const EHtScriptException& e) {
      EXPECT_EQ(FirstLine(e.Message()), u"Object THtAsync cannot be freed");
    }
  }
  p.P.reset();
  EXPECT_TRUE(PumpSomething(3000));  // the woken timer's continuation
  EXPECT_EQ(p.GetMarks(), u"");
}

TEST(ScriptTimers, ClearIntervalOfFinishedOrNil) {
  TAsyncProgram p(u"procedure F; begin Mark('F') end;\nprocedure Clear; begin ClearInterval(t); ClearInterval(nil) end;\n"
                  u"t := SetTimeout(@F, 0)");
  p.Run();
  ASSERT_TRUE(PumpUntil([&] { return p.GetMarks() == u"F"; }));
  ASSERT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
  p.P->RunFunction(u"Clear");  // the freed thread is no longer listed: untouched
  EXPECT_EQ(p.GetMarks(), u"F");
}

TEST(ScriptTimers, DestroyingTheEngineWakesPendingTimers) {
  std::atomic<int> calls{0};
  auto p = std::make_unique<THtScriptParser>(u"procedure F; begin Count() end;\nSetTimeout(@F, 10000)");
  p->RegisterFunc(u"Count()", MakeRttiRoutine(u"Count", [&calls] { ++calls; }));
  p->Run();
  p.reset();
  // The woken timer's continuation arrives long before the timer's ten
  // seconds, and finds no engine.
  ASSERT_TRUE(PumpSomething(3000));
  EXPECT_EQ(calls, 0);
}

TEST(ScriptAsync, WorkOnAWorkerDoneOnTheMainThread) {
  TAsyncProgram p(
      u"function Work(a, b: integer): integer; begin if not OnMain() then Mark('w'); result := a * 10 + b end;\n"
      u"procedure Done(a, b, r: integer); begin if OnMain() then Mark('d'); da := a; db := b; dr := r end;\n"
      u"procedure Nothing(a, b: integer); begin Mark('n') end;\n"
      u"procedure Never(a, b, r: integer); begin Mark('!') end;\n"
      u"Async(@Work, @Done, MakeArray(1, 2)); Async(@Nothing, @Never, MakeArray(3, 4))");
  p.Run();
  ASSERT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
  PumpFor(20);
  // Done ran for Work's result; Never did not, as Nothing returned none.
  String marks = p.GetMarks();
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, u"dnw");
  EXPECT_EQ(p.Int(u"da"), 1);
  EXPECT_EQ(p.Int(u"db"), 2);
  EXPECT_EQ(p.Int(u"dr"), 12);
}

TEST(ScriptAsync, FailuresGoToTheConsole) {
  TAsyncProgram p(
      u"function Work(a: integer): integer; begin result := a div 0 end;\n"
      u"procedure Done(a, r: integer); begin Mark('d') end;\n"
      u"function Ok(a: integer): integer; begin result := a end;\n"
      u"procedure Fails(a, r: integer); begin Mark('f'); x := NoSuch(1) end;\n"
      u"procedure Tick; begin Mark('t'); y := NoSuch(2) end;\n"
      u"Async(@Work, @Done, 7); Async(@Ok, @Fails, 7); SetTimeout(@Tick, 0)");
  p.Run();
  ASSERT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
  PumpFor(20);
  // A failed function's continuation is not called; a failing
  // continuation or timer never unwinds through the queue's pump.
  String marks = p.GetMarks();
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, u"ft");
  const String log = p.Debugger.Log;
  int errors = 0;
  for (size_t at = log.find(u"cmtError:"); at != String::npos; at = log.find(u"cmtError:", at + 1)) ++errors;
  EXPECT_EQ(errors, 3) << StringToUTF8(log);
  EXPECT_NE(log.find(u"cmtError:Division by zero"), String::npos) << StringToUTF8(log);
  EXPECT_NE(log.find(u"cmtError:Function NoSuch not found"), String::npos) << StringToUTF8(log);
}

TEST(ScriptAsync, ArgumentErrors) {
  EXPECT_EQ(FirstLine(RunError(u"Async(1, 2)")), u"Object instance expected");
  EXPECT_EQ(FirstLine(RunError(u"x := SetTimeout(scripter, 1)")), u"Invalid class typecast");
}

TEST(ScriptAsync, EngineDestroyedWhileAWorkerRuns) {
  std::atomic<bool> started{false}, release{false};
  auto p = std::make_unique<THtScriptParser>(
      u"function Work(a: integer): integer; begin Hold(); result := a end;\nprocedure Done(a, r: integer); begin end;\n"
      u"Async(@Work, @Done, 1)");
  p->RegisterFunc(u"Hold()", MakeRttiRoutine(u"Hold", [&] {
                    started = true;
                    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }));
  p->Run();
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  // Waits until the worker has left the engine's code, then frees it.
  p.reset();
  EXPECT_TRUE(release);
  releaser.join();
  ASSERT_TRUE(PumpSomething(3000));
}

TEST(ScriptAsync, InALibraryTheContinuationRunsOnTheWorker) {
  SetIsLibrary(true);
  TAsyncProgram p(u"function Work(a: integer): integer; begin result := a end;\n"
                  u"procedure Done(a, r: integer); begin if not OnMain() then Mark('d') end;\nAsync(@Work, @Done, 5)");
  p.Run();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (p.GetMarks().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SetIsLibrary(false);
  EXPECT_EQ(p.GetMarks(), u"d");
  EXPECT_TRUE(MainThreadQueue().Empty());
}

TEST(ScriptAsync, AThreadThatCannotStartRaisesAndLeavesNothing) {
  SetScriptSystem(std::make_unique<TRefusingScriptSystem>());
  struct TRestore {
    ~TRestore() { SetScriptSystem(nullptr); }
  } restore;
  const char16_t* const calls[] = {u"Async(@Work, @Work, 1)", u"t := SetTimeout(@Work, 10)"};
  for (const char16_t* call : calls) {
    TAsyncProgram p(String(u"function Work(a: integer): integer; begin Mark('w'); result := a end;\n") + call);
    String message;
    try {
      p.Run();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(FirstLine(message), u"Thread creation error: Operation not permitted") << StringToUTF8(call);
    // The thread left the list and was freed (the sanitizer build sees a leak otherwise).
    EXPECT_TRUE(p.P->fThreads.empty());
    PumpFor(20);
    EXPECT_EQ(p.GetMarks(), u"");
  }
}

TEST(ScriptAsync, APausedWorkerLetsOtherThreadsIntoTheEngine) {
  // Stays paused until told to go on.
  struct THoldingDebugger : TStubDebugger {
    void OnPause(THtScriptParser*) override { ++Pauses; }
    std::atomic<int> Pauses{0};
  } holding;
  TAsyncProgram p(u"function Work(a: integer): integer;\nbegin\n  result := a * 2;\n  Mark('w')\nend;\n"
                  u"procedure Done(a, r: integer); begin dr := r end;\ng := 5;\nAsync(@Work, @Done, 4)");
  p.P->SetInstanceDebugger(&holding);
  p.P->Parse();
  ASSERT_NE(p.P->AddBreakPoint(p.P->MainUnit->ScriptUnitName(), 2, 0, String()), nullptr);
  p.Run();
  ASSERT_TRUE(PumpUntil([&] { return p.P->Paused(); }));
  // The front end evaluates while the worker waits; a worker that kept the
  // engine would block it for good.
  auto evaluated = std::async(std::launch::async, [&] { return p.P->Evaluate(u"g * 10").AsInteger(); });
  const bool ready = evaluated.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!ready) p.P->Continue();
  ASSERT_TRUE(ready);
  EXPECT_EQ(evaluated.get(), 50);
  // The evaluation did not let the worker go on.
  PumpFor(50);
  EXPECT_TRUE(p.P->Paused());
  EXPECT_EQ(p.GetMarks(), u"");
  EXPECT_EQ(holding.Pauses, 1);
  p.P->Continue();
  ASSERT_TRUE(PumpUntil([&] { return p.P->fThreads.empty(); }));
  PumpFor(20);
  EXPECT_EQ(p.GetMarks(), u"w");
  EXPECT_EQ(p.Int(u"dr"), 8);
  // The worker slept through the pause: it looked at the mode when it
  // paused and when Continue woke it, not again and again meanwhile (a
  // spurious wake-up may add one).
  EXPECT_LE(p.P->fPauseChecks, 3);
  EXPECT_GE(p.P->fPauseChecks, 2);
}
