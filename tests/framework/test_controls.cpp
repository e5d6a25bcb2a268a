// The control tree and the core's input routing on the headless back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/threads.h"
#include "framework/framework.h"
#include "support/bitmap_pixels.h"

namespace ht {
namespace {

THeadlessPlatform& HP() { return HeadlessPlatform(); }

// A control that logs the input it receives.
class TLogControl : public TControl {
 public:
  TLogControl(TComponent* AOwner, std::vector<std::string>* ALog, const char* AName)
      : TControl(AOwner), Log(ALog), N(AName) {}

  void MouseDown(TMouseButton, TShiftState Shift, float AX, float AY) override {
    Log->push_back(N + (Shift.Contains(ssDouble) ? " down2 " : " down ") + Pt(AX, AY));
  }
  void MouseMove(TShiftState, float AX, float AY) override { Log->push_back(N + " move " + Pt(AX, AY)); }
  void MouseUp(TMouseButton, TShiftState, float AX, float AY) override {
    Log->push_back(N + " up " + Pt(AX, AY));
  }
  void MouseWheel(TShiftState, int WheelDelta, bool& Handled) override {
    Log->push_back(N + " wheel " + std::to_string(WheelDelta));
    Handled = HandlesWheel;
  }
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState) override {
    Log->push_back(N + " key " + std::to_string(Key) + "/" + std::to_string(int(KeyChar)));
  }
  void DoMouseEnter() override { Log->push_back(N + " enter"); }
  void DoMouseLeave() override { Log->push_back(N + " leave"); }
  void CMGesture(TGestureEventInfo& E) override {
    Log->push_back(N + " gesture " + std::to_string(E.GestureID) + (E.Flags.Contains(gfBegin) ? " b" : "") +
                   (E.Flags.Contains(gfEnd) ? " e" : "") + " " + Pt(float(E.LocationX), float(E.LocationY)) +
                   " d" + std::to_string(E.Distance));
  }
  void DragOver(const TDragObject& D, const TPointD& P, TDragOperation& Op) override {
    Log->push_back(N + " dragover " + Pt(float(P.X), float(P.Y)) + " " + StringToUTF8(D.Text));
    Op = doCopy;
  }
  void DragDrop(const TDragObject& D, const TPointD& P) override {
    Log->push_back(N + " drop " + Pt(float(P.X), float(P.Y)) + " " + std::to_string(D.Files.size()));
  }
  void DragEnd() override { Log->push_back(N + " dragend"); }
  void DoEnter() override { Log->push_back(N + " focus"); }
  void DoExit() override { Log->push_back(N + " blur"); }

  static std::string Pt(float X, float Y) {
    return std::to_string(int(X)) + "," + std::to_string(int(Y));
  }

  std::vector<std::string>* Log;
  std::string N;
  bool HandlesWheel = false;
};

// A 200 x 100 form; "outer" at (10, 10) 100 x 80 holds "inner" at (20, 20)
// 50 x 40; "side" at (150, 0) 50 x 100.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeOwned<TCustomForm>();
    form->SetSize(200, 100);
    outer = new TLogControl(form.get(), &log, "outer");
    outer->SetBounds(10, 10, 100, 80);
    outer->SetParent(form.get());
    inner = new TLogControl(form.get(), &log, "inner");
    inner->SetBounds(20, 20, 50, 40);
    inner->SetParent(outer);
    side = new TLogControl(form.get(), &log, "side");
    side->SetBounds(150, 0, 50, 100);
    side->SetParent(form.get());
    HP().SetDoubleClickTime(500);
    HP().SetDoubleClickDistance(4);
  }
  void TearDown() override { form.reset(); }
  std::vector<std::string> Downs() const {
    std::vector<std::string> r;
    for (const std::string& s : log)
      if (s.find(" down") != std::string::npos) r.push_back(s);
    return r;
  }

  std::vector<std::string> log;
  TOwned<TCustomForm> form;
  TLogControl* outer = nullptr;
  TLogControl* inner = nullptr;
  TLogControl* side = nullptr;
};

