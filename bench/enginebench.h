// Shared pieces of the document engine's benchmarks: the start-up of the
// units (with the screen canvas and the pinned fonts) and the median time of
// repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Seconds one call of Timed takes.
inline double Seconds(const std::function<void()>& Timed) {
  const auto start = std::chrono::steady_clock::now();
  Timed();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of times (T not empty).
inline double MedianOf(std::vector<double> T) {
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

// Median seconds of Runs calls of Timed, each after an untimed Setup.
inline double Median(int Runs, const std::function<void()>& Setup, const std::function<void()>& Timed) {
  std::vector<double> t;
  for (int r = 0; r < Runs; ++r) {
    Setup();
    t.push_back(Seconds(Timed));
  }
  return MedianOf(std::move(t));
}

// A file's bytes; "" when it cannot be read (the caller skips its row).
inline std::string ReadFileBytes(const std::filesystem::path& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace ht::bench
