// THtDocument's animation list and its ticker.
#include "base/threads.h"
#include "htcanvas/attributes.h"
#include "htcanvas/fontcollection.h"
#include "htmlani/animators.h"
#include "htmlcss/csskeyframes.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/dom/document.h"
#include "htutils/lists.h"

namespace ht {

// --- the list --------------------------------------------------------------------------

void THtDocument::EnsureAnimationList() {
  // The lock and the list are made as a pair, and the other methods lean on that: RemoveAnimation
  // and AnimationList test only the lock before using the list, while Animate tests only the list
  // before taking the lock.
  if (!AnimationLock) AnimationLock = new TCriticalSection();
  // The list owns its items, so Delete and Clear free them; Extract hands an item over without
  // freeing it.
  if (!Animations) Animations = new THtObjectList(true);
}

void THtDocument::AddAnimation(TAbstractAnimation* Item) {
  EnsureAnimationList();
  {
    // A transition's animator is bound under the lock the ticker clears it
    // under when the animation ends.
    TLockGuard g(*AnimationLock);
    Animations->Add(Item);
    if (Item->Transition) Item->Transition->Animator = Item;
  }
  // Called once the guard's scope has closed, so the ticker's registration is not entered with
  // AnimationLock held.
  SubscribetoAnimation();
}

void THtDocument::SubscribetoAnimation() {
  // AnimateDocument clears this flag when it drops an idle document, so the next AddAnimation
  // registers it again.
  if (SubscribedtoAnimation) return;
  EnsureAnimationList();
  GetAnimationThread()->RegisterDoc(this);
  SubscribedtoAnimation = true;
}

void THtDocument::RemoveAnimation(TAbstractAnimation* Item) {
  if (!AnimationLock) return;
  TLockGuard g(*AnimationLock);
  const int i = Animations->IndexOf(Item);
  if (i >= 0) Animations->Delete(i);
}

void THtDocument::DeleteElementAnimations(const TElement* E, const TAbstractAnimation* AExcept) {
  if (!AnimationLock) return;
  TLockGuard g(*AnimationLock);
  // Walks downwards because Delete shifts the later items; those have been looked at already.
  for (int i = Animations->Count() - 1; i >= 0; --i) {
    auto* a = static_cast<TAbstractAnimation*>(Animations->Items(i));
    if (a->Element != E || a == AExcept) continue;
    // Animator is cleared only while it still names this animation, as AddAnimation may have bound
    // a newer one to the same transition.
    if (a->Transition && a->Transition->Animator == a) a->Transition->Animator = nullptr;
    Animations->Delete(i);
  }
  // An ended animation of a departing element is not reported: the host
  // would be handed an animation whose element is gone.
  std::erase_if(FEndedAnimations, [E, AExcept](TAbstractAnimation* a) {
    if (a->Element != E || a == AExcept) return false;
    delete a;
    return true;
  });
}

void THtDocument::DeleteAllAnimations() {
  if (!AnimationLock) return;
  TLockGuard g(*AnimationLock);
  for (int i = 0; i < Animations->Count(); ++i) {
    auto* a = static_cast<TAbstractAnimation*>(Animations->Items(i));
    if (a->Transition && a->Transition->Animator == a) a->Transition->Animator = nullptr;
  }
  // Clear frees the items, so the loop above has to read their transitions first.
  Animations->Clear();
  for (TAbstractAnimation* a : FEndedAnimations) delete a;
  FEndedAnimations.clear();
}

std::vector<TAbstractAnimation*> THtDocument::AnimationList() {
  // A snapshot of pointers: the list keeps ownership, and an item can be freed once the lock is
  // released.
  std::vector<TAbstractAnimation*> r;
  if (!AnimationLock) return r;
  TLockGuard g(*AnimationLock);
  for (int i = 0; i < Animations->Count(); ++i) r.push_back(static_cast<TAbstractAnimation*>(Animations->Items(i)));
  return r;
}

// --- stepping (ticker thread) ---------------------------------------------------------------

void THtDocument::AnimationEnded(TAbstractAnimation* A) {
  // The caller holds AnimationLock. RunEvent only queues the event on the document, so no script
  // runs on the ticker thread here.
  if (auto* e = static_cast<TElement*>(A->Element)) e->RunEvent(u"transitionend", {});
  if (A->Transition && A->Transition->Animator == A) A->Transition->Animator = nullptr;
  // Extract rather than Delete: the object must outlive the list entry until DeliverAnimationEnds
  // has shown it to the host and freed it.
  Animations->Extract(A);
  FEndedAnimations.push_back(A);
}

void THtDocument::DeliverAnimationEnds() {
  std::vector<TAbstractAnimation*> ended;
  if (!AnimationLock) return;
  {
    TLockGuard g(*AnimationLock);
    // Swapping under the lock lets the handlers run without it; animations that end meanwhile
    // collect in the emptied vector for the next delivery.
    ended.swap(FEndedAnimations);
  }
  // Each is freed even when the handler raises.
  struct TFree {
    std::vector<TAbstractAnimation*>& List;
    ~TFree() {
      for (TAbstractAnimation* a : List) delete a;
    }
  } free{ended};
  if (OnAnimationEnd && !FDestroying)
    for (TAbstractAnimation* a : ended) OnAnimationEnd(this, a);
}

void THtDocument::Animate(int Step) {
  if (!Animations || Paged) return;
  bool changed = false, relayout = false;
  TLockGuard g(*AnimationLock);
  if (HasAnimatedImages && Images) {
    for (int i = 0; i < Images->Count(); ++i)
      if (auto* im = static_cast<THtImage*>(Images->GetObject(i)); im && im->Animated && im->AdvanceFrame(Step))
        changed = true;
  }
  // The index advances only past items that stay. If B of A, B, C ends at index 1, AnimationEnded
  // extracts it, C slides to index 1 and is stepped next.
  for (int i = 0; i < Animations->Count();) {
    auto* a = static_cast<TAbstractAnimation*>(Animations->Items(i));
    if (a->NextStep(Step)) {
      if (a->ChangeStyle) {
        // The main thread marks the element before its next cascade: its
        // flags are the main thread's.
        if (a->Element) FAnimatedRestyles.push_back(static_cast<TElement*>(a->Element));
        Changed = true;
      }
      if (a->NeedRecalc) relayout = true;
      changed = true;
      ++i;
    } else if (a->Active()) {
      // No step was made but the animation is still active, so it stays listed and asks for no
      // repaint.
      ++i;
    } else {
      if (a->NeedRecalc) relayout = true;
      AnimationEnded(a);
      changed = true;
    }
  }
  if (changed) {
    RepaintLater();
    if (relayout)
      NeedRecalc = true;
    else
      ResetCache();
  }
}

void THtDocument::ApplyAnimatedRestyles() {
  if (!AnimationLock) return;
  TLockGuard g(*AnimationLock);
  for (TElement* e : FAnimatedRestyles) {
    e->Flags.Exclude(efStyleCalculated);
    // A generated element is styled by its owner's pass.
    if (TElement* p = e->Parent(); p && (p->Before == e || p->After == e)) p->Flags.Exclude(efStyleCalculated);
  }
  FAnimatedRestyles.clear();
}

// --- the ticker ---------------------------------------------------------------------------------

namespace {
TAnimationThread* GTicker = nullptr;
}

bool TAnimationThread::AnimateDocument(TObject* Doc, int StepTime, bool& NeedRepaint) {
  auto* d = static_cast<THtDocument*>(Doc);
  // A hidden document stays registered, but its animations stand still.
  if (!d->FVisible) return true;
  d->Animate(StepTime);
  // Pending work returns before the idle test, so a document is not dropped while a repaint or
  // restyle is due.
  if (d->NeedRepaint || d->Changed) {
    NeedRepaint = true;
    return true;
  }
  bool idle = true;
  if (d->AnimationLock) {
    TLockGuard g(*d->AnimationLock);
    idle = d->Animations->Count() == 0 && !d->HasAnimatedImages;
  }
  if (idle) {
    d->SubscribedtoAnimation = false;
    return false;
  }
  return true;
}

void TAnimationThread::RepaintDocument(TObject* Doc) {
  auto* d = static_cast<THtDocument*>(Doc);
  // Ends are delivered before the repaint test, so the host hears of them even when nothing needs
  // painting.
  d->DeliverAnimationEnds();
  if (!d->NeedRepaint || IsLibrary()) return;
  // Style, layout, paint: each works from the result of the one before.
  if (d->Changed) d->CalcStyle(d->Styles);
  if (d->NeedRecalc) d->Recalc();
  d->Repaint();
}

TAnimationThread* GetAnimationThread() {
  if (!GTicker) {
    GTicker = NewObject<TAnimationThread>();
    GTicker->Start();
  }
  return GTicker;
}

bool AnimationThreadExists() { return GTicker != nullptr; }

void FreeAnimationThread() {
  // The global is emptied first, so AnimationThreadExists already answers false while the thread
  // is stopping.
  TAnimationThread* t = std::exchange(GTicker, nullptr);
  if (!t) return;
  try {
    t->Terminate();
    // Inside a library the thread is only told to terminate; it is neither waited for nor freed.
    if (!IsLibrary()) {
      t->WaitFor();
      FreeObject(t);
    }
  } catch (...) {
  }
}

}  // namespace ht
