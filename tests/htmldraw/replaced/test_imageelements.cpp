// Image and frame elements: intrinsic sizes as box dumps on the measuring
// surface, picture painting, placeholders and selection on the probe,
// embedding and saving, cropping through the registered converter, plain
// resizes, and frames (editor placeholder, nested documents, frames that
// would nest without end).
#include <gtest/gtest.h>


#include "htcanvas/bitmapdata.h"
#include "htcanvas/converters.h"
#include "htgif/gif_test_util.h"
#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/replaced/imageconverter.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/textfile.h"
#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

String PngUrl(uint32_t W, uint32_t H) { return u"data:image/png;base64," + FastBase64Encode(TestPng(W, H)); }

TImageElement* ImageOf(THtDocument* D, const String& Id) { return ObjectAs<TImageElement>(D->GetElementbyId(Id)); }

// A real PNG of W x H whose left half is Left and right half Right (ARGB).
THtBytes TwoColourPng(int W, int H, uint32_t Left, uint32_t Right) {
  TOwned<THtBitmapData> b(NewObject<THtBitmapData>(W, H, 32));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->SetPixel(x, y, x < W / 2 ? Left : Right);
  THtBytes png;
  THtImageConverterAdapter().BitmaptoPNG(*b, png);
  return png;
}

class ImageElementTest : public EngineTest {
 protected:
  void TearDown() override { RegisterEngineImageConverter(); }
  std::string Paint(const String& Body, bool Shapes = true) {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>");
    ProbeOf(doc.get())->LogShapes = Shapes;
    return PaintDocument(doc.get());
  }
  TOwned<THtDocument> doc;
};

// --- sizes ---------------------------------------------------------------------------------------

TEST_F(ImageElementTest, IntrinsicSizes) {
  struct TCase {
    const char* Name;
    String Img;
    const char* Size;
  } cases[] = {
      {"max-width keeps the ratio", u"<img id=i style='max-width:50px' src='" + PngUrl(200, 100) + u"'>", "50x25"},
      {"width attribute alone", u"<img id=i width=100 src='" + PngUrl(200, 100) + u"'>", "100x50"},
      {"height attribute alone", u"<img id=i height=20 src='" + PngUrl(200, 100) + u"'>", "40x20"},
      {"no picture", u"<img id=i>", "16x16"},
      {"a missing file", u"<img id=i src='no-such-file.png'>", "16x16"},
      {"bytes that are no picture", u"<img id=i src='data:image/png;base64,QUJDREVGR0g='>", "16x16"},
      {"a picture of no size", u"<img id=i src='" + PngUrl(0, 0) + u"'>", "16x16"},
      // A block-level picture in a fixed-width container is not stretched
      // to the container's width.
      {"display block", u"<div style='width:800px'><img id=i style='display:block' src='" + PngUrl(200, 300) + u"'></div>",
       "200x300"},
      {"display block, max-width", u"<div style='width:100px'><img id=i style='display:block; max-width:100%' src='" +
       PngUrl(200, 300) + u"'></div>", "100x150"},
      {"display block, percentage width", u"<div style='width:800px'><img id=i style='display:block; width:50%' src='" +
       PngUrl(200, 300) + u"'></div>", "400x600"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    doc = LayoutDocument(u"<body>" + c.Img + u"</body>");
    TImageElement* e = ImageOf(doc.get(), u"i");
    ASSERT_NE(e, nullptr);
    const std::string dump = BoxDump(e);
    EXPECT_NE(dump.find(std::string("content ") + c.Size), std::string::npos) << dump;
  }
}

TEST_F(ImageElementTest, LongSourcesAreNotCopiedIntoTheContent) {
  const String shortUrl = u"pictures/a.png";
  const String longUrl = u"pictures/" + String(1000, u'a') + u".png";
  doc = BuildDocument(u"<img id=a src='" + shortUrl + u"'><img id=b src='" + longUrl + u"'>");
  EXPECT_EQ(ImageOf(doc.get(), u"a")->FContent, shortUrl);
  EXPECT_EQ(ImageOf(doc.get(), u"b")->FContent, u"");
  EXPECT_EQ(ImageOf(doc.get(), u"b")->Url, longUrl);
}

// --- painting ------------------------------------------------------------------------------------

TEST_F(ImageElementTest, DraggedPictureIsFaint) {
  doc = ProbeDocument(u"<body style='margin:0'><img id=i src='" + PngUrl(40, 20) + u"'></body>");
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawImage"}),
            "DrawImage r=(0,0,40,20) opacity=1 m=[1 0 0 1 0 0]");
  ImageOf(doc.get(), u"i")->Flags.Include(efDragMoved);
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawImage"}),
            "DrawImage r=(0,0,40,20) opacity=.2 m=[1 0 0 1 0 0]");
}

