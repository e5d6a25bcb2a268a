#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/hugepages.h"
#include "support/huge_pages.h"

namespace ht {
namespace {

constexpr size_t kBlock = kHugePageBytes;
const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Whether the mapping holding At was advised to take 2 MB pages.
bool AdvisedAt(const void* At) {
  std::ifstream f("/proc/self/smaps");
  const uintptr_t a = reinterpret_cast<uintptr_t>(At);
  bool inside = false;
  for (std::string line; std::getline(f, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
      inside = a >= from && a < to;
    else if (inside && line.compare(0, 8, "VmFlags:") == 0)
      return line.find(" hg") != std::string::npos;
  }
  return false;
}

// Whether any page of [At, At + Bytes) is mapped.
bool AnyPageMapped(const void* At, size_t Bytes) {
  std::vector<unsigned char> v((Bytes + kPage - 1) / kPage);
  return mincore(const_cast<void*>(At), Bytes, v.data()) == 0 || errno != ENOMEM;
}

// The advice covers exactly the whole 2 MB blocks of the range: a block
// partly outside it (memory of someone else) keeps small pages, and no byte
// changes.
TEST(HugePages, AdviceCoversTheWholeBlocksOfTheRange) {
  const bool kernel = !htest::HugePageMode().empty();
  struct Case {
    const char* Name;
    size_t Offset, Bytes;  // in a 2 MB-aligned mapping of four blocks
    bool Advised;          // with a kernel that has such pages
    unsigned Blocks;       // the blocks advised, a bit each
  } cases[] = {
      {"four whole blocks", 0, 4 * kBlock, true, 0b1111},
      {"ends a page inside", 4096, 4 * kBlock - 8192, true, 0b0110},
      {"two blocks from mid-block", kBlock / 2, 2 * kBlock, true, 0b0010},
      {"a block, unaligned", 4096, kBlock, false, 0},
      {"one block exactly", 3 * kBlock, kBlock, true, 0b1000},
      {"nothing", kBlock, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    void* raw = mmap(nullptr, 5 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    auto* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kBlock - 1) & ~(kBlock - 1));
    for (size_t i = 0; i < 4 * kBlock; i += kPage) base[i] = static_cast<char>(i / kPage + 1);
    EXPECT_EQ(AdviseHugePages(base + c.Offset, c.Bytes), kernel && c.Advised);
    for (unsigned b = 0; b < 4; ++b) {
      EXPECT_EQ(AdvisedAt(base + b * kBlock), kernel && (c.Blocks >> b & 1)) << "block " << b;
      EXPECT_EQ(AdvisedAt(base + b * kBlock + kBlock - 1), kernel && (c.Blocks >> b & 1)) << "end of block " << b;
    }
    for (size_t i = 0; i < 4 * kBlock; i += kPage) ASSERT_EQ(base[i], static_cast<char>(i / kPage + 1)) << i;
    munmap(raw, 5 * kBlock);
  }
  EXPECT_FALSE(AdviseHugePages(nullptr, 4 * kBlock));
}

// Memory of any size is aligned, writable to its last byte and advised. A
// block freed is kept for the next request of its size, bytes and pages as
// they were. A large vector takes its room the same way.
TEST(HugePages, AllocationsAlignedAndReused) {
  const bool kernel = !htest::HugePageMode().empty();
  for (const size_t bytes : {size_t{1}, kPage, kBlock - 1, kBlock, kBlock + 1, 5 * kBlock / 2}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<char*>(AllocateHugePages(bytes));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % kBlock, 0u);
    p[bytes - 1] = 'z';
    p[0] = 'a';
    EXPECT_EQ(AdvisedAt(p), kernel);
    FreeHugePages(p, bytes);
    auto* again = static_cast<char*>(AllocateHugePages(bytes));
    EXPECT_EQ(again, p);
    EXPECT_EQ(again[0], 'a');
    if (bytes > 1) {
      EXPECT_EQ(again[bytes - 1], 'z');
    }
    FreeHugePages(again, bytes);
  }

  std::vector<int64_t, THugePageAllocator<int64_t>> large;
  for (int64_t i = 0; i < int64_t{1} << 20; ++i) large.push_back(i);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large.data()) % kBlock, 0u);
  EXPECT_EQ(AdvisedAt(large.data()), kernel);
  EXPECT_EQ(large[12345], 12345);
  EXPECT_EQ(large.back(), (int64_t{1} << 20) - 1);
}

