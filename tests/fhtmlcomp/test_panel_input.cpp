// The panel's scroll model, smooth scrolling, zoom and input.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "htmldraw/style/elementstyle.h"
#include "panel_test_util.h"

namespace ht::test {
namespace {

TElement* FindTag(THtDocument* D, StringView Tag) {
  for (THtNode* n = D; n; n = n->NextNode())
    if (SameText(n->Tag(), Tag)) return static_cast<TElement*>(n);
  return nullptr;
}

TEST_F(PanelTest, AShortDocumentNeverScrollsVertically) {
  Build(Tall(100));
  panel->ScrollY(100);
  panel->PageDown();
  EXPECT_EQ(panel->OffsetY, 0);
}

TEST_F(PanelTest, KeysPageScrollAndJumpToTheEnds) {
  Build();
  panel->SetFocus();
  const float last = panel->GetContentHeight() - panel->Height();
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    float Expected;
  } cases[] = {
      {vkEnd, {}, 0},        {vkEnd, {ssCtrl}, last}, {vkHome, {}, last},
      {vkHome, {ssCtrl}, 0}, {vkDown, {}, 10},        {vkDown, {}, 20},
      {vkUp, {}, 10},        {vkNext, {}, 210},       {vkPrior, {}, 10},
  };
  for (const Case& c : cases) {
    HP().KeyDown(form.get(), c.Key, 0, c.Shift);
    EXPECT_EQ(panel->OffsetY, c.Expected) << c.Key;
  }
  // The keyboard can be switched off by derived controls.
  panel->fDisableKeyboard = true;
  HP().KeyDown(form.get(), vkDown);
  EXPECT_EQ(panel->OffsetY, 10);
  // A page is the control height rounded.
  panel->fDisableKeyboard = false;
  panel->SetHeight(200.6f);
  HP().KeyDown(form.get(), vkNext);
  EXPECT_EQ(panel->OffsetY, 211);
}

TEST_F(PanelTest, TheVirtualKeyboardShrinksTheVisibleHeight) {
  Build();
  panel->SetFocus();
  panel->VirtualKeyboardOffset = 50;
  HP().KeyDown(form.get(), vkEnd, 0, {ssCtrl});
  EXPECT_EQ(panel->OffsetY, panel->GetContentHeight() - 150);
}

TEST_F(PanelTest, BarAndTouchDragsMoveOnlyTheAllowedAxes) {
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical);
    panel->ScrollingDirections = vertical ? THtScrollingDirections{hsdVertical} : THtScrollingDirections{hsdHorizontal};
    Build();
    // A touch drag upwards by 40 pixels.
    HP().MouseDown(form.get(), mbLeft, 100, 150);
    HP().MouseMove(form.get(), 100, 110, {ssLeft});
    HP().MouseUp(form.get(), mbLeft, 100, 110);
    EXPECT_EQ(panel->OffsetY, vertical ? 40 : 0);
    // Dragging the vertical bar's thumb down.
    const TRectD t = panel->VScrollBar()->ThumbRect();
    const float bx = 300 - ScrollBarSize / 2;
    HP().MouseDown(form.get(), mbLeft, bx, float(t.Top + 2));
    HP().MouseMove(form.get(), bx, float(t.Top + 52), {ssLeft});
    HP().MouseUp(form.get(), mbLeft, bx, float(t.Top + 52));
    EXPECT_EQ(panel->OffsetY > 40, vertical);
  }
  // On a page wider and taller than the panel a diagonal drag moves the
  // allowed axis alone, and so does each bar.
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical);
    panel->ScrollingDirections = vertical ? THtScrollingDirections{hsdVertical} : THtScrollingDirections{hsdHorizontal};
    Build(u"<body style=\"margin:0\"><div style=\"width:3000px;height:3000px\"></div></body>");
    HP().MouseDown(form.get(), mbLeft, 150, 150);
    HP().MouseMove(form.get(), 110, 110, {ssLeft});
    HP().MouseUp(form.get(), mbLeft, 110, 110);
    EXPECT_EQ(panel->OffsetX, vertical ? 0 : 40);
    EXPECT_EQ(panel->OffsetY, vertical ? 40 : 0);
    const TRectD h = panel->HScrollBar()->ThumbRect();
    const float by = 200 - ScrollBarSize / 2;
    HP().MouseDown(form.get(), mbLeft, float(h.Left + 2), by);
    HP().MouseMove(form.get(), float(h.Left + 52), by, {ssLeft});
    HP().MouseUp(form.get(), mbLeft, float(h.Left + 52), by);
    EXPECT_EQ(panel->OffsetX > 40, !vertical);
    EXPECT_EQ(panel->OffsetY, vertical ? 40 : 0);
  }
}

