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

TEST_F(GtkActions, CtrlBOnTheDisplayReachesTheBoldActionThroughTheForm) {
  auto* bold = Add<THtActionFontBold>();
  bold->SetShortCut(ShortCut('B', {ssCtrl}));
  editor->CaretStart();
  ASSERT_TRUE(PumpUntil([&] { return bold->ShortCut() != 0 && editor->IsFocused(); }));
  // The window takes the display's keyboard, then the key goes in.
  Xdotool("xdotool search --sync --onlyvisible --name ActionsWindow windowfocus --sync; sleep 0.3; "
          "xdotool key ctrl+b");
  ASSERT_TRUE(PumpUntil([&] { return after > 0; }));
  PumpUntil([&] { return false; }, 500);
  // Once, by the bold action; the editor never saw the key as typing.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(lastAction, bold);
  EXPECT_EQ(editor->Doc()->Body()->TextContent(), u"one two");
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

}  // namespace
}  // namespace ht::test
