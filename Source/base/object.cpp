#include "base/object.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <unordered_set>

#include "base/asan.h"
#include "base/exceptions.h"


namespace ht {

const TClass* TObject::StaticClass() noexcept {
  static const TClass meta(u"TObject", nullptr);
  return &meta;
}

const TClass* TObject::ClassType() const noexcept { return StaticClass(); }

namespace {

// The watched objects, in shards so threads freeing objects seldom meet on
// one lock. A count of watched objects per hashed address lets the
// destructor of an object that is not watched (nearly all of them) pass
// without a lock.
constexpr size_t kWatchShards = 64;
constexpr size_t kWatchSlots = size_t(1) << 16;

struct TWatchShard {
  std::mutex Lock;
  std::unordered_set<const TObject*> Live;
};

struct TObjectWatch {
  TWatchShard Shards[kWatchShards];
  // From calloc: the zero pages cost no memory until a count is written
  // (few are; a zeroed array in the object would take 256 KB at once).
  uint32_t* const Counts = static_cast<uint32_t*>(std::calloc(kWatchSlots, sizeof(uint32_t)));
  std::atomic_ref<uint32_t> Count(size_t H) { return std::atomic_ref<uint32_t>(Counts[H % kWatchSlots]); }
};

// Made on first use and never destroyed: objects are freed during static
// destruction too.
std::atomic<TObjectWatch*> gWatch{nullptr};
std::once_flag gWatchOnce;

TObjectWatch& Watch() {
  std::call_once(gWatchOnce, [] { gWatch.store(new TObjectWatch, std::memory_order_release); });
  return *gWatch.load(std::memory_order_acquire);
}

// Counts deaths of watched objects, so a thread may remember the last object
// it found alive until the next death anywhere.
std::atomic<uint64_t> gWatchDeaths{0};
thread_local const TObject* tLastAlive = nullptr;
thread_local uint64_t tLastAliveAt = 0;

size_t AddressHash(const TObject* Obj) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Obj)) >> 4;
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32);
}

}  // namespace

void WatchObject(const TObject* Obj) {
  if (!Obj) return;
  TObjectWatch& w = Watch();
  const size_t h = AddressHash(Obj);
  TWatchShard& s = w.Shards[(h / kWatchSlots) % kWatchShards];
  std::lock_guard<std::mutex> g(s.Lock);
  if (s.Live.insert(Obj).second) w.Count(h).fetch_add(1, std::memory_order_relaxed);
}

bool WatchedObjectAlive(const TObject* Obj) {
  TObjectWatch* w = Obj ? gWatch.load(std::memory_order_acquire) : nullptr;
  if (!w) return false;
  // Read before the look-up: a death after it changes the count.
  const uint64_t deaths = gWatchDeaths.load(std::memory_order_acquire);
  if (Obj == tLastAlive && deaths == tLastAliveAt) return true;
  const size_t h = AddressHash(Obj);
  TWatchShard& s = w->Shards[(h / kWatchSlots) % kWatchShards];
  std::lock_guard<std::mutex> g(s.Lock);
  if (!s.Live.count(Obj)) return false;
  tLastAlive = Obj;
  tLastAliveAt = deaths;
  return true;
}

TObject::~TObject() {
  TObjectWatch* w = gWatch.load(std::memory_order_acquire);
  if (!w) return;
  const size_t h = AddressHash(this);
  const std::atomic_ref<uint32_t> count = w->Count(h);
  if (count.load(std::memory_order_relaxed) == 0) return;
  TWatchShard& s = w->Shards[(h / kWatchSlots) % kWatchShards];
  std::lock_guard<std::mutex> g(s.Lock);
  if (!s.Live.erase(this)) return;
  count.fetch_sub(1, std::memory_order_relaxed);
  gWatchDeaths.fetch_add(1, std::memory_order_acq_rel);
}

bool SecondFreeIsCaught() noexcept {
#ifdef HT_ASAN
  return true;
#else
  return false;
#endif
}

void FreeObject(TObject* Obj) {
  if (!Obj) return;
#ifdef HT_ASAN
  // Freed memory stays poisoned while it waits in the sanitizer's
  // quarantine: a second free is caught before the object is touched.
  if (__asan_address_is_poisoned(Obj)) AssertionFailure("base", __LINE__);
#endif
  Obj->BeginFree();
  // Destroy steps do not raise; one that does still leaves the object
  // freed, and the exception goes on from here.
  std::exception_ptr failure;
  try {
    Obj->BeforeDestruction();
  } catch (...) {
    failure = std::current_exception();
  }
  delete Obj;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ht
