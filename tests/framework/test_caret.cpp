// The caret the core draws over a form, the input state it keeps from the
// routed events, the message hub, and what counts in a scroll box's
// content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "support/bitmap_pixels.h"

namespace ht {
namespace {

THeadlessPlatform& HP() { return HeadlessPlatform(); }

// A headless back end whose carets blink every 500 ms.
class TBlinkingPlatform : public THeadlessPlatform {
 public:
  int CaretBlinkInterval() override { return 500; }
};

struct TFill : TControl {
  using TControl::TControl;
  uint32_t Color = 0;
  void Paint() override {
    Canvas()->FillRect(LocalRect(), 0, 0, AllCorners, 1, TBrush(bkSolid, Color));
  }
};

// A 100 x 60 form: "host" (red) at (10, 10) 60 x 40 owns the caret;
// "cover" (blue) is host's child at (0, 0) 60 x 40, drawn over all of it.
class CaretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeOwned<TCustomForm>();
    form->SetSize(100, 60);
    host = new TFill(form.get());
    host->Color = 0xFFFF0000;
    host->SetBounds(10, 10, 60, 40);
    host->SetParent(form.get());
    cover = new TFill(form.get());
    cover->Color = 0xFF0000FF;
    cover->SetBounds(0, 0, 60, 40);
    cover->SetParent(host);
    caret = NewObject<TCaret>(host);
  }
  uint32_t At(int X, int Y) { return test::Pixel(*HP().PaintForm(form.get()), X, Y); }

  TOwned<TCustomForm> form;
  TFill* host = nullptr;
  TFill* cover = nullptr;
  TCaret* caret = nullptr;
};

TEST_F(CaretTest, DrawnOverTheWholeTreeAtItsControlsPositionInItsColour) {
  EXPECT_EQ(caret->Control(), host);
  EXPECT_FALSE(caret->Visible());
  EXPECT_EQ(At(15, 15), 0xFF0000FFu);  // hidden: the cover shows
  caret->SetPos(TPointD{5, 5});
  caret->SetSize(2, 10);
  caret->SetColor(0xFF00FF00);
  caret->Show();
  TBitmap* s = HP().PaintForm(form.get());
  EXPECT_EQ(test::Pixel(*s, 15, 15), 0xFF00FF00u);
  EXPECT_EQ(test::Pixel(*s, 16, 24), 0xFF00FF00u);
  EXPECT_EQ(test::Pixel(*s, 17, 15), 0xFF0000FFu);  // 2 wide
  EXPECT_EQ(test::Pixel(*s, 15, 25), 0xFF0000FFu);  // 10 high
  // Not a child: the tree is as it was.
  EXPECT_EQ(host->ChildrenCount(), 1);
}

TEST_F(CaretTest, OnlyWhatLiesOnItsShownControlIsDrawn) {
  caret->SetColor(0xFF00FF00);
  caret->SetSize(1, 10);
  caret->Show();
  // Half outside the host's bottom edge: clipped there.
  caret->SetPos(TPointD{5, 35});
  EXPECT_EQ(At(15, 49), 0xFF00FF00u);
  EXPECT_EQ(At(15, 50), 0u);
  // Parked far off (the lowest single-precision value): nothing drawn, no
  // fault.
  caret->SetPos(TPointD{-3.4028234663852886e38, -3.4028234663852886e38});
  EXPECT_EQ(At(10, 10), 0xFF0000FFu);
  caret->SetPos(TPointD{5, 5});
  EXPECT_EQ(At(15, 15), 0xFF00FF00u);
  EXPECT_TRUE(caret->Painted());
  host->SetVisible(false);
  EXPECT_FALSE(caret->Painted());
}

TEST_F(CaretTest, ChangesInsideTheUpdateBracketInvalidateOnceAtTheEnd) {
  caret->Show();
  HP().PaintForm(form.get());
  ASSERT_FALSE(form->HasInvalidRect());
  caret->BeginUpdate();
  caret->BeginUpdate();
  caret->SetPos(TPointD{30, 20});
  caret->SetSize(1, 8);
  caret->EndUpdate();
  EXPECT_FALSE(form->HasInvalidRect());
  caret->EndUpdate();
  // The old place (0, 0, 1, 16 on the host) and the new one.
  EXPECT_EQ(form->InvalidRect(), (TRectD{10, 10, 41, 38}));
  caret->EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(caret->UpdateCount(), 0);
}