TEST_F(ControlsTest, PressGoesToTheTopmostControlInLocalCoordinates) {
  HP().MouseDown(form.get(), mbLeft, 35, 35);
  HP().MouseUp(form.get(), mbLeft, 35, 35);
  EXPECT_EQ(log, (std::vector<std::string>{"inner enter", "inner down 5,5", "inner up 5,5"}));
  // A control without HitTest lets the pointer through to its parent.
  log.clear();
  inner->SetHitTest(false);
  HP().Advance(1000);  // not a double click
  HP().MouseDown(form.get(), mbLeft, 35, 35);
  EXPECT_EQ(log, (std::vector<std::string>{"inner leave", "outer enter", "outer down 25,25"}));
}

TEST_F(ControlsTest, AutoCaptureKeepsMovesAndTheReleaseWithThePressedControl) {
  for (bool capture : {true, false}) {
    SCOPED_TRACE(capture);
    log.clear();
    HP().Advance(1000);
    inner->SetAutoCapture(capture);
    HP().MouseDown(form.get(), mbLeft, 35, 35);
    HP().MouseMove(form.get(), 170, 50);
    HP().MouseUp(form.get(), mbLeft, 170, 50);
    HP().MouseLeave(form.get());
    if (capture)
      EXPECT_EQ(log, (std::vector<std::string>{"inner enter", "inner down 5,5", "inner move 140,20",
                                               "inner up 140,20", "inner leave", "side enter",
                                               "side leave"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"inner enter", "inner down 5,5", "inner leave",
                                               "side enter", "side move 20,50", "side up 20,50",
                                               "side leave"}));
  }
}

TEST_F(ControlsTest, WheelBubblesUpTheParentsUntilHandled) {
  EXPECT_FALSE(HP().MouseWheel(form.get(), -120, 35, 35));
  EXPECT_EQ(log, (std::vector<std::string>{"inner wheel -120", "outer wheel -120"}));
  log.clear();
  inner->HandlesWheel = true;
  EXPECT_TRUE(HP().MouseWheel(form.get(), 120, 35, 35));
  EXPECT_EQ(log, (std::vector<std::string>{"inner wheel 120"}));
}

TEST_F(ControlsTest, KeysGoToTheFocusedControl) {
  side->SetCanFocus(true);
  inner->SetCanFocus(true);
  side->SetFocus();
  HP().KeyDown(form.get(), vkDown, 0, {});
  inner->SetFocus();
  HP().KeyDown(form.get(), vkA, u'a', {ssShift});
  // A control that cannot take focus does not get it.
  outer->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"side focus", "side key 40/0", "side blur", "inner focus",
                                           "inner key 65/97"}));
  // Freeing the focused control leaves the form without focus.
  FreeObject(inner);
  EXPECT_EQ(form->Focused(), nullptr);
}

TEST_F(ControlsTest, DoubleClickNeedsTimeAndDistanceAndATripleIsSingleAgain) {
  struct Case {
    const char* Name;
    int64_t Gap;
    float DX;
    TMouseButton Second;
    bool Double;
  } cases[] = {
      {"quick and close", 300, 3, mbLeft, true},
      {"at the time limit", 500, 0, mbLeft, true},
      {"too late", 501, 0, mbLeft, false},
      {"too far", 100, 5, mbLeft, false},
      {"other button", 100, 0, mbRight, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HP().Advance(10000);  // forget earlier presses
    log.clear();
    HP().Click(form.get(), mbLeft, 160, 50);
    HP().Advance(c.Gap);
    HP().Click(form.get(), c.Second, 160 + c.DX, 50);
    const std::vector<std::string> downs = Downs();
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].find("down2") != std::string::npos, c.Double) << downs[1];
  }
  // The press after a double one is single, the next one double again.
  HP().Advance(10000);
  log.clear();
  for (int i = 0; i < 4; ++i) {
    HP().Click(form.get(), mbLeft, 160, 50);
    HP().Advance(100);
  }
  EXPECT_EQ(Downs(), (std::vector<std::string>{"side down 10,50", "side down2 10,50", "side down 10,50",
                                               "side down2 10,50"}));
  // The presses' own times decide, not when they are handled: presses
  // 100 ms apart handled 2 s apart (a busy program) are a double click,
  // and presses of earlier times than the last one never are.
  HP().Advance(10000);
  log.clear();
  for (const int64_t at : {5000, 5100, 3000, 3050}) {
    form->DispatchMouseDown(mbLeft, {}, 160, 50, at);
    form->DispatchMouseUp(mbLeft, {}, 160, 50);
    HP().Advance(2000);
  }
  EXPECT_EQ(Downs(), (std::vector<std::string>{"side down 10,50", "side down2 10,50", "side down 10,50",
                                               "side down2 10,50"}));
}

