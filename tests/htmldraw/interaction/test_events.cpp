// Element events and script calls, what the document drops when an element
// goes, and the animation list with its ticker.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "htmlani/animators.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/recording_adapter.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class ElementEvents : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    doc = BuildDocument(u"<p onclick=\"go()\">x</p><div>y</div>");
    p = static_cast<TElement*>(doc->NodebyName(u"p"));
    div = static_cast<TElement*>(doc->NodebyName(u"div"));
    doc->SetScriptAdapter(&adapter);
  }
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
  }
  TRecordingAdapter adapter;
  TOwned<THtDocument> doc;
  TElement* p = nullptr;
  TElement* div = nullptr;
  TObject h1, h2;
};

TEST_F(ElementEvents, ImmediateEventRunsTheAttributeAndTheFirstListener) {
  p->AddEventListener(u"click", &h1);
  p->AddEventListener(u"click", &h2);
  p->AddEventListener(u"keydown", &h2);
  p->RunImmediateEvent(u"click");
  EXPECT_EQ(adapter.Calls, (std::vector<String>{u"run p click go()", u"function p 0"}));
  EXPECT_EQ(adapter.LastFunc, &h1);
  // An element with neither runs nothing.
  adapter.Calls.clear();
  div->RunImmediateEvent(u"click");
  EXPECT_TRUE(adapter.Calls.empty());
}

TEST_F(ElementEvents, NothingRunsWithoutAnAdapterOrWhenStopped) {
  p->AddEventListener(u"click", &h1);
  doc->Event->StopPropagation();
  p->RunImmediateEvent(u"click");
  EXPECT_TRUE(adapter.Calls.empty());
  doc->Event->Stopped = false;

  // No adapter held and no adapter class to make one from.
  doc->SetScriptAdapter(nullptr);
  TRef<IHtGlobal> g = GetHtGlobal();
  CHtScriptAdapter saved = g->GetScriptAdapterClass();
  g->SetScriptAdapterClass(nullptr);
  p->RunImmediateEvent(u"click");
  p->CallScriptFunction(&h1);
  EXPECT_EQ(p->CallScriptFunctionEx(&h1, div), 0);
  g->SetScriptAdapterClass(saved);
  EXPECT_TRUE(adapter.Calls.empty());
}

TEST_F(ElementEvents, RunEventOnlyQueues) {
  TElement* target = div;
  doc->Event->Target = target;
  p->RunEvent(u"click", TShiftState{ssShift});
  EXPECT_TRUE(adapter.Calls.empty());
  THtElementEvents q = doc->QueuedEvents();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].E, p);
  EXPECT_EQ(q[0].Target, target);
  EXPECT_EQ(q[0].Event, u"click");
  EXPECT_TRUE(q[0].Shift.Contains(ssShift));
  doc->ClearElementsEvents();
  EXPECT_TRUE(doc->QueuedEvents().empty());
}

TEST_F(ElementEvents, ScriptCallsPassTheElement) {
  p->CallScriptFunction(&h1);
  EXPECT_EQ(p->CallScriptFunctionEx(&h2, div), 7);
  EXPECT_EQ(adapter.Calls, (std::vector<String>{u"function p 1", u"function p 2"}));
}

// --- destruction ------------------------------------------------------------------------

class TStepAnimation : public TAbstractAnimation {
 public:
  bool Active() override { return Running; }
  bool NextStep(int) override { return Changes-- > 0; }
  bool Running = true;
  int Changes = 0;
};

TEST_F(ElementEvents, DestroyedElementLeavesNoReferenceBehind) {
  GetAnimationThread()->Disabled = true;
  std::vector<TElement*> deleted;
  doc->OnElementDeleted = [&](TElement* E) { deleted.push_back(E); };
  TElement* text = p->GetChild(0);
  doc->Selection->StartElement = text;
  doc->Selection->EndElement = div;
  doc->DragElement = p;
  doc->SizingElement = text;
  doc->Event->Target = text;
  p->RunEvent(u"click", {});
  div->RunEvent(u"click", {});
  auto* a = new TStepAnimation();
  a->Element = p;
  auto* b = new TStepAnimation();
  b->Element = div;
  doc->AddAnimation(a);
  doc->AddAnimation(b);

  doc->DeleteChild(p);
  EXPECT_EQ(deleted, (std::vector<TElement*>{p, text}));  // the element, then its children
  EXPECT_EQ(doc->Selection->StartElement, nullptr);
  EXPECT_EQ(doc->Selection->EndElement, nullptr);
  EXPECT_EQ(doc->DragElement, nullptr);
  EXPECT_EQ(doc->SizingElement, nullptr);
  THtElementEvents q = doc->QueuedEvents();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].E, nullptr);
  EXPECT_EQ(q[0].Target, nullptr);
  EXPECT_EQ(q[1].E, div);
  EXPECT_EQ(doc->AnimationList(), (std::vector<TAbstractAnimation*>{b}));
  EXPECT_TRUE(doc->NeedRecalc);
  GetAnimationThread()->Disabled = false;
}

