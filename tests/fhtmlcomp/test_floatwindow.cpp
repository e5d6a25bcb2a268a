// The floating window on the headless back end (DPI 96, one 1920 x 1080
// display): placement near the display's bottom and for tall content, the
// fade-in, hiding when the pointer leaves, the blur-behind answer, and a
// Show from a link click inside the popup itself.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "htutils/colors.h"
#include "panel_test_util.h"

namespace ht::test {
namespace {

class FloatWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FSavedCanvasClass = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();
    TScreen::SetDisplays({TRectD{0, 0, 1920, 1080}});
    TScreen::SetMousePos(TPointD{-5000, -5000});
    HP().BlurBehindAnswer = false;
    fw.reset(NewObject<THtFloatWindow>(nullptr));
  }
  void TearDown() override {
    fw.reset();
    HP().Advance(1);  // the queue frees retired forms
    HP().BlurBehindAnswer = false;
    TScreen::SetMousePos(TPointD{});
    DefaultCanvasClass = FSavedCanvasClass;
  }
  static THeadlessPlatform& HP() { return HeadlessPlatform(); }
  // A block of that height (and 200 px wide).
  static String Block(int Height) {
    return u"<div style=\"width:200px; height:" + IntToStr(Height) + u"px\">x</div>";
  }
  void ShowAt(int X, int Y, const String& Html, THtFloatWindowAnimation A = fwaNone, int W = 300) {
    fw->Show(X, Y, W, 0, Html, nullptr, A);
  }
  // The requested height with Autosize: the content's height + 4.
  int Requested() const { return static_cast<int>(std::ceil(fw->Panel()->Doc()->DocumentHeight)) + 4; }
  // Puts the pointer at a point of the form.
  void PointerAtForm(double X, double Y) {
    TScreen::SetMousePos(TPointD{fw->Form()->Left + X, fw->Form()->Top + Y});
  }

  TOwned<THtFloatWindow> fw;
  const THtCanvasClass* FSavedCanvasClass = nullptr;
};

TEST_F(FloatWindowTest, NearTheBottomTheWindowGoesAboveThePoint) {
  for (int height : {80, 200, 500, 530, 2000}) {
    SCOPED_TRACE(height);
    ShowAt(100, 1000, Block(height));
    const int R = Requested();
    ASSERT_GE(R, 80);
    EXPECT_EQ(fw->UserY, std::max(0, 1000 - (24 + static_cast<int>(std::lround(std::min(R, 540))))));
    EXPECT_EQ(fw->Form()->Top, fw->UserY);
    EXPECT_GE(fw->Form()->Top, 0);
    EXPECT_EQ(fw->Form()->Left, 100);
    EXPECT_TRUE(fw->Form()->Shown());
    EXPECT_EQ(fw->Form()->FormStyle, fstPopup);
  }
  // Low content that fits below the point stays there; so does a point in
  // the display's upper half.
  ShowAt(100, 1000, u"x");
  ASSERT_LT(Requested(), 80);
  EXPECT_EQ(fw->Form()->Top, 1000);
  ShowAt(100, 500, Block(500));
  EXPECT_EQ(fw->Form()->Top, 500);
  // The right edge stays on the display.
  ShowAt(1900, 100, Block(50));
  EXPECT_EQ(fw->Form()->Left + fw->Form()->Width(), 1920);
}

TEST_F(FloatWindowTest, SizesScaleWithTheDPI) {
  ShowAt(100, 1000, Block(100));
  const int h = static_cast<int>(std::ceil(fw->Panel()->Doc()->DocumentHeight));
  const float w96 = fw->Form()->Width();
  fw->SetDPI(192);
  ShowAt(100, 1000, Block(100));
  ASSERT_EQ(static_cast<int>(std::ceil(fw->Panel()->Doc()->DocumentHeight)), h);
  // 48 px above the point plus the doubled requested height.
  EXPECT_EQ(fw->Form()->Top, 1000 - (48 + 2 * (h + 4)));
  EXPECT_EQ(fw->Form()->Height(), 2 * (h + 2));
  EXPECT_EQ(fw->Form()->Width(), 2 * w96);
}

