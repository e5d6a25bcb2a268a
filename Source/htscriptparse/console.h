// The script's console object, and the worker threads of timers and
// asynchronous calls. Continuations run on the main thread (through the
// main-thread queue) unless the program is a library without a main loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/object.h"
#include "base/threads.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/scriptfunc.h"

namespace ht {

class TTimeObject : public TObject {
  HT_SIMPLE_CLASS(TTimeObject)
 public:
  explicit TTimeObject(int64_t ATicks) : Ticks(ATicks) {}
  int64_t Ticks;
};

class THtConsole : public TObject {
  HT_SIMPLE_CLASS(THtConsole)
 public:
  THtConsole();
  // Milliseconds on the steady clock.
  int64_t GetTicks() const;

  int64_t FFrequency = 1;  // clock ticks per millisecond
  bool FIsHighResolution = true;
  // The running timers by label, sorted.
  std::map<String, std::unique_ptr<TTimeObject>> TimeList;
};

// Hands S to the engine's debugger, else the global one, else drops it.
void ConsoleLog(THtScriptParser* P, THtConsoleMessageType MessageType, const String& S);

// The console methods log, info, warn, error, assert, time and timeend.
bool ConsoleHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                    int StackTop, int AParamCount, bool IsSetter, Variant& Res);
void RegisterConsoleClass(THtScriptParser& P);

// A timer (Func nil: waits SleepTime ms unless woken) or an asynchronous
// call (runs Func with Params on its own thread); either then hands the
// result to After on the main thread. Frees itself when done.
class THtAsync : public TThread {
  HT_SIMPLE_CLASS(THtAsync)
 public:
  THtAsync();

  Variant Res;
  // The engine; nil once it is gone. Guarded by AsyncLock().
  THtScriptParser* Parser = nullptr;
  std::vector<Variant> Params;
  TScriptFunc* Func = nullptr;
  TScriptFunc* After = nullptr;
  int SleepTime = 0;
  std::atomic<bool> Cleared{false};
  TEvent Event{true, false};

  // The continuation: runs After with Params (and Res for a call); errors
  // go to the console as cmtError and never leave it.
  void ExecAfter(TObject* Sender);

 protected:
  void Execute() override;
  // Runs ExecAfter on the main thread and waits for it (on the worker
  // itself in a library).
  void DoTerminate() override;

 private:
  String FError;  // the message of a failed asynchronous function
};

// The lock of every engine's thread list, of THtAsync::Parser and of the
// engines' counts of workers inside their script code.
std::mutex& AsyncLock();
// Engine destruction: clears Parser of every listed thread, wakes them and
// waits until no worker runs the engine's code any more.
void DetachThreads(THtScriptParser* P);

// The magic functions Async, SetTimeout and ClearInterval.
void AsyncFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res);
void SetTimeoutFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res);
void ClearIntervalFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res);

}  // namespace ht