TEST_F(ImageElementTest, BorderPaintsAfterTheClippedPicture) {
  const std::string log = ProbeLines(
      Paint(u"<img src='" + PngUrl(40, 20) + u"' style='border:2px solid red;border-radius:4px'>"),
      {"DrawImage", "IntersectClip", "RoundRect", "SaveState", "RestoreState"});
  EXPECT_EQ(log.rfind("SaveState\nIntersectClip ", 0), 0u) << log;
  const size_t image = log.find("DrawImage r=(2,2,42,22)");
  const size_t border = log.find("RoundRect pen=FFFF0000/2");
  ASSERT_NE(image, std::string::npos) << log;
  ASSERT_NE(border, std::string::npos) << log;
  EXPECT_LT(image, border);
  EXPECT_EQ(log.find("RoundRect", border + 1), std::string::npos) << "the border is painted once";
}

TEST_F(ImageElementTest, PlaceholderIsDashedOnlyAboveTwentyPixels) {
  struct TCase {
    const char16_t* Img;
    const char* Expected;
  } cases[] = {
      {u"<img src='missing.png'>", "DrawRectangle pen=FFDDDDDD/1/hpsSolid r=(0,0,16,16)"},
      {u"<img src='missing.png' width=30 height=10>", "DrawRectangle pen=FFDDDDDD/1/hpsDash r=(0,0,30,10)"},
      {u"<img src='missing.png' width=20 height=20>", "DrawRectangle pen=FFDDDDDD/1/hpsSolid r=(0,0,20,20)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Img));
    EXPECT_EQ(ProbeLines(Paint(c.Img), {"DrawRectangle"}), c.Expected);
  }
}

TEST_F(ImageElementTest, SelectedPictureIsCoveredWithTheHighlight) {
  doc = ProbeDocument(u"<body style='margin:0'><p>a<img id=i src='" + PngUrl(40, 20) + u"'>b</p></body>");
  doc->Selection->SelectAll();
  const std::string log = PaintDocument(doc.get());
  // The classic highlight 0x0A246A at alpha 0x30, over the picture's box.
  EXPECT_NE(log.find("FillPath brush=300A246A m=[1 0 0 1 0 0] M 8,0 L 48,0 L 48,20 L 8,20 Z"), std::string::npos) << log;
  doc->BlendedSelection = true;
  EXPECT_EQ(PaintDocument(doc.get()).find("FillPath brush=300A246A"), std::string::npos);
}

// --- embedding, saving and cropping ---------------------------------------------------------------

TEST_F(ImageElementTest, EmbeddedPictureIsSavedFromItsBytes) {
  const String url = PngUrl(8, 4);
  doc = LayoutDocument(u"<body><img id=i src='" + url + u"'></body>");
  TImageElement* e = ImageOf(doc.get(), u"i");
  EXPECT_EQ(e->InlinePrefix, u"data:image/png;base64,");
  EXPECT_EQ(e->GetAttribute(u"src"), u"") << "the large text is kept once";
  EXPECT_NE(doc->GetOuterHTML().find(u"src=\"" + url + u"\""), String::npos);
  EXPECT_EQ(e->GetAttribute(u"src"), u"") << "saving puts the attribute back as it was";
  // A "data:" URL without "," keeps its source as written.
  doc = LayoutDocument(u"<body><img id=i src='data:image/png;base64'></body>");
  EXPECT_EQ(ImageOf(doc.get(), u"i")->InlinePrefix, u"");
  EXPECT_EQ(ImageOf(doc.get(), u"i")->GetAttribute(u"src"), u"data:image/png;base64");
}

// A picture class that keeps no encoded bytes: an embedded picture keeps
// its "src", else saving would lose it.
class TNoBytesCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  const THtImageClass* ImageClass() const override { return THtImage::StaticClass(); }
};
class TNoBytesCanvas : public TMeasureCanvas {
  HT_CLASS(TNoBytesCanvas, TNoBytesCanvasClass)
};
inline auto TNoBytesCanvas::StaticClass() noexcept -> const TNoBytesCanvasClass* {
  static const THtCanvasClassOf<TNoBytesCanvas, TNoBytesCanvasClass> meta(u"TNoBytesCanvas",
                                                                           TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TNoBytesCanvas::ClassType() const noexcept { return StaticClass(); }

TEST_F(ImageElementTest, EmbeddedPictureWithoutBytesKeepsItsSource) {
  const String url = PngUrl(8, 4);
  doc = NewDocument(TNoBytesCanvas::StaticClass());
  doc->Parse(u"<body><img id=i src='" + url + u"'></body>", heUTF16, 0);
  doc->CalcSize(800, 600);
  TImageElement* e = ImageOf(doc.get(), u"i");
  ASSERT_NE(e->HI, nullptr);
  EXPECT_EQ(e->GetAttribute(u"src"), url);
  EXPECT_NE(doc->GetOuterHTML().find(u"src=\"" + url + u"\""), String::npos);
}

TEST_F(ImageElementTest, EmbedAllImagesWritesSvgAsSvgXml) {
  doc = BuildDocument(u"<body><img id=p src='pic.png'><img id=s src='pic.svg'></body>");
  doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    if (Url == u"pic.png") return TestPng(3, 3);
    const std::string svg = "<svg width='3' height='3'></svg>";
    return THtBytes(svg.begin(), svg.end());
  };
  doc->CalcSize(800, 600);
  ImageOf(doc.get(), u"s")->HI->Loaded = true;  // the header reader has no SVG
  doc->EmbedAllImages();
  EXPECT_EQ(ImageOf(doc.get(), u"p")->GetAttribute(u"src").rfind(u"data:image/png;base64,", 0), 0u);
  const String svg = ImageOf(doc.get(), u"s")->GetAttribute(u"src");
  EXPECT_EQ(svg.rfind(u"data:image/svg+xml;base64,", 0), 0u);
  // Both media types read back as the same markup.
  for (const char16_t* type : {u"data:image/svg+xml;base64,", u"data:image/svg;base64,"}) {
    THtImage* im = doc->GetImage(type + svg.substr(svg.find(u',') + 1), nullptr);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->ImageType, 6);
  }
}

