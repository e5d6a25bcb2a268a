// What the system does with 2 MB pages: its mode, for tests that ask
// whether memory was advised to take them, and for the benchmarks that
// count page faults the count of 2 MB requests served with small pages
// (machine-wide: a fragmented or busy machine, not the code). Tests never
// assert on the kernel's counters.
#pragma once

#include <fstream>
#include <string>

namespace htest {

// The mode of 2 MB pages for ordinary memory: "always", "madvise", "never",
// or empty where the kernel has none.
inline std::string HugePageMode() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(f, line);
  const size_t open = line.find('['), close = line.find(']');
  return open == std::string::npos || close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// 2 MB page requests served with small pages since the system started.
inline long HugePageFallbacks() {
  std::ifstream vmstat("/proc/vmstat");
  std::string name;
  long value = 0, sum = 0;
  while (vmstat >> name >> value)
    if (name == "thp_fault_fallback") sum += value;
  return sum;
}

}  // namespace htest
