#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "htcanvas/metacanvas.h"
#include "image_test_util.h"

namespace ht {
namespace {

using test::Bytes;
using test::TBitmapScene;
using test::TGifFrameSpec;

void Put16(Bytes& B, int V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
void Put32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

// A PNG written straight from non-premultiplied R, G, B, A bytes.
Bytes StraightPng(int W, int H, const std::vector<uint8_t>& RGBA) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(W);
  image.height = png_uint_32(H);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, RGBA.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, RGBA.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// An information header for a W x H DIB of Bits bits (Height as stored).
void InfoHeader(Bytes& B, int W, int Height, int Bits, int Colors) {
  Put32(B, 40);
  Put32(B, uint32_t(W));
  Put32(B, uint32_t(Height));
  Put16(B, 1);
  Put16(B, Bits);
  Put32(B, 0);
  Put32(B, 0);
  Put32(B, 0);
  Put32(B, 0);
  Put32(B, uint32_t(Colors));
  Put32(B, 0);
}

// A bottom-up BMP file: 8-bit with a palette of two colours when Palette,
// 24-bit otherwise; the top row red, the bottom row blue (2 x 2).
Bytes SmallBmp(bool Palette) {
  Bytes b{'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  InfoHeader(b, 2, 2, Palette ? 8 : 24, Palette ? 2 : 0);
  if (Palette) {
    Put32(b, 0x000000FF);  // blue (B, G, R, 0)
    Put32(b, 0x00FF0000);  // red
    for (int idx : {0, 1}) {  // bottom row first
      b.push_back(uint8_t(idx));
      b.push_back(uint8_t(idx));
      b.push_back(0);
      b.push_back(0);
    }
  } else {
    const uint8_t rows[2][3] = {{255, 0, 0}, {0, 0, 255}};  // B, G, R
    for (const auto& px : rows) {
      for (int x = 0; x < 2; ++x) b.insert(b.end(), px, px + 3);
      b.push_back(0);
      b.push_back(0);
    }
  }
  return b;
}

// An icon file with a 1 x 1 PNG entry and a 2 x 2 32-bit DIB entry.
Bytes SmallIco() {
  const Bytes png = test::PngOf(1, 1, {0xFF00FF00});
  Bytes dib;
  InfoHeader(dib, 2, 4, 32, 0);
  const uint32_t px[4] = {0x80000080, 0xFF0000FF, 0xFFFF0000, 0x00000000};  // bottom row first
  for (uint32_t v : px) Put32(dib, v);
  for (int i = 0; i < 2; ++i) Put32(dib, 0);  // mask rows
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 2);
  const size_t first = 6 + 32;
  for (int e = 0; e < 2; ++e) {
    const Bytes& data = e == 0 ? png : dib;
    b.push_back(e == 0 ? 1 : 2);
    b.push_back(e == 0 ? 1 : 2);
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, uint32_t(data.size()));
    Put32(b, uint32_t(e == 0 ? first : first + png.size()));
  }
  b.insert(b.end(), png.begin(), png.end());
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

TEST(ScreenImage, PngPixelsArePremultipliedAndDrawnExactlyAtTheirOwnSize) {
  auto half = test::ImageOf(StraightPng(1, 1, {255, 0, 0, 128}));
  ASSERT_TRUE(half->Loaded);
  EXPECT_EQ(test::Pixel(*half->Bitmap(), 0, 0), 0x80800000u);

  const std::vector<uint32_t> px = test::DistinctPixels(4, 4);
  auto img = test::ImageOf(test::PngOf(4, 4, px));
  ASSERT_EQ(img->Width, 4);
  TBitmapScene t(10, 10);
  t.Begin();
  t.C->DrawImage(img.get(), TRectF{3, 2, 7, 6}, 1);
  t.End();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(3 + x, 2 + y), px[size_t(y * 4 + x)]) << x << "," << y;
}

TEST(ScreenImage, APathClipKeepsAPictureInsideThePath) {
  auto red = test::ImageOf(test::PngOf(2, 2, std::vector<uint32_t>(4, 0xFFFF0000)));
  for (const TRectF& r : {TRectF{0, 0, 40, 40}, TRectF{-20, -20, 60, 60}}) {
    TBitmapScene t(40, 40);
    t.Begin();
    t.C->SaveState();
    auto circle = test::NewPath(t.C.get());
    circle->AddEllipse(0, 0, 40, 40);
    t.C->IntersectClip(circle.get());
    t.C->DrawImage(red.get(), r, 1);
    t.C->RestoreState();
    t.End();
    EXPECT_EQ(t.At(20, 20), 0xFFFF0000u);
    EXPECT_EQ(t.At(20, 1), 0xFFFF0000u);
    EXPECT_EQ(t.At(2, 2), 0u);
    EXPECT_EQ(t.At(38, 37), 0u);
  }
}

TEST(ScreenImage, RecordedImagesScaleAlikeOnBothAxes) {
  // Recording needs the default surface for its attribute objects.
  HtCanvasFMXStartup();
  THtMetaCanvas m;
  THtCanvasScene scene;
  scene.ViewPort = scene.ClipRect = TRect{0, 0, 10, 10};
  m.BeginScene(scene);
  m.FillRectangle(m.GetBrush(0xFFFF0000), 0, 0, 10, 4);
  m.FillRectangle(m.GetBrush(0xFF0000FF), 0, 4, 10, 6);
  m.EndScene();
  THtImageFMX img;
  img.Content = m.Meta();
  m.SetMeta(nullptr);
  img.Width = img.Height = 10;
  TBitmapScene t(30, 50);
  t.Begin();
  t.C->DrawImage(&img, TRectF{0, 0, 20, 40}, 1);
  t.End();
  EXPECT_EQ(t.At(19, 7), 0xFFFF0000u);
  EXPECT_EQ(t.At(5, 9), 0xFF0000FFu);
  EXPECT_EQ(t.At(5, 19), 0xFF0000FFu);
  EXPECT_EQ(t.At(5, 21), 0u);
  EXPECT_EQ(t.At(21, 5), 0u);
  HtCanvasFMXShutdown();
}

TEST(ScreenImage, LazyPicturesSvgAndStrings) {
  const Bytes png = test::PngOf(3, 2, test::DistinctPixels(3, 2));
  auto lazy = test::ImageOf(png, true);
  EXPECT_EQ(lazy->Width, 0);
  EXPECT_FALSE(lazy->Loaded);
  EXPECT_TRUE(lazy->EnsureDecoded());
  EXPECT_EQ(lazy->Width, 3);
  EXPECT_EQ(lazy->GetImageBytes(), png);

  THtImageFMX svg;
  svg.Width = 5;
  const std::string text = "<svg width='10'/>";
  svg.LoadFromBytes(Bytes(text.begin(), text.end()), false);
  EXPECT_TRUE(svg.Loaded);
  EXPECT_EQ(svg.ImageType, 6);
  EXPECT_EQ(svg.Bitmap(), nullptr);
  EXPECT_EQ(svg.Width, 5);

  THtImageFMX fromSvgString;
  fromSvgString.LoadFromString(u"<svg/>");
  EXPECT_TRUE(fromSvgString.Loaded);
  EXPECT_EQ(fromSvgString.Bitmap(), nullptr);

  // Any other string holds the picture's bytes in its code units.
  Bytes even = png;
  if (even.size() % 2) even.push_back(0);
  String s;
  for (size_t i = 0; i < even.size(); i += 2) s.push_back(char16_t(even[i] | even[i + 1] << 8));
  THtImageFMX fromString;
  fromString.LoadFromString(s);
  EXPECT_TRUE(fromString.Loaded);
  EXPECT_EQ(fromString.Height, 2);

  THtImageFMX empty;
  empty.LoadFromString(u"");
  empty.LoadFromBytes(Bytes(), false);
  empty.LoadFromBytes(Bytes(), true);
  EXPECT_FALSE(empty.EnsureDecoded());
  EXPECT_FALSE(empty.Loaded);
}

TEST(ScreenImage, BmpAndIcoPictures) {
  for (bool palette : {false, true}) {
    auto bmp = test::ImageOf(SmallBmp(palette));
    ASSERT_TRUE(bmp->Loaded) << palette;
    EXPECT_EQ(test::Pixel(*bmp->Bitmap(), 1, 0), 0xFFFF0000u) << palette;
    EXPECT_EQ(test::Pixel(*bmp->Bitmap(), 0, 1), 0xFF0000FFu) << palette;
  }
  auto ico = test::ImageOf(SmallIco());
  ASSERT_TRUE(ico->Loaded);
  EXPECT_EQ(ico->ImageType, 7);
  EXPECT_EQ(ico->Width, 2);
  EXPECT_EQ(test::Pixel(*ico->Bitmap(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*ico->Bitmap(), 1, 0), 0u);
  EXPECT_EQ(test::Pixel(*ico->Bitmap(), 0, 1), 0x80000040u);  // premultiplied
}

TEST(ScreenImage, BadBytesLeaveTheImageNotLoaded) {
  const Bytes png = test::PngOf(4, 4, test::DistinctPixels(4, 4));
  Bytes wide = png;
  wide[16] = 0x7F;  // width beyond 32,767 (the checksum no longer matches either)
  Bytes bmpHuge = SmallBmp(false);
  bmpHuge[18] = 0xFF;
  bmpHuge[19] = 0xFF;
  bmpHuge[20] = 0x01;  // 130,000 pixels wide
  Bytes bmpShort = SmallBmp(true);
  bmpShort.resize(60);
  Bytes icoBeyond = SmallIco();
  icoBeyond[6 + 16 + 12] = 0xFF;  // the large entry's offset past the end
  icoBeyond[6 + 16 + 13] = 0xFF;
  const Bytes gif = test::MakeGif(2, 2, {0xFF0000, 0x00FF00}, {TGifFrameSpec{0, 0, 2, 2, {0, 1, 1, 0}}});
  Bytes gifHuge = gif;
  gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = 0xFF;
  const struct {
    const char* Name;
    Bytes Data;
  } cases[] = {
      {"truncated png", Bytes(png.begin(), png.begin() + 40)},
      {"corrupt png", [&] { Bytes b = png; b[b.size() / 2] ^= 0xFF; return b; }()},
      {"too wide png", wide},
      {"unknown", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"jpeg marker only", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}},
      {"huge bmp", bmpHuge},
      {"short bmp", bmpShort},
      {"ico beyond", Bytes(icoBeyond.begin(), icoBeyond.begin() + 6 + 16)},
      {"truncated gif", Bytes(gif.begin(), gif.begin() + 20)},
      {"huge gif", gifHuge},
      {"tiff header only", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}},
  };
  for (const auto& tc : cases) {
    for (bool lazy : {false, true}) {
      auto img = test::ImageOf(tc.Data, lazy);
      EXPECT_FALSE(img->EnsureDecoded()) << tc.Name;
      EXPECT_FALSE(img->Loaded) << tc.Name;
      EXPECT_EQ(img->Bitmap(), nullptr) << tc.Name;
      TBitmapScene t(4, 4);
      t.Begin();
      t.C->DrawImage(img.get(), TRectF{0, 0, 4, 4}, 1);
      t.End();
      EXPECT_EQ(t.At(1, 1), 0u) << tc.Name;
    }
  }
  // A lazy picture that failed once is not decoded again, even when its
  // bytes would now decode.
  auto once = test::ImageOf(Bytes(png.begin(), png.begin() + 40), true);
  EXPECT_FALSE(once->EnsureDecoded());
  auto* st = ObjectAs<TMemoryStream>(once->GetStream());
  ASSERT_NE(st, nullptr);
  st->Clear();
  st->WriteBuffer(png.data(), int64_t(png.size()));
  EXPECT_FALSE(once->EnsureDecoded());
}

TEST(ScreenImage, BlurSpreadsADotOnlyOnBitmapScenesAndKeepsTheClip) {
  test::TDirectScene d(21, 21);
  d.Begin();
  d.C->FillRectangle(d.C->GetBrush(0xFFFFFFFF), 10, 10, 1, 1);
  d.C->BlurRect(TRectF{0, 0, 21, 21}, nullptr, 3);
  d.End();
  EXPECT_EQ(d.At(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(d.At(11, 10), 0u);

  for (const TRectF& r : {TRectF{0, 0, 21, 21}, TRectF{2, 2, 19, 19}}) {
    TBitmapScene t(21, 21);
    t.Begin();
    t.C->FillRectangle(t.Brush(0xFFFFFFFF), 0, 0, 21, 21);
    t.C->FillRectangle(t.Brush(0xFF000000), 10, 10, 1, 1);
    t.C->SaveState();
    t.C->IntersectClip(TRectF{0, 0, 21, 15});
    t.C->BlurRect(r, nullptr, 2);
    t.C->FillRectangle(t.Brush(0xFF00FF00), 0, 18, 21, 3);
    t.C->RestoreState();
    t.End();
    const uint32_t c = t.At(10, 10);
    EXPECT_NE(c, 0xFF000000u);
    EXPECT_EQ(t.At(9, 10), t.At(11, 10));
    EXPECT_EQ(t.At(10, 9), t.At(10, 11));
    EXPECT_NE(t.At(9, 10), 0xFFFFFFFFu);
    EXPECT_EQ(t.At(5, 19), 0xFFFFFFFFu);  // outside the clip
  }
}

// Three 2 x 1 frames: red, green, blue, each with delay 5.
Bytes ThreeFrames(int Loops) {
  std::vector<TGifFrameSpec> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(TGifFrameSpec{0, 0, 2, 1, {uint8_t(i), uint8_t(i)}, 5});
  return test::MakeGif(2, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, frames, Loops);
}

TEST(ScreenGif, FramesWaitForTheirDelayAndDropTheRest) {
  auto img = test::ImageOf(ThreeFrames(0));
  ASSERT_TRUE(img->Loaded);
  EXPECT_TRUE(img->Animated);
  EXPECT_FALSE(img->AdvanceFrame(49));
  EXPECT_TRUE(img->AdvanceFrame(1));
  EXPECT_EQ(img->Frame(), 1);
  EXPECT_TRUE(img->AdvanceFrame(500));  // far beyond the delay
  EXPECT_FALSE(img->AdvanceFrame(49));  // the excess was dropped
  EXPECT_EQ(img->Frame(), 2);
}

TEST(ScreenGif, ALimitedAnimationEndsOnItsLastFrame) {
  auto img = test::ImageOf(ThreeFrames(1));  // loop count 2
  ASSERT_EQ(img->Gif()->LoopCount(), 2);
  std::vector<int> shown;
  for (int i = 0; i < 12; ++i)
    if (img->AdvanceFrame(50)) shown.push_back(img->Frame());
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(img->Frame(), 2);
  EXPECT_FALSE(img->AdvanceFrame(1000));
}

TEST(ScreenGif, ADrawComposesAChangedFrameOnce) {
  auto img = test::ImageOf(ThreeFrames(0));
  TBitmapScene t(2, 1);
  t.Begin();
  t.C->DrawImage(img.get(), TRectF{0, 0, 2, 1}, 1);
  t.End();
  EXPECT_EQ(t.At(0, 0), 0xFFFF0000u);
  ASSERT_TRUE(img->AdvanceFrame(50));
  t.Begin();
  t.C->DrawImage(img.get(), TRectF{0, 0, 2, 1}, 1);
  t.End();
  EXPECT_EQ(t.At(0, 0), 0xFF00FF00u);
  // A mark on the composed frame survives the next draw: nothing is
  // composed again.
  img->Bitmap()->Clear(0xFF123456);
  t.Begin();
  t.C->DrawImage(img.get(), TRectF{0, 0, 2, 1}, 1);
  t.End();
  EXPECT_EQ(t.At(1, 0), 0xFF123456u);
}

TEST(ScreenGif, TransparentPixelsAreZeroAndTheFirstFrameHasTheScreenSize) {
  const Bytes single =
      test::MakeGif(2, 1, {0xFF0000, 0xFFFFFF}, {TGifFrameSpec{0, 0, 2, 1, {0, 1}, 0, 1}});
  auto s = test::ImageOf(single);
  ASSERT_TRUE(s->Loaded);
  EXPECT_EQ(test::Pixel(*s->Bitmap(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*s->Bitmap(), 1, 0), 0u);

  // The first frame covers only the middle of a 4 x 4 screen.
  const Bytes partial = test::MakeGif(
      4, 4, {0xFF0000, 0x00FF00},
      {TGifFrameSpec{1, 1, 2, 2, {0, 0, 0, 0}, 5}, TGifFrameSpec{0, 0, 4, 4, Bytes(16, 1), 5}}, 0);
  auto p = test::ImageOf(partial);
  ASSERT_TRUE(p->Loaded);
  EXPECT_EQ(p->Width, 4);
  EXPECT_EQ(p->Height, 4);
  EXPECT_EQ(test::Pixel(*p->Bitmap(), 1, 1), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*p->Bitmap(), 0, 0), 0u);
}

// A few bytes can claim a screen no bitmap holds (65530 pixels wide), or
// one a bitmap holds but far larger than those bytes can fill (20,000 x
// 1,024 pixels from 50 bytes): the picture is not loaded, and neither
// loading it nor advancing and drawing it composes or converts that screen
// (composing took seconds, dozens of times as long as reading the frames).
TEST(ScreenGif, AScreenNoBitmapHoldsIsNeverComposed) {
  const int64_t composed = THtGifImage::ComposedPixels;
  for (const int width : {65530, 20000}) {
    SCOPED_TRACE(width);
    const Bytes huge = giftest::ClaimedFrameGif(width, 256);
    {
      THtGifImage g;
      giftest::Load(g, huge);
      ASSERT_EQ(g.Width(), width);
    }
    const int64_t converted = TFMXGIFBitmap::ConvertedPixels;
    TBitmapScene t(4, 4);
    auto img = test::ImageOf(huge);
    EXPECT_FALSE(img->Loaded);
    EXPECT_FALSE(img->AdvanceFrame(1000));
    t.Begin();
    t.C->DrawImage(img.get(), TRectF{0, 0, 4, 4}, 1);
    t.End();
    EXPECT_EQ(THtGifImage::ComposedPixels, composed);
    EXPECT_EQ(TFMXGIFBitmap::ConvertedPixels, converted);
  }

  // The same frames on a screen a bitmap holds load and animate.
  auto small = test::ImageOf(giftest::ClaimedFrameGif(60, 256));
  ASSERT_TRUE(small->Loaded);
  EXPECT_EQ(small->Width, 60);
  EXPECT_EQ(small->Height, 1024);
  EXPECT_TRUE(small->AdvanceFrame(1000));
  EXPECT_GE(THtGifImage::ComposedPixels - composed, 60 * 1024);
}

// The pixels of a picture, row after row.
std::vector<uint32_t> PixelsOf(TBitmap& B) {
  std::vector<uint32_t> px(static_cast<size_t>(B.Width()) * static_cast<size_t>(B.Height()));
  TBitmapData d;
  if (!B.Map(d)) return {};
  for (int y = 0; y < B.Height(); ++y)
    std::memcpy(px.data() + static_cast<size_t>(y) * B.Width(), d.ScanLine(y), static_cast<size_t>(B.Width()) * 4);
  return px;
}

// Frame K of a GIF as a fresh image shows it: composed from the start and
// converted whole.
std::vector<uint32_t> FrameFromScratch(const Bytes& Gif, int K) {
  THtGifImage g;
  giftest::Load(g, Gif);
  g.SetFrameIndex(K);
  TFMXGIFBitmap b;
  b.Assign(g.Bitmap());
  return PixelsOf(*b.B);
}

// Frame after frame, and again after the animation starts over, a drawn GIF
// shows what a fresh image of that frame shows: under every disposal
// method, with transparent pixels, with frames that cover part of the
// screen or reach past it.
TEST(ScreenGif, EveryFrameShowsWhatComposingItFromScratchShows) {
  const std::vector<uint32_t> pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  auto fill = [](int W, int H, uint8_t A, uint8_t B) {
    Bytes b;
    for (int i = 0; i < W * H; ++i) b.push_back(i % 3 == 0 ? B : A);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<TGifFrameSpec> frames;
  } cases[] = {
      {"none",
       {{0, 0, 6, 5, fill(6, 5, 0, 1), 1, -1, 1},
        {1, 1, 3, 2, fill(3, 2, 2, 3), 1, 3, 1},
        {3, 2, 3, 3, fill(3, 3, 1, 2), 1, -1, 1}}},
      {"background",
       {{0, 0, 6, 5, fill(6, 5, 0, 1), 1, -1, 2},
        {2, 1, 3, 3, fill(3, 3, 2, 3), 1, 3, 2},
        {0, 3, 2, 2, fill(2, 2, 1, 1), 1, -1, 2},
        {4, 0, 2, 2, fill(2, 2, 3, 0), 1, 0, 2}}},
      {"previous",
       {{0, 0, 6, 5, fill(6, 5, 1, 0), 1, -1, 1},
        {1, 1, 3, 3, fill(3, 3, 2, 3), 1, 3, 3},
        {2, 2, 3, 3, fill(3, 3, 0, 3), 1, 3, 3},
        {0, 0, 2, 2, fill(2, 2, 2, 2), 1, -1, 1}}},
      {"mixed, transparent, past the screen",
       {{1, 1, 3, 3, fill(3, 3, 2, 0), 1, 0, 3},
        {4, 3, 4, 4, fill(4, 4, 1, 3), 1, 3, 2},
        {0, 0, 6, 5, fill(6, 5, 3, 3), 1, 3, 1},
        {2, 0, 2, 5, fill(2, 5, 0, 1), 1, -1, 3},
        {0, 2, 6, 1, fill(6, 1, 1, 2), 1, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = test::MakeGif(6, 5, pal, c.frames, 0);
    auto img = test::ImageOf(gif);
    ASSERT_TRUE(img->Loaded);
    const int n = static_cast<int>(c.frames.size());
    for (int step = 0; step < 2 * n + 1; ++step) {
      if (step > 0) {
        ASSERT_TRUE(img->AdvanceFrame(10));
      }
      img->SyncFrame();
      ASSERT_NE(img->Bitmap(), nullptr);
      EXPECT_EQ(PixelsOf(*img->Bitmap()), FrameFromScratch(gif, img->Frame())) << "frame " << img->Frame();
    }
  }
}

// Small frames moving over a large screen: showing the next frame converts
// what changed, not the whole screen again (twenty frames used to convert
// the whole screen each time).
TEST(ScreenGif, ASmallFrameOnALargeScreenConvertsOnlyWhatChanged) {
  const int side = 1200;
  std::vector<TGifFrameSpec> frames;
  for (int i = 0; i < 22; ++i)
    frames.push_back(TGifFrameSpec{i * 40, i * 30, 8, 8, Bytes(64, uint8_t(i % 4)), 1, -1, i % 2 ? 2 : 1});
  const Bytes gif = test::MakeGif(side, side, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}, frames, 0);
  auto img = test::ImageOf(gif);
  ASSERT_TRUE(img->Loaded);
  const int64_t converted = TFMXGIFBitmap::ConvertedPixels;
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(img->AdvanceFrame(10));
    img->SyncFrame();
  }
  // Each step converts the rectangle around the frame it disposes of and
  // the one it draws: at most 48 x 38 pixels here.
  EXPECT_LE(TFMXGIFBitmap::ConvertedPixels - converted, 20 * 48 * 38);
  EXPECT_GT(TFMXGIFBitmap::ConvertedPixels - converted, 0);
  EXPECT_EQ(PixelsOf(*img->Bitmap()), FrameFromScratch(gif, 20));
}

TEST(ScreenGif, GifBitmapBridgeLoadsPicturesAndExtractsRgbBytes) {
  const Bytes png = test::PngOf(2, 1, {0xFF0000FF, 0xFF00FF00});
  TMemoryStream st;
  st.WriteBuffer(png.data(), int64_t(png.size()));
  st.SetPosition(0);
  TFMXGIFBitmap g;
  g.LoadfromStream(st);
  EXPECT_EQ(g.PixelFormat(), gpf32bit);
  EXPECT_TRUE(g.Transparent());
  EXPECT_EQ(g.Width(), 2);
  EXPECT_EQ(g.GetScanLine(0), nullptr);
  g.ExtractData();
  EXPECT_EQ(g.PixelFormat(), gpf24bit);
  EXPECT_FALSE(g.Transparent());
  ASSERT_EQ(g.Data().size(), 6u);
  EXPECT_EQ(g.Data()[0], 0xFF);  // blue
  EXPECT_EQ(g.Data()[4], 0xFF);  // green
  TFMXGIFBitmap copy;
  copy.Assign(&g);
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_FALSE(copy.Empty());
}

}  // namespace
}  // namespace ht