class CropTest : public ImageElementTest {
 protected:
  // A 4 x 2 picture, red on the left half and blue on the right, laid out
  // at its own size; a resize from the right edge to UserWidth.
  TImageElement* Start(int UserWidth, int UserHeight = 0) {
    const String url = u"data:image/png;base64," + FastBase64Encode(TwoColourPng(4, 2, 0xFFFF0000u, 0xFF0000FFu));
    doc = ProbeDocument(u"<body style='margin:0'><img id=i style='resize:both' src='" + url + u"'></body>");
    TImageElement* e = ImageOf(doc.get(), u"i");
    doc->SizingElement = e;
    doc->SizingHandle = 5;
    e->SetUserWidth(UserWidth);
    e->SetUserHeight(UserHeight);
    return e;
  }
};

TEST_F(CropTest, LeftHalfBecomesANewEmbeddedPng) {
  TImageElement* e = Start(2);
  doc->CropMode = true;
  THtImage* before = e->HI;
  e->ApplyUserSize();
  ASSERT_NE(e->HI, before);
  EXPECT_EQ(e->HI->Width, 2);
  EXPECT_EQ(e->InlinePrefix, u"data:image/png;base64,");
  EXPECT_EQ(e->UserWidth(), 0);
  // Saved with the new bytes, which decode to the left (red) half.
  const String html = doc->GetOuterHTML();
  const size_t at = html.find(u"src=\"data:image/png;base64,");
  ASSERT_NE(at, String::npos);
  const size_t start = at + 27, end = html.find(u'"', start);
  std::unique_ptr<THtBitmapData> px;
  THtImageConverterAdapter().PNGtoBitmap(Base64ToBytes(html.substr(start, end - start)), px);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->Width(), 2);
  EXPECT_EQ(px->Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(px->GetPixel(x, y), 0xFFFF0000u);
}

