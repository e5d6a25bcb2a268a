// The main window in the real GTK main loop (run under Xvfb): the table
// handler, pressed through a GTK button, asks in a real dialog; a
// non-integer answer raises the conversion error, which the default
// exception display shows in a message box, and the loop goes on to
// handle the next press.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "demo/mainform.h"
#include "base/numconv.h"
#include "demo/units.h"
#include "editor/htmledit/editor.h"
#include "framework/framework.h"
#include "framework/resources.h"
#include "framework/toolctrls.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"

namespace ht {
void RegisterDemoResources();
}

namespace ht::test {
namespace {

// What the dialogs asked and showed, and the answers still to give.
struct TDialogs {
  std::deque<std::vector<std::string>> Answers;  // one list per query
  std::vector<std::string> QueryTitles, Messages;
  std::vector<std::vector<std::string>> Prompts;
};

void Collect(GtkWidget* W, GType Type, std::vector<GtkWidget*>& Out) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(W, Type)) Out.push_back(W);
  if (!GTK_IS_CONTAINER(W)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(W));
  for (GList* c = children; c; c = c->next) Collect(GTK_WIDGET(c->data), Type, Out);
  g_list_free(children);
}

// Runs inside the dialogs' own loops, as the user: answers a query with
// the next answers and OK, and confirms a message box after reading it.
gboolean AnswerDialogs(gpointer Data) {
  auto* d = static_cast<TDialogs*>(Data);
  GtkWidget* dialog = MappedDialog();
  if (!dialog) return G_SOURCE_CONTINUE;
  if (GTK_IS_MESSAGE_DIALOG(dialog)) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    d->Messages.push_back(text ? text : "");
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_CONTINUE;
  }
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  d->QueryTitles.push_back(title ? title : "");
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  std::vector<GtkWidget*> labels, entries;
  Collect(area, GTK_TYPE_LABEL, labels);
  Collect(area, GTK_TYPE_ENTRY, entries);
  std::vector<std::string> prompts;
  for (GtkWidget* l : labels)  // the buttons' own labels are no prompts
    if (!gtk_widget_get_ancestor(l, GTK_TYPE_BUTTON)) prompts.push_back(gtk_label_get_text(GTK_LABEL(l)));
  d->Prompts.push_back(prompts);
  if (d->Answers.empty()) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_CONTINUE;
  }
  const std::vector<std::string> answers = d->Answers.front();
  d->Answers.pop_front();
  for (size_t i = 0; i < entries.size() && i < answers.size(); ++i)
    gtk_entry_set_text(GTK_ENTRY(entries[i]), answers[i].c_str());
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

String StoredMainForm() {
  std::vector<uint8_t> bytes;
  if (!FindResource(u"MainForm", u"FORM", bytes)) return String();
  return UTF8ToString(std::string(bytes.begin(), bytes.end()));
}

// The main loop's steps: each runs from its own timer tick, so the second
// press is an event the loop handles after the first one's error.
struct TRun {
  TMainForm* Form = nullptr;
  GtkWidget* Button = nullptr;
  int Step = 0;
  int ColsAfterFirstPress = -1;
  bool TimedOut = false;
};

gboolean Drive(gpointer Data) {
  auto* r = static_cast<TRun*>(Data);
  auto* window = static_cast<GtkWidget*>(GtkPlatform()->Window(r->Form));
  if (r->Step == 0 && !(window && gtk_widget_get_mapped(window))) return G_SOURCE_CONTINUE;
  gtk_button_clicked(GTK_BUTTON(r->Button));
  if (r->Step++ == 0) {
    r->ColsAfterFirstPress = r->Form->HtmlEditor1->NewTableCols;
    return G_SOURCE_CONTINUE;
  }
  Application().Terminate();
  return G_SOURCE_REMOVE;
}

TEST(DemoGtkLoop, ANonIntegerTableAnswerIsShownAndTheLoopGoesOn) {
  ASSERT_TRUE(InstallGtkPlatform()) << "runs on an Xvfb server (tools/with-xvfb)";
  StartDemoUnits();
  RegisterDemoResources();
  String expected;
  try {
    StrToInt(u"x");
  } catch (const EConvertError& e) {
    expected = e.Message();
  }
  ASSERT_FALSE(expected.empty());
  {
    TOwned<TMainForm> form(CreateMainForm(StoredMainForm()));
    const int colsBefore = form->HtmlEditor1->NewTableCols;
    // The handler is connected to no control of the window: a button of
    // the test's presses it.
    auto* press = NewObject<TSpeedButton>(form.get());
    press->SetBounds(500, 2, 30, 30);
    press->SetParent(form->ToolBar1);
    TMainForm* f = form.get();
    press->OnClick = [f](TObject* Sender) { f->SpeedButton29Click(Sender); };
    form->Show();
    auto* button = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(press));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(GTK_IS_BUTTON(button));

    TDialogs dialogs;
    dialogs.Answers = {{"x", "2"}, {"4", "2"}};
    TRun run;
    run.Form = f;
    run.Button = button;
    const guint answerer = g_timeout_add(20, AnswerDialogs, &dialogs);
    const guint driver = g_timeout_add(50, Drive, &run);
    // A bound on the wait, never a pass or fail on speed.
    const guint deadline = g_timeout_add_seconds(
        60,
        [](gpointer Data) -> gboolean {
          static_cast<TRun*>(Data)->TimedOut = true;
          Application().Terminate();
          return G_SOURCE_REMOVE;
        },
        &run);
    const size_t shownBefore = Application().ShownExceptions.size();
    Application().Run();
    if (!run.TimedOut) g_source_remove(deadline);
    if (run.Step < 2) g_source_remove(driver);
    g_source_remove(answerer);

    ASSERT_FALSE(run.TimedOut) << "the loop stopped at step " << run.Step;
    // Both presses asked in the real dialog.
    ASSERT_EQ(dialogs.QueryTitles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(dialogs.QueryTitles[i], "Add Table");
      EXPECT_EQ(dialogs.Prompts[i], (std::vector<std::string>{"Columns", "Rows"}));
    }
    // The first answer's error was shown in a message box with the
    // conversion error's message, once, and changed nothing.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0], StringToUTF8(expected));
    ASSERT_EQ(Application().ShownExceptions.size(), shownBefore + 1);
    EXPECT_EQ(Application().ShownExceptions.back().ClassName, u"EConvertError");
    EXPECT_EQ(Application().ShownExceptions.back().Message, expected);
    EXPECT_EQ(run.ColsAfterFirstPress, colsBefore);
    // The loop went on: the second press was handled.
    EXPECT_EQ(f->HtmlEditor1->NewTableCols, 4);
    EXPECT_EQ(f->HtmlEditor1->NewTableRows, 2);
    EXPECT_TRUE(f->HtmlEditor1->TableDrawMode());
    form->Hide();
  }
  StopDemoUnits();
}

}  // namespace
}  // namespace ht::test
