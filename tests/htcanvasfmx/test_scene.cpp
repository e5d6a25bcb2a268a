#include <gtest/gtest.h>

#include <cmath>

#include "fmx_test_util.h"
#include "htcanvas/startup.h"

namespace ht {
namespace {

using test::ChannelsNear;
using test::TBitmapScene;
using test::TDirectScene;

// Row y of the picture in a colour of its own.
uint32_t RowColor(int Y) { return 0xFF000000u | uint32_t(Y * 2) << 16 | uint32_t(255 - Y) << 8; }

void PaintRows(TBitmapScene& T, int Height) {
  for (int y = 0; y < Height; ++y)
    T.C->FillRectangle(T.Brush(RowColor(y)), 0, float(y), 200, 1);
}

TEST(ScreenCanvasScene, ScrollingABitmapSceneShiftsOldPixelsAndRepaintsTheUncoveredStrip) {
  TBitmapScene t(200, 100);
  t.Begin();
  PaintRows(t, 100);
  t.End();
  EXPECT_EQ(t.C->FBackBuffer, nullptr);

  // The first scrolled paint has nothing to shift: everything repaints.
  t.S.UpdateRects.Add(TRect{0, 0, 10, 10});
  t.Begin(0, 10);
  ASSERT_NE(t.C->FBackBuffer, nullptr);
  EXPECT_TRUE(t.C->Scene.UpdateRects.Empty());
  PaintRows(t, 100);
  t.End();
  EXPECT_EQ(t.At(50, 0), RowColor(0));
  t.S.UpdateRects.Clear();

  // The next one shows row y + 10 at row y and draws only at the bottom.
  t.Begin(0, 10);
  ASSERT_EQ(t.C->Scene.UpdateRects.Count(), 1);
  EXPECT_EQ(t.C->Scene.UpdateRects[0], (TRect{0, 90, 200, 100}));
  t.C->FillRectangle(t.Brush(0xFF0000FF), 0, 0, 200, 100);
  t.End();
  for (int y : {0, 45, 89}) EXPECT_EQ(t.At(100, y), RowColor(y + 10)) << y;
  for (int y : {90, 99}) EXPECT_EQ(t.At(100, y), 0xFF0000FFu) << y;

  // A paint without scroll frees the back buffer.
  t.Begin();
  t.End();
  EXPECT_EQ(t.C->FBackBuffer, nullptr);

  // After the scene bitmap changed size the first scrolled paint repaints
  // everything.
  t.Begin(0, 10);
  t.End();
  t.B->SetSize(200, 120);
  t.S.UpdateRects.Add(TRect{0, 0, 10, 10});
  t.Begin(0, 10);
  EXPECT_TRUE(t.C->Scene.UpdateRects.Empty());
  EXPECT_EQ(t.C->FBackBuffer->Height(), 120);
  t.End();
}

TEST(ScreenCanvasScene, ADirectSceneIgnoresItsUpdateRectangles) {
  TDirectScene t(40, 40);
  t.S.UpdateRects.Add(TRect{0, 0, 5, 5});
  t.Begin();
  EXPECT_TRUE(t.C->Scene.UpdateRects.Empty());
  t.C->FillRectangle(t.C->GetBrush(0xFF00FF00), 0, 0, 40, 40);
  t.End();
  EXPECT_EQ(t.At(30, 30), 0xFF00FF00u);
}

TEST(ScreenCanvasScene, ClearKeepsBitmapScenesOnZeroAndBlendsTranslucentColoursOnDirectScenes) {
  TBitmapScene b(20, 20);
  b.Begin();
  b.C->FillRectangle(b.Brush(0xFF112233), 0, 0, 20, 20);
  b.End();
  b.Begin(0, 0);
  // The scene start cleared the clip; a painted picture stays under Clear(0).
  b.C->FillRectangle(b.Brush(0xFF112233), 0, 0, 20, 20);
  b.C->Clear(0);
  b.End();
  EXPECT_EQ(b.At(5, 5), 0xFF112233u);

  TDirectScene d(20, 20);
  d.Target.Clear(0xFFFFFFFF);
  d.Begin();
  d.C->Clear(0x80FF0000);
  d.End();
  EXPECT_TRUE(ChannelsNear(d.At(10, 10), 0xFFFF7F7F, 1)) << std::hex << d.At(10, 10);

  // The whole bitmap filled replaces its pixels; a part blends.
  THtBitmapFMX bmp(10, 10, false);
  bmp.Bitmap->Clear(0xFFFFFFFF);
  bmp.FillRect(TRect{0, 0, 10, 5}, 0x80FF0000);
  EXPECT_TRUE(ChannelsNear(test::Pixel(*bmp.Bitmap, 2, 2), 0xFFFF7F7F, 1));
  bmp.FillRect(TRect{0, 0, 10, 10}, 0x80FF0000);
  EXPECT_EQ(test::Pixel(*bmp.Bitmap, 2, 2), 0x80800000u);
}

// A bitmap scene starts from its background colour over the clip or the
// update rectangles; the painter's first Clear with that colour fills
// nothing more, any other Clear (another colour, or after drawing) fills.
TEST(ScreenCanvasScene, ABitmapSceneStartsFromItsBackground) {
  constexpr uint32_t kOld = 0xFF0000FF, kBack = 0xFFFF0000, kOther = 0xFF00FF00, kInk = 0xFF101010;
  const struct {
    const char* Name;
    uint32_t Background;
    bool Band;  // only the update rectangle {0, 0, 10, 10} is painted
    uint32_t FirstClear;  // 0: none
    bool InkThenClear;  // a fill, then Clear(Background) again
    uint32_t Inside, Outside;
  } cases[] = {
      {"no background, Clear", 0, false, kOther, false, kOther, kOther},
      {"background alone", kBack, false, 0, false, kBack, kBack},
      {"background, same Clear", kBack, false, kBack, false, kBack, kBack},
      {"background, other Clear", kBack, false, kOther, false, kOther, kOther},
      {"background, Clear, ink, Clear", kBack, false, kBack, true, kBack, kBack},
      {"band on background", kBack, true, kBack, false, kBack, kOld},
  };
  for (const auto& c : cases) {
    TBitmapScene t(20, 20);
    t.B->Bitmap->Clear(kOld);
    t.S.Background = c.Background;
    if (c.Band) t.S.UpdateRects.Add(TRect{0, 0, 10, 10});
    t.Begin();
    if (c.FirstClear) t.C->Clear(c.FirstClear);
    if (c.InkThenClear) {
      t.C->FillRectangle(t.Brush(kInk), 0, 0, 20, 20);
      t.C->Clear(c.Background);
    }
    t.End();
    EXPECT_EQ(t.At(5, 5), c.Inside) << c.Name;
    EXPECT_EQ(t.At(15, 15), c.Outside) << c.Name;
  }
}

TEST(ScreenCanvasScene, BadScenesAndStateErrors) {
  THtCanvasFMX c;
  THtCanvasScene s;
  s.ViewPort = s.ClipRect = TRect{0, 0, 10, 10};
  TObject notACanvas;
  s.Canvas = &notACanvas;
  try {
    c.BeginScene(s);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast");
  }

  TBitmapScene t(10, 10);
  t.Begin();
  t.C->TranslateTransform(3, 4);
  const TMatrix before = t.Bitmap().Canvas()->Matrix();
  try {
    t.C->RestoreState();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Restore from empty FMX state stack");
  }
  EXPECT_EQ(t.Bitmap().Canvas()->Matrix(), before);
  // A clip without an open level lasts until the scene ends.
  t.C->IntersectClip(TRectF{0, 0, 1, 1});
  t.C->FillRectangle(t.Brush(0xFF000000), -3, -4, 10, 10);
  t.End();
  EXPECT_EQ(t.At(5, 5), 0u);
  t.Begin();
  t.C->FillRectangle(t.Brush(0xFF000000), 0, 0, 10, 10);
  t.End();
  EXPECT_EQ(t.At(5, 5), 0xFF000000u);
}

TEST(ScreenCanvasScene, ClassFunctionsAndStartup) {
  const THtCanvasClass* cls = THtCanvasFMX::StaticClass();
  EXPECT_EQ(cls->BrushClass(), THtBrushFMX::StaticClass());
  EXPECT_EQ(cls->PenClass(), THtPenFMX::StaticClass());
  EXPECT_EQ(cls->PathClass(), THtPathFMX::StaticClass());
  EXPECT_EQ(cls->BitmapClass(), THtBitmapFMX::StaticClass());
  EXPECT_EQ(cls->ImageClass(), THtImageFMX::StaticClass());
  EXPECT_EQ(cls->GetFlags(), (THtCanvasFlags{hcfCacheTextWidth, hcfSupportsSimpleLayouts}));
  // A missing family is reported missing, so a font-family list goes on
  // (asked under the pinned fonts).
  ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
  EXPECT_FALSE(cls->HasFont(u"No Such Font Anywhere"));
  std::unique_ptr<THtCanvas> made(cls->Create());
  EXPECT_TRUE(made->Is<THtCanvasFMX>());
  EXPECT_FALSE(made->Print(nullptr, u"x"));

  HtCanvasFMXStartup();
  HtCanvasFMXStartup();
  EXPECT_EQ(DefaultCanvasClass, cls);
  HtCanvasFMXShutdown();
  EXPECT_EQ(DefaultCanvasClass, cls);
  HtCanvasFMXShutdown();
  EXPECT_EQ(DefaultCanvasClass, nullptr);
}

TEST(ScreenCanvasScene, ImageListItemsAreSavedAsPngAtTheNearestScale) {
  TImageList list;
  TMultiResBitmap* item = list.Add();
  item->Add(1)->SetSize(4, 4);
  item->Add(2)->SetSize(8, 8);
  list.Add()->Add(1);
  const THtCanvasClass* cls = THtCanvasFMX::StaticClass();
  TScreen::SetScale(2);
  THtBytes png = cls->ImageListItemtoBytes(&list, 0);
  TScreen::SetScale(1);
  TBitmap b;
  ASSERT_TRUE(DecodePNG(png.data(), png.size(), b));
  EXPECT_EQ(b.Width(), 8);
  EXPECT_TRUE(cls->ImageListItemtoBytes(&list, 1).empty());
  EXPECT_TRUE(cls->ImageListItemtoBytes(&list, 7).empty());
  EXPECT_TRUE(cls->ImageListItemtoBytes(nullptr, 0).empty());
}

}  // namespace
}  // namespace ht
