// The caret and the keyboard and pointer state on the GTK back end (run
// under Xvfb): modifier keys arrive by side, the caret blinks at GTK's
// rate and is drawn over the window's controls.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "base/threads.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"

namespace ht::test {
namespace {

class TKeys : public TControl {
 public:
  using TControl::TControl;
  std::vector<int> Keys;
  void KeyDown(uint16_t& Key, char16_t&, TShiftState) override { Keys.push_back(Key); }
  void Paint() override {
    Canvas()->FillRect(LocalRect(), 0, 0, AllCorners, 1, TBrush(bkSolid, 0xFFFFFFFF));
  }
};

TEST(GtkInput, SidedModifiersButtonsAndABlinkingCaret) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 800,
               nullptr);
  EXPECT_EQ(Platform().CaretBlinkInterval(), 400);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetFormBounds(20, 20, 120, 80);
  auto* c = new TKeys(form.get());
  c->SetBounds(0, 0, 120, 80);
  c->SetParent(form.get());
  c->SetCanFocus(true);
  c->SetFocus();
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area); }));

  InputState().Reset();
  KeyEvent(area, GDK_KEY_PRESS, GDK_KEY_Shift_R);
  EXPECT_TRUE(InputState().RightShiftDown());
  EXPECT_FALSE(InputState().LeftShiftDown());
  KeyEvent(area, GDK_KEY_PRESS, GDK_KEY_ISO_Level3_Shift, GDK_SHIFT_MASK);
  EXPECT_TRUE(InputState().RightAltDown());
  KeyEvent(area, GDK_KEY_RELEASE, GDK_KEY_ISO_Level3_Shift, GDK_SHIFT_MASK | GDK_MOD1_MASK);
  KeyEvent(area, GDK_KEY_RELEASE, GDK_KEY_Shift_R, GDK_SHIFT_MASK);
  EXPECT_FALSE(InputState().ShiftDown());
  EXPECT_FALSE(InputState().RightAltDown());
  KeyEvent(area, GDK_KEY_PRESS, GDK_KEY_Control_L);
  EXPECT_TRUE(InputState().CtrlDown());
  EXPECT_EQ(c->Keys, (std::vector<int>{vkShift, vkMenu, vkControl}));
  Button(area, GDK_BUTTON_PRESS, 10, 10);
  EXPECT_TRUE(InputState().LeftButtonDown());
  Button(area, GDK_BUTTON_RELEASE, 10, 10);
  EXPECT_FALSE(InputState().LeftButtonDown());

  TCaret* caret = NewObject<TCaret>(c);
  caret->SetPos(TPointD{30, 20});
  caret->SetSize(2, 20);
  caret->Show();
  // The timer runs on GTK's loop: the caret goes off and on again.
  EXPECT_TRUE(PumpUntil([&] { return !caret->BlinkOn(); }));
  EXPECT_TRUE(PumpUntil([&] { return caret->BlinkOn(); }));
  // Drawn in black over the white control in the window's own paint.
  GdkWindow* gw = gtk_widget_get_window(area);
  ASSERT_TRUE(PumpUntil([&] {
    if (!caret->BlinkOn()) return false;
    gdk_window_invalidate_rect(gw, nullptr, FALSE);
    cairo_surface_t* s = gdk_window_create_similar_image_surface(gw, CAIRO_FORMAT_ARGB32, 120, 80, 1);
    cairo_t* cr = cairo_create(s);
    form->PaintOn(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint32_t caretPx = *reinterpret_cast<const uint32_t*>(d + 25 * stride + 31 * 4);
    const uint32_t besidePx = *reinterpret_cast<const uint32_t*>(d + 25 * stride + 40 * 4);
    cairo_surface_destroy(s);
    return caretPx == 0xFF000000u && besidePx == 0xFFFFFFFFu;
  }));
  form->Hide();
}

// Work that keeps coming (a procedure queued again each time it runs, as
// an animation's repaints are on a machine too slow to paint one before
// the next) does not hold ProcessMessages for ever, and a close request
// made inside it ends it at once: the caller gets back and the program
// can end.
TEST(GtkInput, ProcessMessagesReturnsWhileWorkKeepsComing) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  // The stream stops by itself here, so that a pump without a bound fails
  // the test instead of hanging it.
  constexpr int kRunaway = 100000;
  struct TStream {
    int Runs = 0;
    bool Closes = false, Stopped = false;
    void Step() {
      ++Runs;
      if (Closes && Runs == 1) Platform().Terminate();
      if (!Stopped && Runs < kRunaway) MainThreadQueue().Queue([this] { Step(); });
    }
  };
  const struct {
    const char* What;
    bool Closes;
    int MostRuns;  // the bounded rounds and the queue's last drain
  } cases[] = {
      {"a steady stream", false, TGtkPlatform::kProcessMessagesRounds + 1},
      {"a close request inside", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Wake-ups left from before (each runs the empty queue): one round
    // would run them all.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    TStream stream;
    stream.Closes = c.Closes;
    MainThreadQueue().Queue([&stream] { stream.Step(); });
    Platform().ProcessMessages();
    EXPECT_GE(stream.Runs, 1);
    EXPECT_LE(stream.Runs, c.MostRuns);
    stream.Stopped = true;
    MainThreadQueue().ProcessQueue();
  }
}

}  // namespace
}  // namespace ht::test
