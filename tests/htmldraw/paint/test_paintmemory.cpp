// The allocations of painting box decorations, counted by the operator new
// replacement another source of this binary defines: painting a page again
// allocates nothing per box, however many boxes it has.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "support/decorated_boxes.h"
#include "support/engine.h"

#define HTEST_ALLOC_COUNTER_OPERATORS_ELSEWHERE
#include "support/alloc_counter.h"

namespace ht::test {
namespace {

// Counts what a paint hands over and draws nothing, shadows included (a
// surface's blur is its own work, not the painter's).
class TCountingCanvas : public TMeasureCanvas {
  HT_CLASS(TCountingCanvas, TMeasureCanvasClass)
 public:
  void DrawPath(THtPen*, const THtPath*) override { ++Shapes; }
  void FillPath(THtBrush*, const THtPath*) override { ++Shapes; }
  void DrawLine(THtPen*, float, float, float, float) override { ++Shapes; }
  void DrawShadow(const THtPath*, const THtShadowProps&) override { ++Shapes; }
  int Shapes = 0;
};

auto TCountingCanvas::StaticClass() noexcept -> const TMeasureCanvasClass* {
  static const THtCanvasClassOf<TCountingCanvas, TMeasureCanvasClass> meta(u"TCountingCanvas",
                                                                           TMeasureCanvas::StaticClass());
  return &meta;
}
const TClass* TCountingCanvas::ClassType() const noexcept { return StaticClass(); }

class PaintMemoryTest : public EngineTest {
 protected:
  struct TPaintCount {
    double Allocations = 0;  // per box, painting the page a second time
    double Shapes = 0;       // per box, what that paint handed the surface
  };
  static TPaintCount CountBoxPaint(int Boxes);
};

// The benchmark's page of decorated boxes, painted once (its records and
// paths made) and counted the second time.
PaintMemoryTest::TPaintCount PaintMemoryTest::CountBoxPaint(int Boxes) {
  TOwned<THtDocument> doc(NewDocument(TCountingCanvas::StaticClass()));
  doc->DoubleBuffered = false;  // painted straight onto the counting surface
  doc->Parse(UTF8ToString(DecoratedBoxesHtml(Boxes)), heUTF16, 0);
  doc->CalcSize(800, 600);
  const TRect whole{0, 0, 800, doc->DocumentHeight};
  TObject target;
  doc->Draw(&target, whole, whole, 0, 0, 0);
  auto* surface = static_cast<TCountingCanvas*>(doc->Surface);
  surface->Shapes = 0;
  TPaintCount out;
  {
    htest::TAllocCount count;
    doc->Draw(&target, whole, whole, 0, 0, 0);
    out.Allocations = static_cast<double>(count.Calls()) / Boxes;
  }
  out.Shapes = static_cast<double>(surface->Shapes) / Boxes;
  return out;
}

// A painter that made and freed a path per side, per rounded corner clip
// or per shadow, or kept a list per box, would allocate about once a box;
// what a paint allocates once (its scene) is spread over the boxes and
// shrinks tenfold from 100 to 1,000 boxes.
TEST_F(PaintMemoryTest, RepaintAllocatesNothingPerBox) {
  {
    // The replacement is linked in: a block made while counting is seen.
    htest::TAllocCount count;
    auto block = std::make_unique<std::string>(100, 'x');
    ASSERT_EQ(count.Calls(), 2u);
  }
  const TPaintCount small = CountBoxPaint(100), large = CountBoxPaint(1000);
  // Every box was painted: a border, and outlines and shadows on some.
  EXPECT_GT(small.Shapes, 1);
  EXPECT_GT(large.Shapes, 1);
  EXPECT_LE(large.Allocations * 1000, small.Allocations * 100);
  EXPECT_LT(large.Allocations, 0.01);
}

}  // namespace
}  // namespace ht::test
