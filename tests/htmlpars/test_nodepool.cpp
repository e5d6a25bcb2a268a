// The tree's allocation pool: it lives until its scope has closed and every
// object made in it is freed, wherever those frees happen, and it refuses
// sizes it cannot serve instead of handing out a block too small.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "htmlpars/attributes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodepool.h"
#include "htmlpars/nodepoolstats.h"

namespace ht {
namespace {

// Objects of one pool freed on two threads at once: every free is counted,
// so the pool goes exactly when the last of them is freed (a lost count
// keeps its blocks for ever, a doubled one frees them twice).
TEST(NodePool, ObjectsOfOnePoolFreedOnTwoThreads) {
  const std::size_t before = NodePoolsAlive();
  constexpr int kObjects = 20000;
  for (int round = 0; round < 20; ++round) {
    std::vector<THtAttributes*> objects;
    objects.reserve(kObjects);
    {
      TNodePoolScope pool;
      for (int i = 0; i < kObjects; ++i) objects.push_back(new THtAttributes);
    }
    ASSERT_EQ(NodePoolsAlive(), before + 1);
    std::atomic<int> ready{0};
    auto freeHalf = [&](int First) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      for (int i = First; i < kObjects; i += 2) delete objects[static_cast<size_t>(i)];
    };
    std::thread a(freeHalf, 0), b(freeHalf, 1);
    a.join();
    b.join();
    ASSERT_EQ(NodePoolsAlive(), before) << "round " << round;
  }
}

// Frees made inside a release batch are settled when it ends: the pool
// stays while the batch is open, also when another thread frees the rest of
// its objects meanwhile, and goes at the batch's end. Frees in a second pool
// during the batch count at once, and a batch inside another adds to it.
TEST(NodePool, ReleaseBatchSettlesItsFreesAtItsEnd) {
  const std::size_t before = NodePoolsAlive();
  constexpr int kObjects = 2000;
  std::vector<THtAttributes*> first, second;
  {
    TNodePoolScope pool;
    for (int i = 0; i < kObjects; ++i) first.push_back(new THtAttributes);
  }
  {
    TNodePoolScope pool;
    second.push_back(new THtAttributes);
  }
  ASSERT_EQ(NodePoolsAlive(), before + 2);
  {
    TNodePoolReleaseBatch batch;
    for (int i = 0; i < kObjects / 2; ++i) delete first[static_cast<size_t>(i)];
    std::thread other([&] {
      for (int i = kObjects / 2; i < kObjects; ++i) delete first[static_cast<size_t>(i)];
    });
    other.join();
    EXPECT_EQ(NodePoolsAlive(), before + 2);
    {
      TNodePoolReleaseBatch inner;
      delete second[0];
    }
    EXPECT_EQ(NodePoolsAlive(), before + 1);
  }
  EXPECT_EQ(NodePoolsAlive(), before);
}

// The scope closing after its objects are gone frees the pool at once; a
// node outliving its scope keeps it until that node goes.
TEST(NodePool, PoolGoesWithItsLastObjectOrItsScope) {
  const std::size_t before = NodePoolsAlive();
  {
    TNodePoolScope pool;
    delete new THtAttributes;
    EXPECT_EQ(NodePoolsAlive(), before + 1);
  }
  EXPECT_EQ(NodePoolsAlive(), before);
  THtNode* kept;
  {
    TNodePoolScope pool;
    kept = NewObject<THtmlNode>(u"p");
  }
  EXPECT_EQ(NodePoolsAlive(), before + 1);
  FreeObject(kept);
  EXPECT_EQ(NodePoolsAlive(), before);
}

// A size whose header and rounding would wrap around is refused, in a pool
// and on the plain heap alike.
TEST(NodePool, HugeSizesAreRefused) {
  const std::size_t huge[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 15, SIZE_MAX / 2 + 1};
  for (std::size_t size : huge) {
    EXPECT_THROW(NodePoolAllocate(size, TPoolKind::Nodes), std::bad_alloc) << size;
    TNodePoolScope pool;
    EXPECT_THROW(NodePoolAllocate(size, TPoolKind::Nodes), std::bad_alloc) << size;
    EXPECT_THROW(NodePoolAllocate(size, TPoolKind::Rules), std::bad_alloc) << size;
  }
}

}  // namespace
}  // namespace ht
