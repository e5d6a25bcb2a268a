// Threads and locks: the runtime's critical section, worker thread and the
// queue of procedures that the main thread runs.
//
// - TCriticalSection is re-entrant on the thread that holds it (a document
//   takes its style lock again in a nested cascade); TLockGuard holds one
//   for a scope. Where two locks nest, the order is fixed by their owner and
//   documented there.
// - TThread runs Execute on its own named thread. Terminate is a stop
//   request that Execute polls through Terminated; WaitFor joins. Freeing a
//   thread object (FreeObject) terminates and joins it in BeforeDestruction,
//   while the derived class whose Execute runs is still whole. A thread
//   with FreeOnTerminate frees itself once Execute and DoTerminate are done;
//   nothing else may free it then.
// - THtMainThreadQueue: worker threads queue procedures; the host's main
//   loop runs them (ProcessQueue), so everything that touches documents
//   stays on the main thread. A worker waits for the main thread only
//   through a wait the main thread can break (the image loader's lookups,
//   ended when their document is withdrawn), never on a plain lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "base/object.h"

namespace ht {

class TCriticalSection : public TObject {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // The standard names, so standard guards and condition_variable_any work.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex FMutex;
};

// Holds a critical section for the scope: TLockGuard g(Doc->StyleLock);
class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection& ALock) : FLock(ALock) { FLock.Enter(); }
  ~TLockGuard() { FLock.Leave(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCriticalSection& FLock;
};

class TThread : public TObject {
  HT_SIMPLE_CLASS(TThread)
 public:
  // AName names the system thread (debuggers, ps); Linux keeps 15 bytes of
  // it. A thread created suspended starts with Start; otherwise
  // AfterConstruction starts it once the derived object is whole.
  explicit TThread(bool CreateSuspended = true, String AName = String());
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // A thread still running here (the object was deleted without
  // FreeObject) is terminated and joined, but by then the derived class is
  // gone: free threads with FreeObject.
  ~TThread() override;

  void AfterConstruction() override;
  // Terminate, then WaitFor.
  void BeforeDestruction() override;

  // Starts the thread; a second call does nothing.
  void Start();
  // The stop request; Execute ends at its next test of Terminated.
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  // Waits until Execute has returned; at once when the thread never started
  // or when called on the thread itself.
  void WaitFor();
  bool Started() const { return FStarted.load(); }
  // Execute has returned (normally or by an exception).
  bool Finished() const { return FFinished.load(); }
  const String& Name() const { return FName; }
  // The exception that ended Execute, once WaitFor has returned; null when
  // Execute returned normally.
  std::exception_ptr FatalException() const { return FFatalException; }
  // Set before Start: the thread frees itself when it is done.
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }

  // The TThread whose Execute runs on the calling thread; nil elsewhere.
  static TThread* CurrentThread();
  // Names the calling thread.
  static void NameThreadForDebugging(StringView AName);

 protected:
  // The thread's body; polls Terminated.
  virtual void Execute() = 0;
  // The termination step, on the thread itself after Execute (also when
  // Execute raised); nothing by default.
  virtual void DoTerminate() {}

 private:
  void Run();

  String FName;
  bool FCreateSuspended;
  bool FFreeOnTerminate = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  std::exception_ptr FFatalException;
  std::mutex FJoinLock;  // Start and WaitFor from different threads
  std::thread FThread;
};

// An event object that threads wait on: a manual-reset event stays
// signalled until reset; an automatic one lets one waiter through.
class TEvent {
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false)
      : FManualReset(ManualReset), FSignalled(InitialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
  void SetEvent();
  void ResetEvent();
  // True when signalled within TimeoutMs milliseconds (negative: no limit).
  bool WaitFor(int TimeoutMs);

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FManualReset;
  bool FSignalled;
};

// The main thread: the one that initialised the base layer.
bool IsMainThread();

// Procedures queued from any thread for the main thread. Queue never waits
// for the procedure; ProcessQueue runs, on the calling thread, everything
// queued before it started.
class THtMainThreadQueue {
 public:
  void Queue(std::function<void()> Proc);
  // Returns how many procedures ran.
  int ProcessQueue();
  bool Empty();
  // Called after each Queue so a sleeping main loop can wake up and pump.
  void SetWakeUp(std::function<void()> AWakeUp);

 private:
  std::mutex FLock;
  std::deque<std::function<void()>> FItems;
  std::function<void()> FWakeUp;
};

// The process-wide queue that the host's main loop pumps.
THtMainThreadQueue& MainThreadQueue();

// The runtime's library flag: set when the engine runs inside a library and
// there is no main loop to queue to.
bool IsLibrary();
void SetIsLibrary(bool Value);

}  // namespace ht