TEST_F(ControlsTest, DragsFromOtherProgramsGoToTheControlUnderThePoint) {
  const TDragObject text{{}, u"t", String()};
  EXPECT_EQ(HP().DragOver(form.get(), text, 35, 35), doCopy);
  HP().DragOver(form.get(), text, 160, 10);
  HP().Drop(form.get(), TDragObject{{u"/a.png", u"/b.png"}, String(), String()}, 160, 20);
  HP().DragOver(form.get(), text, 15, 15);
  HP().DragLeave(form.get());
  EXPECT_EQ(HP().DragOver(form.get(), text, 500, 500), doNone);
  EXPECT_EQ(log, (std::vector<std::string>{"inner dragover 5,5 t", "inner dragend", "side dragover 10,10 t",
                                           "side drop 10,20 2", "side dragend", "outer dragover 5,5 t",
                                           "outer dragend"}));
  // A plain control takes the operation its handler gives: none without one.
  auto* plain = new TControl(form.get());
  TDragOperation op = doMove;
  plain->DragOver(text, TPointD{1, 1}, op);
  EXPECT_EQ(op, doNone);
  plain->OnDragOver = [](TObject*, const TDragObject&, const TPointD&, TDragOperation& O) { O = doLink; };
  plain->DragOver(text, TPointD{1, 1}, op);
  EXPECT_EQ(op, doLink);
}

TEST(InputQueryTest, HeadlessAnswersTheQueuedTextsOrCancels) {
  std::vector<String> v{u"preset"};
  HP().QueriesAsked.clear();
  EXPECT_FALSE(InputQuery(u"Title", {u"Prompt:"}, v));
  EXPECT_EQ(v, std::vector<String>{u"preset"});
  HP().QueueInputQuery(std::vector<String>{u"answer"});
  HP().QueueInputQuery(std::nullopt);
  EXPECT_TRUE(InputQuery(u"Title", {u"Prompt:"}, v));
  EXPECT_EQ(v, std::vector<String>{u"answer"});
  EXPECT_FALSE(InputQuery(u"Title", {u"Prompt:"}, v));
  ASSERT_EQ(HP().QueriesAsked.size(), 3u);
  EXPECT_EQ(HP().QueriesAsked[1].Values, std::vector<String>{u"preset"});
  EXPECT_EQ(HP().QueriesAsked[2].Caption, u"Title");
}

TEST_F(ControlsTest, GesturesKeepTheirIdsAndStayWithTheControlTheyBeganOn) {
  HP().Gesture(form.get(), igiZoom, {gfBegin}, 35, 35, 100);
  HP().Gesture(form.get(), igiZoom, {}, 170, 50, 150);
  HP().Gesture(form.get(), igiZoom, {gfEnd}, 170, 50, 150);
  HP().Gesture(form.get(), igiLongTap, {gfBegin, gfEnd}, 170, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"inner gesture 259 b 5,5 d100", "inner gesture 259 140,20 d150",
                                           "inner gesture 259 e 140,20 d150", "side gesture 264 b e 20,50 d0"}));
  EXPECT_EQ(igiPan, 260);
}

// A control that paints its whole local rectangle in one colour.
struct TFill : TControl {
  using TControl::TControl;
  uint32_t Color = 0;
  void Paint() override {
    Canvas()->FillRect(TRectD{-1000, -1000, 1000, 1000}, 0, 0, AllCorners, 1, TBrush(bkSolid, Color));
  }
};

