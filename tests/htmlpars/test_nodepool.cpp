// The tree's allocation pool: it lives until its scope has closed and every
// object made in it is freed, wherever those frees happen, and it refuses
// sizes it cannot serve instead of handing out a block too small.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/asan.h"
#include "base/hugepages.h"
#include "base/ustring.h"

#include "htmlpars/attributes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodepool.h"
#include "htmlpars/nodepoolpages.h"
#include "htmlpars/nodepoolstats.h"
#include "support/huge_pages.h"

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


// --- Large trees on 2 MB pages ---------------------------------------------

constexpr std::size_t kMB = std::size_t{1} << 20;
constexpr std::size_t kObject = 1000;  // bytes asked per object below

// Whether the mapping holding At was advised to take 2 MB pages.
struct TMappingPages {
  bool Advised = false;
};
TMappingPages MappingPagesAt(const void* At) {
  std::ifstream f("/proc/self/smaps");
  const uintptr_t a = reinterpret_cast<uintptr_t>(At);
  TMappingPages r;
  bool inside = false;
  for (std::string line; std::getline(f, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
      inside = a >= from && a < to;
    else if (inside && line.compare(0, 8, "VmFlags:") == 0)
      r.Advised = line.find(" hg") != std::string::npos;
  }
  return r;
}

bool AnyPageMapped(const void* At, std::size_t Bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> v((Bytes + page - 1) / page);
  return mincore(const_cast<void*>(At), Bytes, v.data()) == 0 || errno != ENOMEM;
}

// Objects of kObject bytes filling about Bytes of one tree pool (a parse's
// unless Large is false), each written to its end; freed with the pool.
class TFilledPool {
 public:
  explicit TFilledPool(std::size_t Bytes, bool Large = true) {
    std::optional<TLargePagesForPool> large;
    if (Large) large.emplace();
    TNodePoolScope pool;
    for (std::size_t made = 0; made < Bytes; made += kObject) {
      auto* p = static_cast<char*>(NodePoolAllocate(kObject, TPoolKind::Nodes));
      p[0] = p[kObject - 1] = 1;
      Objects.push_back(p);
    }
  }
  ~TFilledPool() {
    for (char* p : Objects) NodePoolRelease(p);
  }
  // The first object of each block that starts 2 MB-aligned: a block starts
  // where the objects stop following on one another, and its first object
  // lies just past its header.
  std::vector<char*> HugeBlockStarts() const {
    std::vector<char*> starts;
    for (std::size_t i = 1; i < Objects.size(); ++i)
      if (static_cast<std::size_t>(Objects[i] - Objects[i - 1]) != Stride() && reinterpret_cast<uintptr_t>(Objects[i]) % kHugePageBytes < 64)
        starts.push_back(Objects[i]);
    return starts;
  }
  // The bytes an object takes with its header.
  std::size_t Stride() const { return static_cast<std::size_t>(Objects[1] - Objects[0]); }
  // The objects in [At, At + Bytes).
  std::size_t CountIn(const char* At, std::size_t Bytes) const {
    return static_cast<std::size_t>(std::count_if(Objects.begin(), Objects.end(), [&](char* p) { return p >= At && p < At + Bytes; }));
  }
  std::vector<char*> Objects;
};

// A pool takes 2 MB-aligned blocks on 2 MB pages once it holds 2 MB, each
// twice the last, four at most (then small blocks again): a small tree
// takes none, a tree just under 2 MB none either, nor a pool of nodes not
// made by a parse (a first layout's). Freeing the pool gives them all back.
TEST(NodePoolHugeBlocks, TakenPastTheFirstTwoMegabytes) {
  const std::string mode = htest::HugePageMode();
  const std::size_t before = NodePoolHugeBlocks();
  struct Case {
    std::size_t Bytes;
    std::size_t HugeBlocks;  // 4 MB, then 8, 16 and 32 MB
    bool Parse = true;
  } cases[] = {{10 * 1024, 0},   {19 * kMB / 10, 0}, {5 * kMB / 2, 1},      {7 * kMB, 2},
               {15 * kMB, 3},    {70 * kMB, 4},      {15 * kMB, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bytes << (c.Parse ? "" : ", not a parse's"));
    {
      const std::size_t asked = HugePageBytesAsked();
      TFilledPool pool(c.Bytes, c.Parse);
      // 4 MB, then 8, 16 and 32: 2 MB pages asked for each block (whether
      // the kernel has free 2 MB runs for them is the machine's affair)
      EXPECT_EQ(HugePageBytesAsked() - asked, (kHugePageBytes << (c.HugeBlocks + 1)) - 2 * kHugePageBytes);
      EXPECT_EQ(NodePoolHugeBlocks(), before + c.HugeBlocks);
      const std::vector<char*> starts = pool.HugeBlockStarts();
      ASSERT_EQ(starts.size(), c.HugeBlocks);
      for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each block but the last is filled to its end: it has the size
        // expected.
        const std::size_t size = kHugePageBytes << (i + 1);
        if (i + 1 < starts.size()) {
          EXPECT_EQ(pool.CountIn(starts[i], size), size / pool.Stride()) << "block " << i;
        }
        const TMappingPages m = MappingPagesAt(starts[i]);
        EXPECT_EQ(m.Advised, !mode.empty()) << "block " << i;
      }
    }
    EXPECT_EQ(NodePoolHugeBlocks(), before);
  }
}

