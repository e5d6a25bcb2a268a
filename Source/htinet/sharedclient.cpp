#include "htinet/sharedclient.h"

#include <chrono>

namespace ht {

THtSharedInetClient::~THtSharedInetClient() {
  CancelFor(nullptr);
  // The request's thread lets go of the client last through FUse.
  std::lock_guard<std::mutex> Use(FUse);
}

THtInetClient* THtSharedInetClient::Client() {
  std::lock_guard<std::mutex> G(FState);
  return FClient.get();
}

template <class F>
auto THtSharedInetClient::Run(const void* Owner, F&& Call) {
  std::lock_guard<std::mutex> Use(FUse);
  THtInetClient* C;
  {
    std::lock_guard<std::mutex> G(FState);
    if (Owner && Owner == FRefused) throw EAbort(u"Operation aborted");
    if (!FClient) FClient = std::make_unique<THtInetClient>();
    C = FClient.get();
    FRunning = true;
    FOwner = Owner;
  }
  struct TEnd {
    THtSharedInetClient* S;
    ~TEnd() {
      // Notified under the lock: once it is released, a waiter may free us.
      std::lock_guard<std::mutex> G(S->FState);
      S->FRunning = false;
      S->FOwner = nullptr;
      S->FEnded.notify_all();
    }
  } End{this};
  return Call(*C);
}

String THtSharedInetClient::Get(const String& AURL, const void* Owner) {
  return Run(Owner, [&AURL](THtInetClient& C) { return C.Get(AURL); });
}

std::vector<uint8_t> THtSharedInetClient::GetBytes(const String& AURL, const void* Owner) {
  return Run(Owner, [&AURL](THtInetClient& C) { return C.GetBytes(AURL); });
}

void THtSharedInetClient::Refuse(const void* Owner) {
  std::lock_guard<std::mutex> G(FState);
  FRefused = Owner;
}

void THtSharedInetClient::CancelFor(const void* Owner) {
  std::unique_lock<std::mutex> G(FState);
  auto Mine = [&] { return FRunning && (!Owner || FOwner == Owner); };
  // The cancel is repeated until the request has ended: one issued just
  // before the transfer started would find nothing to cancel.
  while (Mine()) {
    FClient->Cancel();
    FEnded.wait_for(G, std::chrono::milliseconds(20));
  }
}

}  // namespace ht
