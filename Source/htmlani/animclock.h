// The replaceable parts the animation ticker runs on: a steady clock with a
// sleep and the debugger output; the main-thread queue is the base layer's
// (base/threads.h). Tests hand the ticker a fake clock and pump a queue of
// their own by hand; the host's main loop pumps the process-wide queue.
#pragma once

#include <cstdint>
#include <functional>

#include "base/threads.h"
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

// The debugger output; the default writes a line to standard error.
using THtDebugOutputProc = std::function<void(const String& Text)>;
void OutputDebugText(const String& Text);
void SetDebugOutputProc(THtDebugOutputProc Proc);

}  // namespace ht
