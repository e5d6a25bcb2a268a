// The animation ticker: one background thread that every Step milliseconds
// tells each registered document how much time has passed, calls the
// subscribed procedures (smooth scrolling) and, when a document asked for
// it, has the documents repainted on the main thread. The document engine
// derives its ticker from TBaseAnimationThread and supplies the two abstract
// operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/object.h"
#include "htmlani/animclock.h"

namespace ht {

// A subscribed procedure: a method pointer (code and data) taking the
// elapsed milliseconds. Two procedures are the same when code and data are.
struct THtAnimationProc {
  void* Data = nullptr;
  void (*Code)(void* Data, int Milliseconds) = nullptr;

  void operator()(int Milliseconds) const { Code(Data, Milliseconds); }
  bool operator==(const THtAnimationProc&) const = default;
};

template <class C, void (C::*Method)(int)>
struct THtAnimationProcThunk {
  static void Call(void* Data, int Milliseconds) { (static_cast<C*>(Data)->*Method)(Milliseconds); }
};

// The procedure that calls Method of Obj: AnimationProc<&TPanel::Scroll>(panel).
template <auto Method, class C>
THtAnimationProc AnimationProc(C* Obj) {
  return {Obj, &THtAnimationProcThunk<C, Method>::Call};
}

// What the ticker runs on; an empty clock means the steady system clock, an
// empty queue the process-wide main-thread queue, an empty log the debugger
// output.
struct THtAnimationEnvironment {
  std::shared_ptr<THtAnimationClock> Clock;
  THtMainThreadQueue* MainQueue = nullptr;
  THtDebugOutputProc Log;
};

class TBaseAnimationThread : public TObject {
 public:
  explicit TBaseAnimationThread(THtAnimationEnvironment AEnvironment = {});
  TBaseAnimationThread(const TBaseAnimationThread&) = delete;
  TBaseAnimationThread& operator=(const TBaseAnimationThread&) = delete;
  // The owner terminates the thread and waits for it before destroying the
  // ticker (a derived ticker's operations must not run during destruction);
  // a thread still running here is terminated and joined. Repaints queued
  // to the main thread and not yet run do nothing once the ticker is gone.
  ~TBaseAnimationThread() override;

  // Starts the thread; called once the derived ticker is fully constructed.
  void Start();
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  void WaitFor();

  void RegisterDoc(TObject* Doc);
  void UnregisterDoc(TObject* Doc);
  void Subscribe(const THtAnimationProc& Proc);
  void Unsubscribe(const THtAnimationProc& Proc);
  // Main thread: RepaintDocument for each document not queued for removal.
  void RepaintAll();

  // One pass of the ticker loop at the clock's present time. The thread
  // runs it every Step milliseconds; hosts and tests without the thread
  // drive the ticker through it. Exceptions of the runtime's class are
  // written to the log and swallowed; others propagate.
  void Tick();

  // Snapshots for diagnostics and tests.
  std::vector<TObject*> Documents();
  int ProcCount();

  std::atomic<int> Step{10};
  std::atomic<bool> Disabled{false};
  int64_t QPFrequency = 1;  // counter counts per millisecond

 protected:
  // The thread body: the ticker loop until terminated.
  virtual void Execute();
  // Advances Doc's animations by StepTime ms and sets NeedRepaint when
  // something changed; False drops the document.
  virtual bool AnimateDocument(TObject* Doc, int StepTime, bool& NeedRepaint) = 0;
  // Main thread: restyles, relayouts and repaints a document that asked.
  virtual void RepaintDocument(TObject* Doc) = 0;

 private:
  void Pass();
  void QueueRepaint();
  int ElapsedSince(int64_t Now) const;

  std::vector<TObject*> Unr;         // documents queued for removal (Docs lock)
  std::vector<THtAnimationProc> Unp; // procedures queued for removal (Procs lock)
  std::recursive_mutex FDocsLock;
  std::vector<TObject*> Docs;
  std::recursive_mutex FProcsLock;
  std::vector<THtAnimationProc> Procs;

  std::shared_ptr<THtAnimationClock> FClock;
  THtMainThreadQueue* FMainQueue;
  THtDebugOutputProc FLog;
  int64_t FT0 = 0;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
  // Queued repaints hold a weak reference; destruction expires it.
  std::shared_ptr<TBaseAnimationThread*> FAlive;
};

}  // namespace ht
