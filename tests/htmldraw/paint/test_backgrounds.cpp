// Backgrounds painted on the probe surface: colours over boxes and line
// fragments, the canvas owners' Clear, rounded corners, linear and radial
// gradients, background images (one request per URL, fixed attachment,
// cover, cross-fades) and hostile values that must neither crash nor hang.
#include <gtest/gtest.h>

#include <cmath>

#include "htmlcss/background.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/animationthread.h"
#include "base/format.h"
#include "htutils/textfile.h"
#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

// Encodes a PNG of the given size into the URL itself, so a document needs no OnGetImage handler
// to find it. The size doubles as a label: the probe logs an image as "image=40x30", which lets a
// test tell two images apart.
String PngUrl(uint32_t W, uint32_t H) { return u"data:image/png;base64," + FastBase64Encode(TestPng(W, H)); }

class BackgroundTest : public EngineTest {
 protected:
  // Lays out Body in a margin-less body and paints it.
  std::string Paint(const String& Body, int Width = 800, int Height = 600) {
    // Replaces the document of any earlier call, so pointers taken from the previous one must not
    // be used after this. The new one stays in doc, where a test can still inspect it once the log
    // has been returned.
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>", Width, Height);
    return PaintDocument(doc.get());
  }
  // Keeps the log lines that bear on backgrounds. Colours are logged with alpha first, so the two
  // Clear entries select opaque clears and those whose alpha starts with 8. A clear to another
  // alpha, such as 00, is left out and does not disturb an exact comparison.
  static std::string Fills(const std::string& Log) {
    return ProbeLines(Log, {"FillPath", "FillRoundRect", "Clear color=FF", "Clear color=8", "FillImage",
                            "DrawImage", "IntersectClip", "SetSmoothingMode"});
  }
  TOwned<THtDocument> doc;
};

TEST_F(BackgroundTest, BoxColourIsOneCrispRectangle) {
  // The whole filtered log is compared, so order counts as well: smoothing goes off before the
  // fill, which keeps the edges crisp, and must be back on afterwards for whatever is painted
  // next.
  const std::string log = Fills(Paint(u"<div style='width:100px;height:50px;background:#102030'></div>"));
  EXPECT_EQ(log,
            "SetSmoothingMode off\n"
            "FillPath brush=FF102030 m=[1 0 0 1 0 0] M 0,0 L 100,0 L 100,50 L 0,50 Z\n"
            "SetSmoothingMode on");
}

// Three lines of 30 px (3 characters of 10 px) with a 2 px border: each
// fragment is inset by 1 px on every side.
TEST_F(BackgroundTest, InlineFragmentsAreInsetByHalfTheBorders) {
  const std::string log = Paint(
      u"<div style='width:50px;font-size:20px'><span style='background:red;border:2px solid blue'>aaa bbb "
      u"ccc</span></div>");
  // The first fragment spans 0 to 32, its left border plus 30 px of text, and is filled from 1 to
  // 31. The middle one has no side borders, so 0 to 30 becomes 1 to 29. Vertically a 20 px line
  // grows to -2..22 with its borders and is filled from -1 to 21; as lines are 20 px apart,
  // neighbouring fills overlap by 2 px.
  EXPECT_EQ(ProbeLines(log, {"FillPath brush=FFFF0000"}),
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 1,-1 L 31,-1 L 31,21 L 1,21 Z\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 1,19 L 29,19 L 29,41 L 1,41 Z\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 0 0] M 1,39 L 31,39 L 31,61 L 1,61 Z");
}

TEST_F(BackgroundTest, CanvasOwners) {
  // Opaque: one Clear of the whole surface.
  EXPECT_EQ(Fills(PaintHtml(u"<body style='background:#00ff00'><p>x</p></body>")), "Clear color=FF00FF00");
  // Translucent: the viewport through the inverse of the scrolled matrix.
  doc = ProbeDocument(u"<body style='background:rgba(0,0,255,0.5);height:2000px'></body>", 300, 200);
  // Scrolling by -100 puts document row 100 at the top of the 200 px viewport, so the rectangle
  // runs from 100 to 300 in document coordinates. The alpha of 0.5 is logged as 80.
  const std::string log = ProbeLines(Fills(PaintDocument(doc.get(), nullptr, 0, -100)), {"FillPath"});
  EXPECT_EQ(log, "FillPath brush=800000FF m=[1 0 0 1 0 -100] M 0,100 L 300,100 L 300,300 L 0,300 Z");
}

