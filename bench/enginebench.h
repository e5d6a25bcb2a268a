// Shared pieces of the document engine's benchmarks: the start-up of the
// units (with the screen canvas and the pinned fonts) and the median time of
// repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht::bench {

using test::StartEngine;

// The engine on the cairo screen canvas with the project's pinned fonts.
inline void StartScreenCanvas() {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    StartEngine();
    HtCanvasFMXStartup();
    return true;
  }();
  (void)started;
}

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
