// "use" references, gradient and image brushes and transform lists.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fhtsvg/svg_fixture.h"

namespace ht::test {
namespace {

// SVG fragments are painted on a probe canvas, and the text log it keeps is compared with the
// expected lines. A line gives the call, the brush as AARRGGBB, the rectangle as left, top, right,
// bottom, and the matrix in force, whose last two numbers are the shift. These words pick the
// lines that matter here, state saves included, so an exact match also catches an extra or missing
// call. Brush tests paint first too, then look at the brush left on the shape.
const std::initializer_list<const char*> kDrawing = {"Fill", "Draw", "RoundRect", "IntersectClip", "SaveState",
                                                      "RestoreState"};

// The body has no margin, so a shape that is not moved logs a shift of 0 0. The document is freed
// on return and only the text survives.
std::string PaintSvg(const String& Inner) {
  TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0'><svg width=200 height=200>" + Inner + u"</svg>");
  return ProbeLines(PaintDocument(d.get()), kDrawing);
}

TEST(SvgUse, DrawsTheReferencedElementMovedByXAndY) {
  // The shift goes into the matrix, not the rectangle: cx=5 with r=5 still spans 0 to 10, while m
  // ends in 20 30.
  EXPECT_EQ(PaintSvg(u"<defs><circle id=c cx=5 cy=5 r=5 fill=red /></defs><use xlink:href='#c' x=20 y=30 />"),
            "SaveState\nFillEllipse brush=FFFF0000 r=(0,0,10,10) m=[1 0 0 1 20 30]\nRestoreState");
  // Without x and y nothing moves; a bare href is no reference.
  EXPECT_EQ(PaintSvg(u"<defs><circle id=c cx=5 cy=5 r=5 fill=red /></defs><use xlink:href='#c' />"),
            "FillEllipse brush=FFFF0000 r=(0,0,10,10) m=[1 0 0 1 0 0]");
  // The circle sits in defs and can paint only through a use, so the empty log covers both
  // elements.
  EXPECT_EQ(PaintSvg(u"<defs><circle id=c cx=5 cy=5 r=5 /></defs><use href='#c' />"), "");
}

TEST(SvgUse, ReferencesThatComeBackDrawNothingAgain) {
  // Following the inner use would add the rectangle again at a shift of 10 0, and then again
  // without end.
  EXPECT_EQ(PaintSvg(u"<g id=a><rect width=4 height=4 /><use xlink:href='#a' x=10 /></g>"),
            "FillRectangle brush=FF000000 r=(0,0,4,4) m=[1 0 0 1 0 0]");
  // Mutual references and longer chains end.
  EXPECT_EQ(PaintSvg(u"<use id=a xlink:href='#b' /><use id=b xlink:href='#a' />"), "");
  // Neither group holds a shape, so the log is empty; what matters is that painting returns at
  // all.
  EXPECT_EQ(PaintSvg(u"<g id=x><use xlink:href='#y' /></g><g id=y><use xlink:href='#x' /></g>"), "");
  // A clip path holding a "use" of the clipped element adds what it can once.
  EXPECT_EQ(
      ProbeLines(PaintSvg(u"<clippath id=c><use xlink:href='#r' /></clippath><rect id=r width=4 height=4 clip-path='url(#c)' />"),
                 {"Fill"}),
      "FillRectangle brush=FF000000 r=(0,0,4,4) m=[1 0 0 1 0 0]");
}

// A "use" boxes what it draws again: a drawing nested in the group it names
// keeps its one place in the flow (pushed twice, the flow's chain closed on
// itself and painting raised), and both copies draw, on every paint.
TEST(SvgUse, AGroupHoldingADrawingIsUsedAgain) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg><g id=a><svg width=10 height=10><rect width=5 height=5 /></svg></g>"
      u"<use xlink:href='#a' x=20 /></svg>",
      256, 256);
  const std::string want =
      "FillRectangle brush=FF000000 r=(0,0,5,5) m=[1 0 0 1 0 0]\n"
      "FillRectangle brush=FF000000 r=(0,0,5,5) m=[1 0 0 1 20 0]";
  for (int paint = 0; paint < 3; ++paint) EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"Fill"}), want);
  // A second layout at the same size must not box the nested drawing once more.
  d->CalcSize(256, 256);
  EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"Fill"}), want);
}