TEST_F(ControlsTest, ChildrenPaintClippedAndTranslatedInZOrder) {
  // Each paints its whole local rectangle in a colour; inner is drawn over
  // outer and clipped to its own bounds.
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(40, 20);
  f->SetSceneScale(2);
  auto* a = new TFill(f.get());
  a->Color = 0xFFFF0000;
  a->SetBounds(0, 0, 20, 20);
  a->SetParent(f.get());
  auto* b = new TFill(f.get());
  b->Color = 0xFF0000FF;
  b->SetBounds(5, 5, 10, 10);
  b->SetParent(a);
  TBitmap* s = HP().PaintForm(f.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), 80);
  EXPECT_EQ(s->Height(), 40);
  EXPECT_EQ(test::Pixel(*s, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*s, 12, 12), 0xFF0000FFu);
  EXPECT_EQ(test::Pixel(*s, 29, 29), 0xFF0000FFu);
  EXPECT_EQ(test::Pixel(*s, 31, 31), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*s, 50, 10), 0u);  // outside every control
}

TEST_F(ControlsTest, ADamagePaintRepaintsOnlyWhatWasInvalidated) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(40, 20);
  f->SetSceneScale(2);
  auto* a = new TFill(f.get());
  a->Color = 0xFFFF0000;
  a->SetBounds(0, 0, 40, 20);
  a->SetParent(f.get());
  // The first paint of a form is whole, also as a damage paint.
  TBitmap* s = HP().PaintFormDamage(f.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(test::Pixel(*s, 70, 30), 0xFFFF0000u);
  // A change nobody invalidated does not show; then only the invalidated
  // rectangle (form units: device pixels 20..40 at scale 2) is repainted.
  a->Color = 0xFF0000FF;
  s = HP().PaintFormDamage(f.get());
  EXPECT_EQ(test::Pixel(*s, 30, 10), 0xFFFF0000u);
  a->InvalidateRect(TRectD{10, 0, 20, 20});
  s = HP().PaintFormDamage(f.get());
  EXPECT_EQ(test::Pixel(*s, 19, 10), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(*s, 20, 10), 0xFF0000FFu);
  EXPECT_EQ(test::Pixel(*s, 39, 30), 0xFF0000FFu);
  EXPECT_EQ(test::Pixel(*s, 40, 10), 0xFFFF0000u);
  // Nothing invalidated since: nothing changes.
  a->Color = 0xFF00FF00;
  s = HP().PaintFormDamage(f.get());
  EXPECT_EQ(test::Pixel(*s, 30, 10), 0xFF0000FFu);
}

// Children painted by a damage paint: those that reach the damaged
// rectangle, not those beside it or out of their parent's view (a long
// document's host controls stand mostly there); the pixels are a whole
// paint's.
TEST_F(ControlsTest, ADamagePaintPaintsTheChildrenItReaches) {
  struct TCounted : TFill {
    using TFill::TFill;
    int Paints = 0;
    void Paint() override {
      ++Paints;
      TFill::Paint();
    }
  };
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(100, 40);
  auto* view = new TFill(f.get());
  view->Color = 0xFFFFFFFF;
  view->SetBounds(0, 0, 100, 40);
  view->SetParent(f.get());
  // Ten of 10 x 10 in the view, two below it and two to its left.
  std::vector<TCounted*> kids;
  const struct {
    float X, Y;
  } places[] = {{0, 0}, {10, 0}, {20, 10}, {30, 20}, {40, 30}, {50, 0}, {60, 10}, {70, 20}, {80, 30}, {90, 0},
                {0, 40}, {50, 1000}, {-10, 0}, {-5000, 20}};
  for (const auto& p : places) {
    auto* k = new TCounted(f.get());
    k->Color = 0xFF000000 | static_cast<uint32_t>(kids.size() * 0x111111);
    k->SetBounds(p.X, p.Y, 10, 10);
    k->SetParent(view);
    kids.push_back(k);
  }
  HP().PaintForm(f.get());
  auto paints = [&] {
    std::string s;
    for (TCounted* k : kids) s += std::to_string(k->Paints);
    return s;
  };
  // The whole paint paints those in the view.
  EXPECT_EQ(paints(), "11111111110000");
  // The damage (20..45 x 5..31) reaches the third, fourth and fifth (its
  // top row).
  for (TCounted* k : kids) k->Color ^= 0x00FFFFFF;
  view->InvalidateRect(TRectD{20, 5, 45, 31});
  TBitmap* s = HP().PaintFormDamage(f.get());
  EXPECT_EQ(paints(), "11222111110000");
  const std::vector<uint32_t> damaged = test::Pixels(s);
  // The same pixels as a whole paint of the same controls, within the
  // damage; outside it the old colours stay.
  for (TCounted* k : kids) k->Color ^= 0x00FFFFFF;
  const std::vector<uint32_t> old = test::Pixels(HP().PaintForm(f.get()));
  for (TCounted* k : kids) k->Color ^= 0x00FFFFFF;
  const std::vector<uint32_t> whole = test::Pixels(HP().PaintForm(f.get()));
  ASSERT_EQ(damaged.size(), whole.size());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      const size_t i = static_cast<size_t>(y * 100 + x);
      const bool in = x >= 20 && x < 45 && y >= 5 && y < 31;
      EXPECT_EQ(damaged[i], in ? whole[i] : old[i]) << x << "," << y;
    }
}