TEST_F(FloatWindowTest, ThePointerMonitorHidesAWindowThePointerStaysAwayFrom) {
  ShowAt(100, 100, Block(50));
  PointerAtForm(10, 10);
  fw->MonitorTimer()->SetEnabled(true);
  HP().Advance(900);
  EXPECT_EQ(fw->State(), fwsVisible);
  // Away for one tick, then the hide delay.
  TScreen::SetMousePos(TPointD{1500, 900});
  HP().Advance(300);
  EXPECT_EQ(fw->State(), fwsVisible);
  HP().Advance(300);
  EXPECT_EQ(fw->State(), fwsHiding);
  HP().Advance(300);
  EXPECT_EQ(fw->State(), fwsHidden);
  EXPECT_FALSE(fw->MonitorTimer()->Enabled());
}

TEST_F(FloatWindowTest, OddPositionsAndSizesStayDefined) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  struct {
    int X, Y, W, H;
  } const cases[] = {{0, 0, 0, 0}, {-50, -50, -100, -100}, {big, big, big, big}, {small, small, small, small},
                     {100, 1079, 5000, 1}, {1919, 1080, 1, 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y) + "," + std::to_string(c.W));
    for (bool autosize : {true, false}) {
      fw->Autosize = autosize;
      fw->Show(c.X, c.Y, c.W, c.H, Block(50), nullptr, fwaNone);
      ASSERT_NE(fw->Form(), nullptr);
      EXPECT_GE(fw->Form()->Top, std::min(c.Y, 0));
      EXPECT_LE(fw->Form()->Left + fw->Form()->Width(), 1920);
      EXPECT_LE(fw->Form()->Height(), 540);
      HP().PaintForm(fw->Form());
    }
  }
}

TEST_F(FloatWindowTest, NewHTMLPlacesTheWindowAgainUnderThePointer) {
  ShowAt(100, 100, Block(50));
  EXPECT_EQ(TrimRight(fw->HTML()), Block(50));
  const float h50 = fw->Form()->Height();
  // The pointer left of and above the window: it moves to 10 px around it.
  TScreen::SetMousePos(TPointD{60, 70});
  fw->SetHTML(Block(150));
  EXPECT_EQ(fw->Form()->Left, 50);
  EXPECT_EQ(fw->Form()->Top, 60);
  EXPECT_EQ(fw->Form()->Height(), h50 + 100);
  // Right of and below it.
  TScreen::SetMousePos(TPointD{1000, 900});
  fw->SetHTML(Block(50));
  EXPECT_EQ(fw->Form()->Left + fw->Form()->Width(), 1000);
  EXPECT_EQ(fw->Form()->Top + fw->Form()->Height(), 910);
  fw->Hide(true);
  EXPECT_EQ(fw->HTML(), u"");
  fw->SetHTML(u"ignored");
}

TEST_F(FloatWindowTest, ContentTallerThanHalfTheDisplayScrollsInAWiderWindow) {
  ShowAt(100, 100, Block(100));
  const float shortWidth = fw->Form()->Width();
  EXPECT_EQ(fw->Form()->Height(), fw->Panel()->Doc()->DocumentHeight + 2);
  EXPECT_FALSE(fw->Panel()->TouchScroll);
  ShowAt(100, 100, Block(2000));
  EXPECT_EQ(fw->Form()->Height(), 540);
  EXPECT_EQ(fw->Form()->Width(), shortWidth + 20);
  EXPECT_TRUE(fw->Panel()->TouchScroll);
}

TEST_F(FloatWindowTest, BlendShowsAfter300MillisecondsAndFadesTo200) {
  ShowAt(100, 100, Block(50), fwaBlend);
  EXPECT_EQ(fw->State(), fwsShowing);
  HP().Advance(299);
  EXPECT_FALSE(fw->Form()->Shown());
  HP().Advance(1);
  EXPECT_TRUE(fw->Form()->Shown());
  EXPECT_EQ(fw->State(), fwsVisible);
  std::vector<int> steps{fw->AlphaBlend()};
  for (int i = 0; i < 12; ++i) {
    HP().Advance(20);
    steps.push_back(fw->AlphaBlend());
  }
  EXPECT_EQ(steps, (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 200, 200, 200}));
  EXPECT_FALSE(fw->FadeTimer()->Enabled());
  EXPECT_TRUE(fw->Form()->Transparency);
  // With the pointer inside when the fade ends: fully opaque.
  ShowAt(100, 100, Block(50), fwaBlend);
  HP().Advance(300);
  PointerAtForm(5, 5);
  HP().Advance(200);
  EXPECT_EQ(fw->AlphaBlend(), 255);
  EXPECT_FALSE(fw->Form()->Transparency);
}