TEST_F(BackgroundTest, RoundedCorners) {
  // The requested 40 px exceeds half of the 50 px height, hence 25 on both axes.
  const std::string one = Fills(Paint(u"<div style='width:100px;height:50px;background:red;border-radius:40px'></div>"));
  // One shared radius: FillRoundRect, the radius capped at half the smaller side.
  EXPECT_EQ(one, "SetSmoothingMode on\nFillRoundRect brush=FFFF0000 r=(0,0,100,50) radius=25,25 m=[1 0 0 1 0 0]");
  const std::string mixed = Fills(
      Paint(u"<div style='width:100px;height:50px;background:red;border-radius:10px 0 0 0'></div>"));
  // A search limited to position 0 is a prefix test. Unequal radii must go through a path, and the
  // check below asks for an A segment in it, leaving the exact coordinates open.
  EXPECT_EQ(mixed.rfind("SetSmoothingMode on\nFillPath brush=FFFF0000", 0), 0u) << mixed;
  EXPECT_NE(mixed.find(" A "), std::string::npos) << mixed;
}

// The brushes of gradients are read back from the surface through a
// subclass of the probe that keeps the last gradient brush it filled with.
class TGradientProbe : public TProbeCanvas {
  HT_CLASS(TGradientProbe, TProbeCanvasClass)
 public:
  // The base class runs first so that the fill still reaches the log. The values are copied rather
  // than the brush pointer kept, because they are read after painting has ended. Solid fills leave
  // Last alone, so a later plain fill does not wipe out the gradient.
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    TProbeCanvas::FillPath(Brush, Path);
    if (Brush && Brush->Kind != hbSolid) {
      Last.Kind = Brush->Kind;
      Last.Positions = Brush->GradientPositions;
      Last.CX = Brush->CX;
      Last.CY = Brush->CY;
      Last.FX = Brush->FX;
      Last.FY = Brush->FY;
      Last.Radius = Brush->Radius;
      Last.Angle = Brush->Angle;
      ++Gradients;
    }
  }
  // With no gradient fill these defaults remain: a solid kind, no positions and a radius of 0.
  struct {
    THtBrushKind Kind = hbSolid;
    TSingleArray Positions;
    float CX = 0, CY = 0, FX = 0, FY = 0, Radius = 0, Angle = 0;
  } Last;
  // Counts gradient fills, so a gradient painted twice gives 2 even if the brush is the same.
  int Gradients = 0;
};
// The local static is built on the first call and the same address is returned from then on.
// Passing the parent's meta class links this one into the hierarchy.
inline auto TGradientProbe::StaticClass() noexcept -> const TProbeCanvasClass* {
  static const THtCanvasClassOf<TGradientProbe, TProbeCanvasClass> meta(u"TGradientProbe",
                                                                         TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TGradientProbe::ClassType() const noexcept { return StaticClass(); }

// Handing the probe's class to the document is what makes the cast at the end valid. Each call
// starts with a new document, and the returned pointer must not be used after D is reset by the
// next call. Style goes between single quotes and so must not contain one.
TGradientProbe* PaintGradient(TOwned<THtDocument>& D, const String& Style) {
  D.reset(NewObject<THtDocument>(TGradientProbe::StaticClass(), false));
  D->Parse(u"<body style='margin:0'><div style='" + Style + u"'></div></body>", heUTF16, 0);
  D->CalcSize(800, 600);
  PaintDocument(D.get());
  return static_cast<TGradientProbe*>(D->Surface);
}

TEST_F(BackgroundTest, LinearGradientLastStopIsExactlyOne) {
  TGradientProbe* p = PaintGradient(
      doc, u"width:100px;height:30px;background-image:linear-gradient(red 0%, blue 33.3%, green 100%)");
  ASSERT_EQ(p->Gradients, 1);
  EXPECT_EQ(p->Last.Kind, hbGradient);
  ASSERT_EQ(p->Last.Positions.size(), 3u);
  EXPECT_FLOAT_EQ(p->Last.Positions[0], 0);
  // The default direction runs down the 30 px height, where 33.3% is 9.99 px. The expected value
  // corresponds to a whole 10 px; 0.333 would be outside the tolerance of EXPECT_FLOAT_EQ.
  EXPECT_FLOAT_EQ(p->Last.Positions[1], 10.0f / 30.0f);
  // Compared with EXPECT_EQ on purpose: a last stop a rounding step away from 1 fails here, while
  // EXPECT_FLOAT_EQ would let it pass.
  EXPECT_EQ(p->Last.Positions[2], 1.0f);
  EXPECT_FLOAT_EQ(p->Last.Angle, 180);
}

TEST_F(BackgroundTest, RadialGradientReachesTheFarthestCorner) {
  TGradientProbe* p = PaintGradient(
      doc, u"width:200px;height:100px;background-image:radial-gradient(circle at 50% 50%, red, blue)");
  ASSERT_EQ(p->Gradients, 1);
  EXPECT_EQ(p->Last.Kind, hbRadial);
  // From the centre at 100,50 each corner is 100 px across and 50 px down, about 111.8 px away.
  // The focus is expected to coincide with the centre.
  EXPECT_FLOAT_EQ(p->Last.Radius, std::sqrt(100.0f * 100.0f + 50.0f * 50.0f));
  EXPECT_FLOAT_EQ(p->Last.CX, 100);
  EXPECT_FLOAT_EQ(p->Last.CY, 50);
  EXPECT_FLOAT_EQ(p->Last.FX, 100);
  EXPECT_FLOAT_EQ(p->Last.FY, 50);
}

// No stops, one stop, unordered and outside 0-100%, empty boxes, a zero or
// huge background-size, negative lengths: painted without fault, and the
// positions handed to the brush never go back and stay within 0..1.
TEST_F(BackgroundTest, HostileGradients) {
  // The value 1e30 fits in a float but its square does not, so a distance worked out carelessly
  // from such lengths turns infinite.
  const char16_t* cases[] = {
      u"width:100px;height:30px;background-image:linear-gradient()",
      u"width:100px;height:30px;background-image:linear-gradient(red)",
      u"width:100px;height:30px;background-image:linear-gradient(to right, red 80%, blue 20%, green -50%)",
      u"width:100px;height:30px;background-image:linear-gradient(red 500%, blue 1e30%)",
      u"width:0;height:0;background-image:linear-gradient(to right, red, blue)",
      u"width:100px;height:0;background-image:radial-gradient(red, blue)",
      u"width:0;height:30px;background-image:radial-gradient(red, blue)",
      u"width:100px;height:30px;background-image:radial-gradient(at -1e30px 1e30px, red, blue)",
      u"width:100px;height:30px;background-size:0 0;background-image:linear-gradient(red, blue)",
      u"width:100px;height:30px;background-size:1e30px 1e30px;background-image:linear-gradient(red, blue)",
      u"width:100px;height:30px;background-size:-40px -5px;background-image:radial-gradient(red, blue)",
  };
  for (const char16_t* c : cases) {
    SCOPED_TRACE(StringToUTF8(c));
    TGradientProbe* p = PaintGradient(doc, c);
    // Starting from 0 makes the first comparison double as the lower bound. A NaN fails it too,
    // since comparisons with NaN are false. If a case fills with no gradient, the list is empty
    // and the test merely shows that painting finishes.
    float last = 0;
    for (float v : p->Last.Positions) {
      EXPECT_GE(v, last);
      EXPECT_LE(v, 1.0f);
      last = v;
    }
    EXPECT_TRUE(std::isfinite(p->Last.Radius));
  }
}

// --- background images ---------------------------------------------------------------------------

TEST_F(BackgroundTest, FailedUrlIsAskedForOnce) {
  doc = ProbeDocument(u"<body style='margin:0'><div style='width:50px;height:50px;background:url(missing.png)'>"
                      u"</div></body>");
  int asked = 0;
  // Empty bytes stand for a failed load. The second paint must find that failure remembered;
  // otherwise the count would reach 2.
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++asked;
    return THtBytes();
  };
  PaintDocument(doc.get());
  PaintDocument(doc.get());
  EXPECT_EQ(asked, 1);
}

TEST_F(BackgroundTest, TiledImageAndFixedAttachment) {
  const String url = PngUrl(40, 30);
  const String html = u"<body style='margin:0;height:3000px'><div style='width:100px;height:50px;background:url(" +
                      url + u") %s'></div></body>";
  // Expected holds just the beginning of the log: the FillImage line and the first tile.
  struct TCase {
    const char16_t* Style;
    const char* Expected;
  } cases[] = {
      {u"repeat", "FillImage r=(0,0,100,50) image=40x30 delta=0,0 opacity=1 radius=0 m=[1 0 0 1 -5 -20]\n"
                  "DrawImage r=(0,0,40,30) opacity=1 m=[1 0 0 1 -5 -20]"},
      // Moved by minus the offsets: on the screen it stays at the viewport's corner.
      {u"no-repeat fixed",
       "FillImage r=(0,0,100,50) image=40x30 delta=-5,-20 opacity=1 radius=0 m=[1 0 0 1 -5 -20]\n"
       "DrawImage r=(5,20,45,50) opacity=1 m=[1 0 0 1 -5 -20]"},
      {u"repeat fixed", "FillImage r=(0,0,100,50) image=40x30 delta=-5,-20 opacity=1 radius=0 m=[1 0 0 1 -5 -20]\n"
                        "DrawImage r=(-35,-10,5,20) opacity=1 m=[1 0 0 1 -5 -20]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Style));
    // The URL is already part of the format string. This works because the base64 alphabet has no
    // percent sign, leaving %s as the sole placeholder.
    doc = ProbeDocument(Format(html, {String(c.Style)}), 300, 200);
    // The matrix moves everything by -5,-20, so a fixed image drawn at 5,20 lands on screen at
    // 0,0. When it also repeats, tiling starts one 40 x 30 tile earlier, at -35,-10, to cover the
    // box from its corner. Further tiles add DrawImage lines, hence the comparison of the prefix
    // alone.
    const std::string log = ProbeLines(PaintDocument(doc.get(), nullptr, -5, -20), {"FillImage", "DrawImage"});
    EXPECT_EQ(log.substr(0, std::string(c.Expected).size()), c.Expected) << log;
  }
  // Checks the document left by the last case, which is a fixed one.
  EXPECT_TRUE(doc->HasFixedAttachment);
}

TEST_F(BackgroundTest, CoverCentredDrawsOnceInEveryRepeatMode) {
  for (const char16_t* rep : {u"repeat", u"no-repeat", u"repeat-x", u"repeat-y"}) {
    SCOPED_TRACE(StringToUTF8(rep));
    for (const char16_t* fixed : {u"", u" fixed"}) {
      // The exact comparison also proves that there is a single draw: the scaled image already
      // covers the box, so repeating must add no tile. The fixed variants expect the same
      // rectangle as the others.
      const std::string log = ProbeLines(
          Paint(u"<div style='width:200px;height:100px;background:url(" + PngUrl(50, 50) + u") " + rep + fixed +
                u";background-size:cover;background-position:center'></div>"),
          {"DrawImage"});
      // Covering 200 x 100 with a square takes 200 x 200, centred: 50 px above.
      EXPECT_EQ(log, "DrawImage r=(0,-50,200,150) opacity=1 m=[1 0 0 1 0 0]");
    }
  }
}

TEST_F(BackgroundTest, CrossFadePaintsThePreviousImageFirst) {
  // The test sets the transition's value; the ticker must not step it.
  GetAnimationThread()->Disabled = true;
  // A failed ASSERT returns from the test at once, so the ticker is switched back on by a
  // destructor. Otherwise it would stay disabled for the tests that run later in the process.
  struct TEnableTicker {
    ~TEnableTicker() { GetAnimationThread()->Disabled = false; }
  } enable;
  doc = ProbeDocument(u"<body style='margin:0'><div id=d style='width:40px;height:30px;background:url(" +
                      PngUrl(40, 30) + u") no-repeat;transition:background-image 1s'></div></body>");
  auto* e = doc->GetElementbyId(u"d");
  // Painting before the style changes gives the transition a previous image to fade from.
  PaintDocument(doc.get());
  // Setting the attribute replaces the whole style, so the size and the transition are repeated
  // and the image is the one thing that differs.
  e->SetAttribute(u"style", u"width:40px;height:30px;background:url(" + PngUrl(20, 30) +
                                u") no-repeat;transition:background-image 1s");
  doc->RecalcStyles();
  doc->CalcSize(800, 600);
  // The transition is a quarter through.
  TCSSTransition* t = nullptr;
  // Ends with the last transition in the list, or with null if there is none, which the assertion
  // below reports before t is used.
  for (int i = 0; e->FStyle->Transitions && i < e->FStyle->Transitions->Count(); ++i)
    t = static_cast<TCSSTransition*>(e->FStyle->Transitions->GetObject(i));
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Running);
  t->Value = 0.25f;
  const std::string log = ProbeLines(PaintDocument(doc.get()), {"FillImage"});
  // At 0.25 the old image has opacity 1 - 0.25 = .75 and the new one .25. The widths 40 and 20
  // show which is which, and the line order shows that the old one lies underneath.
  EXPECT_EQ(log,
            "FillImage r=(0,0,40,30) image=40x30 delta=0,0 opacity=.75 radius=0 m=[1 0 0 1 0 0]\n"
            "FillImage r=(0,0,40,30) image=20x30 delta=0,0 opacity=.25 radius=0 m=[1 0 0 1 0 0]");
}

}  // namespace
}  // namespace ht::test
