// Typing into the editor in a real window (run under Xvfb with GTK's simple
// input method): keys come from xdotool through the X server, layouts are
// set with setxkbmap, and the text arrives through GTK's input method and
// the key contract.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor/htmledit/htmledit.h"
#include "editor/htmledit/ime.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkime.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "support/engine_startup.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/dom/document.h"

namespace ht::test {

unsigned long GtkWidgetXid(GtkWidget* W);

namespace {

class GtkImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallGtkPlatform()) << "no display";
    StartEngine();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v setxkbmap >/dev/null"), 0)
        << "xdotool and setxkbmap are needed";
    Layout("us");
    form = MakeOwned<TCustomForm>();
    form->SetFormBounds(0, 0, 400, 200);
    form->SetCaption(u"ime-test");
    editor = NewObject<THtmlEditor>(form.get());
    editor->SetCanvasClass(THtCanvasFMX::StaticClass());
    editor->SetBounds(0, 0, 400, 200);
    editor->SetParent(form.get());
    editor->HTML()->SetText(u"<html><body style=\"margin:0;font-size:16px\"><p>&nbsp;</p></body></html>");
    form->Show();
    area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
    ASSERT_TRUE(PumpUntil([&] { return area && gtk_widget_get_mapped(area); }));
    editor->SetFocus();
    auto* window = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
    ASSERT_TRUE(PumpUntil([&] {
      gdk_display_sync(gdk_display_get_default());
      return gdk_window_is_viewable(gtk_widget_get_window(window));
    }));
    const std::string xid = std::to_string(GtkWidgetXid(static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()))));
    Xdo("windowfocus --sync " + xid + " mousemove --window " + xid + " 200 100");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(area); }));
  }
  void TearDown() override {
    form.reset();
    InputState().Reset();
  }
  static void Layout(const std::string& L) { ASSERT_EQ(std::system(("setxkbmap " + L).c_str()), 0); }
  static void Xdo(const std::string& Args) {
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args;
    // Let the server deliver and GTK handle what was sent.
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 20; ++i) PumpUntil([] { return true; });
  }
  String Body() { return editor->Doc()->Body()->InnerHTML(); }
  String Text() { return editor->Doc()->Body()->InnerText(); }
  // Pumps until the body's text is Expected.
  bool TextBecomes(const String& Expected) {
    return PumpUntil([&] { return Text() == Expected; });
  }

  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
  GtkWidget* area = nullptr;
};

TEST_F(GtkImeTest, KeysTypeOneCharacterEachAndFunctionKeysNothing) {
  Xdo("key a shift+a 5 F5 Menu");
  EXPECT_TRUE(TextBecomes(u"aA5")) << StringToUTF8(Body());
}

TEST_F(GtkImeTest, AHexCodeEntryShowsItsMarkedTextAndCommits) {
  // The input method's candidate window stands where the editor says its
  // caret is, in window coordinates, and follows it.
  auto candidateAtCaret = [&](int& X) {
    int y = 0;
    ASSERT_TRUE(GtkImeCursorLocation(form.get(), X, y));
    const TPointD p = form->LocalToAbsolute(editor->GetTargetClausePointF());
    EXPECT_EQ(X, int(p.X));
    EXPECT_EQ(y, int(p.Y));
    // Below the caret's top, at its left edge.
    EXPECT_EQ(X, int(editor->X() + editor->ScaleToScreen(editor->Caret.X)));
    EXPECT_GT(y, int(editor->Y() + editor->ScaleToScreen(editor->Caret.Y)));
  };
  Xdo("key ctrl+shift+u");
  int before = 0;
  candidateAtCaret(before);
  Xdo("key e 9");
  // The entry shows in the document while it is typed.
  EXPECT_TRUE(PumpUntil([&] { return !editor->ImeAdapter()->MarkedText.empty(); }));
  EXPECT_NE(Text().find(u"e9"), String::npos) << StringToUTF8(Text());
  int during = 0;
  candidateAtCaret(during);
  EXPECT_GT(during, before);
  Xdo("key space");
  EXPECT_TRUE(TextBecomes(u"\u00E9")) << StringToUTF8(Body());
  EXPECT_TRUE(editor->ImeAdapter()->MarkedText.empty());
  // Enter ends an entry without a new paragraph.
  Xdo("key ctrl+shift+u");
  Xdo("key e 8 Return");
  EXPECT_TRUE(TextBecomes(u"\u00E9\u00E8")) << StringToUTF8(Body());
  EXPECT_EQ(Body().find(u"</p><p>"), String::npos) << StringToUTF8(Body());
}

