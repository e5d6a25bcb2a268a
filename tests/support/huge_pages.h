// What the system does with 2 MB pages, for tests that count the faults or
// the 2 MB pages of memory advised to take them. A kernel short of free 2 MB
// runs (a fragmented or busy machine) serves such memory with small pages;
// the count of those fallbacks, machine-wide, tells a test to skip rather
// than blame the code.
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
