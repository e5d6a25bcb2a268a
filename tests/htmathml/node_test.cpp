#include "math_fixture.h"

namespace ht::test {
namespace {

TEST(MathNode, TokenInRoot) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi></math>");
  EXPECT_EQ(DumpMath(d.get()), "math (0,0,15,26) 15x26 a=20.8 c=13\n"
                               "  mi (0,0,15,26) 13x26 a=20.8 c=13\n");
}

}  // namespace
}  // namespace ht::test