TEST_F(CaretTest, HeadlessCaretIsSteady) {
  caret->Show();
  const int timers = HP().ActiveTimerCount();
  HP().Advance(5000);
  EXPECT_TRUE(caret->BlinkOn());
  EXPECT_EQ(HP().ActiveTimerCount(), timers);
}

TEST(CaretBlinkTest, BlinksAtTheBackEndsIntervalRestartingOnChangesButNotWhenReadOnly) {
  TBlinkingPlatform p;
  SetPlatform(&p);
  {
    TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
    form->SetSize(50, 50);
    TCaret* caret = NewObject<TCaret>(form.get());
    EXPECT_EQ(p.ActiveTimerCount(), 0);  // hidden: no timer
    caret->Show();
    EXPECT_EQ(p.ActiveTimerCount(), 1);
    struct TStep {
      const char* What;
      int Ms;
      bool On;
    };
    const TStep steps[] = {{"499 ms", 499, true}, {"500 ms", 1, false}, {"1000 ms", 500, true},
                           {"1500 ms", 500, false}};
    for (const TStep& s : steps) {
      p.Advance(s.Ms);
      EXPECT_EQ(caret->BlinkOn(), s.On) << s.What;
    }
    // A move shows it at once and starts a full period again.
    caret->SetPos(TPointD{3, 3});
    EXPECT_TRUE(caret->BlinkOn());
    p.Advance(499);
    EXPECT_TRUE(caret->BlinkOn());
    p.Advance(1);
    EXPECT_FALSE(caret->BlinkOn());
    caret->SetReadOnly(true);
    EXPECT_TRUE(caret->BlinkOn());
    EXPECT_EQ(p.ActiveTimerCount(), 0);
    p.Advance(2000);
    EXPECT_TRUE(caret->BlinkOn());
    caret->SetReadOnly(false);
    caret->Hide();
    EXPECT_EQ(p.ActiveTimerCount(), 0);
  }
  EXPECT_EQ(p.ActiveTimerCount(), 0);
  SetPlatform(nullptr);
}

// --- input state ---

class TKeyLog : public TControl {
 public:
  using TControl::TControl;
  std::vector<int> Keys;
  bool LeftDownInHandler = true;
  void KeyDown(uint16_t& Key, char16_t&, TShiftState) override { Keys.push_back(Key); }
  void KeyUp(uint16_t& Key, char16_t&, TShiftState) override { Keys.push_back(-Key); }
  void MouseUp(TMouseButton, TShiftState, float, float) override {
    LeftDownInHandler = InputState().LeftButtonDown();
  }
};

