// The replaceable parts the animation ticker runs on: a steady clock with a
// sleep, the queue of procedures that the main thread runs, and the debugger
// output. Tests hand the ticker a fake clock and pump the main-thread queue
// by hand; the host's main loop pumps the process-wide queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "base/ustring.h"

namespace ht {

class THtAnimationClock {
 public:
  virtual ~THtAnimationClock() = default;
  // The high-resolution counter and its counts per second.
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;
  virtual void Sleep(int Milliseconds) = 0;
};

// The monotonic system clock in nanoseconds.
class THtSteadyClock : public THtAnimationClock {
 public:
  int64_t Counter() override;
  int64_t Frequency() override { return 1000000000; }
  void Sleep(int Milliseconds) override;
};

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

// The debugger output; the default writes a line to standard error.
using THtDebugOutputProc = std::function<void(const String& Text)>;
void OutputDebugText(const String& Text);
void SetDebugOutputProc(THtDebugOutputProc Proc);

}  // namespace ht
