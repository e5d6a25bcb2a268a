// The HTTP client a host control shares between its main thread and the
// image loader thread: created on first use under a lock, used by one
// request at a time. Before the host frees a document it cancels that
// document's running request and waits for it, so no fetch outlives the
// document, the host or the client.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "htinet/inetclient.h"

namespace ht {

class THtSharedInetClient {
 public:
  THtSharedInetClient() = default;
  // Cancels a running request and waits for it.
  ~THtSharedInetClient();
  THtSharedInetClient(const THtSharedInetClient&) = delete;
  THtSharedInetClient& operator=(const THtSharedInetClient&) = delete;

  // The client's Get and GetBytes, one at a time; Owner tags the request
  // (the document it is made for) for CancelFor.
  String Get(const String& AURL, const void* Owner = nullptr);
  std::vector<uint8_t> GetBytes(const String& AURL, const void* Owner = nullptr);
  // Cancels the running request of Owner (nullptr: any running request)
  // and returns once it has ended.
  void CancelFor(const void* Owner);
  // From now on requests of Owner raise EAbort at once (nullptr: none are
  // refused). A host refuses a document's requests before it cancels and
  // frees it, so none can start between the cancel and the free.
  void Refuse(const void* Owner);
  // The client once created (for its settings), else nullptr. Settings
  // change only while no request runs.
  THtInetClient* Client();

 private:
  template <class F>
  auto Run(const void* Owner, F&& Call);

  std::mutex FUse;    // held for the whole request
  std::mutex FState;  // the client pointer and the running request's owner
  std::condition_variable FEnded;
  std::unique_ptr<THtInetClient> FClient;
  bool FRunning = false;
  const void* FOwner = nullptr;
  const void* FRefused = nullptr;
};

}  // namespace ht
