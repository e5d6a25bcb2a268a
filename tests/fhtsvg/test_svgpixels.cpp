// Inline SVG on the screen surface (cairo) with the pinned fonts: a sampler
// scene against its reference picture, and simple drawings without text
// beside rsvg-convert's rendering of the same SVG at the same size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "fhtsvg/svg_fixture.h"
#include "framework/codecs.h"
#include "framework/text.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htutils/colors.h"
#include "support/png_compare.h"

namespace ht::test {
namespace {

class SvgPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
    StartSvg();
    HtCanvasFMXStartup();
  }

  // The page's drawing at Width x Height on white.
  static std::unique_ptr<TBitmap> Render(const String& Body, int Width, int Height) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(THtCanvasFMX::StaticClass(), false));
    doc->LazyImageLoading = false;
    doc->Parse(u"<body style='margin:0'>" + Body, heUTF16, 0);
    doc->CalcSize(Width, Height);
    auto picture = std::make_unique<TBitmap>(Width, Height);
    picture->Clear(0xFFFFFFFF);
    doc->Draw(picture->Canvas(), TRect{0, 0, Width, Height});
    return picture;
  }
};

// Every shape, joins, caps and dashes, both fill rules, a clip path, "use",
// text with anchors and tspans, an image and both gradients.
const char16_t* const kSampler =
    u"<svg width=320 height=240 viewBox='0 0 320 240' font-family='DejaVu Sans' font-size=12>"
    u"<defs><linearGradient id=lg x1='0%' x2='100%'><stop offset=0 stop-color='#e03030' />"
    u"<stop offset=1 stop-color='#3030e0' /></linearGradient>"
    u"<radialGradient id=rg cx='50%' cy='50%' r='50%'><stop offset=0 stop-color=white />"
    u"<stop offset=1 stop-color='#208020' /></radialGradient>"
    u"<clipPath id=clip><circle cx=270 cy=40 r=25 /></clipPath>"
    u"<circle id=dot r=6 fill='#c06000' /></defs>"
    u"<rect x=10 y=10 width=60 height=40 fill='#80c0ff' stroke='#003060' stroke-width=3 />"
    u"<rect x=80 y=10 width=60 height=40 rx=10 fill=url(#lg) />"
    u"<circle cx=175 cy=30 r=20 fill=url(#rg) stroke=black />"
    u"<ellipse cx=225 cy=30 rx=20 ry=12 fill=none stroke='#800080' stroke-width=2 stroke-dasharray='4 2' />"
    u"<g clip-path='url(#clip)'><rect x=240 y=10 width=60 height=60 fill='#f0c000' /></g>"
    u"<polyline points='10,70 40,100 70,70 100,100' fill=none stroke='#2060a0' stroke-width=8 "
    u"stroke-linejoin=round stroke-linecap=round />"
    u"<polyline points='120,70 150,100 180,70' fill=none stroke='#a02060' stroke-width=8 "
    u"stroke-linejoin=bevel stroke-linecap=square />"
    u"<line x1=200 y1=75 x2=300 y2=95 stroke=black stroke-width=3 stroke-dasharray='10 4 2 4' />"
    u"<path d='M40 110 L60 170 L10 130 L70 130 L20 170 Z' fill='#40a040' />"
    u"<path d='M110 110 L130 170 L80 130 L140 130 L90 170 Z' fill='#40a040' fill-rule=evenodd />"
    u"<polygon points='160,110 200,120 190,160 150,150' fill='#ffa0a0' stroke='#600000' />"
    u"<use xlink:href='#dot' x=230 y=130 /><use xlink:href='#dot' x=260 y=130 />"
    u"<g transform='translate(280 150) rotate(30)'><rect x=-10 y=-6 width=20 height=12 fill='#206060' /></g>"
    u"<text x=60 y=200 text-anchor=middle>Mid</text>"
    u"<text x=160 y=200 text-anchor=end fill='#a00000'>End<tspan x=170 fill='#0000a0'>span</tspan></text>"
    u"<image x=250 y=180 width=40 height=40 xlink:href=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
    u"width='40' height='40'><rect width='40' height='40' fill='%23008080'/><circle cx='20' cy='20' r='12' "
    u"fill='white'/></svg>\" />"
    u"</svg>";

