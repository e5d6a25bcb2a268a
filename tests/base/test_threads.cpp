// Threads and locks: the re-entrant critical section, the named worker
// thread with its stop request, and the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "base/base.h"

namespace ht {
namespace {

TEST(CriticalSection, ReentrantOnItsThreadExclusiveForOthers) {
  TCriticalSection cs;
  auto otherGets = [&] {
    bool got = false;
    std::thread t([&] {
      got = cs.TryEnter();
      if (got) cs.Leave();
    });
    t.join();
    return got;
  };
  cs.Enter();
  {
    TLockGuard g(cs);  // again on the same thread: no deadlock
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    EXPECT_FALSE(otherGets());
  }
  EXPECT_FALSE(otherGets());  // still held once
  cs.Leave();
  EXPECT_TRUE(otherGets());
}

TEST(CriticalSection, SerialisesThreads) {
  TCriticalSection cs;
  int counter = 0;  // plain: ThreadSanitizer reports any access outside the lock
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        TLockGuard g(cs);
        TLockGuard again(cs);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4000);
}

// Outlives the worker: what its Execute saw of the worker's destruction.
struct TProbe {
  std::atomic<bool> Gone{false};
  std::atomic<bool> UsedAfterGone{false};
};

// Counts passes until asked to stop; Limit > 0 ends by itself, Raise ends
// with an exception.
class TWorker : public TThread {
 public:
  TWorker(bool Suspended, String AName, TProbe* AProbe = nullptr)
      : TThread(Suspended, std::move(AName)), Probe(AProbe) {}
  ~TWorker() override {
    if (Probe) Probe->Gone.store(true);
  }

  TProbe* Probe;
  std::atomic<int> Passes{0};
  int Limit = 0;
  bool Raise = false;
  bool WaitForSelf = false;
  std::string SeenName;
  bool SawCurrent = false;
  bool SawMainThread = true;

 protected:
  void Execute() override {
#if defined(__linux__)
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    SeenName = name;
#endif
    SawCurrent = CurrentThread() == this;
    SawMainThread = IsMainThread();
    if (WaitForSelf) WaitFor();  // returns at once
    if (Raise) throw std::runtime_error("worker failed");
    while (!Terminated()) {
      if (Probe && Probe->Gone.load()) Probe->UsedAfterGone.store(true);
      if (Passes.fetch_add(1) + 1 == Limit) return;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
};

TEST(Thread, NamedThreadRunsUntilTheStopRequest) {
  TOwned<TWorker> w(NewObject<TWorker>(true, u"HtImageLoader"));
  EXPECT_FALSE(w->Started());
  EXPECT_EQ(w->Passes.load(), 0);  // suspended until Start
  w->Start();
  w->Start();  // once only
  while (w->Passes.load() < 3) std::this_thread::yield();
  EXPECT_FALSE(w->Finished());
  w->Terminate();
  w->WaitFor();
  EXPECT_TRUE(w->Terminated());
  EXPECT_TRUE(w->Finished());
  EXPECT_EQ(w->FatalException(), nullptr);
#if defined(__linux__)
  EXPECT_EQ(w->SeenName, "HtImageLoader");
#endif
  EXPECT_TRUE(w->SawCurrent);
  EXPECT_FALSE(w->SawMainThread);
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(TThread::CurrentThread(), nullptr);
  w->WaitFor();  // again: nothing to join
}

TEST(Thread, LongNamesAreCutAndExecuteMayWaitForItself) {
  TOwned<TWorker> w(NewObject<TWorker>(true, u"AVeryLongThreadNameIndeed"));
  w->Limit = 1;
  w->WaitForSelf = true;
  w->Start();
  w->WaitFor();  // the thread ended by itself
  EXPECT_FALSE(w->Terminated());
#if defined(__linux__)
  EXPECT_EQ(w->SeenName, "AVeryLongThread");
#endif
}

TEST(Thread, AnExceptionEndsTheThreadAndIsKept) {
  TOwned<TWorker> w(NewObject<TWorker>(true, u""));
  w->Raise = true;
  w->Start();
  w->WaitFor();
  ASSERT_NE(w->FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(w->FatalException()), std::runtime_error);
}

TEST(Thread, NotSuspendedStartsOnceWholeAndFreeingStopsItFirst) {
  // Started by AfterConstruction: Execute runs on the whole TWorker.
  TProbe probe;
  TWorker* w = NewObject<TWorker>(false, u"worker", &probe);
  EXPECT_TRUE(w->Started());
  while (w->Passes.load() < 2) std::this_thread::yield();
  // FreeObject terminates and joins in BeforeDestruction, before ~TWorker:
  // Execute never runs on a worker being destroyed.
  FreeObject(w);
  EXPECT_TRUE(probe.Gone.load());
  EXPECT_FALSE(probe.UsedAfterGone.load());

  // Never started: freeing joins nothing.
  FreeObject(NewObject<TWorker>(true, u"idle"));
}

TEST(MainThreadQueue, WorkersQueueTheMainThreadRunsInOrder) {
  THtMainThreadQueue queue;
  std::atomic<int> wakeUps{0};
  queue.SetWakeUp([&] { wakeUps.fetch_add(1); });
  std::vector<std::string> ran;  // main thread only
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      queue.Queue([&ran, i] {
        EXPECT_TRUE(IsMainThread());
        ran.push_back("job " + std::to_string(i));
      });
  });
  worker.join();
  EXPECT_EQ(wakeUps.load(), 3);
  EXPECT_FALSE(queue.Empty());
  // A procedure queued while the queue runs waits for the next pump.
  queue.Queue([&] { queue.Queue([&] { ran.push_back("later"); }); });
  EXPECT_EQ(queue.ProcessQueue(), 4);
  EXPECT_EQ(ran, (std::vector<std::string>{"job 0", "job 1", "job 2"}));
  EXPECT_EQ(queue.ProcessQueue(), 1);
  EXPECT_EQ(ran.back(), "later");
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.ProcessQueue(), 0);
}

}  // namespace
}  // namespace ht