TEST_F(ElementEvents, DeletedBodyFallsBackToTheDocument) {
  doc = BuildDocument(u"<html><body><p>x</p></body></html>");
  TElement* body = doc->Body();
  ASSERT_NE(body, doc.get());
  doc->DeleteChild(body);
  EXPECT_EQ(doc->Body(), doc.get());
}

TEST_F(ElementEvents, ADocumentBeingDestroyedIsNotCalledBack) {
  int calls = 0;
  doc->OnElementDeleted = [&](TElement*) { ++calls; };
  doc->SetScriptAdapter(nullptr);
  doc.reset();
  EXPECT_EQ(calls, 0);
}

// --- animations ---------------------------------------------------------------------------

class DocumentAnimation : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GetAnimationThread()->Disabled = true;  // the test steps the document
    doc = BuildDocument(u"<p>x</p><div>y</div>");
    p = static_cast<TElement*>(doc->NodebyName(u"p"));
  }
  void TearDown() override { GetAnimationThread()->Disabled = false; }
  TStepAnimation* Add(TElement* E, bool Running, int Changes, bool Relayout = false) {
    auto* a = new TStepAnimation();
    a->Element = E;
    a->Running = Running;
    a->Changes = Changes;
    a->NeedRecalc = Relayout;
    doc->AddAnimation(a);
    return a;
  }
  TOwned<THtDocument> doc;
  TElement* p = nullptr;
};

// The ticker ends an animation on its own thread with the animation lock
// held; the host hears of it on the main thread with no lock held, so it
// may call back into the document.
TEST_F(DocumentAnimation, AFinishedAnimationIsReportedOnTheMainThreadWithNoLockHeld) {
  TCSSTransition transition;
  TStepAnimation* done = Add(p, false, 0, true);
  done->Transition = &transition;
  transition.Animator = done;
  TStepAnimation* running = Add(p, true, 5);
  std::vector<String> seen;
  const std::thread::id mainThread = std::this_thread::get_id();
  doc->OnAnimationEnd = [&](THtDocument* Sender, TObject* A) {
    EXPECT_EQ(A, done);
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    TCriticalSection* lock = Sender->AnimationLock;
    const bool unlocked = std::async(std::launch::async, [lock] {
                            if (!lock->TryEnter()) return false;
                            lock->Leave();
                            return true;
                          }).get();
    seen.push_back(u"end, queued " + IntToStr(static_cast<int64_t>(Sender->QueuedEvents().size())) +
                   (unlocked ? u", unlocked" : u", locked") + u", running " +
                   IntToStr(static_cast<int64_t>(Sender->AnimationList().size())));
  };
  doc->NeedRecalc = false;
  doc->NeedRepaint = false;
  std::thread([this] { doc->Animate(10); }).join();
  EXPECT_TRUE(seen.empty());
  THtElementEvents q = doc->QueuedEvents();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].Event, u"transitionend");
  EXPECT_EQ(q[0].E, p);
  EXPECT_EQ(transition.Animator, nullptr);
  EXPECT_EQ(doc->AnimationList(), (std::vector<TAbstractAnimation*>{running}));
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
  // The ticker's main-thread pass reports it, once.
  GetAnimationThread()->RepaintAll();
  doc->DeliverAnimationEnds();
  EXPECT_EQ(seen, (std::vector<String>{u"end, queued 1, unlocked, running 1"}));
}

TEST_F(DocumentAnimation, StyleChangesReachTheElementOnTheMainThread) {
  TStepAnimation* a = Add(p, true, 3);
  a->ChangeStyle = true;
  p->SetStyleCalculated(true);
  doc->Changed = false;
  doc->Animate(10);
  EXPECT_TRUE(doc->Changed);
  // The ticker leaves the element's flags to the main thread's cascade.
  EXPECT_TRUE(p->StyleCalculated());
  // A stale value shows whether the cascade restyled the element or only
  // walked past it.
  p->FStyle->fDisplay = dsNone;
  doc->CalcStyle(doc->Styles);
  EXPECT_EQ(p->FStyle->fDisplay, dsBlock);
  EXPECT_TRUE(p->StyleCalculated());
  EXPECT_FALSE(doc->Changed);
}

TEST_F(DocumentAnimation, DeleteElementAnimationsKeepsTheException) {
  TStepAnimation* a = Add(p, true, 1);
  TStepAnimation* b = Add(p, true, 1);
  TStepAnimation* other = Add(doc->GetChild(1), true, 1);
  doc->DeleteElementAnimations(p, b);
  EXPECT_EQ(doc->AnimationList(), (std::vector<TAbstractAnimation*>{b, other}));
  (void)a;
  p->DeleteAllAnimations();
  EXPECT_EQ(doc->AnimationList(), (std::vector<TAbstractAnimation*>{other}));
}