TEST_F(GtkImeTest, ADeadKeyComposes) {
  // The international US layout has the acute as a dead key.
  Layout("us -variant intl");
  Xdo("key dead_acute e");
  EXPECT_TRUE(TextBecomes(u"\u00E9")) << StringToUTF8(Body());
}

TEST_F(GtkImeTest, ShortcutsKeepTheirLatinKeysOnACyrillicLayout) {
  Layout("ru,us");
  Xdo("key Cyrillic_ya Cyrillic_ve");
  EXPECT_TRUE(TextBecomes(u"\u044F\u0432")) << StringToUTF8(Body());
  // Ctrl with the physical Z key undoes the typing.
  Xdo("key ctrl+Cyrillic_ya");
  EXPECT_TRUE(PumpUntil([&] { return Text().find(u"\u044F") == String::npos; })) << StringToUTF8(Body());
  // Ctrl with the physical B key toggles bold.
  const bool bold = editor->TextStyle.Bold();
  Xdo("key ctrl+Cyrillic_i");
  EXPECT_TRUE(PumpUntil([&] { return editor->TextStyle.Bold() != bold; }));
}

TEST_F(GtkImeTest, AnEmojiIsOneCharacterOfTwoUnits) {
  // Typed as a code entry: xdotool's scratch key for a character no layout
  // has is unmapped again before GDK reads the press.
  Xdo("key ctrl+shift+u");
  Xdo("key 1 f 6 0 0 space");
  ASSERT_TRUE(TextBecomes(u"\U0001F600")) << StringToUTF8(Body());
  EXPECT_EQ(editor->Caret.CurrentChar, 3);
  Xdo("key BackSpace");
  EXPECT_TRUE(PumpUntil([&] { return Text().find(u"\U0001F600") == String::npos; }));
  EXPECT_EQ(Text().find(String{0xD83D}), String::npos);
  EXPECT_EQ(Text().find(String{0xDE00}), String::npos);
}

TEST_F(GtkImeTest, AltGrTypesAndLeftCtrlAltRunsTheShortcut) {
  Layout("de");
  Xdo("key ISO_Level3_Shift+e");
  EXPECT_TRUE(TextBecomes(u"\u20AC")) << StringToUTF8(Body());
  // No shortcut ran: the text is still there, nothing bold.
  EXPECT_FALSE(editor->TextStyle.Bold());
  Xdo("key ctrl+alt+c");
  EXPECT_TRUE(TextBecomes(u"\u20AC\u00A9")) << StringToUTF8(Body());
}

TEST_F(GtkImeTest, CtrlBackSpaceDeletesThePreviousWord) {
  Xdo("type 'one two'");
  ASSERT_TRUE(TextBecomes(u"one two")) << StringToUTF8(Body());
  Xdo("key ctrl+BackSpace");
  EXPECT_TRUE(PumpUntil([&] { return Text().find(u"two") == String::npos; })) << StringToUTF8(Body());
  EXPECT_NE(Text().find(u"one"), String::npos);
}

TEST_F(GtkImeTest, TheCaretBlinksAsGtkIsSetAndStopsAfterItsTimeout) {
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 200,
               "gtk-cursor-blink-timeout", 1, nullptr);
  EXPECT_EQ(Platform().CaretBlinkInterval(), 100);
  EXPECT_EQ(Platform().CaretBlinkTimeout(), 1000);
  auto* caret = static_cast<TCaret*>(editor->GetObject());
  ASSERT_NE(caret, nullptr);
  caret->SetPos(TPointD{5, 5});
  ASSERT_TRUE(caret->Visible());
  int toggles = 0;
  bool last = caret->BlinkOn();
  EXPECT_TRUE(PumpUntil([&] {
    if (caret->BlinkOn() != last) ++toggles;
    last = caret->BlinkOn();
    return !caret->Blinking();
  }, 5000));
  // Ten half-periods fit in the timeout; then the caret stays shown.
  EXPECT_EQ(toggles, 10);
  EXPECT_TRUE(caret->BlinkOn());
}

}  // namespace
}  // namespace ht::test