TEST_F(CropTest, NothingChangesWithoutAConverterOrACut) {
  struct TCase {
    const char* Name;
    int UserWidth, UserHeight;
    bool Converter;
  } cases[] = {
      {"no converter", 2, 0, false},
      {"less than a pixel off", 4, 0, true},
      {"an empty rectangle", -10, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Converter) THtDocumentConverter::RegisterImageConverter(nullptr);
    TImageElement* e = Start(c.UserWidth, c.UserHeight);
    doc->CropMode = true;
    THtImage* before = e->HI;
    const String html = doc->GetOuterHTML();
    e->ApplyUserSize();
    EXPECT_EQ(e->HI, before);
    EXPECT_EQ(doc->GetOuterHTML(), html);
    EXPECT_EQ(e->UserWidth(), 0);
    RegisterEngineImageConverter();
  }
}

TEST_F(CropTest, PlainResizeWritesStyleAndAttribute) {
  TImageElement* e = Start(120, 60);
  e->ApplyUserSize();
  EXPECT_NE(e->GetAttribute(u"style").find(u"width:120px;"), String::npos) << StringToUTF8(e->GetAttribute(u"style"));
  EXPECT_EQ(e->GetAttribute(u"width"), u"120");
  EXPECT_EQ(e->GetAttribute(u"height"), u"60");
  EXPECT_EQ(e->UserWidth(), 0);
}

// Hostile bytes and sizes reach the converter without harm.
TEST_F(ImageElementTest, ConverterRefusesHostileBytes) {
  THtImageConverterAdapter c;
  THtBytes png = TwoColourPng(4, 2, 0xFF000000u, 0xFFFFFFFFu);
  std::vector<THtBytes> inputs = {THtBytes(), THtBytes(png.begin(), png.begin() + png.size() / 2), TestPng(100000, 100000),
                                  {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF}, {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF}};
  for (const THtBytes& b : inputs) {
    std::unique_ptr<THtBitmapData> px;
    c.PNGtoBitmap(b, px);
    EXPECT_EQ(px, nullptr);
    c.JPEGtoBitmap(b, px);
    EXPECT_EQ(px, nullptr);
    c.GIFtoBitmap(b, px);
    EXPECT_EQ(px, nullptr);
  }
}

