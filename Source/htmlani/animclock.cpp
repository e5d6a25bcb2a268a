#include "htmlani/animclock.h"

#include <atomic>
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

void THtMainThreadQueue::Queue(std::function<void()> Proc) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(FLock);
    FItems.push_back(std::move(Proc));
    wake = FWakeUp;
  }
  if (wake) wake();
}

int THtMainThreadQueue::ProcessQueue() {
  std::deque<std::function<void()>> items;
  {
    std::lock_guard<std::mutex> g(FLock);
    items.swap(FItems);
  }
  int n = 0;
  for (auto& proc : items) {
    if (proc) proc();
    ++n;
  }
  return n;
}

bool THtMainThreadQueue::Empty() {
  std::lock_guard<std::mutex> g(FLock);
  return FItems.empty();
}

void THtMainThreadQueue::SetWakeUp(std::function<void()> AWakeUp) {
  std::lock_guard<std::mutex> g(FLock);
  FWakeUp = std::move(AWakeUp);
}

THtMainThreadQueue& MainThreadQueue() {
  static THtMainThreadQueue queue;
  return queue;
}

namespace {
std::atomic<bool> GIsLibrary{false};
std::mutex GDebugLock;
THtDebugOutputProc GDebugOutput;
}  // namespace

bool IsLibrary() { return GIsLibrary.load(); }
void SetIsLibrary(bool Value) { GIsLibrary.store(Value); }

void OutputDebugText(const String& Text) {
  THtDebugOutputProc proc;
  {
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
