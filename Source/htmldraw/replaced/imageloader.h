// The background image loader: one thread ("HtImageLoader") that fetches
// queued images through their document's image callback (or the service
// object's URL handler), decodes them and marks them loaded or failed.
//
// A document withdraws its loads with Unsubscribe, which returns only when
// no fetch for that document is in progress and no decode for it is under
// way; after that the loader never touches the document, its images or its
// callbacks. The loader fetches from its own copies of the request (URL,
// callback), so a withdrawn record is only marked and is freed by the
// loader itself.
//
// A fetch that must read what only the main thread may touch (a host's
// properties, its components) asks for it with RunOnMainThreadForLoad. The
// loader then waits for the main thread, and the main thread may at that
// moment wait for the loader (a document being freed withdraws its loads):
// withdrawing the document, or stopping the loader, breaks that wait, so
// neither waits for ever.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>

#include "base/threads.h"
#include "htcanvas/canvastypes.h"

namespace ht {

class THtDocument;
class THtImage;

struct TImageLoadRec {
  String Url;
  THtDocument* Doc = nullptr;
  THtImage* Image = nullptr;
  bool IsInline = false;  // Url holds base64 data
  bool Withdrawn = false;
};

class THtImageLoader : public TThread {
 public:
  THtImageLoader();
  ~THtImageLoader() override;
  void LoadImage(const String& Url, THtDocument* Doc, THtImage* Image, bool IsInline);
  void Unsubscribe(THtDocument* Doc);
  // From the loader's thread, inside Doc's fetch: Proc is queued to the main
  // thread and waited for. False, with Proc not run or its run abandoned,
  // when Doc's loads are withdrawn or the loader stops meanwhile (or Doc is
  // not the document being fetched for). What Proc raises is raised here.
  bool CallOnMainThread(THtDocument* Doc, std::function<void()> Proc);

 protected:
  void Execute() override;

 private:
  // Loads the current record; False when it was withdrawn.
  void LoadCurrent();

  std::deque<std::unique_ptr<TImageLoadRec>> FQueue;  // FQueueLock
  TCriticalSection FCurrentLock;
  TCriticalSection FQueueLock;
  std::unique_ptr<TImageLoadRec> FCurrent;  // FCurrentLock
  // The document whose callback runs now, outside the locks (FCurrentLock).
  THtDocument* FFetching = nullptr;
  std::condition_variable_any FFetchDone;   // with FCurrentLock
  std::condition_variable_any FQueued;      // with FQueueLock
  struct TMainCall;
  // The main-thread call the current fetch waits for (FCurrentLock).
  std::shared_ptr<TMainCall> FMainCall;
};

// Runs Proc on the main thread for a fetch of Doc's and returns True once it
// ran. On the main thread (or in a library, which has no main loop to queue
// to) Proc runs at once. On the image loader's thread it is queued and
// waited for; the wait ends without it, giving False, when Doc is withdrawn
// or the loader stops, so Proc keeps its results in storage it owns (a
// captured shared_ptr), never on the caller's stack. On any other thread
// nothing runs and the answer is False.
bool RunOnMainThreadForLoad(THtDocument* Doc, std::function<void()> Proc);

}  // namespace ht