TEST_F(PanelTest, ADragReleaseFiresNoClick) {
  Show(u"<body style=\"margin:0\"><a href=\"u\">link</a><div style=\"height:1000px\"></div></body>");
  int clicks = 0;
  panel->OnElementClick = [&](TElement*) { ++clicks; };
  HP().MouseDown(form.get(), mbLeft, 10, 10);
  HP().MouseMove(form.get(), 10, 8, {ssLeft});
  HP().MouseUp(form.get(), mbLeft, 10, 8);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(panel->OffsetY, 2);
  // A one-pixel wobble still clicks.
  HP().Advance(1000);
  HP().MouseDown(form.get(), mbLeft, 10, 10);
  HP().MouseMove(form.get(), 10, 9, {ssLeft});
  HP().MouseUp(form.get(), mbLeft, 10, 9);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PanelTest, OneWheelNotchEasesTo120In200MillisecondsOfTickerTime) {
  Build();
  HP().MouseWheel(form.get(), -120, 50, 50);
  EXPECT_EQ(panel->FTargetYOffset, 120);
  EXPECT_EQ(Doc()->Wheels, (std::vector<int>{-40}));
  EXPECT_EQ(ticker->ProcCount(), 1);
  Run(100);
  EXPECT_FLOAT_EQ(panel->OffsetY, 90);
  Run(100);
  EXPECT_EQ(panel->OffsetY, 120);
  EXPECT_FALSE(panel->FInSmoothScroll);
  ticker->Tick();
  EXPECT_EQ(ticker->ProcCount(), 0);
  EXPECT_FALSE(panel->FPaintTimer->Enabled());
  Run(100);
  EXPECT_EQ(panel->OffsetY, 120);
}

TEST_F(PanelTest, ThreeQuickNotchesAimAtTheSumAndEndExactlyThere) {
  for (bool loading : {false, true}) {
    SCOPED_TRACE(loading);
    panel->BackgroundImageLoading = loading;
    TImageGate gate(panel);
    Build();
    if (loading) Doc()->GetImage(u"pending.png", nullptr);
    for (int i = 0; i < 3; ++i) {
      HP().MouseWheel(form.get(), -120, 50, 50);
      Run(20);
    }
    EXPECT_EQ(panel->FTargetYOffset, 360);
    Run(400);
    EXPECT_EQ(panel->OffsetY, 360);
    EXPECT_FALSE(panel->FSubscribedtoAnimation);
    EXPECT_EQ(panel->FPaintTimer->Enabled(), loading);
    if (loading) {
      EXPECT_EQ(panel->FPaintTimer->Interval(), 200);
    }
  }
}

TEST_F(PanelTest, BothAxesOfASmoothScrollArriveOnTheirOwn) {
  Build(u"<body style=\"margin:0\"><div style=\"width:3000px;height:3000px\"></div></body>");
  panel->SetTargetPosition(1000, 10);
  Run(300);
  EXPECT_EQ(panel->OffsetY, 10);
  EXPECT_EQ(panel->OffsetX, 1000);
  EXPECT_FALSE(panel->FInSmoothScroll);
  EXPECT_FALSE(panel->FSubscribedtoAnimation);
}

