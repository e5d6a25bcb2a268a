// Whole pixels of laid-out sizes. Fractional sizes summed in another order
// (a table's columns, a run measured again by a local relayout, lines moved
// by a block's change from far down a page, where a float holds fewer
// fractional digits than at the place a whole layout summed them) differ in
// their last bits. That noise must not carry a size that is meant to be
// whole across a pixel: every path that turns a laid-out size into whole
// pixels takes it through these, or a local relayout and a whole one
// disagree by a pixel (a line's width, the page's extent and its bar).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ht {

// How far past or short of a whole pixel a laid-out size may stand by noise
// alone: a hundredth of a pixel, far above the last bits of a float on a
// page of tens of thousands of pixels, far under what a page's styles set.
constexpr float kPixelNoise = 0.01f;

// V rounded up to whole pixels, within ±1e9 (NaN gives 0).
inline int32_t CeilPixels(float V) {
  const float v = std::isfinite(V) ? std::clamp(V, -1e9f, 1e9f) : 0.0f;
  return static_cast<int32_t>(std::ceil(v - kPixelNoise));
}

// V rounded towards zero to whole pixels, unbounded: the caller saturates.
inline float TruncPixels(float V) { return std::trunc(V < 0 ? V - kPixelNoise : V + kPixelNoise); }

}  // namespace ht
