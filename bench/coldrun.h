// The cold mode of the converter benchmarks: each iteration runs
// ht_coldconvert, a fresh process that converts the file once (timed: the
// cold figure) and then five times more (the best: the warm figure of the
// same process). The iteration time is the cold conversion; the counters
// show the warm one, their ratio, the cold run's page faults and the ratio
// of their CPU times (on a loaded machine the wall ratio mostly shows how
// often the one cold run waited for a processor).
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace htbench {

// Text written to a file of the benchmark's own (removed by the caller).
inline std::string WriteColdInput(const std::string& Name, const std::string& Bytes) {
  const std::string path = "/tmp/ht_bench_" + std::to_string(getpid()) + "_cold_" + Name;
  std::ofstream(path, std::ios::binary) << Bytes;
  return path;
}

// Runs the cold conversion of File as Kind for every iteration; a failing
// run fails the benchmark with the program's status.
inline void RunColdConversions(benchmark::State& State, const std::string& Kind, const std::string& File) {
  double warmSum = 0, coldSum = 0, faultSum = 0, coldCpuSum = 0, warmCpuSum = 0;
  for (auto _ : State) {
    FILE* p = popen(("'" HT_COLDCONVERT "' " + Kind + " '" + File + "' 2>&1").c_str(), "r");
    double cold = 0, warm = 0, coldCpu = 0, warmCpu = 0;
    size_t out = 0;
    long faults = 0;
    char line[512] = {};
    const bool read = p && std::fgets(line, sizeof line, p) &&
                      std::sscanf(line, "%lf %lf %zu %ld %lf %lf", &cold, &warm, &out, &faults, &coldCpu, &warmCpu) == 6;
    const int status = p ? pclose(p) : -1;
    if (!read || status != 0) {
      State.SkipWithError(("ht_coldconvert failed (status " + std::to_string(status) + "): " + line).c_str());
      return;
    }
    State.SetIterationTime(cold);
    coldSum += cold;
    warmSum += warm;
    faultSum += static_cast<double>(faults);
    coldCpuSum += coldCpu;
    warmCpuSum += warmCpu;
  }
  State.counters["warm_ms"] = warmSum * 1000 / static_cast<double>(State.iterations());
  State.counters["cold_per_warm"] = coldSum / warmSum;
  State.counters["cold_faults"] = faultSum / static_cast<double>(State.iterations());
  State.counters["cpu_cold_per_warm"] = warmCpuSum > 0 ? coldCpuSum / warmCpuSum : 0;
}

}  // namespace htbench