TEST_F(PanelTest, ZoomByCtrlWheelAndContentScaleStaysInItsLimits) {
  panel->SetContentScale(150);
  EXPECT_EQ(panel->ContentScale(), 1);  // no document: not taken
  Build();
  panel->SetContentScale(150);
  EXPECT_EQ(panel->ContentScale(), 100);
  panel->SetContentScale(0.21f);
  Paint();  // the surface follows the scale
  HP().MouseWheel(form.get(), -120, 50, 50, {ssCtrl});
  EXPECT_EQ(panel->ContentScale(), 0.2f);
  Paint();
  HP().MouseWheel(form.get(), 120, 50, 50, {ssCtrl});
  EXPECT_FLOAT_EQ(panel->ContentScale(), 0.21f);
  panel->AllowScaling = false;
  HP().MouseWheel(form.get(), 120, 50, 50, {ssCtrl});
  EXPECT_FLOAT_EQ(panel->ContentScale(), 0.21f);
}

TEST_F(PanelTest, ScaleFromCenterKeepsTheFocalPoint) {
  panel->ScaleFromCenter = true;
  Build();
  panel->ScrollY(100);
  Paint();
  const float focalY = 80;
  const float before = (panel->OffsetY + focalY) / panel->ContentScale();
  panel->SetScaleAt(2, TPointD{0, focalY});
  EXPECT_EQ(panel->ContentScale(), 2);
  EXPECT_EQ((panel->OffsetY + focalY) / panel->ContentScale(), before);
}

TEST_F(PanelTest, AZoomGestureScalesByTheDistanceRatioWhileTheOffsetsAreLocked) {
  Build();
  panel->ScrollY(100);
  Paint();
  HP().Gesture(form.get(), igiZoom, {gfBegin}, 100, 100, 100);
  EXPECT_TRUE(panel->ScrollLocked);
  HP().Gesture(form.get(), igiZoom, {}, 100, 100, 150);
  EXPECT_EQ(panel->ContentScale(), 1.5f);
  const float y = panel->OffsetY;
  panel->SetViewportPosition(TPointD{0, 7});  // the scroll box moving meanwhile
  EXPECT_EQ(panel->OffsetY, y);
  // A step reporting distance 0 changes nothing.
  HP().Gesture(form.get(), igiZoom, {}, 100, 100, 0);
  EXPECT_EQ(panel->ContentScale(), 1.5f);
  EXPECT_EQ(panel->OffsetY, y);
  HP().Gesture(form.get(), igiZoom, {gfEnd}, 100, 100, 150);
  EXPECT_FALSE(panel->ScrollLocked);
  // A gesture whose first step reports 0 has no start distance at all.
  HP().Gesture(form.get(), igiZoom, {gfBegin}, 100, 100, 0);
  HP().Gesture(form.get(), igiZoom, {}, 100, 100, 0);
  HP().Gesture(form.get(), igiZoom, {}, 100, 100, 80);
  EXPECT_TRUE(std::isfinite(panel->ContentScale()));
  HP().Gesture(form.get(), igiZoom, {gfEnd}, 100, 100, 80);
}

TEST_F(PanelTest, ALinkClickFiresUrlElementAndExtendedClicksInOrder) {
  Show(u"<body><a href=\"u\">link</a></body>");
  TElement* a = FindTag(panel->Doc(), u"a");
  ASSERT_NE(a, nullptr);
  std::vector<std::string> log;
  panel->OnUrlClick = [&](TObject* S) { log.push_back(S == a ? "url" : "url?"); };
  panel->OnElementClick = [&](TElement* S) { log.push_back(S == a ? "element" : "element?"); };
  panel->OnElementClickEx = [&](TElement* S, TMouseButton B, TShiftState) {
    log.push_back(std::string(S == a ? "" : "?") + (B == mbLeft ? "ex left" : "ex right"));
  };
  HP().Click(form.get(), mbLeft, 10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"url", "element", "ex left"}));
  // A right press never reaches the document, so the document reports no
  // click for it; an element reported during a right release goes to
  // OnElementClickEx alone.
  log.clear();
  HP().Advance(1000);
  HP().Click(form.get(), mbRight, 10, 10);
  EXPECT_TRUE(log.empty());
  HP().MouseDown(form.get(), mbRight, 10, 10);
  panel->DoDocumentClick(a);
  HP().MouseUp(form.get(), mbRight, 10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"ex right"}));
}

