// The ticker is a worker thread of the base layer: freeing it stops and
// joins the thread while the derived ticker is still whole.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace ht
