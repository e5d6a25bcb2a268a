// The background page renderer: a requested area of the panel's recorded
// page is drawn into a bitmap on the renderer's thread.
#include <gtest/gtest.h>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvas/metacanvas.h"
#include "htcanvasfmx/canvasfmx.h"
#include "panel_test_util.h"

namespace ht::test {
namespace {

// The ARGB pixel at (X, Y) of the bitmap.
uint32_t PixelAt(TBitmap* B, int X, int Y) {
  TBitmapData d;
  if (!B->Map(d)) return 0;
  const uint32_t p = reinterpret_cast<const uint32_t*>(d.ScanLine(Y))[X];
  B->Unmap();
  return p;
}

class ScrollThreadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The recording canvas measures through the screen canvas.
    FSavedCanvasClass = DefaultCanvasClass;
    DefaultCanvasClass = THtCanvasFMX::StaticClass();
    form = MakeOwned<TCustomForm>();
    form->SetSize(200, 200);
    panel = new THtPanel(form.get());
    panel->SetCanvasClass(THtCanvasFMX::StaticClass());
    panel->SetBounds(0, 0, 200, 200);
    panel->SetParent(form.get());
    // A recorded page: red above y 40, blue from 40 to 100.
    THtMetaCanvas m;
    THtCanvasScene scene;
    scene.ViewPort = scene.ClipRect = TRect{0, 0, 100, 100};
    m.BeginScene(scene);
    m.FillRectangle(m.GetBrush(0xFFFF0000), 0, 0, 100, 40);
    m.FillRectangle(m.GetBrush(0xFF0000FF), 0, 40, 100, 60);
    m.EndScene();
    page.reset(m.Meta());
    m.SetMeta(nullptr);
    panel->FMetaDoc = page.get();
  }
  void TearDown() override {
    form.reset();
    page.reset();
    DefaultCanvasClass = FSavedCanvasClass;
  }
  const THtCanvasClass* FSavedCanvasClass = nullptr;
  TOwned<TCustomForm> form;
  THtPanel* panel = nullptr;
  TOwned<THtMetaList> page;
};

TEST_F(ScrollThreadTest, ARequestedAreaOfTheRecordedPageBecomesReady) {
  auto* t = NewObject<TScrollThread>(panel);
  panel->FScrollThread = t;  // the panel frees it
  t->Start();
  t->RequestBitmap(0, 30, 50, 20);
  ASSERT_TRUE(WaitUntil([&] { return !t->HasRequest(); }));
  TScrollBitmap* b = t->CurrentBitmap();
  {
    std::lock_guard<TCriticalSection> lock(*b->Section);
    ASSERT_TRUE(b->Ready);
    EXPECT_EQ(b->OffsetY, 30);
    EXPECT_EQ(b->B->Width(), 50);
    EXPECT_EQ(b->B->Height(), 20);
    // Page rows 30..49: red until row 40, then blue.
    EXPECT_EQ(PixelAt(b->B, 10, 2), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(b->B, 10, 15), 0xFF0000FFu);
  }
  // The same area again is not drawn again; a new one swaps the buffers.
  t->RequestBitmap(0, 30, 50, 20);
  EXPECT_FALSE(t->HasRequest());
  t->RequestBitmap(0, 90, 50, 20);
  ASSERT_TRUE(WaitUntil([&] { return !t->HasRequest(); }));
  TScrollBitmap* c = t->CurrentBitmap();
  EXPECT_NE(c, b);
  std::lock_guard<TCriticalSection> lock(*c->Section);
  EXPECT_TRUE(c->Ready);
  EXPECT_EQ(PixelAt(c->B, 10, 5), 0xFF0000FFu);
  // Below the page: the white clear.
  EXPECT_EQ(PixelAt(c->B, 10, 15), 0xFFFFFFFFu);
}

TEST_F(ScrollThreadTest, ASizeTheBitmapRefusesLeavesTheThreadRunning) {
  auto* t = NewObject<TScrollThread>(panel);
  panel->FScrollThread = t;
  t->Start();
  t->RequestBitmap(0, 0, 100000, 100000);
  ASSERT_TRUE(WaitUntil([&] { return !t->HasRequest(); }));
  EXPECT_FALSE(t->CurrentBitmap()->Ready);
  t->RequestBitmap(0, 0, 10, 10);
  ASSERT_TRUE(WaitUntil([&] { return !t->HasRequest(); }));
  EXPECT_TRUE(t->CurrentBitmap()->Ready);
  EXPECT_FALSE(t->Finished());
}

}  // namespace
}  // namespace ht::test
