// Which tree pools take 2 MB pages. A parsed tree is walked again and again
// (styled, laid out, painted, saved) and its pool past its first 2 MB takes
// blocks on 2 MB pages; other pools of nodes (the first layout's runs, made
// again for each document, often while the last one still lives) keep small
// blocks: FreeHugePages keeps only four blocks for reuse, so a second pool
// per document would map fresh 2 MB pages each time, and a fresh 2 MB page
// costs more than the heap's reused small ones.
#pragma once

namespace ht {

// While it lives, a pool of nodes this thread opens takes 2 MB-page blocks
// past its first 2 MB (the switch in nodepoolstats.h on).
class TLargePagesForPool {
 public:
  TLargePagesForPool();
  ~TLargePagesForPool();
  TLargePagesForPool(const TLargePagesForPool&) = delete;
  TLargePagesForPool& operator=(const TLargePagesForPool&) = delete;

 private:
  bool FOuter;
};

}  // namespace ht