TEST_F(PanelTest, ARebuildFromAClickHandlerWaitsForTheReleaseToEnd) {
  Show(u"<body><a href=\"u\">link</a></body>");
  const int before = panel->DocumentsMade();
  int clicks = 0;
  panel->OnElementClick = [&](TElement*) {
    ++clicks;
    Build(Tall(300));
    EXPECT_EQ(panel->DocumentsMade(), before);
  };
  HP().Click(form.get(), mbLeft, 10, 10);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(panel->DocumentsMade(), before + 1);
  EXPECT_EQ(panel->GetContentHeight(), 300);
  EXPECT_TRUE(panel->fUrlClickList.empty());
}

TEST_F(PanelTest, AnElementDeletedByAClickHandlerIsNeverReported) {
  Show(u"<body><a href=\"u\">link</a><b>bold</b></body>");
  TElement* a = FindTag(panel->Doc(), u"a");
  TElement* b = FindTag(panel->Doc(), u"b");
  // The document reports the link, then (as a page might) two more.
  TNotifyEvent report = Doc()->OnClick;
  Doc()->OnClick = [&](TObject* S) {
    report(S);
    report(b);
    report(a);
  };
  std::vector<TElement*> clicked;
  panel->OnElementClickEx = [&](TElement* S, TMouseButton, TShiftState) {
    clicked.push_back(S);
    b->Parent()->DeleteChild(b);
    a->Parent()->DeleteChild(a);  // the one being reported goes too
  };
  HP().Click(form.get(), mbLeft, 10, 10);
  EXPECT_EQ(clicked, (std::vector<TElement*>{a}));
  EXPECT_TRUE(panel->fUrlClickList.empty());
}

TEST_F(PanelTest, DoubleClickSelectsTheWordAndAThirdClickSoonAfterTheParagraph) {
  panel->SetEnableSelection(true);
  for (int gap : {100, 600}) {
    SCOPED_TRACE(gap);
    Show(u"<body><p>some words here</p></body>");
    HP().Advance(2000);
    HP().Click(form.get(), mbLeft, 20, 20);
    HP().Advance(100);
    HP().Click(form.get(), mbLeft, 20, 20);
    EXPECT_EQ(panel->Doc()->GetSelectedText(), u"some");
    HP().Advance(gap);
    HP().Click(form.get(), mbLeft, 20, 20);
    if (gap == 100) {
      EXPECT_EQ(panel->Doc()->GetSelectedText(), u"some words here");
    }
    else EXPECT_TRUE(panel->Doc()->Selection->IsEmpty());
  }
}

TEST_F(PanelTest, DraggingBelowTheControlWithSelectionScrollsTenPixelsPerMove) {
  panel->SetEnableSelection(true);
  EXPECT_FALSE(panel->TouchScroll);
  Build();
  HP().MouseDown(form.get(), mbLeft, 50, 50);
  HP().MouseMove(form.get(), 50, 250, {ssLeft});
  HP().MouseMove(form.get(), 50, 260, {ssLeft});
  EXPECT_EQ(panel->OffsetY, 20);
  HP().MouseMove(form.get(), 50, -5, {ssLeft});
  EXPECT_EQ(panel->OffsetY, 10);
  HP().MouseUp(form.get(), mbLeft, 50, -5);
}

