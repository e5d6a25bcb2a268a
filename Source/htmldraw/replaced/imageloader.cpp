#include "htmldraw/replaced/imageloader.h"

#include <chrono>
#include <exception>
#include <mutex>

#include "htcanvas/attributes.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/replaced/svgimage.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

// A critical section as the standard library's lockable, for the condition
// variables.
struct TLockable {
  TCriticalSection& C;
  void lock() { C.Enter(); }
  void unlock() { C.Leave(); }
};

// The loader whose thread this is (set by its Execute).
thread_local THtImageLoader* GLoaderOfThisThread = nullptr;

}  // namespace

// A procedure queued to the main thread for the current fetch. Cancelled
// before it runs, it never runs; cancelled while it runs on the main thread
// (the procedure itself freed the document), the loader stops waiting for
// it; a canceller on another thread waits for a running one to end, as the
// document goes only after that.
struct THtImageLoader::TMainCall {
  std::mutex M;
  std::condition_variable C;
  std::function<void()> Proc;
  std::exception_ptr Failure;
  bool Running = false, Done = false, Cancelled = false;

  void Run() {
    {
      std::lock_guard<std::mutex> g(M);
      if (Cancelled) return;
      Running = true;
    }
    std::exception_ptr failure;
    try {
      Proc();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> g(M);
    Failure = failure;
    Running = false;
    Done = true;
    C.notify_all();
  }

  void Cancel() {
    std::unique_lock<std::mutex> g(M);
    Cancelled = true;
    C.notify_all();
    if (!IsMainThread()) C.wait(g, [this] { return !Running; });
  }
};

THtImageLoader::THtImageLoader() : TThread(false, u"HtImageLoader") {}

THtImageLoader::~THtImageLoader() = default;

void THtImageLoader::LoadImage(const String& Url, THtDocument* Doc, THtImage* Image, bool IsInline) {
  if (Terminated() || !Doc || !Image) return;
  auto rec = std::make_unique<TImageLoadRec>();
  rec->Url = Url;
  rec->Doc = Doc;
  rec->Image = Image;
  rec->IsInline = IsInline;
  Image->LoadState = 1;
  {
    TLockGuard g(FQueueLock);
    FQueue.push_back(std::move(rec));
  }
  FQueued.notify_all();
}

void THtImageLoader::Unsubscribe(THtDocument* Doc) {
  {
    TLockGuard g(FQueueLock);
    for (auto it = FQueue.begin(); it != FQueue.end();) {
      if ((*it)->Doc == Doc) {
        (*it)->Image->LoadState = 0;
        it = FQueue.erase(it);
      } else {
        ++it;
      }
    }
  }
  TLockable l{FCurrentLock};
  std::unique_lock<TLockable> g(l);
  if (FCurrent && FCurrent->Doc == Doc && !FCurrent->Withdrawn) {
    FCurrent->Withdrawn = true;
    FCurrent->Image->LoadState = 0;
  }
  // The callback may wait for the main thread, which may be this one: its
  // wait ends now. (Withdrawn is set, so no new call starts.)
  if (std::shared_ptr<TMainCall> call = FCurrent && FCurrent->Doc == Doc ? FMainCall : nullptr) {
    g.unlock();
    call->Cancel();
    g.lock();
  }
  // The loader may be inside the document's callback: wait until it is out.
  FFetchDone.wait(g, [&] { return FFetching != Doc; });
}

bool THtImageLoader::CallOnMainThread(THtDocument* Doc, std::function<void()> Proc) {
  auto call = std::make_shared<TMainCall>();
  call->Proc = std::move(Proc);
  {
    TLockGuard g(FCurrentLock);
    if (!FCurrent || FCurrent->Withdrawn || FCurrent->Doc != Doc || Terminated()) return false;
    FMainCall = call;
  }
  MainThreadQueue().Queue([call] { call->Run(); });
  bool done;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> g(call->M);
    while (!call->Done && !call->Cancelled) {
      // A stopping loader is waited for by the main thread (WaitFor), which
      // then pumps nothing: a call that has not started is dropped.
      if (call->C.wait_for(g, std::chrono::milliseconds(20)) == std::cv_status::timeout && Terminated() &&
          !call->Running)
        call->Cancelled = true;
    }
    done = call->Done;
    failure = call->Failure;
  }
  {
    TLockGuard g(FCurrentLock);
    FMainCall.reset();
  }
  if (failure) std::rethrow_exception(failure);
  return done;
}

bool RunOnMainThreadForLoad(THtDocument* Doc, std::function<void()> Proc) {
  if (IsMainThread() || IsLibrary()) {
    Proc();
    return true;
  }
  THtImageLoader* loader = GLoaderOfThisThread;
  return loader && loader->CallOnMainThread(Doc, std::move(Proc));
}

void THtImageLoader::Execute() {
  GLoaderOfThisThread = this;
  while (!Terminated()) {
    std::unique_ptr<TImageLoadRec> rec;
    {
      TLockable l{FQueueLock};
      std::unique_lock<TLockable> g(l);
      if (FQueue.empty()) FQueued.wait_for(g, std::chrono::milliseconds(5));
      if (!FQueue.empty()) {
        rec = std::move(FQueue.front());
        FQueue.pop_front();
      }
    }
    if (!rec) continue;
    {
      TLockGuard g(FCurrentLock);
      FCurrent = std::move(rec);
    }
    try {
      LoadCurrent();
    } catch (...) {
    }
    TLockGuard g(FCurrentLock);
    FCurrent.reset();
  }
}

void THtImageLoader::LoadCurrent() {
  // The request as copies: the record may be withdrawn while the callback
  // runs outside the locks.
  String url;
  bool isInline;
  TGetImageEvent fetch;
  TGetUrlEvent getUrl;
  THtDocument* doc;
  {
    TLockGuard g(FCurrentLock);
    if (!FCurrent || FCurrent->Withdrawn) return;
    url = FCurrent->Url;
    isInline = FCurrent->IsInline;
    doc = FCurrent->Doc;
    fetch = doc->OnGetImage;
    if (!fetch)
      if (IHtGlobal* global = HtGlobalIfExists()) getUrl = global->GetOnGetUrl();
    FFetching = doc;
  }
  THtBytes bytes;
  String text;
  try {
    if (isInline)
      bytes = Base64ToBytes(url);
    else if (fetch)
      bytes = fetch(doc, url, nullptr);
    else if (getUrl)
      text = getUrl(doc, url, nullptr);
  } catch (...) {
    bytes.clear();
    text.clear();
  }
  TLockGuard g(FCurrentLock);
  FFetching = nullptr;
  FFetchDone.notify_all();
  if (!FCurrent || FCurrent->Withdrawn || Terminated()) return;
  THtImage* image = FCurrent->Image;
  const bool viaText = !isInline && !fetch;
  if (viaText) {
    bytes.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = text[i] <= 0xFF ? static_cast<uint8_t>(text[i]) : '?';
  }
  if (bytes.empty()) {
    image->LoadState = 3;
    if (doc->OnImageLoadedFailed) doc->OnImageLoadedFailed(image);
    return;
  }
  try {
    image->LoadFromBytes(bytes, false);
    if (IsRenderableMarkup(bytes)) RenderSvgImage(image, bytes, String());
    image->LoadState = 2;
    doc->RepaintLater();
    if (viaText) doc->NeedRecalc = true;
    if (doc->AfterImageLoaded) doc->AfterImageLoaded(image);
  } catch (...) {
    image->LoadState = 3;
    if (doc->OnImageLoadedFailed) doc->OnImageLoadedFailed(image);
  }
}

}  // namespace ht
