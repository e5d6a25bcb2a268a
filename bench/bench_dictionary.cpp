// Lookups in the engine's open-addressing maps beside std::unordered_map on
// the same keys: string keys read from the stored object, and integer ids.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "htdictionary/htdictionary.h"

namespace ht {
namespace {

// Times successful lookups in maps of 100, 10,000 and 1,000,000 entries. Each benchmark makes its
// keys from a fixed seed, fills one map before the timed loop, then looks the keys up one per
// iteration in insertion order. Both benchmarks of a pair call the same key maker with the same
// count, so they search for identical data.
class TNamed : public TObject {
 public:
  explicit TNamed(String N) : Name(std::move(N)) {}
  String Name;
};

std::vector<String> MakeKeys(int n) {
  std::mt19937 rng(42);
  std::vector<String> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    String k;
    // The remainder is 0 to 11, so a key has 4 to 15 letters before its index.
    int len = 4 + static_cast<int>(rng() % 12);
    for (int j = 0; j < len; ++j) k += static_cast<Char>(u'a' + rng() % 26);
    // The index keeps keys distinct even if two random parts match: "abcd" at 7 and 12 gives
    // "abcd7" and "abcd12".
    keys.push_back(k + IntToStr(i));
  }
  return keys;
}

void BM_Dictionary_StringLookup_Ht(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto keys = MakeKeys(n);
  THtObjectDictionary d(n, true, KeyFieldOffset<&TNamed::Name>());
  for (auto& k : keys) d.AddObject(new TNamed(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Find(keys[i]));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Dictionary_StringLookup_Std(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto keys = MakeKeys(n);
  std::unordered_map<String, std::unique_ptr<TNamed>> m;
  m.reserve(static_cast<size_t>(n));
  // The key is held twice, in the map's node and in the object.
  for (auto& k : keys) m.emplace(k, std::make_unique<TNamed>(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

std::vector<int32_t> MakeIds(int n) {
  std::mt19937 rng(7);
  std::vector<int32_t> ids(static_cast<size_t>(n));
  // Ids span the whole 32-bit range, negatives included, and may repeat.
  for (auto& id : ids) id = static_cast<int32_t>(rng());
  return ids;
}

void BM_Dictionary_IdLookup_Ht(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto ids = MakeIds(n);
  THtIdPointerDictionary d(n);
  for (auto id : ids) d.Put(id, &d);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.FindId(ids[i]));
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Dictionary_IdLookup_Std(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto ids = MakeIds(n);
  std::unordered_map<int32_t, void*> m;
  m.reserve(static_cast<size_t>(n));
  // A repeated id leaves the first entry in place, so the map can hold fewer than n. The address
  // is only a non-null value to store.
  for (auto id : ids) m.emplace(id, &m);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(ids[i]));
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Dictionary_StringLookup_Ht)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_Dictionary_StringLookup_Std)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_Dictionary_IdLookup_Ht)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_Dictionary_IdLookup_Std)->Arg(100)->Arg(10000)->Arg(1000000);

}  // namespace
}  // namespace ht