TEST_F(SvgPixels, SamplerMatchesItsReference) {
  std::unique_ptr<TBitmap> picture = Render(kSampler, 320, 240);
  EXPECT_TRUE(MatchesReferenceImage(*picture, "svg_sampler"));
}

// The share of pixels differing by more than 16 in a channel.
double DifferingShare(TBitmap& A, TBitmap& B) {
  TBitmapData a, b;
  if (!A.Map(a)) return 1;
  if (!B.Map(b)) {
    A.Unmap();
    return 1;
  }
  long differ = 0;
  for (int y = 0; y < a.Height && y < b.Height; ++y)
    for (int x = 0; x < a.Width && x < b.Width; ++x) {
      const uint8_t* p = a.ScanLine(y) + 4 * x;
      const uint8_t* q = b.ScanLine(y) + 4 * x;
      for (int c = 0; c < 4; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > 16) {
          ++differ;
          break;
        }
    }
  A.Unmap();
  B.Unmap();
  return double(differ) / (double(a.Width) * a.Height);
}

// The colour of the pixel at (X, Y) as 0xRRGGBB.
uint32_t PixelAt(TBitmap& B, int X, int Y) {
  TBitmapData d;
  if (!B.Map(d)) return 0xFFFFFFFF;
  const uint8_t* p = d.ScanLine(Y) + 4 * X;
  const uint32_t c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  B.Unmap();
  return c;
}

// System colour names paint SVG shapes as they colour CSS text: in the
// fill and stroke attributes, quoted or not, in any case, and in a style
// attribute.
TEST_F(SvgPixels, SystemColourNamesPaintShapes) {
  struct {
    const char16_t* Shape;
    const char16_t* Colour;
  } cases[] = {
      {u"<rect x=2 y=2 width=16 height=16 fill=\"windowtext\"/>", u"windowtext"},
      {u"<rect x=2 y=2 width=16 height=16 fill=WindowText />", u"windowtext"},
      {u"<path fill=none stroke=windowtext stroke-width=8 d='M0 10 h20'/>", u"windowtext"},
      {u"<path style='fill:none;stroke:windowtext;stroke-width:8' d='M0 10 h20'/>", u"windowtext"},
      {u"<rect x=2 y=2 width=16 height=16 fill=highlight />", u"highlight"},
      {u"<rect x=2 y=2 width=16 height=16 fill=buttonface stroke=graytext />", u"buttonface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Shape));
    std::unique_ptr<TBitmap> picture =
        Render(u"<div style='background:#ff00ff'><svg width=20 height=20>" + String(c.Shape) + u"</svg></div>", 20, 20);
    EXPECT_EQ(PixelAt(*picture, 10, 10), FindSystemColor(c.Colour) & 0xFFFFFF);
  }
  // Inherited from the svg element, as the toolbar icons give it.
  std::unique_ptr<TBitmap> picture =
      Render(u"<svg width=20 height=20 fill=windowtext><rect x=2 y=2 width=16 height=16 /></svg>", 20, 20);
  EXPECT_EQ(PixelAt(*picture, 10, 10), FindSystemColor(u"windowtext") & 0xFFFFFF);
}

// A drawing that is positioned, or sits in a positioned box, paints in a
// layer above the page's: its shapes paint there with it.
TEST_F(SvgPixels, ShapesOfAPositionedDrawingAreDrawn) {
  const String shapes =
      u"<svg width=20 height=20 fill=black%s><rect x=2 y=2 width=16 height=16 /></svg>";
  struct {
    const char16_t* Before;
    const char16_t* SvgStyle;
    const char16_t* After;
  } cases[] = {
      {u"", u"", u""},
      {u"", u" style='position:relative'", u""},
      {u"", u" style='position:relative;z-index:3'", u""},
      {u"<div style='position:relative'>", u"", u"</div>"},
      {u"<div style='display:inline-block;position:relative;padding:0'>", u"", u"</div>"},
      {u"<div style='position:absolute;left:0;top:0'>", u" style='position:relative'", u"</div>"},
      {u"<style>svg {position:relative; top:0}</style><div style='position:relative'><span>", u"",
       u"</span></div>"},
  };
  for (const auto& c : cases) {
    String svg = shapes;
    svg.replace(svg.find(u"%s"), 2, c.SvgStyle);
    const String body = String(c.Before) + svg + c.After;
    SCOPED_TRACE(StringToUTF8(body));
    std::unique_ptr<TBitmap> picture = Render(body, 20, 20);
    EXPECT_EQ(PixelAt(*picture, 10, 10), 0u);
  }
}

// rsvg-convert's rendering of the SVG on white; nil when the tool is
// missing.
std::unique_ptr<TBitmap> RsvgRender(const std::string& Svg, const std::string& Name) {
  std::unique_ptr<TBitmap> none;
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) return none;
  const std::string in = std::string(HT_TEST_OUTPUT) + "/rsvg_" + Name + ".svg";
  const std::string out = std::string(HT_TEST_OUTPUT) + "/rsvg_" + Name + ".png";
  std::ofstream(in) << Svg;
  const std::string cmd = "rsvg-convert -b white -o '" + out + "' '" + in + "'";
  if (std::system(cmd.c_str()) != 0) return none;
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto b = std::make_unique<TBitmap>(0, 0);
  if (!DecodePNG(bytes.data(), bytes.size(), *b)) return none;
  return b;
}

