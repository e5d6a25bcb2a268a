// The panel's build cycle, layout and painting.
#include <cmath>
#include <functional>

#include "framework/stdctrls.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htmldraw/dom/scriptadapter.h"
#include "panel_test_util.h"
#include "support/bitmap_pixels.h"

namespace ht::test {
namespace {

TEST_F(PanelTest, ChangesWhileLoadingBuildNothingAndLoadedBuildsOnce) {
  panel->BeginLoading();
  panel->Styles()->SetText(u"body {color: red}");
  Build();
  EXPECT_EQ(panel->Doc(), nullptr);
  panel->EndLoading();
  ASSERT_NE(panel->Doc(), nullptr);
  EXPECT_EQ(Doc()->Parses, 1);
  // The next change frees the document and builds a new one.
  const int made = panel->DocumentsMade();
  Build(Tall(500));
  EXPECT_EQ(panel->DocumentsMade(), made + 1);
  EXPECT_EQ(Doc()->Parses, 1);
}

TEST_F(PanelTest, AStylesChangeRebuildsAndReturnsToTheTopUnlessPositionsArePreserved) {
  for (bool preserve : {false, true}) {
    SCOPED_TRACE(preserve);
    panel->PreservePositionOnHTMLChange = preserve;
    Build();
    panel->ScrollY(100);
    ASSERT_EQ(panel->OffsetY, 100);
    const int before = panel->DocumentsMade();
    panel->Styles()->SetText(u"div {color: blue}");
    EXPECT_EQ(panel->DocumentsMade(), before + 1);
    EXPECT_EQ(panel->OffsetY, preserve ? 100 : 0);
    EXPECT_EQ(panel->ViewportPosition().Y, preserve ? 100 : 0);
  }
}

TEST_F(PanelTest, AChangeDuringAPressIsAppliedWhenThePressHandlerReturnsEvenWhenItRaises) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    Build();
    const int before = panel->DocumentsMade();
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float) {
      Build(Tall(400));
      EXPECT_EQ(panel->DocumentsMade(), before);  // deferred
      if (raise) throw Exception(u"handler failed");
    };
    if (raise) {
      EXPECT_THROW(HP().MouseDown(form.get(), mbLeft, 50, 50), Exception);
    }
    else HP().MouseDown(form.get(), mbLeft, 50, 50);
    EXPECT_FALSE(panel->FInDocEvent);
    EXPECT_EQ(panel->DocumentsMade(), before + 1);
    EXPECT_EQ(panel->GetContentHeight(), 400);
    panel->OnMouseDown = nullptr;
    HP().MouseUp(form.get(), mbLeft, 50, 50);
  }
}

TEST_F(PanelTest, AnEncodingOnTheHTMLLinesParsesAsUTF16) {
  Build();
  EXPECT_EQ(Doc()->LastEncoding, heDefault);
  TStringList lines;
  lines.SetText(Tall(300));
  lines.SetEncoding(u"utf-16");
  panel->SetHTML(lines);
  EXPECT_EQ(Doc()->Parses, 1);
  EXPECT_EQ(Doc()->LastEncoding, heUTF16);
}

class TRecordingAdapter : public THtScriptAdapter {
  HT_CLASS(TRecordingAdapter, THtScriptAdapterClass)
 public:
  void AddScript(const String& Script, const String& ScriptType) override {
    Added += Script + u"|" + ScriptType;
  }
  String Added;
};
HT_IMPLEMENT_CLASS(TRecordingAdapter, THtScriptAdapterClassOf<TRecordingAdapter>, THtScriptAdapter)

TEST_F(PanelTest, OnlyAScriptWithLinesCreatesTheScriptAdapter) {
  CHtScriptAdapter saved = GetHtGlobal()->GetScriptAdapterClass();
  GetHtGlobal()->SetScriptAdapterClass(TRecordingAdapter::StaticClass());
  Build();
  EXPECT_FALSE(Doc()->OwnsScriptAdapter);
  panel->Script()->SetText(u"x := 1;");
  ASSERT_TRUE(Doc()->OwnsScriptAdapter);
  EXPECT_EQ(static_cast<TRecordingAdapter*>(Doc()->GetScriptAdapter())->Added, u"x := 1;\n|passcript");
  GetHtGlobal()->SetScriptAdapterClass(saved);
}

TEST_F(PanelTest, APanelWithoutAParentHasNoDocumentAndPaintsNothing) {
  Build();
  panel->SetParent(nullptr);
  Build(Tall(300));
  EXPECT_EQ(panel->Doc(), nullptr);
  panel->SetParent(form.get());
  Paint();
  EXPECT_EQ(panel->Doc(), nullptr);
}

