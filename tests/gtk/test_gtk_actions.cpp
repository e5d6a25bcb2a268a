// The editor actions on the GTK back end (run under Xvfb): a shortcut typed
// on the display reaches its action through the form, the open dialog is
// GTK's file chooser driven by keys, and the "Save changes?" box is GTK's
// message dialog.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/fhteditactions/fhteditactions.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "support/engine_startup.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht::test {

unsigned long GtkWidgetXid(GtkWidget* W);

namespace {

// Runs an xdotool script beside the GTK loop (the loop must keep running
// while the display delivers the keys).
void Xdotool(const std::string& Script) {
  const std::string cmd = "sh -c '" + Script + "' >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

class GtkActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallGtkPlatform()) << "no display";
    StartEngine();
    HtCanvasFMXStartup();
    ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
    form = MakeOwned<TCustomForm>();
    form->SetCaption(u"ActionsWindow");
    form->SetFormBounds(10, 10, 500, 300);
    editor = NewObject<THtmlEditor>(form.get());
    editor->SetCanvasClass(THtCanvasFMX::StaticClass());
    editor->SetBounds(0, 0, 500, 300);
    editor->SetParent(form.get());
    editor->HTML()->SetText(u"<p>one two</p>");
    list = NewObject<TActionList>(form.get());
    editor->fOnAfterAction = [this](THtmlEditor*, TObject* A) {
      ++after;
      lastAction = A;
    };
    form->Show();
    auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area); }));
    editor->SetFocus();
  }
  void TearDown() override {
    if (form) form->Hide();
    form.reset();
  }
  template <class T>
  T* Add() {
    T* a = NewObject<T>(form.get());
    a->SetActionList(list);
    a->SetEditor(editor);
    return a;
  }

  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
  TActionList* list = nullptr;
  int after = 0;
  TObject* lastAction = nullptr;
};

TEST_F(GtkActions, CtrlBOnTheDisplayReachesTheBoldActionThroughTheFormAndTypingGoesInBold) {
  auto* bold = Add<THtActionFontBold>();
  bold->SetShortCut(ShortCut('B', {ssCtrl}));
  editor->CaretStart();
  ASSERT_TRUE(PumpUntil([&] { return bold->ShortCut() != 0 && editor->IsFocused(); }));
  // The window takes the display's keyboard, then the keys go in.
  Xdotool("xdotool search --sync --onlyvisible --name ActionsWindow windowfocus --sync; sleep 0.3; "
          "xdotool key ctrl+b");
  ASSERT_TRUE(PumpUntil([&] { return after > 0; }));
  PumpUntil([&] { return false; }, 500);
  // Once, by the bold action; the editor never saw the key as typing.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(lastAction, bold);
  EXPECT_EQ(editor->Doc()->Body()->TextContent(), u"one two");
  EXPECT_TRUE(editor->TextStyle.Bold());
  EXPECT_TRUE(bold->Checked());
  Xdotool("xdotool type --delay 30 xy");
  ASSERT_TRUE(PumpUntil([&] { return editor->Doc()->Body()->TextContent() == u"xyone two"; }))
      << StringToUTF8(editor->Doc()->Body()->InnerHTML());
  // The word at the caret turned bold and the typing went into it.
  EXPECT_EQ(editor->Doc()->Body()->InnerHTML(), u"<p><b>xyone</b> two</p>");
  EXPECT_TRUE(editor->TextStyle.Bold());
}

TEST_F(GtkActions, TheOpenDialogIsGtksFileChooserDrivenByKeys) {
  auto* open = Add<THtFileOpen>();
  const std::string path = std::string(HT_TEST_OUTPUT) + "/gtk-actions-open.htm";
  std::ofstream(path) << "<p>opened by keys</p>";
  Xdotool("xdotool search --sync --onlyvisible --name Open windowfocus --sync; sleep 0.5; xdotool key ctrl+l; "
          "sleep 0.3; xdotool type --delay 20 " + path + "; sleep 0.3; xdotool key Return");
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(StringToUTF8(open->FileName), path);
  EXPECT_EQ(StringToUTF8(editor->CurrentFile), path);
  EXPECT_NE(editor->Doc()->Body()->InnerHTML().find(u"opened by keys"), String::npos);
}

