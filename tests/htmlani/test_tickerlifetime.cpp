// The ticker is a worker thread of the base layer: freeing it stops and
// joins the thread while the derived ticker is still whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "htmlani/animthread.h"

namespace ht {
namespace {

struct TProbe {
  std::atomic<int> Passes{0};
  std::atomic<bool> Gone{false};
  std::atomic<bool> UsedAfterGone{false};
};

class TProbeTicker : public TBaseAnimationThread {
 public:
  TProbeTicker(THtAnimationEnvironment Env, TProbe* AProbe) : TBaseAnimationThread(Env), Probe(AProbe) {}
  ~TProbeTicker() override { Probe->Gone.store(true); }

 protected:
  bool AnimateDocument(TObject*, int, bool& NeedRepaint) override {
    if (Probe->Gone.load()) Probe->UsedAfterGone.store(true);
    Probe->Passes.fetch_add(1);
    NeedRepaint = true;
    return true;
  }
  void RepaintDocument(TObject*) override {}

 private:
  TProbe* Probe;
};

TEST(TickerThread, FreeingARunningTickerStopsItWhileWhole) {
  TProbe probe;
  THtMainThreadQueue queue;
  THtAnimationEnvironment env;
  env.MainQueue = &queue;
  TObject doc;
  TProbeTicker* ticker = NewObject<TProbeTicker>(env, &probe);
  EXPECT_TRUE(ticker->Is<TThread>());
  EXPECT_EQ(ticker->Name(), u"HTAnimation");
  EXPECT_FALSE(ticker->Started());  // created suspended: the owner starts it
  ticker->Step = 1;
  ticker->RegisterDoc(&doc);
  ticker->Start();
  while (probe.Passes.load() < 3) std::this_thread::yield();
  FreeObject(ticker);
  EXPECT_TRUE(probe.Gone.load());
  EXPECT_FALSE(probe.UsedAfterGone.load());
  // Repaints it queued find the ticker gone and do nothing.
  EXPECT_GT(queue.ProcessQueue(), 0);
}

// A host may end the process without stopping the ticker: the ticker keeps
// queueing repaints to the process-wide queue while exit runs the static
// destructors, so that queue must outlive it. Under the thread sanitizer a
// queue destroyed at exit shows as a race and a failed exit code.
TProbe GExitProbe;
TProbeTicker* GExitTicker = nullptr;  // reachable, not a leak, at exit

TEST(TickerThread, TheProcessEndsWhileTheTickerQueuesRepaints) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static TObject doc;
        GExitTicker = NewObject<TProbeTicker>(THtAnimationEnvironment{}, &GExitProbe);
        GExitTicker->Step = 1;
        GExitTicker->RegisterDoc(&doc);
        GExitTicker->Start();
        while (GExitProbe.Passes.load() < 3 || MainThreadQueue().Empty()) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ht
