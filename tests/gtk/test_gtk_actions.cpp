// The editor actions on the GTK back end (run under Xvfb): a shortcut typed
// on the display reaches its action through the form, the open dialog is
// GTK's file chooser driven by keys, the "Save changes?" box is GTK's
// message dialog, and the symbol picker is a modal window.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/fhteditactions/fhteditactions.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht::test {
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
    editor->fOnAfterAction = [this](THtmlEditor*, TObject*) { ++after; };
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
  unsigned long Xid() {
    auto* w = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
    return gdk_x11_window_get_xid(gtk_widget_get_window(w));
  }

  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
  TActionList* list = nullptr;
  int after = 0;
};

TEST_F(GtkActions, CtrlBOnTheDisplayReachesTheBoldActionThroughTheForm) {
  auto* bold = Add<THtActionFontBold>();
  bold->SetShortCut(ShortCut('B', {ssCtrl}));
  editor->CaretStart();
  Xdotool("xdotool windowfocus --sync " + std::to_string(Xid()) + " key ctrl+b");
  ASSERT_TRUE(PumpUntil([&] { return after > 0; }));
  EXPECT_TRUE(editor->TextStyle.Bold());
  // The idle update after the key shows the state.
  EXPECT_TRUE(PumpUntil([&] { return bold->Checked(); }));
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

// The picker as a user meets it: a modal window; choosing DejaVu Sans, a
// click on the glyph "A" in the grid and a click on OK choose it.
TEST_F(GtkActions, TheSymbolPickerIsModalAndAClickedGlyphIsChosen) {
  THtCharMap map;
  struct TPlay {
    THtCharMap* Map;
    bool Done = false;
    bool WasModal = false;
  } play{&map};
  g_timeout_add(300, [](gpointer Data) -> gboolean {
    auto* p = static_cast<TPlay*>(Data);
    TCustomForm* picker = p->Map->Form();
    if (!picker || !picker->Shown()) return G_SOURCE_CONTINUE;
    p->WasModal = picker->Modal();
    auto* combo = ObjectAs<TComboBox>(picker->FindComponent(u"FontCombo"));
    for (int i = 0; i < combo->Count(); ++i)
      if (combo->Items()[size_t(i)].Text == u"DejaVu Sans") combo->Choose(i);
    THtPanel* grid = p->Map->Map;
    TElement* glyph = nullptr;
    for (TElement* e = grid->Doc(); e && !glyph; e = e->NextElement())
      if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == u"A") glyph = e;
    if (!glyph) return G_SOURCE_CONTINUE;
    const TRectF r = glyph->GetBoundingClientRect();
    float x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    for (TControl* c = grid; c && c != picker; c = c->Parent()) {
      x += c->X();
      y += c->Y();
    }
    auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(picker));
    Button(area, GDK_BUTTON_PRESS, x, y);
    Button(area, GDK_BUTTON_RELEASE, x, y);
    auto* ok = ObjectAs<TButton>(picker->FindComponent(u"OKButton"));
    gtk_button_clicked(GTK_BUTTON(GtkPlatform()->NativeWidget(ok)));
    p->Done = true;
    return G_SOURCE_REMOVE;
  }, &play);
  EXPECT_TRUE(map.ShowModal());
  EXPECT_TRUE(play.Done);
  EXPECT_TRUE(play.WasModal);
  EXPECT_EQ(map.Symbol, u"A");
  EXPECT_EQ(map.SymbolFont, u"DejaVu Sans");
  EXPECT_EQ(map.Form(), nullptr);
}

}  // namespace
}  // namespace ht::test