// A GIF claiming a screen no bitmap holds, or one far larger than its few
// bytes can fill (20,000 x 1,024 pixels from 50 bytes), gives no bitmap,
// without composing that screen first (composing such a screen took
// seconds: dozens of times as long as reading the frames).
TEST_F(ImageElementTest, ConverterRefusesAHugeGifScreenWithoutComposingIt) {
  for (const int width : {65530, 20000}) {
    SCOPED_TRACE(width);
    const giftest::Bytes huge = giftest::ClaimedFrameGif(width, 256);
    {
      THtGifImage g;
      giftest::Load(g, huge);
      ASSERT_EQ(g.Width(), width);
    }
    THtImageConverterAdapter c;
    std::unique_ptr<THtBitmapData> px;
    const int64_t composed = THtGifImage::ComposedPixels;
    c.GIFtoBitmap(THtBytes(huge.begin(), huge.end()), px);
    EXPECT_EQ(THtGifImage::ComposedPixels, composed);
    EXPECT_EQ(px, nullptr);
  }
  // The same frames on a screen a bitmap holds convert.
  THtImageConverterAdapter c;
  std::unique_ptr<THtBitmapData> px;
  const giftest::Bytes small = giftest::ClaimedFrameGif(60, 256);
  c.GIFtoBitmap(THtBytes(small.begin(), small.end()), px);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->Width(), 60);
  EXPECT_EQ(px->Height(), 1024);
}

TEST_F(CropTest, SizingPreview) {
  TImageElement* e = Start(2);
  // Resizing: the picture at half opacity in the new rectangle.
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawImage"}),
            "DrawImage r=(0,0,4,2) opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawImage r=(0,0,2,2) opacity=.5 m=[1 0 0 1 0 0]");
  // Cropping: what the crop removes is whitened (the box and, inside it,
  // the new rectangle in one path).
  doc->CropMode = true;
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillPath brush=BBFFFFFF"}),
            "FillPath brush=BBFFFFFF m=[1 0 0 1 0 0] M 0,0 L 4,0 L 4,2 L 0,2 Z M 0,0 L 2,0 L 2,2 L 0,2 Z");
  (void)e;
}

// The cache frees its pictures only after styles and image elements have
// let go of them.
TEST_F(ImageElementTest, ClearSharedImagesDropsEveryReference) {
  doc = ProbeDocument(u"<body><img id=i src='" + PngUrl(4, 4) + u"'><div id=d style='width:9px;height:9px;"
                      u"background:url(" + PngUrl(3, 3) + u")'></div></body>");
  PaintDocument(doc.get());
  TImageElement* e = ImageOf(doc.get(), u"i");
  TElement* d = doc->GetElementbyId(u"d");
  ASSERT_NE(e->HI, nullptr);
  ASSERT_NE(d->FStyle->Background()->ImageObject, nullptr);
  doc->ClearSharedImages();
  EXPECT_EQ(e->HI, nullptr);
  EXPECT_EQ(d->FStyle->Background()->ImageObject, nullptr);
  // Painting again loads both anew.
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"FillImage"}).empty(), false);
  EXPECT_NE(d->FStyle->Background()->ImageObject, nullptr);
}

// Resetting the image cache empties it: the next layout asks for the
// picture again, once for both elements that show it.
TEST_F(ImageElementTest, ResetImageCacheLoadsAgain) {
  doc = BuildDocument(u"<body><img id=a src='pic.png'><img id=b src='pic.png'></body>");
  int fetched = 0;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++fetched;
    return TestPng(3, 3);
  };
  doc->CalcSize(800, 600);
  ASSERT_NE(ImageOf(doc.get(), u"a")->HI, nullptr);
  EXPECT_EQ(ImageOf(doc.get(), u"a")->HI, ImageOf(doc.get(), u"b")->HI);
  EXPECT_EQ(fetched, 1);
  doc->ResetImageCache();
  EXPECT_EQ(ImageOf(doc.get(), u"a")->HI, nullptr);
  EXPECT_EQ(ImageOf(doc.get(), u"b")->HI, nullptr);
  doc->Refresh();
  ASSERT_NE(ImageOf(doc.get(), u"b")->HI, nullptr);
  EXPECT_EQ(ImageOf(doc.get(), u"b")->HI->Width, 3);
  EXPECT_EQ(fetched, 2);
}

// --- frames --------------------------------------------------------------------------------------

