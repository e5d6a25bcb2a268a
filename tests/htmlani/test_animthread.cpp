#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "base/exceptions.h"
#include "htmlani/animthread.h"

namespace ht {
namespace {

// A counter of microseconds moved by hand. Sleep does not sleep: it waits
// until the test grants another pass (or releases the clock for shutdown),
// so the real thread runs exactly the passes a test asks for.
class TFakeClock : public THtAnimationClock {
 public:
  int64_t Counter() override { return Now.load(); }
  int64_t Frequency() override { return 1000000; }
  void Sleep(int) override {
    std::unique_lock<std::mutex> l(FLock);
    ++Sleeps;
    FChanged.notify_all();
    FChanged.wait(l, [&] { return Permits > 0 || Released; });
    if (Permits > 0) --Permits;
  }
  void Advance(int Ms) { Now += static_cast<int64_t>(Ms) * 1000; }
  // Lets the thread finish one more pass and waits until it has.
  void RunPass() {
    std::unique_lock<std::mutex> l(FLock);
    int target = Sleeps + 1;
    ++Permits;
    FChanged.notify_all();
    FChanged.wait(l, [&] { return Sleeps >= target; });
  }
  void WaitForSleeps(int N) {
    std::unique_lock<std::mutex> l(FLock);
    FChanged.wait(l, [&] { return Sleeps >= N; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(FLock);
    Released = true;
    FChanged.notify_all();
  }

  std::atomic<int64_t> Now{5000000};

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int Sleeps = 0;
  int Permits = 0;
  bool Released = false;
};

class TDoc : public TObject {};

// Records what the ticker asks of its documents.
class TTestTicker : public TBaseAnimationThread {
 public:
  using TBaseAnimationThread::TBaseAnimationThread;
  ~TTestTicker() override {
    Terminate();
    WaitFor();
  }

  std::vector<std::pair<TObject*, int>> Animated;
  std::vector<TObject*> Repainted;
  std::map<TObject*, bool> Finished;    // AnimateDocument answers False
  std::map<TObject*, bool> Changes;     // sets NeedRepaint
  TObject* Raise = nullptr;             // raises Exception("boom")
  TObject* RaiseOther = nullptr;        // raises a non-runtime exception
  TObject* RepaintRaise = nullptr;
  std::function<void(TObject*)> During;  // runs inside AnimateDocument
  std::string ThreadName;

 protected:
  bool AnimateDocument(TObject* Doc, int StepTime, bool& NeedRepaint) override {
#if defined(__linux__)
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    ThreadName = name;
#endif
    if (Doc == Raise) throw Exception(u"boom");
    if (Doc == RaiseOther) throw std::runtime_error("not ours");
    Animated.emplace_back(Doc, StepTime);
    if (During) During(Doc);
    if (Changes[Doc]) NeedRepaint = true;
    return !Finished[Doc];
  }
  void RepaintDocument(TObject* Doc) override {
    if (Doc == RepaintRaise) throw Exception(u"repaint failed");
    Repainted.push_back(Doc);
  }
};

class AnimationTicker : public ::testing::Test {
 protected:
  AnimationTicker() {
    clock = std::make_shared<TFakeClock>();
    THtAnimationEnvironment env;
    env.Clock = clock;
    env.MainQueue = &queue;
    env.Log = [this](const String& S) { log.push_back(S); };
    ticker = std::make_unique<TTestTicker>(env);
  }
  void Tick(int Ms) {
    clock->Advance(Ms);
    ticker->Tick();
  }
  std::vector<std::pair<TObject*, int>> TakeAnimated() { return std::exchange(ticker->Animated, {}); }

  std::shared_ptr<TFakeClock> clock;
  THtMainThreadQueue queue;
  std::vector<String> log;
  std::unique_ptr<TTestTicker> ticker;
  TDoc a, b, c;
};

using Calls = std::vector<std::pair<TObject*, int>>;

TEST_F(AnimationTicker, RegisteredDocumentsGetTheElapsedTime) {
  EXPECT_EQ(ticker->Step.load(), 10);
  EXPECT_EQ(ticker->QPFrequency, 1000);
  ticker->RegisterDoc(&a);
  ticker->RegisterDoc(&b);
  ticker->RegisterDoc(&a);  // not added twice
  Tick(10);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 10}, {&b, 10}}));
  Tick(37);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 37}, {&b, 37}}));
  Tick(0);  // at least 1 ms per tick
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 1}, {&b, 1}}));
  // A backwards clock counts its distance.
  clock->Now -= 4000;
  ticker->Tick();
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 4}, {&b, 4}}));
}

TEST_F(AnimationTicker, UnregisteredDocumentIsSkippedThenRemoved) {
  for (TObject* d : {static_cast<TObject*>(&a), static_cast<TObject*>(&b), static_cast<TObject*>(&c)})
    ticker->RegisterDoc(d);
  // Unregistered during a tick, by an earlier document: skipped in that
  // tick, gone after the next.
  ticker->During = [&](TObject* Doc) {
    if (Doc == &a) ticker->UnregisterDoc(&c);
  };
  Tick(10);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 10}, {&b, 10}}));
  EXPECT_EQ(ticker->Documents(), (std::vector<TObject*>{&a, &b, &c}));
  ticker->During = nullptr;
  Tick(10);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 10}, {&b, 10}}));
  EXPECT_EQ(ticker->Documents(), (std::vector<TObject*>{&a, &b}));
  // Registering again cancels a pending removal.
  ticker->UnregisterDoc(&b);
  ticker->RegisterDoc(&b);
  Tick(10);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 10}, {&b, 10}}));
  // A document without animations left is dropped.
  ticker->Finished[&a] = true;
  Tick(10);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 10}, {&b, 10}}));
  EXPECT_EQ(ticker->Documents(), (std::vector<TObject*>{&b}));
}