// An animation that ended on an element deleted before the report is never
// reported: the host would get an animation whose element is gone.
TEST_F(DocumentAnimation, AnEndOnADeletedElementIsNotReported) {
  Add(p, false, 0);
  TStepAnimation* kept = Add(doc->GetChild(1), false, 0);
  std::vector<TObject*> seen;
  doc->OnAnimationEnd = [&](THtDocument*, TObject* A) { seen.push_back(A); };
  doc->Animate(10);
  doc->DeleteElementAnimations(p, nullptr);
  doc->DeliverAnimationEnds();
  EXPECT_EQ(seen, (std::vector<TObject*>{kept}));
}

// The ticker steps documents on its own thread; freeing one meanwhile is
// clean (run under the sanitizers) and takes it off the ticker's list.
TEST(DocumentTicker, FreeingADocumentWhileTheTickerStepsIt) {
  StartEngine();
  GetAnimationThread()->Disabled = false;
  auto ticking = [](const TObject* D) {
    const std::vector<TObject*> docs = GetAnimationThread()->Documents();
    return std::find(docs.begin(), docs.end(), D) != docs.end();
  };
  std::vector<const TObject*> freed;
  for (int round = 0; round < 5; ++round) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TMeasureCanvas::StaticClass(), false));
    doc->Parse(u"<p>x</p>", heUTF16, 0);
    auto* p = static_cast<TElement*>(doc->NodebyName(u"p"));
    for (int i = 0; i < 20; ++i) {
      auto* a = new TStepAnimation();
      a->Element = p;
      a->Changes = 1000000;
      a->ChangeStyle = true;
      doc->AddAnimation(a);
    }
    EXPECT_TRUE(ticking(doc.get()));
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    freed.push_back(doc.get());
    doc.reset();
  }
  MainThreadQueue().ProcessQueue();
  // Only compared, never followed: the ticker drops them at its next step.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto anyLeft = [&] { return std::any_of(freed.begin(), freed.end(), ticking); };
  while (anyLeft() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_FALSE(anyLeft());
}

// The cascade restyles an element while the ticker decides whether its
// keyframe animation still runs: a restyle that keeps the declaration never
// ends the animation.
TEST(DocumentTicker, AKeyframeAnimationSurvivesRestylesWhileTheTickerRuns) {
  StartEngine();
  GetAnimationThread()->Disabled = false;
  TOwned<THtDocument> doc(NewObject<THtDocument>(TMeasureCanvas::StaticClass(), false));
  doc->Styles->Parse(u"@keyframes k {from {opacity: 1} to {opacity: 0}} p {animation: k 10s infinite}", -1, false);
  doc->Parse(u"<p>x</p><p>y</p><p>z</p>", heUTF16, 0);
  auto keyframes = [&doc] {
    int n = 0;
    for (TAbstractAnimation* a : doc->AnimationList())
      if (dynamic_cast<TAnimatedElement*>(a)) ++n;
    return n;
  };
  ASSERT_EQ(keyframes(), 3);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 3; ++i) doc->GetChild(i)->SetStyleCalculated(false);
    doc->CalcStyle(doc->Styles);
  }
  EXPECT_EQ(keyframes(), 3);
  doc.reset();
  MainThreadQueue().ProcessQueue();
}

// Restyles restart colour transitions and restyle an animated ::before
// while the ticker steps them on its own thread: the running animation is
// read and replaced under the animation lock, and each element keeps at
// most one colour transition.
TEST(DocumentTicker, TransitionsRestartWhileTheTickerStepsThem) {
  StartEngine();
  GetAnimationThread()->Disabled = false;
  TOwned<THtDocument> doc(NewObject<THtDocument>(TMeasureCanvas::StaticClass(), false));
  doc->Styles->Parse(u"@keyframes k {from {color: red} to {color: blue}}"
                     u" p {transition: all 30ms} p::before {content: 'b'; animation: k 40ms infinite}",
                     -1, false);
  doc->Parse(u"<p id=t style='color: red'>x</p>", heUTF16, 0);
  auto* p = static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", u"t"));
  ASSERT_NE(p, nullptr);
  const char16_t* colours[] = {u"color: blue", u"color: green", u"color: red"};
  // Long enough for the ticker to step the document many times.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  for (int i = 0; i < 300 || std::chrono::steady_clock::now() < until; ++i) {
    p->SetAttribute(u"style", colours[i % 3]);
    doc->CalcStyle(doc->Styles);
    doc->DeliverAnimationEnds();
    int colourTransitions = 0;
    for (TAbstractAnimation* a : doc->AnimationList())
      if (a->Element == p && dynamic_cast<TAnimatedColor*>(a)) ++colourTransitions;
    ASSERT_LE(colourTransitions, 1) << i;
    std::this_thread::yield();
  }
  ASSERT_NE(p->Before, nullptr);
  doc.reset();
  MainThreadQueue().ProcessQueue();
}

}  // namespace
}  // namespace ht::test