TEST_F(PanelTest, LeavingTheControlEndsHoverStates) {
  Show(u"<body style=\"margin:0\"><div id=\"d\">text</div></body>");
  std::vector<std::string> log;
  panel->OnElementEnter = [&](TElement* E) { log.push_back("enter " + StringToUTF8(E->Tag())); };
  panel->OnElementExit = [&](TElement* E) { log.push_back("exit " + StringToUTF8(E->Tag())); };
  HP().MouseMove(form.get(), 10, 8);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "enter div");
  log.clear();
  HP().MouseMove(form.get(), 350, 60);  // outside the panel, inside the form
  EXPECT_NE(std::find(log.begin(), log.end(), "exit div"), log.end());
  EXPECT_EQ(panel->Doc()->HoverElement, nullptr);
  EXPECT_EQ(panel->Doc()->Event->PageX, -10000);
  EXPECT_EQ(panel->Doc()->Event->PageY, -10000);
  // The pointer leaving the window takes the same way.
  HP().MouseMove(form.get(), 10, 8);
  ASSERT_NE(panel->Doc()->HoverElement, nullptr);
  log.clear();
  HP().MouseLeave(form.get());
  EXPECT_NE(std::find(log.begin(), log.end(), "exit div"), log.end());
  EXPECT_EQ(panel->Doc()->HoverElement, nullptr);
  EXPECT_EQ(panel->Doc()->Event->PageX, -10000);
  EXPECT_EQ(panel->Doc()->Event->PageY, -10000);
}

TEST_F(PanelTest, ALongTapOnTextSelectsTheWordAndTracksTheRightMarker) {
  panel->SetEnableSelection(true);  // the document yields selected text only then
  Show(u"<body><p>some words here</p></body>");
  HP().Gesture(form.get(), igiLongTap, {gfBegin, gfEnd}, 60, 20);
  EXPECT_EQ(panel->Doc()->GetSelectedText(), u"words");
  EXPECT_EQ(panel->Doc()->TouchMarkerTracking, tmRight);
  // The release after a long tap ends the tracking instead of a click.
  HP().MouseDown(form.get(), mbLeft, 60, 20);
  panel->fLastGesture = igiLongTap;
  HP().MouseUp(form.get(), mbLeft, 60, 20);
  EXPECT_FALSE(panel->Doc()->TouchMarkerTracking);
}

// With touch input a press on a painted selection handle drags that end of
// the selection instead of starting a new one.
TEST_F(PanelTest, APressOnASelectionHandleTracksIt) {
  panel->SetEnableSelection(true);
  Show(u"<body><p>some words here</p></body>");
  // Switched on for the live document, no rebuild needed.
  const int parses = Doc()->Parses;
  panel->SetTouchEnabled(true);
  EXPECT_TRUE(panel->TouchEnabled());
  EXPECT_TRUE(Doc()->TouchEnabled);
  EXPECT_EQ(Doc()->Parses, parses);
  HP().Gesture(form.get(), igiLongTap, {gfBegin, gfEnd}, 60, 20);
  ASSERT_EQ(panel->Doc()->GetSelectedText(), u"words");
  Paint();  // places the handles
  const TPointF r = panel->Doc()->Selection->RightPoint;
  panel->Doc()->TouchMarkerTracking = tmNone;
  HP().MouseDown(form.get(), mbLeft, r.X, r.Y);
  EXPECT_TRUE(panel->TouchSelectionMode);
  EXPECT_EQ(panel->Doc()->TouchMarkerTracking, tmRight);
  HP().MouseUp(form.get(), mbLeft, r.X, r.Y);
  EXPECT_FALSE(panel->TouchSelectionMode);
  // Far from both handles a press is an ordinary one.
  HP().MouseDown(form.get(), mbLeft, 250, 150);
  EXPECT_FALSE(panel->TouchSelectionMode);
  HP().MouseUp(form.get(), mbLeft, 250, 150);

  // A rebuilt document takes the panel's value; switched off, a press on
  // the handle's place is an ordinary press.
  Show(u"<body><p>some words here</p></body>");
  EXPECT_TRUE(Doc()->TouchEnabled);
  HP().Gesture(form.get(), igiLongTap, {gfBegin, gfEnd}, 60, 20);
  Paint();
  const TPointF r2 = panel->Doc()->Selection->RightPoint;
  panel->Doc()->TouchMarkerTracking = tmNone;
  panel->SetTouchEnabled(false);
  EXPECT_FALSE(Doc()->TouchEnabled);
  HP().MouseDown(form.get(), mbLeft, r2.X, r2.Y);
  EXPECT_FALSE(panel->TouchSelectionMode);
  EXPECT_EQ(panel->Doc()->TouchMarkerTracking, tmNone);
  HP().MouseUp(form.get(), mbLeft, r2.X, r2.Y);
}