TEST_F(ImageElementTest, EditorModeFrameIsAPlaceholder) {
  doc = ProbeDocument(u"");
  int fetched = 0;
  doc->OnGetUrl = [&](THtDocument*, const String&, TElement*) {
    ++fetched;
    return String(u"<p>inside</p>");
  };
  doc->EditorMode = true;
  doc->SetInnerHTML(u"<body style='margin:0'><iframe src='f.html'></iframe></body>");
  doc->CalcSize(800, 600);
  ProbeOf(doc.get())->LogShapes = true;
  const std::string log = ProbeLines(PaintDocument(doc.get()), {"DrawRectangle", "DrawString"});
  EXPECT_EQ(log,
            "DrawRectangle pen=FF909090/1/hpsSolid r=(0,0,300,150)\n"
            "DrawString \"IFRAME 300x150\" at=(104.5,65) font=Arial/13 color=FF4040F0 opacity=1 m=[1 0 0 1 0 0]");
  EXPECT_EQ(fetched, 0);
}

TEST_F(ImageElementTest, FrameShowsItsNestedDocument) {
  doc = ProbeDocument(u"");
  std::vector<String> asked;
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Url);
    if (Url == u"none.html") return String();
    return u"<body style='margin:0'><p>" + String(Url == u"f.html" ? u"inside" : u"second") + u"</p></body>";
  };
  doc->CurrentFile = u"/docs/page.html";
  doc->SetInnerHTML(u"<body style='margin:0'><iframe id=f src='f.html' width=200 height=100></iframe>"
                    u"<iframe id=g src='none.html'></iframe></body>");
  doc->CalcSize(800, 600);
  PaintDocument(doc.get());
  const std::string log = PaintDocument(doc.get());
  auto* f = ObjectAs<TIFrameElement>(doc->GetElementbyId(u"f"));
  ASSERT_NE(f->FrameDocument, nullptr);
  EXPECT_EQ(f->FrameDocument->CurrentFile, u"/docs/f.html");
  EXPECT_NE(log.find("DrawString \"inside\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 50]"), std::string::npos) << log;
  // Each URL was fetched once over two layouts and two paints; the frame
  // without text shows its placeholder.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ObjectAs<TIFrameElement>(doc->GetElementbyId(u"g"))->FrameDocument, nullptr);
  EXPECT_NE(log.find("DrawString \"IFRAME 300x150\""), std::string::npos) << log;
  // A new "src" loads the frame again.
  f->SetAttribute(u"src", u"f2.html");
  EXPECT_NE(PaintDocument(doc.get()).find("DrawString \"second\""), std::string::npos);
  EXPECT_EQ(f->FrameDocument->CurrentFile, u"/docs/f2.html");
  EXPECT_EQ(asked.size(), 3u);
}

TEST_F(ImageElementTest, FramesNeverNestWithoutEnd) {
  // A frame of the document itself is not loaded at all.
  doc = ProbeDocument(u"");
  int fetched = 0;
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) {
    ++fetched;
    // Every document holds a frame of a new name.
    return u"<body><iframe src='" + Url + u"x.html'></iframe></body>";
  };
  doc->CurrentFile = u"/d/page.html";
  doc->SetInnerHTML(u"<body><iframe src='page.html'></iframe></body>");
  doc->CalcSize(800, 600);
  PaintDocument(doc.get());
  EXPECT_EQ(fetched, 0);
  // A chain of frames stops at the nesting limit.
  doc = ProbeDocument(u"");
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) {
    ++fetched;
    return u"<body><iframe src='" + Url + u"x.html'></iframe></body>";
  };
  doc->SetInnerHTML(u"<body><iframe src='a.html'></iframe></body>");
  doc->CalcSize(800, 600);
  PaintDocument(doc.get());
  PaintDocument(doc.get());
  EXPECT_GE(fetched, 2);
  EXPECT_LE(fetched, kMaxFrameNesting);
}

}  // namespace
}  // namespace ht::test