TEST_F(PanelTest, AWidthChangeLaysOutOnceAndAnotherPassAtTheSameWidthDoesNot) {
  Build();
  const int afterBuild = Doc()->Layouts;
  EXPECT_GE(afterBuild, 1);
  panel->SetWidth(250);
  EXPECT_EQ(Doc()->Layouts, afterBuild + 1);
  panel->DoCalcContentBounds();
  panel->RealignContent();
  EXPECT_EQ(Doc()->Layouts, afterBuild + 1);
  EXPECT_EQ(Doc()->ClientWidth, 250);
}

// A resize that leaves the size the page was laid out in changes nothing;
// one that changes the width or the height lays the page out once.
TEST_F(PanelTest, AResizeLaysOutOnlyWhenTheSizeChanged) {
  const struct {
    const char* Name;
    std::function<void(TTestPanel*)> Resize;
    int Layouts;
  } cases[] = {
      {"same bounds", [](TTestPanel* P) { P->SetBounds(0, 0, 300, 200); }, 0},
      {"resize at the same size", [](TTestPanel* P) { P->Resize(); }, 0},
      {"realign", [](TTestPanel* P) { P->RealignContent(); }, 0},
      {"new width", [](TTestPanel* P) { P->SetWidth(250); }, 1},
      {"new height", [](TTestPanel* P) { P->SetHeight(150); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    panel->SetBounds(0, 0, 300, 200);
    Build(Tall(600));
    Paint();
    Paint();
    const int before = Doc()->Layouts;
    c.Resize(panel);
    Paint();
    EXPECT_EQ(Doc()->Layouts - before, c.Layouts);
    EXPECT_FALSE(Doc()->NeedRecalc);
  }
}

// A page whose height passes the view's in a layout the paint runs itself
// (a change left for the paint) brings the vertical bar, or takes it, at
// the next paint, which lays the page out in the width the bar leaves.
// The viewport that paint hands the document is that width too: the
// layouts that follow (an edit's, from the document's last viewport) keep
// the lines out from under the bar, and leave no gap where it went.
TEST_F(PanelTest, APageThatPassesTheViewAtAPaintIsLaidOutInTheWidthTheBarLeaves) {
  const struct {
    const char* Name;
    int From, To;  // the page's height before and after
    bool Bar;      // after
  } cases[] = {
      {"grows past the view", 150, 600, true},
      {"shrinks into the view", 600, 150, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(Tall(c.From));
    Paint();
    ASSERT_EQ(panel->VScrollBar()->Visible(), !c.Bar);
    TElement* div = Doc()->Body()->GetChild(0);
    ASSERT_EQ(div->Tag(), u"div");
    div->SetAttribute(u"style", u"height:" + IntToStr(c.To) + u"px");
    Doc()->NeedRecalc = true;
    Paint();
    Paint();
    ASSERT_EQ(panel->VScrollBar()->Visible(), c.Bar);
    const float left = panel->ContentLayoutWidth();
    EXPECT_EQ(left, c.Bar ? 300 - ScrollBarSize : 300);
    const auto expectWidthLeft = [&](const char* After) {
      SCOPED_TRACE(After);
      EXPECT_EQ(Doc()->ClientWidth, left);
      EXPECT_FLOAT_EQ(Doc()->Body()->OuterRect.Width(), left);
      EXPECT_FALSE(panel->HScrollBar()->Visible());
    };
    expectWidthLeft("the paint");
    Doc()->Recalc();
    expectWidthLeft("a layout after it");
  }
}

TEST_F(PanelTest, AutoHeightFollowsTheContentAfterEveryBuildAndWidthChange) {
  panel->SetAutoHeight(true);
  auto expected = [&] { return std::ceil(Doc()->ContentHeight * panel->ContentScale()); };
  Build(Tall(437));
  EXPECT_EQ(panel->Height(), 437);
  EXPECT_EQ(panel->Height(), expected());
  // A box whose height is half its width: the control follows the width.
  Build(u"<body style=\"margin:0\"><div style=\"padding-bottom:50.1%\"></div></body>");
  EXPECT_EQ(panel->Height(), expected());
  const float wide = panel->Height();
  panel->SetWidth(150);
  EXPECT_EQ(panel->Height(), expected());
  EXPECT_LT(panel->Height(), wide);
  EXPECT_GT(panel->Height(), 0);
  // Zoomed, the height is the scaled content height rounded up.
  Build(Tall(437));
  panel->SetContentScale(1.5f);
  EXPECT_EQ(panel->Height(), std::ceil(437 * 1.5f));
  EXPECT_EQ(panel->Height(), expected());
  Build(Tall(301));
  EXPECT_EQ(panel->Height(), std::ceil(301 * 1.5f));
}

TEST_F(PanelTest, OffsetsPaintAtWholeDevicePixelsAndTheScrollDeltaReachesTheScene) {
  form->SetSceneScale(2);
  Build();
  Paint();
  panel->OffsetY = 10.3f;
  Paint();
  EXPECT_EQ(panel->OffsetY, 10.5f);
  EXPECT_EQ(Doc()->DrawDocY, -10.5f);
  EXPECT_EQ(Doc()->DrawSceneScrollY, 10.5f);
  // After the paint the scene's deltas are back at 0.
  EXPECT_EQ(Doc()->Scene.ScrollY, 0);
  Paint();
  EXPECT_EQ(Doc()->DrawSceneScrollY, 0);
}

TEST_F(PanelTest, ScreenshotModeShowsTheFrozenPictureWithoutDrawingTheDocument) {
  // The screen canvas paints real pixels: the document's background.
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBackgroundColor(0xFF336699);
  Build();
  TBitmap* live = Paint();
  EXPECT_EQ(Pixel(*live, 200, 100), 0xFF336699u);
  panel->SetScreenshotMode(true);
  ASSERT_NE(panel->Screenshot(), nullptr);
  EXPECT_EQ(panel->Screenshot()->Width(), 300);
  panel->SetBackgroundColor(0xFFFF0000);  // the live view changes
  const int draws = Doc()->Draws;
  TBitmap* frozen = Paint();
  EXPECT_EQ(Doc()->Draws, draws);
  EXPECT_EQ(Pixel(*frozen, 200, 100), 0xFF336699u);
  panel->SetScreenshotMode(false);
  EXPECT_EQ(Pixel(*Paint(), 200, 100), 0xFFFF0000u);
  EXPECT_EQ(Doc()->Draws, draws + 1);
}

TEST_F(PanelTest, BackgroundImageLoadingRunsThePaintTimerUntilAllImagesAreLoaded) {
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    panel->BackgroundImageLoading = true;
    panel->LazyImageLoading = lazy;
    TImageGate gate(panel);
    Build();
    ASSERT_NE(panel->FPaintTimer, nullptr);
    EXPECT_TRUE(panel->FPaintTimer->Enabled());
    EXPECT_EQ(panel->FPaintTimer->Interval(), 200);
    Doc()->GetImage(u"pending.png", nullptr);  // queued on the image loader
    EXPECT_FALSE(Doc()->AllImagesLoaded());
    Doc()->NeedRepaint = true;
    HP().Advance(400);
    EXPECT_TRUE(panel->FPaintTimer->Enabled());
    gate.Release();
    ASSERT_TRUE(WaitUntil([&] { return Doc()->AllImagesLoaded(); }));
    HP().Advance(200);
    EXPECT_EQ(panel->FPaintTimer->Enabled(), lazy);
  }
}

TEST_F(PanelTest, DestructionWhileSmoothScrollingLeavesTheTicker) {
  Build();
  panel->SetFocus();
  HP().MouseWheel(form.get(), -120, 50, 50);
  EXPECT_EQ(ticker->ProcCount(), 1);
  FreeObject(panel);
  panel = nullptr;
  ticker->Tick();  // would call the freed panel
  EXPECT_EQ(ticker->ProcCount(), 0);
}

// A host may shut the screen surface down before it frees its panels: the
// documents keep their fonts, repaint the same text, rebuild and are freed
// cleanly afterwards (the shared fonts were freed under them).
TEST_F(PanelTest, APanelOutlivesTheScreenSurfaceShutdown) {
  HtCanvasFMXStartup();
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  const String html = u"<body style='margin:0'><p style='font:40px DejaVu Sans'>Wg <u>text</u></p></body>";
  Show(html);
  auto ink = [this] {
    TBitmap* b = Paint();
    int dark = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) dark += (Pixel(*b, x, y) & 0xFF) < 0x80;
    return dark;
  };
  const int before = ink();
  ASSERT_GT(before, 100);
  HtCanvasFMXShutdown();
  EXPECT_EQ(ink(), before);
  Build(html + u" ");  // the old document is freed, a new one measures
  EXPECT_EQ(ink(), before);
  form.reset();
}

// A native control over the document (a form field's overlay) shows only
// while it lies wholly inside the panel's view: scrolled past an edge it
// would cover what surrounds the panel. The panel's own place is not the
// limit for a control of the form beside it.
TEST_F(PanelTest, NativeChildrenShowOnlyInsideTheView) {
  auto* edit = NewObject<TEdit>(form.get());
  edit->SetParent(panel);
  struct Case {
    float X, Y;
    bool Inside;
  } cases[] = {{10, 10, true}, {10, 175, true}, {10, 185, false}, {10, 250, false},
               {-5, 10, false}, {250, 10, false}, {10, -3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    edit->SetBounds(c.X, c.Y, 60, 20);
    EXPECT_EQ(edit->InsideParentClips(), c.Inside);
  }
  auto* beside = NewObject<TEdit>(form.get());
  beside->SetParent(form.get());
  beside->SetBounds(320, 250, 60, 20);
  EXPECT_TRUE(beside->InsideParentClips());
}

}  // namespace

}  // namespace ht::test
