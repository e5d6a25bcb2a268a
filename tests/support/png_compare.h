// Reference-image comparison for drawing tests: a framework bitmap against a
// PNG in tests/data/render/. A pixel differs when any channel (premultiplied)
// differs by more than 16; at most 0.2% of the pixels may differ. On failure
// the actual image and a difference image (differing pixels red, the rest a
// faded copy) are written into the build folder. With HT_UPDATE_REFERENCES=1
// the reference is rewritten from the actual image instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/stream.h"
#include "base/ustring.h"
#include "framework/framework.h"

namespace ht::test {

inline bool WriteBitmapPng(const TBitmap& B, const std::string& Path) {
  const std::vector<uint8_t> bytes = EncodePNG(B);
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return ok;
}

inline bool ReadPng(const std::string& Path, TBitmap& Bitmap) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(Path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return DecodePNG(bytes.data(), bytes.size(), Bitmap);
}

// The pixels of the rectangle (X, Y, W, H), present in both A and E, where
// a channel differs by more than 16. Diff, when given, gets the differing
// pixels red and the rest as a faded copy of A.
inline int64_t CountDifferingPixels(const TBitmapData& A, const TBitmapData& E, int X, int Y, int W, int H,
                                    TBitmapData* Diff) {
  int64_t differing = 0;
  for (int y = Y; y < Y + H; ++y)
    for (int x = X; x < X + W; ++x) {
      const uint8_t* pa = A.ScanLine(y) + 4 * x;
      const uint8_t* pe = E.ScanLine(y) + 4 * x;
      bool differs = false;
      for (int c = 0; c < 4; ++c) differs = differs || std::abs(int(pa[c]) - int(pe[c])) > 16;
      differing += differs;
      if (!Diff) continue;
      uint8_t* pd = Diff->ScanLine(y) + 4 * x;
      if (differs) {
        const uint8_t red[4] = {0, 0, 255, 255};
        std::memcpy(pd, red, 4);
      } else {
        for (int c = 0; c < 4; ++c) pd[c] = static_cast<uint8_t>(pa[c] / 4);
      }
    }
  return differing;
}

inline ::testing::AssertionResult MatchesReferenceImage(TBitmap& Actual, const std::string& Name) {
  const std::string ref = std::string(HT_TEST_DATA) + "/render/" + Name + ".png";
  const char* update = std::getenv("HT_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    if (!WriteBitmapPng(Actual, ref)) return ::testing::AssertionFailure() << "cannot write " << ref;
    return ::testing::AssertionSuccess() << "reference rewritten";
  }
  TBitmap expected;
  if (!ReadPng(ref, expected))
    return ::testing::AssertionFailure()
           << "no reference image " << ref << " (HT_UPDATE_REFERENCES=1 writes it)";
  if (expected.Width() != Actual.Width() || expected.Height() != Actual.Height())
    return ::testing::AssertionFailure() << Name << ": size " << Actual.Width() << "x"
                                         << Actual.Height() << ", reference " << expected.Width()
                                         << "x" << expected.Height();
  TBitmapData a, e;
  Actual.Map(a);
  expected.Map(e);
  TBitmap diff(a.Width, a.Height);
  TBitmapData d;
  diff.Map(d);
  const int64_t differing = CountDifferingPixels(a, e, 0, 0, a.Width, a.Height, &d);
  diff.Unmap();
  const int64_t allowed = int64_t(a.Width) * a.Height * 2 / 1000;
  if (differing <= allowed) return ::testing::AssertionSuccess();
  const std::string out = std::string(HT_TEST_OUTPUT) + "/" + Name;
  WriteBitmapPng(Actual, out + ".actual.png");
  WriteBitmapPng(diff, out + ".diff.png");
  return ::testing::AssertionFailure() << Name << ": " << differing << " pixels differ (at most "
                                       << allowed << "); see " << out << ".actual.png and "
                                       << out << ".diff.png";
}

}  // namespace ht::test
