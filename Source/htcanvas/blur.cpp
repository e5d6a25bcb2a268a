#include "htcanvas/blur.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

namespace {

struct TBlurArea {
  uint8_t* First = nullptr;  // first byte of the rectangle's top-left pixel
  int W = 0, H = 0, R = 0;
  float Inv = 0;             // 1 / (2r + 1)
};

// Clips R and chooses the radius; false when nothing is to be done.
bool PrepareBlur(uint8_t* Pixels, int Width, int Height, int Stride, const TRect& R, int Radius,
                 TBlurArea& A) {
  if (!Pixels) return false;
  int left = std::max(R.Left, 0), top = std::max(R.Top, 0);
  int right = std::min(R.Right, Width), bottom = std::min(R.Bottom, Height);
  A.W = right - left;
  A.H = bottom - top;
  A.R = std::min({Radius, A.W / 2 - 1, A.H / 2 - 1});
  if (A.R <= 0) return false;
  A.First = Pixels + static_cast<ptrdiff_t>(top) * Stride + static_cast<ptrdiff_t>(left) * 4;
  A.Inv = 1.0f / static_cast<float>(2 * A.R + 1);
  return true;
}

inline uint8_t Average(int Sum, float Inv) {
  float v = std::nearbyint(static_cast<float>(Sum) * Inv);
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// One box pass along N pixels that lie Step bytes apart, reading Src and
// writing Dst (never the same memory).
void BoxLine(const uint8_t* Src, ptrdiff_t SrcStep, uint8_t* Dst, ptrdiff_t DstStep, int N, int R,
             float Inv) {
  auto px = [&](int i) { return Src + static_cast<ptrdiff_t>(std::clamp(i, 0, N - 1)) * SrcStep; };
  int sum[4];
  for (int c = 0; c < 4; ++c) {
    sum[c] = (R + 1) * px(0)[c];
    for (int j = 1; j <= R; ++j) sum[c] += px(j)[c];
  }
  for (int i = 0; i < N; ++i) {
    uint8_t* d = Dst + static_cast<ptrdiff_t>(i) * DstStep;
    const uint8_t* add = px(i + R + 1);
    const uint8_t* sub = px(i - R);
    for (int c = 0; c < 4; ++c) {
      d[c] = Average(sum[c], Inv);
      sum[c] += add[c] - sub[c];
    }
  }
}

void BlurScalar(const TBlurArea& A, int Stride) {
  std::vector<uint8_t> scratch(static_cast<size_t>(A.W) * A.H * 4);
  const ptrdiff_t row = static_cast<ptrdiff_t>(A.W) * 4;
  for (int round = 0; round < 2; ++round) {
    for (int y = 0; y < A.H; ++y)
      BoxLine(A.First + static_cast<ptrdiff_t>(y) * Stride, 4, scratch.data() + y * row, 4, A.W, A.R, A.Inv);
    for (int x = 0; x < A.W; ++x)
      BoxLine(scratch.data() + 4 * x, row, A.First + 4 * x, Stride, A.H, A.R, A.Inv);
  }
}

#if defined(__SSE2__)

// Four channels of one pixel widened to 32-bit lanes.
inline __m128i Load4(const uint8_t* P) {
  int32_t v;
  std::memcpy(&v, P, 4);
  __m128i z = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
}

// Multiplication in single precision and conversion with the default
// rounding mode (nearest, halves to even): the scalar path's arithmetic.
inline void Store4(uint8_t* P, __m128i Sum, __m128 Inv) {
  __m128i v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(Sum), Inv));
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  int32_t out = _mm_cvtsi128_si32(v);
  std::memcpy(P, &out, 4);
}

void BlurVector(const TBlurArea& A, int Stride) {
  const int w = A.W, h = A.H, r = A.R;
  const __m128 inv = _mm_set1_ps(A.Inv);
  const ptrdiff_t row = static_cast<ptrdiff_t>(w) * 4;
  std::vector<uint8_t> scratch(static_cast<size_t>(w) * h * 4);
  std::vector<int32_t> sums(static_cast<size_t>(w) * 4);  // four lanes per column
  for (int round = 0; round < 2; ++round) {
    // Horizontal: each row of the rectangle into the scratch rows.
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = A.First + static_cast<ptrdiff_t>(y) * Stride;
      uint8_t* d = scratch.data() + y * row;
      __m128i first = Load4(s);
      __m128i sum = _mm_setzero_si128();
      for (int k = 0; k <= r; ++k) sum = _mm_add_epi32(sum, first);
      for (int j = 1; j <= r; ++j) sum = _mm_add_epi32(sum, Load4(s + 4 * std::min(j, w - 1)));
      for (int i = 0; i < w; ++i) {
        Store4(d + 4 * i, sum, inv);
        int a = std::min(i + r + 1, w - 1), b = std::max(i - r, 0);
        sum = _mm_sub_epi32(_mm_add_epi32(sum, Load4(s + 4 * a)), Load4(s + 4 * b));
      }
    }
    // Vertical: running sums per column, walking the scratch rows top down
    // and writing the rectangle's rows.
    for (int x = 0; x < w; ++x) {
      __m128i first = Load4(scratch.data() + 4 * x);
      __m128i sum = _mm_setzero_si128();
      for (int k = 0; k <= r; ++k) sum = _mm_add_epi32(sum, first);
      for (int j = 1; j <= r; ++j) sum = _mm_add_epi32(sum, Load4(scratch.data() + std::min(j, h - 1) * row + 4 * x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums.data() + 4 * x), sum);
    }
    for (int i = 0; i < h; ++i) {
      uint8_t* d = A.First + static_cast<ptrdiff_t>(i) * Stride;
      const uint8_t* add = scratch.data() + std::min(i + r + 1, h - 1) * row;
      const uint8_t* sub = scratch.data() + std::max(i - r, 0) * row;
      for (int x = 0; x < w; ++x) {
        auto* slot = reinterpret_cast<__m128i*>(sums.data() + 4 * x);
        __m128i sum = _mm_loadu_si128(slot);
        Store4(d + 4 * x, sum, inv);
        _mm_storeu_si128(slot, _mm_sub_epi32(_mm_add_epi32(sum, Load4(add + 4 * x)), Load4(sub + 4 * x)));
      }
    }
  }
}

#endif

}  // namespace

void BlurPixelRectScalar(uint8_t* Pixels, int Width, int Height, int Stride, const TRect& R, int Radius) {
  TBlurArea a;
  if (PrepareBlur(Pixels, Width, Height, Stride, R, Radius, a)) BlurScalar(a, Stride);
}

void BlurPixelRect(uint8_t* Pixels, int Width, int Height, int Stride, const TRect& R, int Radius) {
  TBlurArea a;
  if (!PrepareBlur(Pixels, Width, Height, Stride, R, Radius, a)) return;
#if defined(__SSE2__)
  BlurVector(a, Stride);
#else
  BlurScalar(a, Stride);
#endif
}

}  // namespace ht