// Damage apart (an edited band and a scroll bar) repaints each piece and
// nothing between them; damage that overlaps is one rectangle, their
// bounds.
TEST_F(ControlsTest, DamageApartRepaintsNothingBetween) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(40, 20);
  auto* a = new TFill(f.get());
  a->Color = 0xFFFF0000;
  a->SetBounds(0, 0, 40, 20);
  a->SetParent(f.get());
  HP().PaintFormDamage(f.get());
  a->Color = 0xFF0000FF;
  a->InvalidateRect(TRectD{0, 0, 5, 20});
  a->InvalidateRect(TRectD{30, 0, 34, 8});
  a->InvalidateRect(TRectD{32, 6, 40, 20});
  EXPECT_EQ(f->InvalidRects().size(), 2u);
  const TRectD u = f->InvalidRect();
  EXPECT_EQ(u.Left, 0);
  EXPECT_EQ(u.Right, 40);
  TBitmap* s = HP().PaintFormDamage(f.get());
  const struct {
    int X, Y;
    uint32_t Color;
  } pixels[] = {{2, 10, 0xFF0000FFu}, {20, 10, 0xFFFF0000u}, {31, 2, 0xFF0000FFu},
                {31, 15, 0xFF0000FFu}, {38, 15, 0xFF0000FFu}, {10, 2, 0xFFFF0000u}, {28, 10, 0xFFFF0000u}};
  for (const auto& p : pixels) EXPECT_EQ(test::Pixel(*s, p.X, p.Y), p.Color) << p.X << "," << p.Y;
  EXPECT_TRUE(f->InvalidRects().empty());
}

// What a control invalidates is clipped to its parents' bounds: a child
// out of its parent's view asks for no paint, one half out for its part
// in view (the form's damage is the union of all it was asked).
TEST_F(ControlsTest, AnInvalidationReachesTheFormClippedToTheParents) {
  const struct {
    TRectD Child;       // in the view's coordinates
    const char* Damage;  // on the form; "" none
  } cases[] = {
      {{0, 0, 10, 10}, "10,5-20,15"},
      {{45, 15, 55, 25}, "55,20-60,25"},
      {{-5000, 0, -4990, 10}, ""},
      {{0, 1000, 10, 1010}, ""},
      {{-5, -5, 100, 100}, "10,5-60,25"},
  };
  for (const auto& c : cases) {
    TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
    f->SetSize(100, 40);
    auto* view = new TFill(f.get());
    view->SetBounds(10, 5, 50, 20);
    view->SetParent(f.get());
    auto* child = new TFill(f.get());
    child->SetBounds(c.Child.Left, c.Child.Top, c.Child.Width(), c.Child.Height());
    child->SetParent(view);
    HP().PaintForm(f.get());
    ASSERT_FALSE(f->HasInvalidRect());
    child->InvalidateRect(child->LocalRect());
    std::string damage;
    if (f->HasInvalidRect()) {
      const TRectD r = f->InvalidRect();
      damage = std::to_string(int(r.Left)) + "," + std::to_string(int(r.Top)) + "-" + std::to_string(int(r.Right)) +
               "," + std::to_string(int(r.Bottom));
    }
    EXPECT_EQ(damage, c.Damage) << c.Child.Left << "," << c.Child.Top;
  }
}