TEST_F(FloatWindowTest, ASecondShowDuringTheDelayIsIgnored) {
  ShowAt(100, 100, u"first", fwaBlend);
  TCustomForm* form = fw->Form();
  HP().Advance(100);
  ShowAt(400, 400, u"second", fwaBlend);
  EXPECT_EQ(fw->Form(), form);
  EXPECT_NE(fw->HTML().find(u"first"), String::npos);
  HP().Advance(200);
  EXPECT_TRUE(form->Shown());
  EXPECT_EQ(form->Left, 100);
}

TEST_F(FloatWindowTest, HideWaitsWhileThePointerIsNearThenHidesAfterItLeaves) {
  int hides = 0;
  fw->OnHide = [&](TObject* S) {
    EXPECT_EQ(S, fw.get());
    ++hides;
  };
  ShowAt(100, 100, Block(50));
  // 20 px outside the window still counts as over it.
  PointerAtForm(-20, 10);
  fw->Hide(false);
  EXPECT_TRUE(fw->HideOnLeave);
  EXPECT_EQ(fw->State(), fwsVisible);
  HP().Advance(1000);
  EXPECT_TRUE(fw->Form()->Shown());
  // The pointer enters the panel, then leaves it for good.
  HP().MouseMove(fw->Form(), 10, 10);
  TScreen::SetMousePos(TPointD{1500, 900});
  HP().MouseLeave(fw->Form());
  EXPECT_EQ(fw->State(), fwsHiding);
  HP().Advance(299);
  EXPECT_TRUE(fw->Form()->Shown());
  HP().Advance(1);
  EXPECT_FALSE(fw->Form()->Shown());
  EXPECT_EQ(fw->State(), fwsHidden);
  EXPECT_EQ(fw->Panel(), nullptr);
  EXPECT_EQ(hides, 1);
  // Far from the window Hide(False) hides 300 ms later.
  ShowAt(100, 100, Block(50));
  fw->Hide(false);
  EXPECT_EQ(fw->State(), fwsHiding);
  HP().Advance(300);
  EXPECT_EQ(fw->State(), fwsHidden);
  // Re-entering during the delay keeps it.
  ShowAt(100, 100, Block(50));
  fw->Hide(false);
  HP().MouseMove(fw->Form(), 10, 10);
  EXPECT_EQ(fw->State(), fwsVisible);
  HP().Advance(1000);
  EXPECT_TRUE(fw->Form()->Shown());
}

TEST_F(FloatWindowTest, TheBackgroundIsTheWindowColourHalfTransparentWithBlur) {
  const uint32_t window = FindSystemColor(u"window");
  ASSERT_EQ(window >> 24, 0xFFu);
  ShowAt(100, 100, u"x");
  EXPECT_FALSE(fw->Acrylic);
  EXPECT_EQ(fw->Panel()->Doc()->DefaultBackgroundColor, window);
  HP().BlurBehindAnswer = true;
  ShowAt(100, 100, u"x");
  EXPECT_TRUE(fw->Acrylic);
  EXPECT_EQ(fw->Panel()->Doc()->DefaultBackgroundColor, (window & 0xFFFFFF) | 0x80000000u);
}

TEST_F(FloatWindowTest, AlphaBlendSwitchesTransparencyOffOnlyWhenOpaque) {
  ShowAt(100, 100, u"x", fwaBlend);
  EXPECT_TRUE(fw->Form()->Transparency);
  fw->SetAlphaBlend(1);
  EXPECT_EQ(fw->AlphaBlend(), 1);
  EXPECT_TRUE(fw->Form()->Transparency);
  fw->SetAlphaBlend(254);
  EXPECT_TRUE(fw->Form()->Transparency);
  fw->SetAlphaBlend(255);
  EXPECT_FALSE(fw->Form()->Transparency);
  EXPECT_EQ(fw->ClienttoScreen(TPoint{3, 4}), (TPoint{103, 104}));
  fw->Hide(true);
  EXPECT_EQ(fw->AlphaBlend(), 255);
}

TEST_F(FloatWindowTest, ALinkInThePopupMayShowTheNextPopup) {
  std::vector<String> clicked;
  fw->OnUrlClick = [&](TElement* E) {
    clicked.push_back(E->GetAttribute(u"href"));
    // Replaces the form whose panel is handling this click.
    ShowAt(300, 300, u"<a href=\"second\">second</a>");
  };
  ShowAt(100, 100, u"<a href=\"first\">first</a>");
  TCustomForm* first = fw->Form();
  HP().PaintForm(first);
  HP().MouseMove(first, 14, 14);
  HP().Click(first, mbLeft, 14, 14);
  EXPECT_EQ(clicked, std::vector<String>{u"first"});
  EXPECT_NE(fw->Form(), first);
  EXPECT_TRUE(fw->Form()->Shown());
  EXPECT_EQ(fw->Form()->Left, 300);
}

