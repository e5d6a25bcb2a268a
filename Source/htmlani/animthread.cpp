#include "htmlani/animthread.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/exceptions.h"

namespace ht {

TBaseAnimationThread::TBaseAnimationThread(THtAnimationEnvironment AEnvironment)
    : TThread(true, u"HTAnimation"),
      FClock(AEnvironment.Clock ? std::move(AEnvironment.Clock) : std::make_shared<THtSteadyClock>()),
      FMainQueue(AEnvironment.MainQueue ? AEnvironment.MainQueue : &MainThreadQueue()),
      FLog(AEnvironment.Log ? std::move(AEnvironment.Log) : THtDebugOutputProc(OutputDebugText)),
      FAlive(std::make_shared<TBaseAnimationThread*>(this)) {
  // A counter slower than 1000 counts per second still yields whole
  // milliseconds instead of a division by zero.
  QPFrequency = std::max<int64_t>(FClock->Frequency() / 1000, 1);
  FT0 = FClock->Counter();
}

TBaseAnimationThread::~TBaseAnimationThread() {
  Terminate();
  WaitFor();
  FAlive.reset();
}

void TBaseAnimationThread::Execute() {
  QPFrequency = std::max<int64_t>(FClock->Frequency() / 1000, 1);
  FT0 = FClock->Counter();
  // An exception not of the runtime's class leaves Tick and ends the thread
  // (TThread keeps it as the FatalException).
  while (!Terminated()) {
    Tick();
    FClock->Sleep(Step.load());
  }
}

int TBaseAnimationThread::ElapsedSince(int64_t Now) const {
  int64_t d = Now - FT0;
  if (d < 0) d = -d;
  return static_cast<int>(std::min<int64_t>(d / QPFrequency, INT_MAX));
}

void TBaseAnimationThread::Tick() {
  try {
    Pass();
  } catch (const Exception& e) {
    FLog(u"HtAnimationThread: " + e.Message());
  }
}

void TBaseAnimationThread::Pass() {
  const int64_t now = FClock->Counter();
  bool needRepaint = false;
  if (Disabled.load()) return;  // T0 stays: the pause counts as elapsed time later
  const int elapsed = ElapsedSince(now);
  {
    TLockGuard g(FDocsLock);
    while (!Unr.empty()) {
      TObject* doc = Unr.front();
      Unr.erase(Unr.begin());
      auto it = std::find(Docs.begin(), Docs.end(), doc);
      if (it != Docs.end()) Docs.erase(it);
    }
    // Index walk: AnimateDocument may register or unregister documents on
    // this thread while the list is walked.
    for (size_t i = 0; i < Docs.size();) {
      TObject* doc = Docs[i];
      if (std::find(Unr.begin(), Unr.end(), doc) != Unr.end()) {
        ++i;
        continue;
      }
      // Registering appends and unregistering only queues, so the entry
      // at i is still doc afterwards.
      if (AnimateDocument(doc, std::max(elapsed, 1), needRepaint)) ++i;
      else Docs.erase(Docs.begin() + static_cast<ptrdiff_t>(i));
    }
  }
  {
    TLockGuard g(FProcsLock);
    while (!Unp.empty()) {
      THtAnimationProc proc = Unp.front();
      Unp.erase(Unp.begin());
      auto it = std::find(Procs.begin(), Procs.end(), proc);
      if (it != Procs.end()) Procs.erase(it);
    }
    const int procTime = std::max(elapsed, Step.load());
    for (size_t i = 0; i < Procs.size();) {
      THtAnimationProc proc = Procs[i];
      bool failed = false;
      try {
        proc(procTime);
      } catch (...) {
        failed = true;  // a procedure that raises is dropped
      }
      if (failed) Procs.erase(Procs.begin() + static_cast<ptrdiff_t>(i));
      else ++i;
    }
  }
  FT0 = now;
  if (needRepaint) {
    if (IsLibrary()) RepaintAll();
    else QueueRepaint();
  }
}

void TBaseAnimationThread::QueueRepaint() {
  std::weak_ptr<TBaseAnimationThread*> alive = FAlive;
  FMainQueue->Queue([alive] {
    if (auto self = alive.lock()) (*self)->RepaintAll();
  });
}

void TBaseAnimationThread::RepaintAll() {
  TLockGuard g(FDocsLock);
  for (size_t i = 0; i < Docs.size(); ++i) {
    if (Terminated()) return;
    TObject* doc = Docs[i];
    if (std::find(Unr.begin(), Unr.end(), doc) != Unr.end()) continue;
    try {
      RepaintDocument(doc);
    } catch (...) {
      // One document failing to repaint does not keep the others from it.
    }
  }
}

void TBaseAnimationThread::RegisterDoc(TObject* Doc) {
  TLockGuard g(FDocsLock);
  Unr.erase(std::remove(Unr.begin(), Unr.end(), Doc), Unr.end());
  if (std::find(Docs.begin(), Docs.end(), Doc) == Docs.end()) Docs.push_back(Doc);
}

void TBaseAnimationThread::UnregisterDoc(TObject* Doc) {
  TLockGuard g(FDocsLock);
  Unr.push_back(Doc);
}

void TBaseAnimationThread::Subscribe(const THtAnimationProc& Proc) {
  TLockGuard g(FProcsLock);
  Procs.push_back(Proc);
}

void TBaseAnimationThread::Unsubscribe(const THtAnimationProc& Proc) {
  TLockGuard g(FProcsLock);
  Unp.push_back(Proc);
}

std::vector<TObject*> TBaseAnimationThread::Documents() {
  TLockGuard g(FDocsLock);
  return Docs;
}

int TBaseAnimationThread::ProcCount() {
  TLockGuard g(FProcsLock);
  return static_cast<int>(Procs.size());
}

}  // namespace ht