TEST(SvgUse, ColoursOfTheUseStayWithTheUse) {
  // The fill on each use wins over the green of the rectangle it names, for that copy only.
  const std::string log = PaintSvg(
      u"<rect id=r width=4 height=4 fill=green /><use xlink:href='#r' fill=blue x=10 /><use xlink:href='#r' fill=red x=20 />");
  EXPECT_EQ(ProbeLines(log, {"Fill"}),
            "FillRectangle brush=FF008000 r=(0,0,4,4) m=[1 0 0 1 0 0]\n"
            "FillRectangle brush=FF0000FF r=(0,0,4,4) m=[1 0 0 1 10 0]\n"
            "FillRectangle brush=FFFF0000 r=(0,0,4,4) m=[1 0 0 1 20 0]");
  // Painting one document twice shows whether a use's blue leaks into the shared rectangle: the
  // second log would then differ, and the stored fill would no longer be green.
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg width=200 height=200><rect id=r width=4 height=4 fill=green />"
      u"<use xlink:href='#r' fill=blue x=10 /></svg>");
  const std::string first = PaintDocument(d.get());
  EXPECT_EQ(PaintDocument(d.get()), first);
  EXPECT_EQ(FirstOf<TSVGRectElement>(d.get(), u"rect")->SVGStyle()->Fill, 0xFF008000u);
}

// A probe whose rectangle fills fail while Failing is set.
class TFailingProbe : public TProbeCanvas {
  HT_CLASS(TFailingProbe, TProbeCanvasClass)
 public:
  void FillRectangle(THtBrush* Brush, float X, float Y, float W, float H) override {
    // Throwing before the base call keeps the failed fill out of the log; the count lets a test
    // prove that the failure was really reached.
    if (Failing) {
      ++Thrown;
      throw std::runtime_error("surface failed");
    }
    TProbeCanvas::FillRectangle(Brush, X, Y, W, H);
  }
  // Static, because the document is handed the canvas class rather than an instance the test could
  // set a flag on.
  static inline bool Failing = false;
  static inline int Thrown = 0;
};

}  // namespace