// The popup's document is built once, with its styles, and laid out
// twice: for the width asked for (the window's size) and in the window's
// width. Setting the HTML and then the styles had built a second document,
// and each build laid the page out in the form's provisional width.
TEST_F(FloatWindowTest, AShowBuildsTheDocumentOnceWithItsStyles) {
  TOwned<THtDocument> clock(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
  clock->Parse(u"x", heUTF16, 0);
  for (int show = 0; show < 2; ++show) {
    clock->CalcSize(100, 100);
    const uint64_t before = clock->LayoutPass;
    ShowAt(100, 100, Block(50 + show));
    THtDocument* d = fw->Panel()->Doc();
    EXPECT_EQ(fw->Panel()->DocumentsMade(), 1);
    EXPECT_EQ(d->LayoutPass - before, 2u);
    ASSERT_TRUE(d->Body() && d->Body()->FStyle);
    EXPECT_EQ(d->Body()->FStyle->PaddingLeftPx(), 10);
  }
}

// A page shown again unchanged, for the same size, is the page built
// before: the same form and document, not laid out again, placed as a
// fresh window places it. A page changed since it was built (a class, a
// style set without an attribute, its content) or asked for otherwise
// (other HTML, another width) is built anew.
TEST_F(FloatWindowTest, TheSamePageUnchangedShowsAgainWithoutBuilding) {
  const String page = u"<div class=\"a\" style=\"width:150px\">x <b>y</b></div><p>z</p>";
  auto element = [](THtDocument* D, const char16_t* Tag) {
    for (TElement* e = D->NextElement(); e; e = e->NextElement())
      if (e->Tag() == Tag) return e;
    return static_cast<TElement*>(nullptr);
  };
  struct TCase {
    const char* What;
    std::function<void(THtDocument*)> Change;
    String Html;
    int Width;
    bool Kept;
  };
  const TCase cases[] = {
      {"unchanged", nullptr, page, 300, true},
      {"class", [&](THtDocument* D) { element(D, u"div")->AddClass(u"b"); }, page, 300, false},
      {"style", [&](THtDocument* D) { element(D, u"b")->AddCSS(u"color: red", false); }, page, 300, false},
      {"content", [&](THtDocument* D) { element(D, u"p")->SetInnerHTML(u"w"); }, page, 300, false},
      {"html", nullptr, page + u" ", 300, false},
      {"width", nullptr, page, 250, false},
  };
  TOwned<THtDocument> clock(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
  clock->Parse(u"x", heUTF16, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fw.reset(NewObject<THtFloatWindow>(nullptr));
    ShowAt(100, 900, page);
    TCustomForm* form = fw->Form();
    THtPanel* panel = fw->Panel();
    THtDocument* doc = panel->Doc();
    fw->Hide(true);
    if (c.Change) c.Change(doc);
    clock->CalcSize(100, 100);
    const uint64_t before = clock->LayoutPass;
    ShowAt(100, 900, c.Html, fwaNone, c.Width);
    EXPECT_TRUE(fw->Showing());
    EXPECT_TRUE(fw->Form()->Shown());
    EXPECT_EQ(fw->Panel() == panel, c.Kept);
    if (!c.Kept) continue;
    EXPECT_EQ(fw->Form(), form);
    EXPECT_EQ(panel->Doc(), doc);
    EXPECT_EQ(panel->DocumentsMade(), 1);
    EXPECT_LT(doc->LayoutPass, before);
    // Where and how large a new window shows the same page.
    TOwned<THtFloatWindow> fresh(NewObject<THtFloatWindow>(nullptr));
    fresh->Show(100, 900, c.Width, 0, c.Html, nullptr, fwaNone);
    EXPECT_EQ(fw->Form()->Left, fresh->Form()->Left);
    EXPECT_EQ(fw->Form()->Top, fresh->Form()->Top);
    EXPECT_EQ(fw->Form()->Width(), fresh->Form()->Width());
    EXPECT_EQ(fw->Form()->Height(), fresh->Form()->Height());
    EXPECT_EQ(doc->DocumentHeight, fresh->Panel()->Doc()->DocumentHeight);
    EXPECT_EQ(fw->AlphaBlend(), 255);
  }
}

// Windows that keep the pages of windows that went, two at most; none are
// kept once a test ends.
class KeptPagesTest : public FloatWindowTest {
 protected:
  void SetUp() override {
    FloatWindowTest::SetUp();
    THtFloatWindow::SetPagesKept(2);
    clock.reset(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
    clock->Parse(u"x", heUTF16, 0);
  }
  void TearDown() override {
    clock.reset();
    FloatWindowTest::TearDown();
    THtFloatWindow::SetPagesKept(0);
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), 0);
  }
  // The layout counter now (it counts every document's layouts).
  uint64_t LayoutPass() {
    clock->CalcSize(100, 100);
    return clock->LayoutPass;
  }
  // A new window showing Html at (100, 900), in Width.
  void NewWindowShows(const String& Html, int W = 300, THtDocument* MainDoc = nullptr) {
    fw.reset(NewObject<THtFloatWindow>(nullptr));
    fw->Show(100, 900, W, 0, Html, MainDoc, fwaNone);
  }

  TOwned<THtDocument> clock;
};

// A new window asked for the page a window that went had shown, unchanged,
// shows that page: not built or laid out again, placed and sized as a
// fresh window places it, and wired to the new window alone (the handlers
// the old window's caller had set go with it).
TEST_F(KeptPagesTest, ANewWindowShowsThePageAWindowThatWentLeft) {
  const String page = u"<a href=\"u\">link</a><div style=\"width:150px\">x <b>y</b></div>";
  NewWindowShows(page);
  TCustomForm* form = fw->Form();
  THtPanel* panel = fw->Panel();
  THtDocument* doc = panel->Doc();
  int stale = 0;
  panel->OnElementClickEx = [&](TElement*, TMouseButton, TShiftState) { ++stale; };
  fw->OnUrlClick = [&](TElement*) { ++stale; };
  fw.reset();
  EXPECT_EQ(THtFloatWindow::KeptPageCount(), 1);

  const uint64_t before = LayoutPass();
  NewWindowShows(page);
  std::vector<String> clicked;
  fw->OnUrlClick = [&](TElement* E) { clicked.push_back(E->GetAttribute(u"href")); };
  int hidden = 0;
  fw->OnHide = [&](TObject*) { ++hidden; };
  EXPECT_EQ(THtFloatWindow::KeptPageCount(), 0);
  ASSERT_EQ(fw->Form(), form);
  EXPECT_EQ(form->Owner(), fw.get());
  EXPECT_EQ(fw->Panel(), panel);
  EXPECT_EQ(panel->Doc(), doc);
  EXPECT_EQ(panel->DocumentsMade(), 1);
  EXPECT_LT(doc->LayoutPass, before);
  EXPECT_TRUE(form->Shown());

  TOwned<THtFloatWindow> fresh(NewObject<THtFloatWindow>(nullptr));
  fresh->Show(100, 900, 300, 0, page, nullptr, fwaNone);
  ASSERT_NE(fresh->Form(), form);
  EXPECT_EQ(form->Left, fresh->Form()->Left);
  EXPECT_EQ(form->Top, fresh->Form()->Top);
  EXPECT_EQ(form->Width(), fresh->Form()->Width());
  EXPECT_EQ(form->Height(), fresh->Form()->Height());
  EXPECT_EQ(doc->DocumentWidth, fresh->Panel()->Doc()->DocumentWidth);
  EXPECT_EQ(doc->DocumentHeight, fresh->Panel()->Doc()->DocumentHeight);
  EXPECT_EQ(doc->InnerHTML(), fresh->Panel()->Doc()->InnerHTML());
  EXPECT_EQ(fw->AlphaBlend(), 255);
  fresh->Hide(true);

  HP().PaintForm(form);
  HP().MouseMove(form, 14, 14);
  HP().Click(form, mbLeft, 14, 14);
  EXPECT_EQ(clicked, std::vector<String>{u"u"});
  EXPECT_EQ(stale, 0);
  fw->Hide(true);
  EXPECT_EQ(hidden, 1);
}

// What is not kept, or not taken: a page changed before its window went, a
// page built with a main document's handlers, any page while none are to
// be kept; a kept page serves no other HTML or width, and stays kept.
TEST_F(KeptPagesTest, OnlyTheSamePageUnchangedIsTaken) {
  const String page = u"<div class=\"a\">x <b>y</b></div>";
  struct TCase {
    const char* What;
    std::function<void(THtDocument*)> Change;
    bool WithMainDoc;
    int Kept;  // pages kept allowed
    String Html;
    int Width;
    int KeptAfter;  // pages kept once the first window went
    bool Taken;
  };
  const TCase cases[] = {
      {"unchanged", nullptr, false, 2, page, 300, 1, true},
      {"class", [](THtDocument* D) { D->Body()->GetChild(0)->AddClass(u"b"); }, false, 2, page, 300, 0, false},
      {"content", [](THtDocument* D) { D->Body()->SetInnerHTML(u"w"); }, false, 2, page, 300, 0, false},
      {"main document", nullptr, true, 2, page, 300, 0, false},
      {"none kept", nullptr, false, 0, page, 300, 0, false},
      {"other html", nullptr, false, 2, page + u" ", 300, 1, false},
      {"other width", nullptr, false, 2, page, 250, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    THtFloatWindow::SetPagesKept(c.Kept);
    NewWindowShows(page, 300, c.WithMainDoc ? clock.get() : nullptr);
    THtPanel* panel = fw->Panel();
    if (c.Change) c.Change(panel->Doc());
    fw.reset();
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), c.KeptAfter);
    NewWindowShows(c.Html, c.Width);
    EXPECT_EQ(fw->Panel() == panel, c.Taken);
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), c.Taken ? 0 : c.KeptAfter);
    EXPECT_TRUE(fw->Form()->Shown());
    fw.reset();
    THtFloatWindow::SetPagesKept(0);
  }
}