TEST_F(AnimationTicker, DisabledTicksDoNothingAndThePauseCountsLater) {
  ticker->RegisterDoc(&a);
  Tick(10);
  TakeAnimated();
  ticker->Disabled = true;
  Tick(10);
  Tick(20);
  EXPECT_TRUE(TakeAnimated().empty());
  ticker->Disabled = false;
  Tick(5);
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 35}}));
}

struct TScroller {
  std::vector<int> Times;
  bool Raise = false;
  void Scroll(int Ms) {
    if (Raise) throw Exception(u"scroll failed");
    Times.push_back(Ms);
  }
};

TEST_F(AnimationTicker, SubscribedProcedures) {
  TScroller one, two;
  THtAnimationProc p1 = AnimationProc<&TScroller::Scroll>(&one);
  THtAnimationProc p2 = AnimationProc<&TScroller::Scroll>(&two);
  EXPECT_EQ(p1, AnimationProc<&TScroller::Scroll>(&one));
  EXPECT_FALSE(p1 == p2);
  ticker->Subscribe(p1);
  ticker->Subscribe(p2);
  Tick(3);   // at least one period
  Tick(25);
  EXPECT_EQ(one.Times, (std::vector<int>{10, 25}));
  EXPECT_EQ(two.Times, (std::vector<int>{10, 25}));
  // A procedure that raises is dropped; the others are still called.
  one.Raise = true;
  Tick(10);
  EXPECT_EQ(ticker->ProcCount(), 1);
  EXPECT_EQ(two.Times.size(), 3u);
  EXPECT_TRUE(log.empty());
  // Unsubscribing takes effect at the next tick, before any call.
  ticker->Unsubscribe(p2);
  EXPECT_EQ(ticker->ProcCount(), 1);
  Tick(10);
  EXPECT_EQ(ticker->ProcCount(), 0);
  EXPECT_EQ(two.Times.size(), 3u);
}

TEST_F(AnimationTicker, RepaintsGoToTheMainThreadQueue) {
  ticker->RegisterDoc(&a);
  ticker->RegisterDoc(&b);
  Tick(10);
  EXPECT_TRUE(queue.Empty());  // nothing changed
  ticker->Changes[&b] = true;
  Tick(10);
  EXPECT_TRUE(ticker->Repainted.empty());  // queued, not run on the ticker
  ticker->UnregisterDoc(&a);
  EXPECT_EQ(queue.ProcessQueue(), 1);
  EXPECT_EQ(ticker->Repainted, (std::vector<TObject*>{&b}));  // a is queued for removal

  // An exception while repainting one document is swallowed.
  ticker->RegisterDoc(&a);
  ticker->RepaintRaise = &a;
  ticker->Repainted.clear();
  ticker->RepaintAll();
  EXPECT_EQ(ticker->Repainted, (std::vector<TObject*>{&b}));

  // Running as a library there is no main loop: repaint on the ticker.
  SetIsLibrary(true);
  ticker->RepaintRaise = nullptr;
  ticker->Repainted.clear();
  Tick(10);
  SetIsLibrary(false);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(ticker->Repainted, (std::vector<TObject*>{&a, &b}));
}

TEST_F(AnimationTicker, QueuedRepaintAfterDestructionDoesNothing) {
  ticker->RegisterDoc(&a);
  ticker->Changes[&a] = true;
  Tick(10);
  Tick(10);
  ticker.reset();
  EXPECT_EQ(queue.ProcessQueue(), 2);  // ran, and touched nothing (sanitizers watch)
}

TEST_F(AnimationTicker, ExceptionInATickIsLoggedAndTheTickerGoesOn) {
  ticker->RegisterDoc(&a);
  ticker->RegisterDoc(&b);
  ticker->Raise = &a;
  Tick(10);
  EXPECT_EQ(log, (std::vector<String>{u"HtAnimationThread: boom"}));
  EXPECT_TRUE(TakeAnimated().empty());
  ticker->Raise = nullptr;
  Tick(10);
  // The failed pass did not move the clock base: its time is reported now.
  EXPECT_EQ(TakeAnimated(), (Calls{{&a, 20}, {&b, 20}}));
  // Exceptions of other kinds are not the ticker's to swallow.
  ticker->RaiseOther = &b;
  EXPECT_THROW(Tick(10), std::runtime_error);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(AnimationTicker, ThreadRunsPassesUntilTerminated) {
  ticker->RegisterDoc(&a);
  ticker->Start();
  clock->WaitForSleeps(1);
  EXPECT_EQ(ticker->Animated.size(), 1u);
  clock->Advance(10);
  clock->RunPass();
  EXPECT_EQ(ticker->Animated.back(), std::make_pair(static_cast<TObject*>(&a), 10));
#if defined(__linux__)
  EXPECT_EQ(ticker->ThreadName, "HTAnimation");
#endif
  ticker->Terminate();
  clock->Release();
  ticker->WaitFor();
  EXPECT_EQ(ticker->Animated.size(), 2u);
}

TEST_F(AnimationTicker, ForeignExceptionEndsTheThread) {
  ticker->RegisterDoc(&a);
  ticker->RaiseOther = &a;
  ticker->Start();
  ticker->WaitFor();  // returns without Terminate: the thread has ended
  EXPECT_FALSE(ticker->Terminated());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace ht
