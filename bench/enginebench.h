// Shared pieces of the document engine's benchmarks: the start-up of the
// units and the median time of repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "../tests/support/engine_startup.h"

namespace ht::bench {

using test::StartEngine;

// Median seconds of Runs calls of Timed, each after an untimed Setup.
inline double Median(int Runs, const std::function<void()>& Setup, const std::function<void()>& Timed) {
  std::vector<double> t;
  for (int r = 0; r < Runs; ++r) {
    Setup();
    const auto start = std::chrono::steady_clock::now();
    Timed();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace ht::bench