// A parsed document's tree: a small one takes no 2 MB block, a large one
// does, and freeing it returns them.
TEST(NodePoolHugeBlocks, LargeParsedTreeOnly) {
  const std::size_t before = NodePoolHugeBlocks();
  for (const int paragraphs : {20, 20000}) {
    SCOPED_TRACE(paragraphs);
    String html = u"<html><body>";
    for (int i = 0; i < paragraphs; ++i) html += u"<p class=\"c\">Some <b>bold</b> and <i>italic</i> words.</p>";
    html += u"</body></html>";
    THtmlNode* root = NewObject<THtmlNode>();
    root->Parse(html);
    EXPECT_EQ(NodePoolHugeBlocks() > before, paragraphs > 1000);
    FreeObject(root);
    EXPECT_EQ(NodePoolHugeBlocks(), before);
  }
}

// Freed blocks are kept only within FreeHugePages' bound (four blocks, 64
// MB), the rest unmapped; the next large tree takes kept ones again. In the
// sanitizer build a kept block is poisoned, so a use after the tree's free
// is still caught.
TEST(NodePoolHugeBlocks, FreedBlocksKeptWithinTheBoundAndReused) {
  std::vector<char*> starts;
  {
    // Two trees of 2 MB of small blocks, then 4, 8, 16 and 32 MB each.
    TFilledPool first(34 * kMB), second(34 * kMB);
    for (const TFilledPool* pool : {&first, &second}) {
      const std::vector<char*> blocks = pool->HugeBlockStarts();
      ASSERT_EQ(blocks.size(), 4u);
      starts.insert(starts.end(), blocks.begin(), blocks.end());
    }
  }
  std::size_t mappedBytes = 0;
  std::vector<char*> kept;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t size = kHugePageBytes << (i % 4 + 1);
    const uintptr_t block = reinterpret_cast<uintptr_t>(starts[i]) & ~(kHugePageBytes - 1);
    if (!AnyPageMapped(reinterpret_cast<void*>(block), size)) continue;
    kept.push_back(starts[i]);
    mappedBytes += size;
#ifdef HT_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(starts[i])) << "block " << i;
#endif
  }
  EXPECT_LE(kept.size(), 4u);
  EXPECT_LE(mappedBytes, 64 * kMB);
  TFilledPool again(15 * kMB);
  for (char* block : again.HugeBlockStarts())
    EXPECT_NE(std::find(kept.begin(), kept.end(), block), kept.end()) << "a fresh block where one was kept";
  EXPECT_EQ(again.HugeBlockStarts().size(), 3u);
}

}  // namespace
}  // namespace ht