TEST(InputStateTest, KeptFromRoutedEventsWithSidesApart) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(50, 50);
  auto* c = new TKeyLog(form.get());
  c->SetBounds(0, 0, 50, 50);
  c->SetParent(form.get());
  c->SetCanFocus(true);
  c->SetFocus();
  InputState().Reset();
  TInputState& st = InputState();
  struct TEvent {
    bool Down;
    uint16_t Key;
    TShiftState Shift;  // before the key, as a real event carries it
    bool Shift_, Ctrl, RightAlt, LeftAlt;
  };
  const TEvent events[] = {
      {true, vkLShift, {}, true, false, false, false},
      {true, vkRShift, {ssShift}, true, false, false, false},
      {false, vkLShift, {ssShift}, true, false, false, false},  // the right one still down
      {false, vkRShift, {ssShift}, false, false, false, false},
      {true, vkRControl, {}, false, true, false, false},
      {true, vkRMenu, {ssCtrl}, false, true, true, false},  // AltGr as Ctrl+Alt
      {true, vkC, {ssCtrl, ssAlt}, false, true, true, false},
      {false, vkRMenu, {ssCtrl, ssAlt}, false, true, false, false},
      {true, vkLMenu, {ssCtrl}, false, true, false, true},
      // A key whose set has no Ctrl and no Alt: their releases went elsewhere.
      {true, vkA, {}, false, false, false, false},
      {true, vkShift, {}, true, false, false, false},  // no side: counts as left
  };
  for (size_t i = 0; i < std::size(events); ++i) {
    const TEvent& e = events[i];
    if (e.Down)
      HP().KeyDown(form.get(), e.Key, 0, e.Shift);
    else
      HP().KeyUp(form.get(), e.Key, 0, e.Shift);
    SCOPED_TRACE(i);
    EXPECT_EQ(st.ShiftDown(), e.Shift_);
    EXPECT_EQ(st.CtrlDown(), e.Ctrl);
    EXPECT_EQ(st.RightAltDown(), e.RightAlt);
    EXPECT_EQ(st.LeftAltDown(), e.LeftAlt);
  }
  EXPECT_TRUE(st.LeftShiftDown());
  EXPECT_FALSE(st.RightShiftDown());
  // Controls see modifiers without their side.
  EXPECT_EQ(c->Keys, (std::vector<int>{vkShift, vkShift, -vkShift, -vkShift, vkControl, vkMenu, vkC,
                                       -vkMenu, vkMenu, vkA, vkShift}));
  // Buttons: down from the press, up already while the release is handled.
  HP().MouseDown(form.get(), mbLeft, 5, 5);
  EXPECT_TRUE(st.LeftButtonDown());
  HP().MouseDown(form.get(), mbRight, 5, 5);
  HP().MouseUp(form.get(), mbLeft, 5, 5);
  EXPECT_FALSE(c->LeftDownInHandler);
  EXPECT_FALSE(st.LeftButtonDown());
  EXPECT_TRUE(st.ButtonDown(mbRight));
  st.Reset();
  EXPECT_FALSE(st.ButtonDown(mbRight));
}

// --- message hub ---

TEST(MessageHubTest, ListenersOfTheClassInOrderAndChangesDuringASend) {
  class TOther : public TMessageBase {};
  TMessageHub hub;
  std::vector<std::string> log;
  int second = 0;
  const int first = hub.Subscribe<TScreenKeyboardMessage>([&](TObject*, const TMessageBase& M) {
    const auto& k = static_cast<const TScreenKeyboardMessage&>(M);
    log.push_back(k.Visible ? "1 shown " + std::to_string(int(k.Bounds.Top)) : "1 hidden");
    // Leaves, and drops the next listener, which is then not called.
    hub.Unsubscribe(second);
    hub.Subscribe<TScreenKeyboardMessage>([&](TObject*, const TMessageBase&) { log.push_back("late"); });
  });
  second = hub.Subscribe<TScreenKeyboardMessage>([&](TObject*, const TMessageBase&) { log.push_back("2"); });
  hub.Subscribe<TMessageBase>([&](TObject* Sender, const TMessageBase&) {
    log.push_back(Sender ? "base with sender" : "base");
  });
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  hub.Send(nullptr, TScreenKeyboardMessage(true, TRectD{0, 300, 400, 500}));
  EXPECT_EQ(log, (std::vector<std::string>{"1 shown 300", "base"}));
  log.clear();
  hub.Unsubscribe(first);
  hub.Unsubscribe(12345);
  TOwned<TCustomForm> sender = MakeOwned<TCustomForm>();
  hub.Send(sender.get(), TScreenKeyboardMessage(false, TRectD{}));
  EXPECT_EQ(log, (std::vector<std::string>{"base with sender", "late"}));
}

TEST(MessageHubTest, ScreenKeyboardSettingIsStored) {
  EXPECT_EQ(ScreenKeyboardShow(), sksSystem);
  for (const TScreenKeyboardShow v : {sksNever, sksAlways, sksSystem}) {
    SetScreenKeyboardShow(v);
    EXPECT_EQ(ScreenKeyboardShow(), v);
  }
  EXPECT_EQ(int(sksNever), 1);
  EXPECT_EQ(int(sksAlways), 2);
}

// --- scroll box content ---

class TFilterBox : public TScrollBox {
 public:
  using TScrollBox::TScrollBox;
  TControl* Refused = nullptr;
  TRectD Bounds() { return DoCalcContentBounds(); }

