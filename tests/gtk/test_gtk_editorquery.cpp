// The editor's footnote query in a real GTK dialog (run under Xvfb): a
// release on a footnote's marker opens a modal dialog titled "Edit
// footnote" whose entry holds the footnote's text; the answer typed there
// and confirmed becomes the footnote's text in one undo step, and Cancel
// changes nothing.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/htmledit/history.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/interaction/docselection.h"
#include "support/engine.h"

namespace ht::test {
namespace {

// What the dialog showed, and the answer to give it (none: Cancel).
struct TQueryRun {
  std::optional<std::string> Answer;
  std::string Title, Prompt, Preset;
  bool Seen = false;
};

GtkWidget* FindChild(GtkWidget* W, GType Type) {
  return FindWidget(W, [Type](GtkWidget* C) { return G_TYPE_CHECK_INSTANCE_TYPE(C, Type) != FALSE; });
}

// Runs inside the dialog's own loop: reads the dialog, types the answer
// into its entry and presses OK, or presses Cancel.
gboolean AnswerDialog(gpointer Data) {
  auto* run = static_cast<TQueryRun*>(Data);
  GtkWidget* dialog = MappedDialog();
  if (!dialog) return G_SOURCE_CONTINUE;
  run->Seen = true;
  if (const char* t = gtk_window_get_title(GTK_WINDOW(dialog))) run->Title = t;
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  if (GtkWidget* label = FindChild(area, GTK_TYPE_LABEL)) run->Prompt = gtk_label_get_text(GTK_LABEL(label));
  GtkWidget* entry = FindChild(area, GTK_TYPE_ENTRY);
  if (entry) run->Preset = gtk_entry_get_text(GTK_ENTRY(entry));
  if (run->Answer && entry) {
    gtk_entry_set_text(GTK_ENTRY(entry), run->Answer->c_str());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  } else {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  }
  return G_SOURCE_REMOVE;
}

TEST(GtkEditorQuery, FootnoteTextIsEditedInADialog) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(480, 300);
  THtmlEditor* editor = NewObject<THtmlEditor>(form.get());
  editor->SetCanvasClass(THtCanvasFMX::StaticClass());
  editor->SetBounds(0, 0, 480, 300);
  editor->SetParent(form.get());
  form->Show();
  editor->HTML()->SetText(u"<body><p>ab<span style=\"float:footnote\">n &lt; 1</span></p></body>");
  TElement* host = nullptr;
  for (TElement* e = editor->Doc(); e && !host; e = e->NextElement())
    if (e->Tag() == u"span") host = e;
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->After, nullptr);
  // A release with the selection on the footnote's marker.
  auto ask = [&](TQueryRun& Run) {
    editor->Selection()->StartPos = 0;
    editor->Selection()->SetStartElement(static_cast<TElement*>(host->After));
    g_timeout_add(20, AnswerDialog, &Run);
    editor->MouseUp(mbRight, {}, 300, 200);
  };
  TQueryRun cancel;
  ask(cancel);
  ASSERT_TRUE(cancel.Seen);
  EXPECT_EQ(cancel.Title, "Edit footnote");
  EXPECT_EQ(cancel.Prompt, "Footnote text:");
  EXPECT_EQ(cancel.Preset, "n < 1");
  EXPECT_EQ(host->InnerHTML(), u"n &lt; 1");
  EXPECT_EQ(editor->History->Count(), 0);

  TQueryRun answer;
  answer.Answer = "a < b & c";
  ask(answer);
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(host->InnerHTML(), u"a &lt; b &amp; c");
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  for (TElement* e = editor->Doc(); e; e = e->NextElement())
    if (e->Tag() == u"span") {
      EXPECT_EQ(e->InnerHTML(), u"n &lt; 1");
    }
}

}  // namespace
}  // namespace ht::test
