/*
 * Loads images on a background thread, one record at a time. LoadImage queues a record, Execute
 * moves it from FQueue to FCurrent, and LoadCurrent fetches the bytes, decodes them and reports to
 * the document. Unsubscribe works from the other side: it erases a document's queued records,
 * marks the current one withdrawn and waits out a running callback. FQueueLock guards the queue,
 * FCurrentLock the current record and FFetching.
 */
#include "htmldraw/imageloader.h"

#include <chrono>

#include "htcanvas/attributes.h"
#include "htmldraw/document.h"
#include "htmldraw/htglobal.h"
#include "htmldraw/svgimage.h"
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

}  // namespace

THtImageLoader::THtImageLoader() : TThread(false, u"HtImageLoader") {}

THtImageLoader::~THtImageLoader() = default;

void THtImageLoader::LoadImage(const String& Url, THtDocument* Doc, THtImage* Image, bool IsInline) {
  if (Terminated() || !Doc || !Image) return;
  auto rec = std::make_unique<TImageLoadRec>();
  rec->Url = Url;
  rec->Doc = Doc;
  rec->Image = Image;
  rec->IsInline = IsInline;
  // LoadState is 1 while queued, 2 when loaded, 3 when failed and 0 when withdrawn. It is set
  // before the push, so it cannot overwrite a result from the loader thread.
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
  // The wait below gives up FCurrentLock while it sleeps, which lets LoadCurrent take it and clear
  // FFetching.
  TLockable l{FCurrentLock};
  std::unique_lock<TLockable> g(l);
  if (FCurrent && FCurrent->Doc == Doc && !FCurrent->Withdrawn) {
    FCurrent->Withdrawn = true;
    FCurrent->Image->LoadState = 0;
  }
  // The loader may be inside the document's callback: wait until it is out.
  FFetchDone.wait(g, [&] { return FFetching != Doc; });
}

void THtImageLoader::Execute() {
  while (!Terminated()) {
    std::unique_ptr<TImageLoadRec> rec;
    {
      TLockable l{FQueueLock};
      std::unique_lock<TLockable> g(l);
      // The time limit lets the loop see Terminated without a notification. The queue is tested
      // again afterwards, as the wait can end with nothing queued.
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
    // An exception costs only this record: the thread goes on and the record is still freed below.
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
    // Set under the same lock as the Withdrawn test, so an Unsubscribe that comes later sees the
    // fetch and waits for it.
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
    // A failed fetch counts as an empty one and ends in state 3 below.
    bytes.clear();
    text.clear();
  }
  TLockGuard g(FCurrentLock);
  // Cleared before the Withdrawn test, so that waiting threads are released even when the result
  // is thrown away.
  FFetching = nullptr;
  FFetchDone.notify_all();
  if (!FCurrent || FCurrent->Withdrawn || Terminated()) return;
  THtImage* image = FCurrent->Image;
  const bool viaText = !isInline && !fetch;
  if (viaText) {
    bytes.resize(text.size());
    // Each character stands for one byte: 0x41 stays 0x41, while 0x20AC does not fit and becomes a
    // question mark.
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = text[i] <= 0xFF ? static_cast<uint8_t>(text[i]) : '?';
  }
  if (bytes.empty()) {
    image->LoadState = 3;
    if (doc->OnImageLoadedFailed) doc->OnImageLoadedFailed(image);
    return;
  }
  try {
    // Decoding runs under FCurrentLock, so Unsubscribe cannot get past that lock until the image
    // and the document's callbacks are done with.
    image->LoadFromBytes(bytes, false);
    if (IsRenderableMarkup(bytes)) RenderSvgImage(image, bytes, String());
    image->LoadState = 2;
    doc->NeedRepaint = true;
    if (viaText) doc->NeedRecalc = true;
    if (doc->AfterImageLoaded) doc->AfterImageLoaded(image);
  } catch (...) {
    image->LoadState = 3;
    if (doc->OnImageLoadedFailed) doc->OnImageLoadedFailed(image);
  }
}

}  // namespace ht
