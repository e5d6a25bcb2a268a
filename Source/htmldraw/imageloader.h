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
#pragma once

#include <condition_variable>
#include <deque>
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
};

}  // namespace ht