TEST_F(GtkActions, SaveChangesAnsweredNoGoesOnWithTheNewDocument) {
  auto* nw = Add<THtActionNew>();
  Add<THtFileSaveAs>();
  editor->SetModified(true);
  Xdotool("xdotool search --sync --onlyvisible --name Confirm windowfocus --sync; sleep 0.3; xdotool key alt+n");
  ASSERT_TRUE(nw->Execute());
  EXPECT_EQ(editor->HTML()->Text().substr(0, 13), u"<p>&nbsp;</p>");
  EXPECT_EQ(after, 1);
}

// The shown form whose window has the title; nil when none shows.
TCustomForm* ShownForm(const char* Title) {
  GList* all = gtk_window_list_toplevels();
  TCustomForm* f = nullptr;
  for (GList* w = all; w && !f; w = w->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(w->data)) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), Title) == 0)
      f = GtkPlatform()->FormOfWindow(w->data);
  g_list_free(all);
  return f;
}

// Plays the user in the symbol picker while its modal loop runs: once the
// window shows, chooses the font, clicks the glyph's cell on the display
// and then ends it, each click and key sent through the X server.
enum class TPickerEnd { OkButton, EscapeKey };

class TPickerPlayer {
 public:
  TPickerPlayer(const String& Font, const String& Glyph, TPickerEnd End) : FFont(Font), FGlyph(Glyph), FEnd(End) {
    FSource = g_timeout_add(50, [](gpointer P) -> gboolean { return static_cast<TPickerPlayer*>(P)->Tick(); }, this);
  }
  ~TPickerPlayer() {
    if (FSource) g_source_remove(FSource);
  }
  bool Done() const { return FStep == 3; }
  // What the picker's preview showed after the glyph click.
  String Preview;
  std::string Error;

