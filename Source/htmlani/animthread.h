// The animation ticker: one background thread ("HTAnimation", a TThread
// created suspended) that every Step milliseconds tells each registered
// document how much time has passed, calls the subscribed procedures
// (smooth scrolling) and, when a document asked for it, has the documents
// repainted on the main thread. The document engine derives its ticker from
// TBaseAnimationThread and supplies the two abstract operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/threads.h"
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

class TBaseAnimationThread : public TThread {
 public:
  explicit TBaseAnimationThread(THtAnimationEnvironment AEnvironment = {});
  // Freed with FreeObject, the ticker is terminated and joined while the
  // derived ticker is whole (TThread's BeforeDestruction); an owner that
  // deletes it otherwise terminates and waits for it first. Repaints queued
  // to the main thread and not yet run do nothing once the ticker is gone.
  ~TBaseAnimationThread() override;

  // Start, Terminate, Terminated and WaitFor are the thread's (TThread).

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
  void Execute() override;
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
  TCriticalSection FDocsLock;
  std::vector<TObject*> Docs;
  TCriticalSection FProcsLock;
  std::vector<THtAnimationProc> Procs;

  std::shared_ptr<THtAnimationClock> FClock;
  THtMainThreadQueue* FMainQueue;
  THtDebugOutputProc FLog;
  int64_t FT0 = 0;
  // Queued repaints hold a weak reference; destruction expires it.
  std::shared_ptr<TBaseAnimationThread*> FAlive;
};

}  // namespace ht
