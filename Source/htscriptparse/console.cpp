/*
 * Gives scripts a console object and two kinds of background work, an asynchronous call and a
 * timeout, which share one thread class. AsyncFunc and SetTimeoutFunc fill in a THtAsync and
 * StartAsync lists and starts it; Execute then runs the function or sleeps, and DoTerminate has
 * ExecAfter call the follow-up function. AsyncLock guards the link from a thread to its engine and
 * the count of threads inside the engine. DetachThreads cuts those links and waits for the count
 * to reach zero, after which no worker enters that engine again.
 */
#include "htscriptparse/console.h"

#include <chrono>
#include <condition_variable>
#include <system_error>

#include "base/exceptions.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TTimeObject, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtConsole, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtAsync, TThread)

// --- console -----------------------------------------------------------------------------

THtConsole::THtConsole() {
  using Clock = std::chrono::steady_clock;
  // Clock ticks per millisecond: a nanosecond clock gives 1,000,000,000 / 1000 = 1,000,000, so
  // GetTicks returns whole milliseconds.
  FFrequency = static_cast<int64_t>(Clock::period::den / Clock::period::num) / 1000;
  // A clock of fewer than 1000 ticks a second would give 0 here, and GetTicks divides by it.
  if (FFrequency < 1) FFrequency = 1;
}

int64_t THtConsole::GetTicks() const {
  return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) / FFrequency;
}

// Without an engine the global debugger gets the message; without a debugger it is dropped.
void ConsoleLog(THtScriptParser* P, THtConsoleMessageType MessageType, const String& S) {
  if (THtScriptDebugger* d = P ? P->Debugger() : GlobalScriptDebugger) d->OnConsoleLog(P, MessageType, S);
}

// Names are matched in lower case, and false tells the caller that the name was not handled. The
// arguments end at StackTop, so the message is the last one; for an assert with a single argument
// that is the condition itself.
bool ConsoleHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                    int StackTop, int AParamCount, bool, Variant&) {
  auto* console = ObjectAs<THtConsole>(Instance);
  if (!console) return false;
  const String name = LowerCase(MethodName);
  auto message = [&] { return AParamCount > 0 ? Params[static_cast<size_t>(StackTop)]->GetValue().AsString() : String(); };
  static const std::pair<const char16_t*, THtConsoleMessageType> kLevels[] = {
      {u"log", cmtLog}, {u"info", cmtInfo}, {u"warn", cmtWarn}, {u"error", cmtError}};
  for (const auto& [level, type] : kLevels)
    if (name == level) {
      ConsoleLog(Sender, type, message());
      return true;
    }
  if (name == u"assert") {
    if (AParamCount < 1) Sender->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"assert"});
    // The first argument: with two arguments and StackTop 5, the condition is at 4 and the message
    // at 5.
    const Variant condition = Params[static_cast<size_t>(StackTop - AParamCount + 1)]->GetValue();
    // Only a value that equals false fails; arrays, empty and null values pass.
    if (!condition.IsArray() && !condition.IsEmpty() && !condition.IsNull() &&
        TScriptExpression::ValuesEqual(condition, Variant(false))) {
      const String m = message();
      ConsoleLog(Sender, cmtError, m);
      Sender->RaiseRuntimeError(SScriptAssertionFailed + m);
    }
    return true;
  }
  if (name == u"time") {
    const String label = message();
    // A label already being timed keeps its first start time.
    if (!console->TimeList.count(label)) console->TimeList.emplace(label, std::make_unique<TTimeObject>(console->GetTicks()));
    return true;
  }
  if (name == u"timeend") {
    // An unknown label is ignored. The entry goes last, since the message still reads its label.
    auto it = console->TimeList.find(message());
    if (it != console->TimeList.end()) {
      const int64_t elapsed = console->GetTicks() - it->second->Ticks;
      ConsoleLog(Sender, cmtInfo, it->first + u": " + IntToStr(elapsed) + u"ms");
      console->TimeList.erase(it);
    }
    return true;
  }
  return false;
}

void RegisterConsoleClass(THtScriptParser& P) {
  TScriptClass* sc = P.RegisterClass(u"Create()",
                                     [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(new THtConsole); },
                                     THtConsole::StaticClass());
  sc->SetGenericHandler(ConsoleHandler);
}

// --- threads of timers and asynchronous calls ----------------------------------------------

namespace {

// Never destroyed: a detached worker may still be finishing at exit.
std::condition_variable& AsyncDone() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

// Counts the calling thread into the engine's script code; nil when the
// engine is gone.
THtScriptParser* EnterEngine(THtAsync* A) {
  // Test and count happen under one lock, so DetachThreads either clears Parser first or sees this
  // thread counted.
  std::lock_guard<std::mutex> g(AsyncLock());
  if (A->Parser) ++A->Parser->fActiveWorkers;
  return A->Parser;
}

void LeaveEngine(THtScriptParser* P) {
  // Under the lock: the engine may be freed as soon as it is released.
  std::lock_guard<std::mutex> g(AsyncLock());
  --P->fActiveWorkers;
  AsyncDone().notify_all();
}

// Holds the engine for a scope, also when an exception leaves it. A copy would count the thread
// out twice, so copying is barred.
struct TEngineUse {
  explicit TEngineUse(THtAsync* A) : P(EnterEngine(A)) {}
  ~TEngineUse() {
    if (P) LeaveEngine(P);
  }
  TEngineUse(const TEngineUse&) = delete;
  TEngineUse& operator=(const TEngineUse&) = delete;
  THtScriptParser* P;
};

String MessageOf(const std::exception& E) {
  if (auto* e = dynamic_cast<const Exception*>(&E)) return e->Message();
  return UTF8ToString(E.what());
}

// A function reference argument, as a TScriptFunc. Only an object value
// is looked at: an integer is no address to trust.
TScriptFunc* FuncArg(TExVariable* V) {
  const Variant v = V->GetValue();
  if (v.VarType() != varObject) throw EHtScriptException(SObjectInstanceExpected);
  auto* f = ObjectAs<TScriptFunc>(VarToObject(v));
  if (!f) throw EInvalidCast(SInvalidCast);
  return f;
}

// Registers A and starts it; a thread that cannot start leaves the list,
// is freed and raises "Thread creation error".
void StartAsync(THtScriptParser* P, THtAsync* A) {
  A->SetFreeOnTerminate(true);
  // Listed before the start: a quick thread could otherwise reach RemoveThread before it was
  // added, leaving a freed object in the list.
  P->AddThread(A);
  try {
    ScriptSystem().StartThread(*A);
  } catch (const std::system_error& e) {
    P->RemoveThread(A);
    FreeObject(A);
    P->RaiseRuntimeErrorFmt(SThreadCreationError, {UTF8ToString(e.what())});
  }
}

}  // namespace

