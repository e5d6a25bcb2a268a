// The document engine's animation ticker (driven by hand: a manual clock
// and a queue of its own, never sleeping) and the engine's shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "htmlani/animators.h"
#include "htmldraw/runtestutil.h"
#include "support/engine_restart.h"
#include "support/manual_clock.h"

namespace ht::test {
namespace {

// A document that counts what the ticker asks of it; a repaint paints, so
// it clears NeedRepaint as painting does.
class TCountingDocument : public THtDocument {
  HT_CLASS(TCountingDocument, THtNodeClass)
 public:
  using THtDocument::THtDocument;
  void Animate(int Step) override {
    ++Animates;
    THtDocument::Animate(Step);
  }
  void Repaint() override {
    ++Repaints;
    NeedRepaint = false;
  }
  bool CalcStyle(TCSSStyleSheet* AStyles) override {
    ++Restyles;
    return THtDocument::CalcStyle(AStyles);
  }
  int Animates = 0, Repaints = 0, Restyles = 0;
};
HT_IMPLEMENT_CLASS(TCountingDocument, THtNodeClassOf<TCountingDocument>, THtDocument)

// An animation that is over, or one that runs for ever.
class TFixedAnimation : public TAbstractAnimation {
 public:
  explicit TFixedAnimation(bool ARunning) : Running(ARunning) {}
  bool Active() override { return Running; }
  bool NextStep(int) override { return Running; }
  bool Running;
};

class TTestTicker : public TAnimationThread {
 public:
  using TAnimationThread::TAnimationThread;
  using TAnimationThread::AnimateDocument;
  using TAnimationThread::RepaintDocument;
};

class TickerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process-wide ticker stays out of these documents' way.
    GetAnimationThread()->Disabled = true;
    clock = std::make_shared<TManualClock>();
    ticker.reset(new TTestTicker(THtAnimationEnvironment{clock, &queue, nullptr}));
    doc.reset(NewObject<TCountingDocument>(TMeasureCanvas::StaticClass(), false));
    doc->Parse(u"<p>x</p>", heUTF16, 0);
    doc->CalcSize(200, 100);
  }
  void TearDown() override {
    ticker.reset();
    doc.reset();
    GetAnimationThread()->Disabled = false;
  }
  // One pass 20 ms on, and the main thread's share of it.
  void Step() {
    clock->Now += 20;
    ticker->Tick();
    queue.ProcessQueue();
  }
  void Quiet() {
    doc->NeedRepaint = false;
    doc->Changed = false;
    doc->NeedRecalc = false;
  }
  // Adds the animation with the document registered on this ticker only
  // (as AddAnimation registers it on the process-wide one).
  void Subscribe(TAbstractAnimation* A) {
    doc->SubscribedtoAnimation = true;
    doc->AddAnimation(A);
    ticker->RegisterDoc(doc.get());
  }
  bool Registered() {
    for (TObject* d : ticker->Documents())
      if (d == doc.get()) return true;
    return false;
  }
  std::shared_ptr<TManualClock> clock;
  THtMainThreadQueue queue;
  std::unique_ptr<TTestTicker> ticker;
  TOwned<TCountingDocument> doc;
};

// The pass that ends the animation repaints; the next one, with nothing
// left to animate, drops the document.
TEST_F(TickerTest, FinishedDocumentIsDropped) {
  Subscribe(new TFixedAnimation(false));
  Quiet();
  Step();
  EXPECT_TRUE(Registered());
  EXPECT_EQ(doc->Repaints, 1);
  EXPECT_TRUE(doc->AnimationList().empty());
  Step();
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(doc->SubscribedtoAnimation);
  EXPECT_EQ(doc->Repaints, 1);
}

TEST_F(TickerTest, RunningAndHiddenDocumentsStay) {
  Subscribe(new TFixedAnimation(true));
  Quiet();
  Step();
  EXPECT_EQ(doc->Animates, 1);
  EXPECT_EQ(doc->Repaints, 1);
  // Hidden: registered, not advanced, not repainted.
  doc->FVisible = false;
  Quiet();
  Step();
  Step();
  EXPECT_EQ(doc->Animates, 1);
  EXPECT_EQ(doc->Repaints, 1);
  EXPECT_TRUE(Registered());
  EXPECT_TRUE(doc->SubscribedtoAnimation);
  doc->FVisible = true;
  Step();
  EXPECT_EQ(doc->Animates, 2);
}

// RepaintDocument restyles only when Changed, lays out only when
// NeedRecalc, and does nothing without NeedRepaint or in a library.
TEST_F(TickerTest, RepaintDocumentDoesWhatIsPending) {
  struct TCase {
    const char* Name;
    bool NeedRepaint, Changed, NeedRecalc, Library;
    int Restyles, Repaints;
    bool RecalcLeft;
  } cases[] = {
      {"nothing pending", false, true, true, false, 0, 0, true},
      {"repaint only", true, false, false, false, 0, 1, false},
      {"restyle", true, true, false, false, 1, 1, false},
      {"relayout", true, false, true, false, 0, 1, false},
      {"library", true, true, true, true, 0, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    doc->Restyles = doc->Repaints = 0;
    doc->NeedRepaint = c.NeedRepaint;
    doc->Changed = c.Changed;
    doc->NeedRecalc = c.NeedRecalc;
    SetIsLibrary(c.Library);
    ticker->RepaintDocument(doc.get());
    SetIsLibrary(false);
    EXPECT_EQ(doc->Restyles, c.Restyles);
    EXPECT_EQ(doc->Repaints, c.Repaints);
    EXPECT_EQ(doc->NeedRecalc.load(), c.RecalcLeft);
  }
}

// Shutting down with a background load under way waits for the loader
// while the service object still exists; meanwhile the loader counts as
// stopping and a document asked to repaint does nothing.
TEST(EngineShutdown, WaitsForTheLoaderBeforeTheServiceObjectGoes) {
  StartEngine();
  TOwned<THtDocument> doc(NewObject<THtDocument>(TMeasureCanvas::StaticClass(), false));
  doc->Parse(u"<p>x</p>", heUTF16, 0);
  std::promise<void> entered, never;
  std::shared_future<void> hold = never.get_future().share();
  std::atomic<bool> finished{false}, serviceAlive{false}, stopping{false};
  int repaints = 0;
  doc->OnRepaint = [&](TObject*) { ++repaints; };
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument* D, const String&, TElement*) {
    entered.set_value();
    // Until the shutdown is under way.
    IHtGlobal* g = HtGlobalIfExists();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g && !g->ImageLoaderStopping() && std::chrono::steady_clock::now() < deadline)
      hold.wait_for(std::chrono::milliseconds(1));
    serviceAlive = HtGlobalIfExists() != nullptr;
    stopping = g && g->ImageLoaderStopping();
    // The main thread waits for this thread, so the document is not
    // touched there meanwhile.
    D->Repaint();
    finished = true;
    return THtBytes();
  };
  doc->GetImage(u"slow.png", nullptr);
  entered.get_future().wait();
  HtmlDrawShutdown();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(serviceAlive);
  EXPECT_TRUE(stopping);
  EXPECT_EQ(repaints, 0);
  doc->Repaint();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(HtGlobalIfExists(), nullptr);
  EXPECT_FALSE(AnimationThreadExists());
  doc.reset();
  // The engine starts again for what follows in this process.
  HtmlDrawStartup();
  RestartElementUnits();
  EXPECT_NE(HtGlobalIfExists(), nullptr);
}

}  // namespace
}  // namespace ht::test