inline auto TFailingProbe::StaticClass() noexcept -> const TProbeCanvasClass* {
  // Built on the first call and kept for the whole run, so the same class object is returned each
  // time.
  static const THtCanvasClassOf<TFailingProbe, TProbeCanvasClass> meta(u"TFailingProbe", TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TFailingProbe::ClassType() const noexcept { return StaticClass(); }

namespace {

TEST(SvgUse, ColoursComeBackWhenDrawingFails) {
  StartSvg();
  // Made by hand instead of through SvgDocument, to choose the failing canvas class.
  TOwned<THtDocument> d(NewObject<THtDocument>(TFailingProbe::StaticClass(), false));
  d->Parse(u"<body style='margin:0'><svg width=200 height=200><defs><rect id=r width=4 height=4 fill=green />"
           u"</defs><use xlink:href='#r' fill=blue stroke=red /></svg>",
           heUTF16, 0);
  d->CalcSize(800, 600);
  PaintDocument(d.get());
  auto* r = FirstOf<TSVGRectElement>(d.get(), u"rect");
  ASSERT_NE(r->SVGStyle(), nullptr);
  // The rectangle is in defs, so its fill runs only for the use, at the moment when blue and red
  // stand in for its own colours.
  TFailingProbe::Failing = true;
  try {
    // The document's paint may end the failure itself; either way it ends.
    PaintDocument(d.get());
  } catch (const std::exception&) {
  }
  // The flag outlives this test, so it is cleared before any check; otherwise later paints on this
  // canvas would fail too.
  TFailingProbe::Failing = false;
  // Without this check the test would pass even if no fill had been attempted.
  EXPECT_GT(TFailingProbe::Thrown, 0);
  EXPECT_EQ(r->SVGStyle()->Fill, 0xFF008000u);
  // The rectangle has no stroke of its own, so the red of the use must be gone and 0 be back.
  EXPECT_EQ(r->SVGStyle()->Stroke, 0u);
}

TEST(SvgUse, ReferenceRemovedFromTheTreeIsLookedUpAgain) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0'><svg width=200 height=200><defs id=d><circle id=c r=3 /></defs>"
      u"<clippath id=k><rect width=2 height=2 /></clippath>"
      u"<use xlink:href='#c' /><rect width=5 height=5 clip-path='url(#k)' /></svg>");
  // The first paint lets the use and the clip find their targets before these are removed.
  PaintDocument(d.get());
  auto* defs = static_cast<TElement*>(d->GetElementbyId(u"d"));
  auto* clip = static_cast<TElement*>(d->GetElementbyId(u"k"));
  defs->SetInnerHTML(u"");
  clip->SetInnerHTML(u"");
  const std::string log = ProbeLines(PaintDocument(d.get()), kDrawing);
  // The clipped rectangle is not checked; for the clip path it is enough that painting gets
  // through with its child gone.
  EXPECT_EQ(log.find("FillEllipse"), std::string::npos);
}

// --- brushes ---

// The brush a shape of the drawing fills with (made by painting).
struct TBrushOf {
  // Keeps the element that owns Brush alive; Brush is a plain pointer and must not be used after
  // Doc is gone.
  TOwned<THtDocument> Doc;
  THtBrush* Brush = nullptr;
};

// The shape to look at must have id=s. Brush stays null if there is no such SVG element or it has
// no fill brush.
TBrushOf BrushOf(const String& Inner) {
  TBrushOf r;
  r.Doc = SvgDocument(u"<body style='margin:0'><svg width=200 height=200>" + Inner + u"</svg>");
  PaintDocument(r.Doc.get());
  if (auto* e = ObjectAs<TSVGBaseElement>(static_cast<TElement*>(r.Doc->GetElementbyId(u"s"))))
    r.Brush = e->FillBrush.get();
  return r;
}

const String kStops = u"<stop offset=0 stop-color=red /><stop offset='100%' stop-color=blue />";

TEST(SvgBrushes, LinearGradients) {
  {
    TBrushOf b = BrushOf(u"<linearGradient id=g x1='0%' x2='100%'>" + kStops +
                         u"</linearGradient><rect id=s x=10 y=20 width=100 height=50 fill='url(#g)' />");
    ASSERT_NE(b.Brush, nullptr);
    // x1 and x2 are shares of the box: 10 + 0% and 10 + 100% of 100 give 10 and 110. With no y
    // values, top and bottom are both 20.
    EXPECT_EQ(ProbeBrush(b.Brush), "hbGradient(rect=(10,20,110,20) angle=90 stops=0:FFFF0000;1:FF0000FF)");
    EXPECT_EQ(ProbeRect(b.Brush->FillRect), "(10,20,110,70)");
  }
  {
    TBrushOf b = BrushOf(u"<linearGradient id=g>" + kStops +
                         u"</linearGradient><rect id=s x=10 y=20 width=100 height=50 fill='url(#g)' />");
    ASSERT_NE(b.Brush, nullptr);
    // With no coordinates at all the gradient takes the whole box and the angle becomes 270.
    EXPECT_EQ(ProbeBrush(b.Brush), "hbGradient(rect=(10,20,110,70) angle=270 stops=0:FFFF0000;1:FF0000FF)");
  }
  {
    TBrushOf b = BrushOf(u"<linearGradient id=g x2='100%' gradientTransform='scale(2, 1)'>" + kStops +
                         u"</linearGradient><rect id=s width=100 height=50 fill='url(#g)' />");
    ASSERT_NE(b.Brush, nullptr);
    // The gradient's transform is kept in the brush's matrix.
    EXPECT_EQ(ProbeMatrix(b.Brush->Matrix), "[2 0 0 1 0 0]");
  }
}

TEST(SvgBrushes, RadialGradientCentresOnTheBox) {
  TBrushOf b = BrushOf(u"<radialGradient id=g cx='50%' cy='50%' r='50%'>" + kStops +
                       u"</radialGradient><rect id=s x=10 y=20 width=100 height=50 fill='url(#g)' />");
  ASSERT_NE(b.Brush, nullptr);
  // The centre is 10 + 50 = 60 and 20 + 25 = 45. The radius is half the width of 100, not half the
  // height.
  EXPECT_EQ(ProbeBrush(b.Brush), "hbRadial(centre=60,45 radius=50 stops=0:FFFF0000;1:FF0000FF)");
}

TEST(SvgBrushes, StopsFromHrefOpacityAndMissingOffsets) {
  {
    TBrushOf b = BrushOf(u"<linearGradient id=base>" + kStops +
                         u"</linearGradient><linearGradient id=g xlink:href='#base'><stop offset=0 stop-color=lime />"
                         u"</linearGradient><rect id=s width=10 height=10 fill='url(#g)' />");
    ASSERT_NE(b.Brush, nullptr);
    // The stops of the referenced gradient replace the lime one given here.
    EXPECT_EQ(ProbeBrush(b.Brush), "hbGradient(rect=(0,0,10,10) angle=270 stops=0:FFFF0000;1:FF0000FF)");
  }
  {
    TBrushOf b = BrushOf(
        u"<linearGradient id=g><stop offset=0 stop-color=red stop-opacity=0.5 /><stop offset=1 stop-color=blue />"
        u"</linearGradient><rect id=s width=10 height=10 fill='url(#g)' fill-opacity=0.5 />");
    ASSERT_NE(b.Brush, nullptr);
    // Both opacities multiply: 0.5 * 0.5 gives alpha 40 for red, while blue has only the fill's
    // 0.5, alpha 80.
    EXPECT_EQ(ProbeBrush(b.Brush), "hbGradient(rect=(0,0,10,10) angle=270 stops=0:40FF0000;1:800000FF)");
  }
  {
    // A stop without an offset stands at 0 with its own colour.
    TBrushOf b = BrushOf(u"<linearGradient id=g><stop stop-color=red /><stop offset=1 stop-color=blue />"
                         u"</linearGradient><rect id=s width=10 height=10 fill='url(#g)' />");
    ASSERT_NE(b.Brush, nullptr);
    EXPECT_EQ(ProbeBrush(b.Brush), "hbGradient(rect=(0,0,10,10) angle=270 stops=0:FFFF0000;1:FF0000FF)");
  }
  {
    // No stops at all, and an href to itself: a brush without stops.
    TBrushOf b = BrushOf(u"<linearGradient id=g xlink:href='#g' /><rect id=s width=10 height=10 fill='url(#g)' />");
    // A gradient that is found but has no stops still yields a brush, unlike a url that names
    // nothing.
    ASSERT_NE(b.Brush, nullptr);
    EXPECT_TRUE(b.Brush->GradientColors.empty());
  }
}

TEST(SvgBrushes, FillUrlNamingNothingOrOutsideSvg) {
  // An unknown name paints nothing; it does not fall back to the black of a shape without a fill.
  EXPECT_EQ(PaintSvg(u"<rect width=10 height=10 fill='url(#none)' />"), "");
  StartSvg();
  TOwned<THtDocument> d = SvgDocument(u"<div id=x style='fill: url(#g)'>a</div><svg><linearGradient id=g /></svg>");
  PaintDocument(d.get());
  // The gradient exists in the document, but the asking element is a div, so no brush is made.
  EXPECT_EQ(CreateSVGPaintBrush(static_cast<TElement*>(d->GetElementbyId(u"x")), TRectF{0, 0, 10, 10}), nullptr);
}

TEST(SvgBrushes, ElementWithAnImageChildMakesAnImageBrush) {
  TBrushOf b = BrushOf(u"<pattern id=p><image width=4 height=4 xlink:href='missing.png' /></pattern>"
                       u"<rect id=s width=10 height=10 fill='url(#p)' />");
  ASSERT_NE(b.Brush, nullptr);
  // Only the kind is checked, so the result does not hang on the picture being loaded.
  EXPECT_EQ(b.Brush->Kind, hbImage);
}

TEST(SvgTransform, ItemsApplyInListOrder) {
  // In "translate(10 0) scale(2)" the later item acts inside the earlier one, so the shift stays
  // 10 and is not doubled to 20. A single scale number serves both axes, and rotate(90) puts the
  // sine, 1 and -1, in the middle places.
  struct {
    const char16_t* Text;
    const char* Matrix;
  } cases[] = {
      {u"", "[1 0 0 1 0 0]"},
      {u"translate(10 20)", "[1 0 0 1 10 20]"},
      {u"scale(2, 1)", "[2 0 0 1 0 0]"},
      {u"translate(10 0) scale(2)", "[2 0 0 2 10 0]"},
      {u"matrix(1 0 0 1 0 0) translate(10 0)", "[1 0 0 1 10 0]"},
      {u"translate(10 0) matrix(2 0 0 2 0 0)", "[2 0 0 2 10 0]"},
      {u"rotate(90)", "[0 1 -1 0 0 0]"},
      {u"skewX(30)", "[1 0 0 1 0 0]"},
  };
  StartSvg();
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    THtMatrixData m;
    ParseSVGTransform(nullptr, m, c.Text);
    EXPECT_EQ(ProbeMatrix(m), c.Matrix);
  }
}

}  // namespace
}  // namespace ht::test