 private:
  gboolean Tick() {
    TCustomForm* f = ShownForm("Symbol");
    if (!f) return Give(G_SOURCE_CONTINUE);
    auto* window = static_cast<GtkWidget*>(GtkPlatform()->Window(f));
    if (!gdk_window_is_viewable(gtk_widget_get_window(window))) return Give(G_SOURCE_CONTINUE);
    auto* map = ObjectAs<THtPanel>(f->FindComponent(u"Map"));
    auto* sym = ObjectAs<THtPanel>(f->FindComponent(u"Sym"));
    auto* combo = ObjectAs<TComboBox>(f->FindComponent(u"FontCombo"));
    if (!map || !sym || !combo) return Fail(f, "the picker lacks its parts");
    const std::string xid = std::to_string(GtkWidgetXid(window));
    if (FStep == 0) {
      for (int i = 0; i < combo->Count(); ++i)
        if (combo->Items()[size_t(i)].Text == FFont) combo->Choose(i);
      FStep = 1;
      return Give(G_SOURCE_CONTINUE);
    }
    if (FStep == 1) {
      TElement* glyph = nullptr;
      for (TElement* e = map->Doc(); e && !glyph; e = e->NextElement())
        if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == FGlyph) glyph = e;
      if (!glyph) return Give(G_SOURCE_CONTINUE);
      // The grid takes the pointer once it has been drawn.
      const TRectF r = glyph->GetBoundingClientRect();
      if (r.Width() <= 0 || !map->Doc()->Flags.Contains(efDrawn)) return Give(G_SOURCE_CONTINUE);
      const TPointD at = map->LocalToAbsolute(TPointD{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
      Click(xid, at);
      FStep = 2;
      return Give(G_SOURCE_CONTINUE);
    }
    // The preview shows the chosen glyph: a button or Escape ends the dialog.
    if (sym->HTML()->Text().empty()) return Give(G_SOURCE_CONTINUE);
    Preview = sym->HTML()->Text();
    if (FEnd == TPickerEnd::EscapeKey) {
      Xdo("windowfocus --sync " + xid + " key Escape");
    } else {
      auto* button = ObjectAs<TButton>(f->FindComponent(u"OKButton"));
      if (!button) return Fail(f, "no OK button");
      Click(xid, button->LocalToAbsolute(TPointD{button->Width() / 2.0, button->Height() / 2.0}));
    }
    FStep = 3;
    FSource = 0;
    return G_SOURCE_REMOVE;
  }
  static void Xdo(const std::string& Args) {
    if (std::system(("xdotool " + Args).c_str()) != 0) ADD_FAILURE() << Args;
  }
  static void Click(const std::string& Xid, const TPointD& P) {
    Xdo("mousemove --window " + Xid + " " + std::to_string(int(P.X)) + " " + std::to_string(int(P.Y)) + " click 1");
  }
  // A picker that never gets that far is cancelled so the test ends.
  gboolean Give(gboolean R) {
    if (++FTicks < 1200) return R;  // a minute: only a hang
    if (TCustomForm* f = ShownForm("Symbol")) return Fail(f, "the picker stopped at step " + std::to_string(FStep));
    Error = "the picker never showed";
    FSource = 0;
    return G_SOURCE_REMOVE;
  }
  gboolean Fail(TCustomForm* F, const std::string& Why) {
    Error = Why;
    F->SetModalResult(mrCancel);
    FSource = 0;
    return G_SOURCE_REMOVE;
  }

  String FFont, FGlyph;
  TPickerEnd FEnd;
  int FStep = 0, FTicks = 0;
  guint FSource = 0;
};

TEST_F(GtkActions, TheSymbolPickerIsAModalWindowWhoseClickedGlyphGoesIn) {
  auto* addChar = Add<THtActionAddChar>();
  // A grid is thousands of cells: the cancelling cases use a smaller font.
  struct TCase {
    const char16_t* Font;
    const char16_t* Glyph;
    TPickerEnd End;
    const char16_t* Expected;
  } cases[] = {
      {u"DejaVu Sans", u"A", TPickerEnd::OkButton,
       u"<p>o<span style=\"font-family: 'DejaVu Sans';\">A</span>ne two</p>"},
      {u"Liberation Mono", u"C", TPickerEnd::EscapeKey, u"<p>one two</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Glyph));
    editor->HTML()->SetText(u"<p>one two</p>");
    TTextElement* text = nullptr;
    for (TElement* e = editor->Doc(); e && !text; e = e->NextElement()) text = ObjectAs<TTextElement>(e);
    ASSERT_NE(text, nullptr);
    editor->CarettoElement(text, 2, true, false);
    after = 0;
    TPickerPlayer player(c.Font, c.Glyph, c.End);
    ASSERT_TRUE(addChar->Execute());
    EXPECT_EQ(player.Error, "");
    EXPECT_TRUE(player.Done());
    EXPECT_NE(player.Preview.find(c.Glyph), String::npos) << StringToUTF8(player.Preview);
    EXPECT_EQ(editor->Doc()->Body()->InnerHTML(), String(c.Expected));
    EXPECT_EQ(after, c.End == TPickerEnd::OkButton ? 1 : 0);
    // The picker's window is gone.
    EXPECT_EQ(ShownForm("Symbol"), nullptr);
  }
}

// The picker's modal window opened and closed twenty times, by its Cancel
// button's result and by the window's close box in turn: each time its
// native widgets go with the window and nothing is left that a later
// picker, or the editor, could reach (under the address sanitizer a freed
// widget or control read on the way is a failure).
TEST_F(GtkActions, TheSymbolPickerOpensAndClosesTwentyTimes) {
  auto* addChar = Add<THtActionAddChar>();
  editor->CaretEnd();
  struct TCloser {
    int Round = 0, Closed = 0;
  } closer;
  for (closer.Round = 0; closer.Round < 20; ++closer.Round) {
    SCOPED_TRACE(closer.Round);
    const guint source = g_timeout_add(
        20, +[](gpointer P) -> gboolean {
          auto* c = static_cast<TCloser*>(P);
          TCustomForm* f = ShownForm("Symbol");
          if (!f) return G_SOURCE_CONTINUE;
          if (c->Round % 2 == 0) {
            f->SetModalResult(mrCancel);
          } else {
            GdkEvent* e = gdk_event_new(GDK_DELETE);
            e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(static_cast<GtkWidget*>(GtkPlatform()->Window(f)))));
            e->any.send_event = TRUE;
            gtk_main_do_event(e);
            gdk_event_free(e);
          }
          ++c->Closed;
          return G_SOURCE_REMOVE;
        },
        &closer);
    EXPECT_TRUE(addChar->Execute());
    if (closer.Closed <= closer.Round) g_source_remove(source);
    EXPECT_EQ(closer.Closed, closer.Round + 1);
    EXPECT_EQ(ShownForm("Symbol"), nullptr);
  }
  EXPECT_EQ(editor->Doc()->Body()->InnerHTML(), u"<p>one two</p>");
}

}  // namespace
}  // namespace ht::test