TEST_F(PanelTest, ElementsAndTheSelectionScrollIntoView) {
  // The target paragraph's line lies at 616..632 (the 600-pixel block and
  // its 16-pixel margin above it), the document is 2,648 pixels tall.
  panel->SetEnableSelection(true);
  Show(u"<body style=\"margin:0\"><div id=\"top\" style=\"height:600px\">top</div><p id=\"t\">target</p>"
       u"<div style=\"height:2000px\"></div></body>");
  TElement* t = panel->Doc()->GetElementbyId(u"t");
  TElement* top = panel->Doc()->GetElementbyId(u"top");
  ASSERT_TRUE(t && top);
  panel->ScrollIntoView(t);
  EXPECT_EQ(panel->OffsetY, 632 - 200);
  panel->ScrollIntoView(t);  // in view already
  EXPECT_EQ(panel->OffsetY, 632 - 200);
  panel->ScrollIntoTop(t);
  EXPECT_EQ(panel->OffsetY, 616);
  panel->ScrollIntoView(top);
  EXPECT_EQ(panel->OffsetY, 0);
  // The selection: "arg" of the paragraph's text.
  TElement* text = t->GetChild(0);
  TDocSelection* sel = panel->Doc()->Selection;
  sel->StartPos = 2;
  sel->SetStartElement(text);
  sel->EndPos = 5;
  sel->SetEndElement(text);
  panel->ScrollSelectionIntoView();
  EXPECT_EQ(panel->OffsetY, 632 - 200);
  panel->ScrollSelectionIntoCenter();
  EXPECT_EQ(panel->OffsetY, 624 - 100);
  sel->Clear();
  panel->ScrollSelectionIntoView();  // nothing for an empty selection
  panel->ScrollSelectionIntoCenter();
  EXPECT_EQ(panel->OffsetY, 624 - 100);
}

TEST_F(PanelTest, BadInputNeverReachesTheOffsetsOrTheScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Without a document and on a 0 x 0 panel everything is ignored.
  panel->SetSize(0, 0);
  panel->SetFocus();
  HP().KeyDown(form.get(), vkNext);
  HP().MouseWheel(form.get(), -120, 0, 0);
  Build();
  HP().KeyDown(form.get(), vkNext);
  HP().MouseWheel(form.get(), -120, 0, 0);
  Run(300);
  panel->SetSize(300, 200);
  panel->Scroll(nan, inf, true);
  panel->SetTargetPosition(nan, inf);
  panel->SetContentScale(nan);
  panel->SetScaleAt(2, TPointD{nan, 0});
  HP().MouseMove(form.get(), nan, nan, {ssLeft});
  Run(300);
  EXPECT_TRUE(std::isfinite(panel->OffsetX) && std::isfinite(panel->OffsetY));
  EXPECT_EQ(panel->OffsetY, 0);
  EXPECT_EQ(panel->ContentScale(), 1);
}

// A document whose destruction sends the host input (as a page's controls
// going away may): the panel, rebuilding or being freed, has no document
// then and takes none of it.
class TInputOnFreeDocument : public TCountingDocument {
 public:
  using TCountingDocument::TCountingDocument;
  void BeforeDestruction() override {
    if (auto gone = std::exchange(OnGone, nullptr)) gone();
    TCountingDocument::BeforeDestruction();
  }
  std::function<void()> OnGone;
};

