// Hit testing of shapes on their exact geometry, in the root's user space.
#include <gtest/gtest.h>

#include "fhtsvg/svg_fixture.h"

namespace ht::test {
namespace {

// A painted 200 x 200 "svg" at the page's corner: user space is document
// space, so points go straight to the elements.
TOwned<THtDocument> Drawing(const String& Inner) {
  TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0'><svg width=200 height=200>" + Inner + u"</svg>");
  PaintDocument(d.get());
  return d;
}

struct THit {
  float X, Y;
  bool Hit;
};

// A null element ends only this helper, not the calling test, because the assertion returns from
// the function it stands in.
void ExpectHits(TElement* E, std::initializer_list<THit> Points) {
  ASSERT_NE(E, nullptr);
  for (const THit& h : Points) {
    SCOPED_TRACE(std::to_string(h.X) + "," + std::to_string(h.Y));
    EXPECT_EQ(E->HitTest(h.X, h.Y, false, false), h.Hit);
  }
}

// A width of 6 reaches 3 units to each side of the left edge at x 20, so 22.5 hits and 30 does
// not. The second path has the default width of 1, whose half is 0.5, yet 20.9 must hit: thin
// strokes get a wider band than they paint.
TEST(SvgHitTest, StrokeOnlyPathIsHitNearItsOutlineOnly) {
  TOwned<THtDocument> d = Drawing(u"<path d='M20 20 L120 20 L120 120 L20 120 Z' fill=none stroke=red stroke-width=6 />");
  ExpectHits(FirstTag(d.get(), u"path"), {{20, 70, true}, {22.5f, 70, true}, {70, 70, false}, {30, 70, false}});
  TOwned<THtDocument> thin = Drawing(u"<path d='M20 20 L120 20 L120 120 L20 120 Z' fill=none stroke=red />");
  ExpectHits(FirstTag(thin.get(), u"path"), {{20.9f, 70, true}, {24, 70, false}});
}

TEST(SvgHitTest, FilledPathFollowsTheFillRule) {
  // The star crosses itself, so its outline winds twice around the centre (100, 110) and once
  // around the tip at (100, 30). Nonzero counts both as inside; evenodd leaves the centre out.
  const String star = u"d='M100 10 L160 190 L10 75 L190 75 L40 190 Z'";
  TOwned<THtDocument> nz = Drawing(u"<path " + star + u" />");
  ExpectHits(FirstTag(nz.get(), u"path"), {{100, 110, true}, {100, 30, true}, {5, 5, false}});
  TOwned<THtDocument> eo = Drawing(u"<path " + star + u" fill-rule=evenodd />");
  ExpectHits(FirstTag(eo.get(), u"path"), {{100, 110, false}, {100, 30, true}});
}

TEST(SvgHitTest, NoFillIsNotHitInside) {
  TOwned<THtDocument> d = Drawing(u"<rect x=10 y=10 width=50 height=50 fill=none /><path d='M0 0 L9 0 L0 9 Z' fill=none />");
  ExpectHits(FirstTag(d.get(), u"rect"), {{30, 30, false}});
  ExpectHits(FirstTag(d.get(), u"path"), {{2, 2, false}});
}

// The point (10, 30) lies exactly on the left edge. The widening that thin strokes get must not
// turn a zero width into a band that can be hit.
TEST(SvgHitTest, ZeroStrokeWidthDoesNotCountForHits) {
  TOwned<THtDocument> d = Drawing(u"<rect x=10 y=10 width=50 height=50 fill=none stroke=red stroke-width=0 />");
  ExpectHits(FirstTag(d.get(), u"rect"), {{10, 30, false}, {30, 30, false}});
}

TEST(SvgHitTest, LineIsHitWithinFourUnits) {
  // A tolerance of 4 is a band of 2 to each side here: 51.9 is inside and 53 is not. The point at
  // x 200 is level with the line but past its end at 150.
  TOwned<THtDocument> d = Drawing(u"<line x1=10 y1=50 x2=150 y2=50 stroke=red stroke-width=1 />");
  // Along an axis the tolerance is a band of its width; across a slanted
  // line it is the distance.
  ExpectHits(FirstTag(d.get(), u"line"), {{80, 51.9f, true}, {80, 48.1f, true}, {80, 53, false}, {200, 50, false}});
  // From (55, 50) the distance to the diagonal is 5 / sqrt(2), about 3.5, which is within 4; from
  // (60, 50) it is about 7.1.
  TOwned<THtDocument> slanted = Drawing(u"<line x1=0 y1=0 x2=100 y2=100 stroke=red stroke-width=0.5 />");
  ExpectHits(FirstTag(slanted.get(), u"line"), {{55, 50, true}, {60, 50, false}});
}

TEST(SvgHitTest, StrokedEllipseWithoutFillIsHitOnItsBandOnly) {
  // The outline crosses the horizontal axis at x 150, and a stroke of 4 covers 148 to 152. At the
  // bottom it covers y 128 to 132, so 129 hits.
  TOwned<THtDocument> d = Drawing(u"<ellipse cx=100 cy=100 rx=50 ry=30 fill=none stroke=red stroke-width=4 />");
  ExpectHits(FirstTag(d.get(), u"ellipse"),
             {{151, 100, true}, {149, 100, true}, {100, 100, false}, {155, 100, false}, {100, 129, true}});
}

TEST(SvgHitTest, GroupAsksItsTopmostChildFirst) {
  TOwned<THtDocument> d = Drawing(
      u"<g><rect id=a width=50 height=50 /><rect id=b x=25 width=50 height=50 /></g>");
  auto* g = FirstTag(d.get(), u"g");
  auto* b = static_cast<TElement*>(d->GetElementbyId(u"b"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(g->HitTest(30, 10, false, false));
  // The topmost child answers for the overlap: hide it and the lower one does.
  EXPECT_TRUE(b->HitTest(30, 10, false, false));
  // The second rectangle ends at x 75, so this point is outside both children.
  EXPECT_FALSE(g->HitTest(100, 10, false, false));
  TOwned<THtDocument> empty = Drawing(u"<g></g>");
  EXPECT_FALSE(FirstTag(empty.get(), u"g")->HitTest(1, 1, false, false));
}

// The misses tell the errors apart: a hit at (5, 5) would mean that the translation was skipped,
// and one at (205, 5) that it was applied twice.
TEST(SvgHitTest, EveryTransformIsAppliedOnce) {
  TOwned<THtDocument> d = Drawing(u"<g transform='translate(100,0)'><rect width=10 height=10 /></g>");
  ExpectHits(FirstTag(d.get(), u"g"), {{105, 5, true}, {5, 5, false}});
  TOwned<THtDocument> inner = Drawing(u"<g><rect transform='translate(100,0)' width=10 height=10 /></g>");
  ExpectHits(FirstTag(inner.get(), u"g"), {{105, 5, true}, {205, 5, false}, {5, 5, false}});
}

// Counts the path tests of the probe's class.
class TCountingProbe : public TProbeCanvas {
  HT_CLASS(TCountingProbe, TProbeCanvasClass)
 public:
  bool PointInPath(float X, float Y, const THtPath* Path) override {
    ++Calls;
    return TProbeCanvas::PointInPath(X, Y, Path);
  }
  // The count is static because the document is given the class and not a canvas instance, so it
  // is shared by all canvases of this class and a test must reset it.
  static inline int Calls = 0;
};

}  // namespace

// The local static gives the class a single metaclass object, built on the first call.
inline auto TCountingProbe::StaticClass() noexcept -> const TProbeCanvasClass* {
  static const THtCanvasClassOf<TCountingProbe, TProbeCanvasClass> meta(u"TCountingProbe",
                                                                         TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TCountingProbe::ClassType() const noexcept { return StaticClass(); }

namespace {

TEST(SvgHitTest, PointsOfOnePixelTestThePathOnce) {
  StartSvg();
  // Built by hand because the document must use the counting class; the parse, layout and paint
  // steps then have to be made here in that order.
  TOwned<THtDocument> d(NewObject<THtDocument>(TCountingProbe::StaticClass(), false));
  d->Parse(u"<body style='margin:0'><svg width=200 height=200><path d='M0 0 L50 0 L0 50 Z' /></svg>", heUTF16, 0);
  d->CalcSize(800, 600);
  PaintDocument(d.get());
  auto* p = FirstOf<TSVGPathElement>(d.get(), u"path");
  // Reset after the paint, so that only the hit tests below are counted.
  TCountingProbe::Calls = 0;
  EXPECT_TRUE(p->HitTest(10.1f, 10.2f, false, false));
  // Both points round to (10, 10), so the second answer comes from the cache. Truncation would
  // give 10 and 9 and a second path test.
  EXPECT_TRUE(p->HitTest(9.9f, 9.8f, false, false));
  EXPECT_EQ(TCountingProbe::Calls, 1);
  // The cache starts empty: the first test at (0, 0) does test.
  TOwned<THtDocument> e(NewObject<THtDocument>(TCountingProbe::StaticClass(), false));
  e->Parse(u"<body style='margin:0'><svg width=200 height=200><path d='M-5 -5 L50 -5 L-5 50 Z' /></svg>", heUTF16, 0);
  e->CalcSize(800, 600);
  PaintDocument(e.get());
  auto* q = FirstOf<TSVGPathElement>(e.get(), u"path");
  // The triangle contains the origin. A cache that began as a remembered miss at (0, 0) would
  // wrongly answer false here.
  EXPECT_TRUE(q->HitTest(0, 0, false, false));
}

TEST(SvgHitTest, NewPointsForgetTheCachedAnswer) {
  TOwned<THtDocument> d = Drawing(u"<polygon points='0,0 50,0 0,50' />");
  auto* p = FirstOf<TSVGPolyLineElement>(d.get(), u"polygon");
  EXPECT_TRUE(p->HitTest(10, 10, false, false));
  // No paint follows, so the attribute change itself must drop the answer remembered for (10, 10).
  p->SetAttribute(u"points", u"100,100 150,100 100,150");
  EXPECT_FALSE(p->HitTest(10, 10, false, false));
  EXPECT_TRUE(p->HitTest(110, 110, false, false));
}

TEST(SvgHitTest, ARestyleForgetsTheCachedAnswer) {
  TOwned<THtDocument> d = Drawing(u"<path id=p d='M0 0 L50 0 L0 50 Z' />");
  auto* p = FirstOf<TSVGPathElement>(d.get(), u"path");
  EXPECT_TRUE(p->HitTest(10, 10, false, false));
  // A new transform moves the shape: the same point misses now.
  p->SetAttribute(u"transform", u"translate(100,0)");
  // Unlike new points, style changes are checked after a repaint. The same point is asked again
  // because only a repeated point could get the remembered answer.
  PaintDocument(d.get());
  EXPECT_FALSE(p->HitTest(10, 10, false, false));
  EXPECT_TRUE(p->HitTest(110, 10, false, false));
  // And a new fill rule is tested, not remembered.
  TOwned<THtDocument> star = Drawing(u"<path d='M100 10 L160 190 L10 75 L190 75 L40 190 Z' />");
  auto* s = FirstOf<TSVGPathElement>(star.get(), u"path");
  EXPECT_TRUE(s->HitTest(100, 110, false, false));
  s->SetAttribute(u"style", u"fill-rule: evenodd");
  PaintDocument(star.get());
  EXPECT_FALSE(s->HitTest(100, 110, false, false));
}

// An empty shape must not act as a point at the origin, hence the test at (0, 0).
TEST(SvgHitTest, PolylineWithoutPointsIsNeverHit) {
  TOwned<THtDocument> d = Drawing(u"<polyline stroke=red />");
  ExpectHits(FirstTag(d.get(), u"polyline"), {{0, 0, false}, {1, 1, false}});
}

TEST(SvgHitTest, PointNearSegmentWidensInOneStep) {
  // A tolerance far beyond single precision steps ends at once.
  EXPECT_TRUE(PointNearSegment(0, 0, 10, 0, 5, 1e8f, 1e9f));
  // Floats near 1e9 are 64 apart, so widening by 1 at a time would never advance. Half the
  // tolerance is 5e8, which takes in 1e8 but not 1e9.
  EXPECT_FALSE(PointNearSegment(0, 0, 10, 0, 5, 1e9f, 1e9f));
  // The same halving at an ordinary size: a tolerance of 4 reaches 2 units from the segment, so
  // 1.9 is near and 2.5 is not.
  EXPECT_TRUE(PointNearSegment(0, 0, 10, 0, 5, 1.9f, 4));
  EXPECT_FALSE(PointNearSegment(0, 0, 10, 0, 5, 2.5f, 4));
}

}  // namespace
}  // namespace ht::test