std::mutex& AsyncLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

THtAsync::THtAsync() : TThread(true, u"HtAsync") { Res = Variant::Null(); }

void THtAsync::Execute() {
  // No function means a timeout. The engine is not held during the sleep, and setting Event ends
  // it early.
  if (!Func) {
    Event.WaitFor(SleepTime < 0 ? 0 : SleepTime);
    return;
  }
  TEngineUse use(this);
  if (!use.P) return;
  try {
    Res = use.P->RunFunction(Func, Params);
  } catch (const std::exception& e) {
    // Nothing is thrown out of the thread: the text waits in FError for ExecAfter to log, and the
    // null result keeps the follow-up from running.
    Res = Variant::Null();
    FError = MessageOf(e);
  }
}

void THtAsync::DoTerminate() {
  if (IsLibrary()) {
    ExecAfter(this);
    return;
  }
  TEvent done;
  // The closure refers to the local event, so this frame must outlast it. Execute has already left
  // the engine, so a main thread inside DetachThreads is not kept waiting by this worker.
  MainThreadQueue().Queue([this, &done] {
    ExecAfter(this);
    done.SetEvent();
  });
  done.WaitFor(-1);
}

void THtAsync::ExecAfter(TObject*) {
  TEngineUse use(this);
  THtScriptParser* p = use.P;
  if (!p) return;
  p->RemoveThread(this);
  try {
    if (!FError.empty()) ConsoleLog(p, cmtError, FError);
    if (!After || Cleared) return;
    if (Func) {
      // A call without a result, or one that failed, has no follow-up.
      if (Res.IsEmpty() || Res.IsNull()) return;
      std::vector<Variant> args = Params;
      // The result comes last: parameters 1 and 2 with result 3 call the follow-up with 1, 2, 3.
      args.push_back(Res);
      p->RunFunction(After, args);
    } else {
      p->RunFunction(After, Params);
    }
  } catch (const std::exception& e) {
    ConsoleLog(p, cmtError, MessageOf(e));
  }
}

void DetachThreads(THtScriptParser* P) {
  std::unique_lock<std::mutex> g(AsyncLock());
  for (THtAsync* a : P->fThreads) {
    a->Parser = nullptr;
    a->Event.SetEvent();
  }
  P->fThreads.clear();
  // The wait releases the lock, which LeaveEngine needs to count down. A script function already
  // running is waited for, not interrupted.
  AsyncDone().wait(g, [P] { return P->fActiveWorkers == 0; });
}

void AsyncFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  if (ParamCount < 2) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"Async"});
  const int first = StackTop - ParamCount + 1;
  TScriptFunc* func = FuncArg(Stack[static_cast<size_t>(first)]);
  TScriptFunc* after = FuncArg(Stack[static_cast<size_t>(first + 1)]);
  std::vector<Variant> params;
  if (ParamCount > 2) {
    const Variant last = Stack[static_cast<size_t>(StackTop)]->GetValue();
    // An array as last argument is spread into single parameters; any other value is passed as
    // one.
    if (last.IsArray())
      for (int i = last.ArrayLowBound(); i <= last.ArrayHighBound(); ++i) params.push_back(last.ArrayItem(i));
    else
      params.push_back(last);
  }
  auto* a = NewObject<THtAsync>();
  a->Parser = P;
  a->Func = func;
  a->After = after;
  a->Params = std::move(params);
  StartAsync(P, a);
}

void SetTimeoutFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  if (ParamCount < 2) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"SetTimeout"});
  TScriptFunc* after = FuncArg(Stack[static_cast<size_t>(StackTop - 1)]);
  const int sleep = Stack[static_cast<size_t>(StackTop)]->GetValue().AsInteger();
  auto* a = NewObject<THtAsync>();
  a->Parser = P;
  a->After = after;
  a->SleepTime = sleep;
  // Set before the start, because a started thread may finish and free itself at any time.
  Res = ObjectToVar(a);
  StartAsync(P, a);
}

void ClearIntervalFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  if (ParamCount < 1) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"ClearInterval"});
  const Variant v = Stack[static_cast<size_t>(StackTop)]->GetValue();
  if (!VarIsAssignedObject(v)) return;
  // Only a listed thread is still alive: a finished one has freed itself.
  std::lock_guard<std::mutex> g(AsyncLock());
  for (THtAsync* a : P->fThreads)
    if (static_cast<TObject*>(a) == v.VObject()) {
      // Set before the wake-up, so that ExecAfter finds it. An asynchronous function still runs to
      // its end; only its follow-up is dropped.
      a->Cleared = true;
      a->Event.SetEvent();
    }
}

}  // namespace ht
