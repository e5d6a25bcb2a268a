// An "img" whose source is SVG holds the recorded drawing of that SVG.
#include <gtest/gtest.h>

#include "fhtsvg/svg_fixture.h"
#include "htmldraw/replaced/svgimage.h"
#include "htmldraw/replaced/imageelement.h"

namespace ht::test {
namespace {

// Recording surfaces measure and make their attributes through the
// default canvas class: the probe's, for these tests.
class TDefaultProbe {
 public:
  TDefaultProbe() : FSaved(DefaultCanvasClass) { DefaultCanvasClass = TProbeCanvas::StaticClass(); }
  ~TDefaultProbe() { DefaultCanvasClass = FSaved; }

 private:
  const THtCanvasClass* FSaved;
};

// The log of a recorded picture played on a probe.
std::string Replay(THtImage* Image) {
  auto* list = ObjectAs<THtMetaList>(Image->Content);
  if (!list) return "no drawing";
  TOwned<TProbeCanvas> probe(NewObject<TProbeCanvas>());
  probe->LogShapes = true;
  probe->LogFills = true;
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 400, 400}, nullptr);
  probe->BeginScene(scene);
  list->Play(probe.get(), 1);
  return ProbeLines(probe->Text(), {"Fill", "Draw"});
}

TEST(SvgPicture, ImgWithAnSvgSourceShowsItsDrawing) {
  StartSvg();
  TDefaultProbe probe;
  TOwned<THtDocument> d = SvgDocument(
      u"<img src=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
      u"<rect x='10' y='10' width='30' height='20' fill='red'/></svg>\">");
  auto* img = FirstOf<TImageElement>(d.get(), u"img");
  ASSERT_NE(img, nullptr);
  ASSERT_NE(img->HI, nullptr);
  EXPECT_TRUE(img->HI->Vector);
  EXPECT_EQ(img->HI->Width, 100);
  EXPECT_EQ(img->HI->Height, 50);
  EXPECT_EQ(img->InnerWidth, 100);
  EXPECT_EQ(img->InnerHeight, 50);
  EXPECT_NE(Replay(img->HI).find("FillRectangle brush=FFFF0000 r=(10,10,40,30)"), std::string::npos);
}

// A drawing that gives only its proportions (a viewBox, no width or
// height) is as wide as its containing block, as in a browser; one with a
// size of its own keeps it.
TEST(SvgPicture, DrawingOfProportionsOnlyTakesTheContainersWidth) {
  StartSvg();
  TDefaultProbe probe;
  struct TCase {
    const char* Name;
    const char16_t* Body;
    float Width, Height;
  } cases[] = {
      {"proportions only, in a block",
       u"<div style='width:40px'><img src=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
       u"viewBox='0 0 30 15'><rect width='30' height='15'/></svg>\"></div>",
       40, 20},
      {"proportions only, in a small absolute box",
       u"<div style='position:relative;width:100px;height:30px'><div style='position:absolute;right:0;top:7px;"
       u"width:15px;height:15px'><img src=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
       u"viewBox='0 0 30 30'><rect width='30' height='30'/></svg>\"></div></div>",
       15, 15},
      {"a size of its own",
       u"<div style='width:40px'><img src=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
       u"width='12' height='6' viewBox='0 0 30 15'></svg>\"></div>",
       12, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<THtDocument> d = SvgDocument(c.Body);
    auto* img = FirstOf<TImageElement>(d.get(), u"img");
    ASSERT_NE(img, nullptr);
    EXPECT_FLOAT_EQ(img->InnerWidth, c.Width);
    EXPECT_FLOAT_EQ(img->InnerHeight, c.Height);
  }
}

TEST(SvgPicture, MarkupRecognitionAndSelfReference) {
  EXPECT_TRUE(IsRenderableMarkup(u"<svg width=1></svg>"));
  EXPECT_TRUE(IsRenderableMarkup(u"<?xml version='1.0'?>"));
  EXPECT_FALSE(IsRenderableMarkup(u"<svg>"));
  EXPECT_FALSE(IsRenderableMarkup(u"GIF89a......"));
  StartSvg();
  TDefaultProbe probe;
  // A picture whose drawing names itself ends after a few levels.
  std::unique_ptr<THtImage> image(TProbeCanvas::StaticClass()->ImageClass()->Create());
  const String self =
      u"<svg width='10' height='10'><image width='10' height='10' "
      u"xlink:href=\"data:image/svg+xml;utf8,<svg width='10' height='10'><rect width='5' height='5'/></svg>\"/></svg>";
  RenderSvgImage(image.get(), THtBytes(), self);
  EXPECT_EQ(image->Width, 10);
}

}  // namespace
}  // namespace ht::test