TEST(StdCtrlsTest, EditTakesTypedKeysAndButtonClicksOnARelease) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(200, 100);
  auto* edit = new TEdit(f.get());
  edit->SetBounds(10, 10, 100, 24);
  edit->SetParent(f.get());
  auto* button = new TButton(f.get());
  button->SetBounds(10, 50, 80, 24);
  button->SetParent(f.get());
  int changes = 0, clicks = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  button->OnClick = [&](TObject*) { ++clicks; };
  HeadlessPlatform().Advance(1000);
  HeadlessPlatform().Click(f.get(), mbLeft, 20, 20);  // focuses the edit
  for (char16_t c : std::u16string(u"ab\U0001F600"))
    HeadlessPlatform().KeyDown(f.get(), c < 0x80 ? uint16_t(vkA + (c - u'a')) : 0, c);
  HeadlessPlatform().KeyDown(f.get(), vkBack, 0);
  HeadlessPlatform().KeyDown(f.get(), vkC, u'c', {ssCtrl});  // a shortcut types nothing
  EXPECT_EQ(edit->Text(), u"ab");
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(edit->NativeKind(), nkEdit);
  // A press on the button and a release outside it is no click.
  HeadlessPlatform().MouseDown(f.get(), mbLeft, 20, 60);
  HeadlessPlatform().MouseUp(f.get(), mbLeft, 150, 60);
  HeadlessPlatform().Advance(1000);
  HeadlessPlatform().Click(f.get(), mbLeft, 20, 60);
  EXPECT_EQ(clicks, 1);
}

TEST(ComponentTest, OwnerFreesOwnedAndFindsByName) {
  TOwned<TComponent> owner = MakeOwned<TComponent>();
  auto* a = new TComponent(owner.get());
  a->SetName(u"First");
  auto* b = new TComponent(owner.get());
  b->SetName(u"Second");
  EXPECT_EQ(owner->FindComponent(u"second"), b);
  EXPECT_EQ(owner->FindComponent(u"third"), nullptr);
  FreeObject(a);
  EXPECT_EQ(owner->ComponentCount(), 1);
  // Loaded runs once loading ends, owned components first.
  struct TL : TComponent {
    using TComponent::TComponent;
    std::vector<std::string>* Log = nullptr;
    std::string N;
    void Loaded() override { Log->push_back(N); }
  };
  std::vector<std::string> log;
  auto* p = NewObject<TL>();
  p->Log = &log;
  p->N = "parent";
  auto* c = new TL(p);
  c->Log = &log;
  c->N = "child";
  p->BeginLoading();
  EXPECT_TRUE(c->Loading());
  p->EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"child", "parent"}));
  FreeObject(p);  // frees c; the sanitizer build catches a leak or double free
}

TEST(TimerTest, FakeClockFiresTimersInTimeOrderAndDrainsTheQueue) {
  std::vector<std::string> log;
  TOwned<TTimer> a = MakeOwned<TTimer>();
  a->SetInterval(30);
  a->OnTimer = [&](TObject*) {
    log.push_back("a" + std::to_string(HP().NowMs() % 1000));
    MainThreadQueue().Queue([&] { log.push_back("queued"); });
  };
  TOwned<TTimer> b = MakeOwned<TTimer>();
  b->SetInterval(20);
  int bFired = 0;
  b->OnTimer = [&](TObject*) {
    log.push_back("b" + std::to_string(HP().NowMs() % 1000));
    if (++bFired == 3) b->SetEnabled(false);
  };
  // At equal times the timer enabled first fires first.
  const int64_t t0 = HP().NowMs();
  HP().Advance(1000 - t0 % 1000);  // to a whole second
  log.clear();
  bFired = 0;
  a->SetEnabled(false);
  a->SetEnabled(true);
  b->SetEnabled(false);
  b->SetEnabled(true);
  const TStopwatch sw = TStopwatch::StartNew();
  HP().Advance(70);
  EXPECT_EQ(log, (std::vector<std::string>{"b20", "a30", "queued", "b40", "a60", "queued", "b60"}));
  EXPECT_EQ(sw.ElapsedMilliseconds(), 70);
  HP().Advance(30);
  EXPECT_EQ(log.back(), "queued");  // a90; b stopped itself
}