// Telling a page unchanged writes out only the style sheets elements hold
// of their own: one a hundred elements share through their style attribute
// stands by its key. A sheet an element was given without a change to its
// attribute still tells the page changed.
TEST_F(KeptPagesTest, APagesStateWritesOnlyTheSheetsOfItsElementsOwn) {
  String page;
  for (int i = 0; i < 100; ++i) page += u"<span style=\"color:#123456;padding:1px\">" + IntToStr(i) + u"</span>";
  NewWindowShows(page);
  THtPanel* panel = fw->Panel();
  const String built = PanelPageState(panel);
  int64_t written = PageStateSheetsWritten;
  EXPECT_EQ(PanelPageState(panel), built);
  EXPECT_EQ(PageStateSheetsWritten - written, 0);
  // Given a declaration of its own, the first span holds a sheet of its own.
  auto* first = ObjectAs<TElement>(panel->Doc()->Body()->GetChild(0));
  ASSERT_TRUE(first);
  const String html = panel->Doc()->InnerHTML();
  first->AddCSS(u"color:#654321", false);
  ASSERT_EQ(panel->Doc()->InnerHTML(), html);
  written = PageStateSheetsWritten;
  EXPECT_NE(PanelPageState(panel), built);
  EXPECT_EQ(PageStateSheetsWritten - written, 1);
  fw.reset();
  EXPECT_EQ(THtFloatWindow::KeptPageCount(), 0);
}