TEST_F(PanelTest, InputWhileTheDocumentGoesIsIgnored) {
  panel->DocumentClass = DocumentClassOf<TInputOnFreeDocument>();
  THtPanel* seen = nullptr;
  auto input = [&] {
    seen = panel;
    HP().MouseWheel(form.get(), -120, 50, 50);
    HP().MouseWheel(form.get(), -120, 50, 50, {ssCtrl});
    HP().KeyDown(form.get(), vkNext);
    HP().MouseDown(form.get(), mbLeft, 50, 50);
    HP().MouseMove(form.get(), 50, 10, {ssLeft});
    HP().MouseUp(form.get(), mbLeft, 50, 10);
    HP().Gesture(form.get(), igiZoom, {gfBegin}, 50, 50, 100);
    HP().Gesture(form.get(), igiZoom, {}, 50, 50, 200);
    HP().Gesture(form.get(), igiZoom, {gfEnd}, 50, 50, 200);
    HP().MouseLeave(form.get());
  };
  Show(Tall());
  panel->SetFocus();
  static_cast<TInputOnFreeDocument*>(Doc())->OnGone = input;
  Build(Tall(2000));  // the rebuild frees the first document
  EXPECT_EQ(seen, panel);
  EXPECT_EQ(panel->OffsetY, 0);
  EXPECT_EQ(panel->ContentScale(), 1);
  EXPECT_FALSE(panel->FInSmoothScroll);
  EXPECT_EQ(ticker->ProcCount(), 0);
  EXPECT_EQ(Doc()->Parses, 1);

  // Freed while the document's input arrives: nothing stays subscribed to
  // the ticker that would call the freed panel.
  seen = nullptr;
  static_cast<TInputOnFreeDocument*>(Doc())->OnGone = input;
  FreeObject(panel);
  EXPECT_NE(seen, nullptr);
  panel = nullptr;
  ticker->Tick();
  EXPECT_EQ(ticker->ProcCount(), 0);
  Run(50);
}

// Hovering in and out starts, reverses and replaces transitions on the main
// thread while the process's ticker steps them on its own: no crash, and
// once the ticker is done the box shows the state of the last hover.
TEST_F(PanelTest, HoverTransitionsBesideTheRunningTickerSettleOnTheLastHover) {
  GetAnimationThread()->Disabled = false;
  Show(u"<html><head><style>#b {width: 100px; height: 100px; background-color: red; opacity: 0.5;"
       u" transition: background-color 30ms, opacity 20ms, width 40ms}"
       u" #b:hover {background-color: blue; opacity: 1; width: 150px}</style></head>"
       u"<body style=\"margin:0\"><div id=b>x</div></body></html>");
  TElement* box = nullptr;
  for (THtNode* n = Doc(); n && !box; n = n->NextNode())
    if (auto* e = ObjectAs<TElement>(n); e && !e->IsText() && e->GetAttribute(u"id") == u"b") box = e;
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 150; ++i) {
    const bool in = i % 3 != 0;
    HP().MouseMove(form.get(), in ? 20.0f + static_cast<float>(i % 50) : 250.0f, in ? 50.0f : 150.0f);
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    MainThreadQueue().ProcessQueue();  // the ticker's repaints
  }
  HP().MouseMove(form.get(), 40, 40);
  ASSERT_TRUE(WaitUntil([&] {
    MainThreadQueue().ProcessQueue();
    return Doc()->AnimationList().empty();
  }));
  MainThreadQueue().ProcessQueue();
  uint32_t colour = 0;
  auto* style = static_cast<TElementStyle*>(box->FStyle);
  ASSERT_TRUE(style->GetColorProp(cspBackgroundColor, colour, false, true));
  EXPECT_EQ(colour, 0xFF0000FFu);
  EXPECT_TRUE(box->BaseStyle()->CurrentPC.Contains(pcHover));
  Doc()->CalcSize(300, 200);
  EXPECT_EQ(box->OuterRect.Width(), 150);
}

}  // namespace
}  // namespace ht::test