class TTestBox : public TScrollBox {
 public:
  using TScrollBox::TScrollBox;
  TRectD Content{0, 0, 80, 1000};
  std::vector<TPointD> Changes;
  int VDrags = 0;

 protected:
  TRectD DoCalcContentBounds() override { return Content; }
  void ViewportPositionChange(const TPointD& O, const TPointD& N, bool C) override {
    TScrollBox::ViewportPositionChange(O, N, C);
    Changes.push_back(N);
  }
  void VScrollChange() override {
    ++VDrags;
    TScrollBox::VScrollChange();
  }
};

TEST(ScrollBoxTest, OwnPositionsAreUnclampedOnlyBarDragsAreHeldToTheRange) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(200, 100);
  auto* box = new TTestBox(f.get());
  box->SetParent(f.get());
  box->SetBounds(0, 0, 100, 100);
  box->RealignContent();
  EXPECT_TRUE(box->VScrollBar()->Visible());
  EXPECT_FALSE(box->HScrollBar()->Visible());
  EXPECT_EQ(box->ContentLayoutWidth(), 100 - ScrollBarSize);
  // A position the control sets itself: negative and past the end alike.
  box->SetViewportPosition(TPointD{0, -40});
  box->SetViewportPosition(TPointD{0, 5000});
  EXPECT_EQ(box->ViewportPosition().Y, 5000);
  EXPECT_EQ(box->VDrags, 0);
  // Dragging the bar's thumb to the very bottom stops at 1000 - 100.
  box->SetViewportPosition(TPointD{0, 0});
  const TRectD t = box->VScrollBar()->ThumbRect();
  const float bx = 100 - ScrollBarSize / 2;
  HeadlessPlatform().MouseDown(f.get(), mbLeft, bx, float(t.Top + 2));
  HeadlessPlatform().MouseMove(f.get(), bx, 400);
  HeadlessPlatform().MouseUp(f.get(), mbLeft, bx, 400);
  EXPECT_EQ(box->ViewportPosition().Y, 900);
  EXPECT_GT(box->VDrags, 0);
  EXPECT_EQ(box->Changes.back().Y, 900);
}

TEST(ScrollBoxTest, PanGestureScrollsTrackedAxesAndDecaysAfterRelease) {
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  f->SetSize(100, 100);
  auto* box = new TTestBox(f.get());
  box->Content = TRectD{0, 0, 1000, 1000};
  box->SetParent(f.get());
  box->SetBounds(0, 0, 100, 100);
  box->RealignContent();
  box->AniCalculations()->TouchTracking = TTouchTracking{ttVertical};
  HeadlessPlatform().Gesture(f.get(), igiPan, {gfBegin}, 50, 80);
  HeadlessPlatform().Advance(10);
  HeadlessPlatform().Gesture(f.get(), igiPan, {}, 40, 60);
  EXPECT_EQ(box->ViewportPosition().X, 0);  // horizontal not tracked
  EXPECT_EQ(box->ViewportPosition().Y, 20);
  HeadlessPlatform().Advance(10);
  HeadlessPlatform().Gesture(f.get(), igiPan, {gfEnd}, 40, 50);
  EXPECT_EQ(box->ViewportPosition().Y, 30);
  EXPECT_TRUE(box->AniCalculations()->Moving());
  HeadlessPlatform().Advance(100);
  const double after100 = box->ViewportPosition().Y;
  EXPECT_GT(after100, 30);
  HeadlessPlatform().Advance(10000);
  EXPECT_FALSE(box->AniCalculations()->Moving());
  EXPECT_LE(box->ViewportPosition().Y, 900);  // the motion stays inside the content
  EXPECT_GT(box->ViewportPosition().Y, after100);
}

}  // namespace
}  // namespace ht
