// The "svg" root: its size from width, height and viewBox, its user-space
// matrix and the mapping of pointer positions back into user space.
#include <gtest/gtest.h>

#include "fhtsvg/svg_fixture.h"

namespace ht::test {
namespace {

struct TSizeCase {
  const char16_t* Svg;
  int W, H;
  double RX, RY;
};

TEST(SvgRoot, SizesFromWidthHeightAndViewBox) {
  const TSizeCase cases[] = {
      {u"<svg></svg>", 300, 150, 1, 1},
      {u"<svg viewBox='0 0 100 50' width=200></svg>", 200, 100, 2, 2},
      {u"<svg viewBox='0 0 100 50' width=200 height=200></svg>", 200, 200, 2, 2},
      {u"<svg viewBox='0 0 100 50' width=200 height=200 preserveAspectRatio='xMidYMid slice'></svg>", 200, 200, 4,
       4},
      {u"<svg viewBox='0 0 100 50' width=200 height=200 preserveAspectRatio=none></svg>", 200, 200, 2, 4},
  };
  for (const TSizeCase& c : cases) {
    TOwned<THtDocument> d = SvgDocument(String(u"<body style='margin:0'>") + c.Svg);
    auto* svg = FirstOf<TSVGElement>(d.get(), u"svg");
    ASSERT_NE(svg, nullptr);
    SCOPED_TRACE(StringToUTF8(c.Svg));
    EXPECT_EQ(svg->InnerWidth, c.W);
    EXPECT_EQ(svg->InnerHeight, c.H);
    EXPECT_DOUBLE_EQ(svg->VXRatio, c.RX);
    EXPECT_DOUBLE_EQ(svg->VYRatio, c.RY);
  }
}

}  // namespace
}  // namespace ht::test
