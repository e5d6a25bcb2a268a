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

inline ::testing::AssertionResult MatchesReferenceImage(TBitmap& Actual, const std::string& Name) {
  const std::string ref = std::string(HT_TEST_DATA) + "/render/" + Name + ".png";
  const char* update = std::getenv("HT_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    if (!WriteBitmapPng(Actual, ref)) return ::testing::AssertionFailure() << "cannot write " << ref;
    return ::testing::AssertionSuccess() << "reference rewritten";
  }
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(ref.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  TBitmap expected;
  if (!DecodePNG(bytes.data(), bytes.size(), expected))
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
  int64_t differing = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const uint8_t* pa = a.ScanLine(y) + 4 * x;
      const uint8_t* pe = e.ScanLine(y) + 4 * x;
      uint8_t* pd = d.ScanLine(y) + 4 * x;
      bool differs = false;
      for (int c = 0; c < 4; ++c) differs = differs || std::abs(int(pa[c]) - int(pe[c])) > 16;
      if (differs) {
        ++differing;
        const uint8_t red[4] = {0, 0, 255, 255};
        std::memcpy(pd, red, 4);
      } else {
        for (int c = 0; c < 4; ++c) pd[c] = static_cast<uint8_t>(pa[c] / 4);
      }
    }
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
