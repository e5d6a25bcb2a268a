#include "base/threads.h"

#include <chrono>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TThread, TObject)

namespace {
thread_local TThread* GCurrentThread = nullptr;
}  // namespace

TThread* TThread::CurrentThread() { return GCurrentThread; }

TThread::TThread(bool CreateSuspended, String AName)
    : FName(std::move(AName)), FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  if (!FCreateSuspended) Start();
}

void TThread::BeforeDestruction() {
  Terminate();
  WaitFor();
  TObject::BeforeDestruction();
}

void TThread::Start() {
  std::lock_guard<std::mutex> g(FJoinLock);
  if (FStarted.load()) return;
  // Started only once the system has made the thread: a failure raises
  // std::system_error and leaves the object unstarted.
  FThread = std::thread([this] { Run(); });
  FStarted.store(true);
}

void TThread::Run() {
  GCurrentThread = this;
  if (!FName.empty()) NameThreadForDebugging(FName);
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException) FFatalException = std::current_exception();
  }
  FFinished.store(true);
  if (FFreeOnTerminate) {
    {
      // Start has finished storing the thread once the lock is free.
      std::lock_guard<std::mutex> g(FJoinLock);
      FThread.detach();
    }
    FreeObject(this);  // WaitFor returns at once on the thread itself
  }
}

void TEvent::SetEvent() {
  // Notified under the lock: a waiter that returns may free the event at
  // once, so nothing may touch it after the lock is released.
  std::lock_guard<std::mutex> g(FLock);
  FSignalled = true;
  FCond.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> g(FLock);
  FSignalled = false;
}

bool TEvent::WaitFor(int TimeoutMs) {
  std::unique_lock<std::mutex> g(FLock);
  auto ready = [this] { return FSignalled; };
  const bool ok = TimeoutMs < 0 ? (FCond.wait(g, ready), true)
                                : FCond.wait_for(g, std::chrono::milliseconds(TimeoutMs), ready);
  if (ok && !FManualReset) FSignalled = false;
  return ok;
}

void TThread::WaitFor() {
  if (GCurrentThread == this) return;  // Execute waiting for itself
  std::lock_guard<std::mutex> g(FJoinLock);
  if (FThread.joinable()) FThread.join();
}

void TThread::NameThreadForDebugging(StringView AName) {
#if defined(__linux__)
  std::string name = StringToUTF8(String(AName)).substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
#else
  (void)AName;
#endif
}

namespace {
// Initialised while the program starts, on the main thread.
const std::thread::id GMainThreadID = std::this_thread::get_id();
std::atomic<bool> GIsLibrary{false};
}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == GMainThreadID; }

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
  // Never destroyed: worker threads (the animation ticker, the image
  // loader) may still queue to it while the process exits, after static
  // destructors have begun.
  static THtMainThreadQueue& queue = *new THtMainThreadQueue;
  return queue;
}

bool IsLibrary() { return GIsLibrary.load(); }
void SetIsLibrary(bool Value) { GIsLibrary.store(Value); }

}  // namespace ht
