// Box blur of a 1000 x 1000 pixel buffer, the vector path beside the scalar
// path it must match, for a few shadow radii.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "htcanvas/blur.h"

namespace ht {
namespace {

constexpr int kSide = 1000;

std::vector<uint8_t> MakePixels() {
  std::mt19937 rng(7);
  std::vector<uint8_t> v(static_cast<size_t>(kSide) * kSide * 4);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

template <void (*Blur)(uint8_t*, int, int, int, const TRect&, int)>
void BM_Blur(benchmark::State& State) {
  auto pixels = MakePixels();
  const int radius = static_cast<int>(State.range(0));
  for (auto _ : State) {
    Blur(pixels.data(), kSide, kSide, kSide * 4, TRect{0, 0, kSide, kSide}, radius);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

BENCHMARK_TEMPLATE(BM_Blur, BlurPixelRect)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Blur, BlurPixelRectScalar)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