// Freed blocks kept for reuse stay within a bound (64 MB, fewer when some
// are kept already): the rest are given back whole.
TEST(HugePages, FreedBlocksKeptWithinABound) {
  const size_t bytes = 10 * kBlock;
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(AllocateHugePages(bytes));
  for (void* p : blocks) {
    static_cast<char*>(p)[0] = 1;
    FreeHugePages(p, bytes);
  }
  int mapped = 0;
  for (void* p : blocks) mapped += AnyPageMapped(p, bytes);
  EXPECT_LE(mapped, 3);
}

// Blocks kept of sizes nobody asks for again give way to the newest: a
// conversion that frees its buffer after larger documents were closed
// gets it back, its pages mapped, instead of mapping it afresh each time.
TEST(HugePages, NewestFreedBlockKeptBeforeOldOnes) {
  struct TCase {
    const char* Name;
    std::vector<size_t> Old;  // freed first, in blocks; never asked for again
  };
  const TCase cases[] = {
      {"every slot taken", {1, 2, 3, 4}},
      {"the bound taken", {30, 31}},
      {"slots and bound taken", {6, 7, 8, 9}},
  };
  const size_t bytes = 5 * kBlock;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (size_t blocks : c.Old) {
      void* p = AllocateHugePages(blocks * kBlock);
      static_cast<char*>(p)[0] = 1;
      FreeHugePages(p, blocks * kBlock);
    }
    auto* p = static_cast<char*>(AllocateHugePages(bytes));
    p[0] = 'k';
    FreeHugePages(p, bytes);
    EXPECT_TRUE(AnyPageMapped(p, bytes));
    auto* again = static_cast<char*>(AllocateHugePages(bytes));
    EXPECT_EQ(again, p);
    EXPECT_EQ(again[0], 'k');
    FreeHugePages(again, bytes);
  }
}

// What the code asks of 2 MB pages is counted in whole blocks, whatever the
// kernel does: a block handed out (fresh or kept), the whole blocks of an
// advised range, nothing for a range holding no whole block.
TEST(HugePages, BytesAskedCountWholeBlocks) {
  void* raw = mmap(nullptr, 5 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(raw, MAP_FAILED);
  auto* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kBlock - 1) & ~(kBlock - 1));
  struct Case {
    const char* Name;
    size_t Offset, Bytes;  // advised, in the 2 MB-aligned mapping
    size_t Asked;
  } cases[] = {
      {"four whole blocks", 0, 4 * kBlock, 4 * kBlock},
      {"two blocks from mid-block", kBlock / 2, 2 * kBlock, kBlock},
      {"a block, unaligned", 4096, kBlock, 0},
      {"nothing", kBlock, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = HugePageBytesAsked();
    AdviseHugePages(base + c.Offset, c.Bytes);
    EXPECT_EQ(HugePageBytesAsked() - before, c.Asked);
  }
  munmap(raw, 5 * kBlock);
  for (const size_t bytes : {size_t{1}, kBlock + 1}) {
    SCOPED_TRACE(bytes);
    const size_t whole = (bytes + kBlock - 1) / kBlock * kBlock;
    size_t before = HugePageBytesAsked();
    void* p = AllocateHugePages(bytes);
    EXPECT_EQ(HugePageBytesAsked() - before, whole);
    FreeHugePages(p, bytes);
    before = HugePageBytesAsked();
    p = AllocateHugePages(bytes);  // the block kept
    EXPECT_EQ(HugePageBytesAsked() - before, whole);
    FreeHugePages(p, bytes);
  }
}

}  // namespace
}  // namespace ht