// At most the count of pages are kept, the oldest dropped first, also
// when the count goes down.
TEST_F(KeptPagesTest, TheOldestPagesGoBeyondTheCount) {
  const char16_t* const pages[] = {u"<p>a</p>", u"<p>b</p>", u"<p>c</p>"};
  std::vector<THtPanel*> panels;
  for (const char16_t* html : pages) {
    NewWindowShows(html);
    panels.push_back(fw->Panel());
    fw.reset();
  }
  EXPECT_EQ(THtFloatWindow::KeptPageCount(), 2);
  auto shows = [](const char16_t* Html) {
    TOwned<THtFloatWindow> w(NewObject<THtFloatWindow>(nullptr));
    w->Show(100, 900, 300, 0, Html, nullptr, fwaNone);
    return w;
  };
  TOwned<THtFloatWindow> a = shows(pages[0]), b = shows(pages[1]), c = shows(pages[2]);
  EXPECT_NE(a->Panel(), panels[0]);
  EXPECT_EQ(b->Panel(), panels[1]);
  EXPECT_EQ(c->Panel(), panels[2]);
  b.reset();
  c.reset();
  THtFloatWindow::SetPagesKept(1);
  EXPECT_EQ(THtFloatWindow::KeptPageCount(), 1);
  b = shows(pages[1]);
  EXPECT_NE(b->Panel(), panels[1]);
  c = shows(pages[2]);
  EXPECT_EQ(c->Panel(), panels[2]);
}

}  // namespace
}  // namespace ht::test
