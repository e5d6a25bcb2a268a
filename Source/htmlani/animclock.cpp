/*
 * Supplies a steady clock and the debug text output, which goes to an installed procedure or,
 * without one, as a UTF-8 line to standard error.
 */
#include "htmlani/animclock.h"

#include <mutex>
#include <chrono>
#include <cstdio>
#include <thread>

namespace ht {

int64_t THtSteadyClock::Counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void THtSteadyClock::Sleep(int Milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

namespace {
std::mutex GDebugLock;
THtDebugOutputProc GDebugOutput;
}  // namespace

void OutputDebugText(const String& Text) {
  THtDebugOutputProc proc;
  {
    // The procedure is copied under the lock and called after its release, so it may itself call
    // SetDebugOutputProc without deadlock.
    std::lock_guard<std::mutex> g(GDebugLock);
    proc = GDebugOutput;
  }
  if (proc) {
    proc(Text);
    return;
  }
  std::string line = StringToUTF8(Text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetDebugOutputProc(THtDebugOutputProc Proc) {
  std::lock_guard<std::mutex> g(GDebugLock);
  GDebugOutput = std::move(Proc);
}

}  // namespace ht