 protected:
  bool IsAddToContent(TControl* AObject) override { return AObject != Refused; }
};

TEST(ScrollBoxContentTest, ChildrenCountUnlessRefusedButNeverBarsHiddenChildrenOrCarets) {
  TOwned<TFilterBox> box = MakeOwned<TFilterBox>();
  box->SetSize(100, 80);
  auto* tall = new TControl(box.get());
  tall->SetBounds(0, 0, 50, 300);
  tall->SetParent(box.get());
  auto* wide = new TControl(box.get());
  wide->SetBounds(0, 0, 400, 10);
  wide->SetParent(box.get());
  auto* hidden = new TControl(box.get());
  hidden->SetBounds(0, 0, 10, 900);
  hidden->SetVisible(false);
  hidden->SetParent(box.get());
  TCaret* caret = NewObject<TCaret>(box.get());
  caret->SetPos(TPointD{0, 2000});
  caret->Show();
  EXPECT_EQ(box->Bounds().Bottom, 300);
  EXPECT_EQ(box->Bounds().Right, 400);
  box->Refused = wide;
  EXPECT_EQ(box->Bounds().Right, box->ContentLayoutWidth());
  EXPECT_EQ(box->Bounds().Bottom, 300);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(ModalFormTest, ButtonsWithAResultCloseTheFormTheHandlerPlaysTheUser) {
  THeadlessPlatform& hp = HeadlessPlatform();
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(100, 50);
  auto* ok = new TButton(f.get());
  ok->SetParent(f.get());
  ok->SetBounds(0, 0, 50, 20);
  ok->ModalResult = mrOk;
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  struct TCase {
    std::function<void(TCustomForm&)> User;
    TModalResult Expected;
  };
  const TCase cases[] = {
      {[&](TCustomForm& F) { hp.Click(&F, mbLeft, 10, 10); }, mrOk},
      {[](TCustomForm& F) { F.SetModalResult(7); }, 7},
      {[](TCustomForm&) {}, mrCancel},  // nobody answered
      {nullptr, mrCancel},
  };
  for (const TCase& c : cases) {
    hp.OnModal = [&](TCustomForm& F) {
      EXPECT_TRUE(F.Modal());
      EXPECT_TRUE(F.Shown());
      if (c.User) c.User(F);
    };
    EXPECT_EQ(f->ShowModal(), c.Expected);
    EXPECT_FALSE(f->Shown());
    EXPECT_FALSE(f->Modal());
  }
  EXPECT_EQ(clicks, 1);
  hp.OnModal = nullptr;
}

TEST(ChoiceControlsTest, ClicksToggleCheckBoxesAndCheckOneRadioButtonOfItsGroup) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(300, 100);
  auto place = [&](TCheckBox* C, float X) {
    C->SetParent(f.get());
    C->SetBounds(X, 0, 40, 20);
    return C;
  };
  TCheckBox* check = place(new TCheckBox(f.get()), 0);
  auto* r1 = static_cast<TRadioButton*>(place(new TRadioButton(f.get()), 50));
  auto* r2 = static_cast<TRadioButton*>(place(new TRadioButton(f.get()), 100));
  auto* other = static_cast<TRadioButton*>(place(new TRadioButton(f.get()), 150));
  other->GroupName = u"other";
  int changes = 0;
  check->OnChange = [&](TObject*) { ++changes; };
  THeadlessPlatform& hp = HeadlessPlatform();
  hp.Click(f.get(), mbLeft, 5, 5);
  EXPECT_TRUE(check->IsChecked());
  hp.Click(f.get(), mbLeft, 5, 5);
  EXPECT_FALSE(check->IsChecked());
  EXPECT_EQ(changes, 2);
  hp.Click(f.get(), mbLeft, 155, 5);
  hp.Click(f.get(), mbLeft, 55, 5);
  hp.Click(f.get(), mbLeft, 55, 5);  // a checked radio button stays checked
  EXPECT_TRUE(r1->IsChecked());
  hp.Click(f.get(), mbLeft, 105, 5);
  EXPECT_FALSE(r1->IsChecked());
  EXPECT_TRUE(r2->IsChecked());
  EXPECT_TRUE(other->IsChecked());  // another group
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// After the platform's timeout without a change the caret stops blinking,
// shown; a move starts the blinking again.
TEST(CaretBlinkTimeout, StopsShownAndRestartsOnAMove) {
  THeadlessPlatform p;
  p.CaretBlinkMs = 100;
  p.CaretBlinkTimeoutMs = 1000;
  SetPlatform(&p);
  {
    TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
    form->SetSize(50, 50);
    TCaret* caret = NewObject<TCaret>(form.get());
    caret->Show();
    int toggles = 0;
    bool last = caret->BlinkOn();
    for (int ms = 0; ms < 3000; ms += 10) {
      p.Advance(10);
      if (caret->BlinkOn() != last) ++toggles;
      last = caret->BlinkOn();
    }
    // Ten half-periods fit in the timeout; then it rests in view.
    EXPECT_EQ(toggles, 10);
    EXPECT_TRUE(caret->BlinkOn());
    EXPECT_FALSE(caret->Blinking());
    caret->SetPos(TPointD{2, 2});
    EXPECT_TRUE(caret->Blinking());
    p.Advance(100);
    EXPECT_FALSE(caret->BlinkOn());
  }
  SetPlatform(nullptr);
}

// Rows 0..39 show stripes of a page moved up by Shift rows, with a mark
// at the page's rows 30..37; rows 40..59 are a bar that stays.
struct TScrolledStripes : TControl {
  using TControl::TControl;
  int Shift = 0;
  uint32_t Mark = 0xFFFF0000;
  void Paint() override {
    for (int y = 0; y < 40; ++y)
      Canvas()->FillRect(TRectD{0, double(y), Width(), y + 1.0}, 0, 0, AllCorners, 1,
                         TBrush(bkSolid, ((y + Shift) / 4) % 2 ? 0xFF202020u : 0xFFE0E0E0u));
    Canvas()->FillRect(TRectD{50, 30.0 - Shift, 60, 38.0 - Shift}, 0, 0, AllCorners, 1, TBrush(bkSolid, Mark));
    Canvas()->FillRect(TRectD{0, 40, Width(), Height()}, 0, 0, AllCorners, 1, TBrush(bkSolid, 0xFF3050A0u));
  }
};

// The window's own scroll of an area: its rows move in place, the strip
// uncovered is painted, a change still waiting for its paint is painted
// where the scroll took it, and a caret that stays where it is leaves no
// copy at the place the move took its pixels to. The paint after it
// shows what a whole repaint does, and paints much less than the area.
TEST(FormScrollTest, AnAreasRowsMoveAndThePaintAfterIsAWholeRepaints) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(100, 60);
  auto* page = new TScrolledStripes(form.get());
  page->SetBounds(0, 0, 100, 60);
  page->SetParent(form.get());
  TCaret* caret = NewObject<TCaret>(page);
  caret->SetPos(TPointD{20, 10});
  caret->SetSize(2, 10);
  caret->Show();
  HP().PaintForm(form.get());
  // Too far to keep a row: nothing moves.
  EXPECT_FALSE(form->ScrollArea(TRectD{0, 0, 100, 40}, -40));
  EXPECT_FALSE(form->HasInvalidRect());
  page->Mark = 0xFF00C000;
  page->InvalidateRect(TRectD{50, 30, 60, 38});
  const int64_t moved = HP().ScrolledFormArea;
  page->Shift = 8;
  ASSERT_TRUE(form->ScrollArea(TRectD{0, 0, 100, 40}, -8));
  EXPECT_EQ(HP().ScrolledFormArea - moved, 100 * 32);
  double damage = 0;
  for (const TRectD& r : form->InvalidRects()) damage += r.Width() * r.Height();
  EXPECT_LT(damage, 100 * 40 / 3);
  const std::vector<uint32_t> scrolled = test::Pixels(HP().PaintFormDamage(form.get()));
  EXPECT_EQ(scrolled, test::Pixels(HP().PaintForm(form.get())));
}

}  // namespace
}  // namespace ht