// Simple drawings beside rsvg-convert: at most 2% of the pixels may differ
// by more than 16 in a channel (anti-aliased edges differ a little). Left
// out are the places where this engine draws differently on purpose:
// percentage radii, dashed circles, unclipped ellipses and the alignment
// part of preserveAspectRatio.
TEST_F(SvgPixels, SimpleDrawingsMatchRsvg) {
  struct {
    const char* Name;
    const char* Svg;
  } cases[] = {
      {"stroked_rect", "<rect x='20' y='20' width='100' height='60' fill='#80c0ff' stroke='#003060' stroke-width='6'/>"},
      {"circle_ellipse",
       "<circle cx='50' cy='50' r='30' fill='#c04040'/><ellipse cx='120' cy='60' rx='30' ry='20' fill='#4040c0'/>"},
      {"evenodd_star", "<path d='M80 10 L120 110 L30 50 L130 50 L40 110 Z' fill='#208020' fill-rule='evenodd'/>"},
      {"polyline_joins",
       "<polyline points='20,100 60,30 100,100 140,30' fill='none' stroke='#602080' stroke-width='10' "
       "stroke-linejoin='round' stroke-linecap='round'/>"},
      {"dashes", "<polyline points='20,60 140,60' fill='none' stroke='#602080' stroke-width='6' "
       "stroke-dasharray='20 10'/>"},
      {"polygon", "<polygon points='30,20 140,40 120,110 20,90' fill='#f0a000' stroke='black' stroke-width='2'/>"},
      {"linear_gradient",
       "<defs><linearGradient id='g' x1='0%' x2='100%'><stop offset='0' stop-color='#ff0000'/>"
       "<stop offset='1' stop-color='#0000ff'/></linearGradient></defs>"
       "<rect x='10' y='10' width='140' height='100' fill='url(#g)'/>"},
      {"clipped_group",
       "<defs><clipPath id='c'><rect x='40' y='30' width='60' height='50'/></clipPath></defs>"
       "<g clip-path='url(#c)'><circle cx='70' cy='55' r='45' fill='#208080'/></g>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120'>") + c.Svg +
                            "</svg>";
    std::unique_ptr<TBitmap> theirs = RsvgRender(svg, c.Name);
    if (!theirs) GTEST_SKIP() << "rsvg-convert is not installed";
    std::unique_ptr<TBitmap> ours = Render(UTF8ToString(svg), 160, 120);
    ASSERT_EQ(theirs->Width(), 160);
    const double share = DifferingShare(*ours, *theirs);
    EXPECT_LE(share, 0.02) << "share " << share;
    if (share > 0.02) WriteBitmapPng(*ours, std::string(HT_TEST_OUTPUT) + "/ours_" + c.Name + ".png");
  }
  // A viewBox with meet, centred.
  const std::string meet =
      "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120' viewBox='0 0 50 50'>"
      "<rect x='5' y='5' width='40' height='40' fill='#a04000'/></svg>";
  std::unique_ptr<TBitmap> theirs = RsvgRender(meet, "viewbox_meet");
  ASSERT_TRUE(theirs);
  std::unique_ptr<TBitmap> ours = Render(UTF8ToString(meet), 160, 120);
  EXPECT_LE(DifferingShare(*ours, *theirs), 0.02);
}

}  // namespace
}  // namespace ht::test
