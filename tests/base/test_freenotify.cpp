// Free notifications between components: whichever side is freed first
// tells the other, and no pointer to a freed component survives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/classes.h"

namespace ht {
namespace {

// Keeps the components it watches and forgets one when told it goes.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TComponent*> Watched;
  std::vector<std::string>* Log = nullptr;
  std::string N;
  // Run inside Notification, to show handlers may change the links.
  std::function<void(TComponent*)> OnRemove;

  void Watch(TComponent* C) {
    Watched.push_back(C);
    FreeNotification(C);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation != opRemove) return;
    std::erase(Watched, AComponent);
    if (Log) Log->push_back(N + " lost " + static_cast<TWatcher*>(AComponent)->N);
    if (OnRemove) OnRemove(AComponent);
  }
};

TEST(FreeNotification, EitherSideFreedFirstTellsTheOther) {
  std::vector<std::string> log;
  for (const bool freeWatcherFirst : {false, true}) {
    SCOPED_TRACE(freeWatcherFirst);
    log.clear();
    auto* a = NewObject<TWatcher>();
    auto* b = NewObject<TWatcher>();
    a->Log = b->Log = &log;
    a->N = "a";
    b->N = "b";
    a->Watch(b);
    if (freeWatcherFirst) {
      FreeObject(a);
      // b heard of it and forgot a; freeing b now tells nobody.
      EXPECT_EQ(log, std::vector<std::string>{"b lost a"});
      FreeObject(b);
      EXPECT_EQ(log.size(), 1u);
    } else {
      FreeObject(b);
      EXPECT_EQ(log, std::vector<std::string>{"a lost b"});
      EXPECT_TRUE(a->Watched.empty());
      FreeObject(a);
      EXPECT_EQ(log.size(), 1u);
    }
  }
}

TEST(FreeNotification, RemovedLinksAndRepeatedLinksNotifyNothingExtra) {
  std::vector<std::string> log;
  auto* a = NewObject<TWatcher>();
  auto* b = NewObject<TWatcher>();
  auto* c = NewObject<TWatcher>();
  for (TWatcher* w : {a, b, c}) w->Log = &log;
  a->N = "a";
  b->N = "b";
  c->N = "c";
  a->Watch(b);
  a->FreeNotification(b);  // a second request adds no second call
  a->Watch(c);
  a->RemoveFreeNotification(c);
  a->FreeNotification(nullptr);
  a->FreeNotification(a);
  FreeObject(c);
  FreeObject(b);
  EXPECT_EQ(log, std::vector<std::string>{"a lost b"});
  FreeObject(a);
}

TEST(FreeNotification, OwnedComponentsAndHandlersThatFreeOthersLeaveNoDanglingLink) {
  std::vector<std::string> log;
  // The owner frees b and c; a watches both, and on hearing of b it also
  // frees d, which it watches too.
  auto* owner = NewObject<TComponent>();
  auto* b = NewObject<TWatcher>(owner);
  auto* c = NewObject<TWatcher>(owner);
  auto* a = NewObject<TWatcher>();
  auto* d = NewObject<TWatcher>();
  for (TWatcher* w : {a, b, c, d}) w->Log = &log;
  a->N = "a";
  b->N = "b";
  c->N = "c";
  d->N = "d";
  a->Watch(b);
  a->Watch(c);
  a->Watch(d);
  a->OnRemove = [&](TComponent* C) {
    if (C == b && d) FreeObject(std::exchange(d, nullptr));
  };
  FreeObject(owner);  // frees c, then b
  EXPECT_EQ(log, (std::vector<std::string>{"a lost c", "a lost b", "a lost d"}));
  EXPECT_TRUE(a->Watched.empty());
  FreeObject(a);
}

TEST(FreeNotification, AComponentDeletedWithoutFreeObjectStillNotifies) {
  // Only the address is used then: the deleted side is half gone.
  auto* a = NewObject<TWatcher>();
  auto* b = new TWatcher();
  a->Watch(b);
  delete b;
  EXPECT_TRUE(a->Watched.empty());
  FreeObject(a);
}

}  // namespace
}  // namespace ht
