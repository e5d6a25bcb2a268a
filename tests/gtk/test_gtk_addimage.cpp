// The add-image dialog in a real GTK window (run under Xvfb): choosing
// "Set as background" shows the element list, "Inline" hides it again; the
// ". . ." button opens a file chooser that can be resized; OK
// with a PNG file and "Embed image into document" inserts the file's data
// URL at the caret.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editor/htmledit/htmledit.h"
#include "framework/choicectrls.h"
#include "framework/framework.h"
#include "framework/resources.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/textfile.h"
#include "support/engine.h"

namespace ht::test {
namespace {

struct TAddImageRun {
  TCustomForm* Host;
  std::string File;
  bool CheckList = false;
  bool ListShown = false, ListHidden = false;
  bool ChooserResized = false;
};

TAddImageForm* OpenDialog(TCustomForm* Host) {
  for (int i = 0; i < Host->ComponentCount(); ++i)
    if (auto* f = ObjectAs<TAddImageForm>(Host->Components(i))) return f;
  return nullptr;
}

// A click on the control's widget; a radio button is switched on, as a
// click on an inactive one does.
void Click(TControl* C) {
  auto* w = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(C));
  ASSERT_NE(w, nullptr);
  if (GTK_IS_RADIO_BUTTON(w))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
  else
    gtk_button_clicked(GTK_BUTTON(w));
}

// The visible file chooser among the toplevel windows; nil when none.
GtkWindow* FileChooserWindow() {
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = all; w && !found; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_WINDOW(w->data);
  g_list_free(all);
  return found;
}

// Opens the dialog's file chooser with its ". . ." button, grows the
// chooser's window and cancels it; true when the window took the new size.
bool ChooserResizes(TAddImageForm* F) {
  bool resized = false;
  g_timeout_add(
      50, +[](gpointer Data) -> gboolean {
        GtkWindow* w = nullptr;
        if (PumpUntil([&] { return (w = FileChooserWindow()) != nullptr; })) {
          int width = 0, height = 0;
          gtk_window_get_size(w, &width, &height);
          gtk_window_resize(w, width + 150, height + 100);
          *static_cast<bool*>(Data) = gtk_window_get_resizable(w) && PumpUntil([&] {
            int a = 0, b = 0;
            gtk_window_get_size(w, &a, &b);
            return a == width + 150 && b == height + 100;
          });
          gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        }
        return FALSE;
      },
      &resized);
  gtk_button_clicked(GTK_BUTTON(GtkPlatform()->NativeWidget(F->SelectFileBtn)));
  return resized;
}

// The control shows: visible itself and, once it has a widget, the widget
// mapped on the screen.
bool NativeVisible(TControl* C) {
  auto* w = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(C));
  return C->Visible() && (!w || gtk_widget_get_mapped(w));
}

void RunDialog(bool CheckList) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  EditContextItemsStartup();
  std::vector<uint8_t> png;
  ASSERT_TRUE(FindResource(u"X62976", u"PNG", png));
  const std::string file = (std::filesystem::temp_directory_path() / ("gtk-addimage-" + std::to_string(getpid()) + ".png")).string();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

  TOwned<TCustomForm> host = MakeOwned<TCustomForm>();
  host->SetSize(500, 400);
  auto* ed = NewObject<THtmlEditor>(host.get());
  ed->SetBounds(0, 0, 400, 300);
  ed->SetParent(host.get());
  host->Show();
  ed->HTML()->SetText(u"<html><body><p>ab</p></body></html>");
  ed->CaretEnd();
  ASSERT_NE(ed->Current(), nullptr);
  TOwned<THtEditContextPanel> panel(NewObject<THtEditContextPanel>(ed, nullptr));
  panel->Add(THtEditContextAddImage::StaticClass());

  TAddImageRun run{host.get(), file, CheckList};
  g_timeout_add(
      50, +[](gpointer Data) -> gboolean {
        auto* r = static_cast<TAddImageRun*>(Data);
        TAddImageForm* f = OpenDialog(r->Host);
        if (!f || !PumpUntil([&] { return f->Shown() && NativeVisible(f->AlignBackground); })) {
          ADD_FAILURE() << "the dialog did not show";
          if (f) f->SetModalResult(mrCancel);
          return FALSE;
        }
        EXPECT_FALSE(NativeVisible(f->ElementCombo));
        if (r->CheckList) {
          Click(f->AlignBackground);
          // The radio widget switched off shows so, as its control is.
          auto* inlineWidget = GTK_TOGGLE_BUTTON(GtkPlatform()->NativeWidget(f->AlignInline));
          r->ListShown = PumpUntil([&] {
            return NativeVisible(f->ElementCombo) && !f->AlignInline->IsChecked() &&
                   !gtk_toggle_button_get_active(inlineWidget);
          });
          Click(f->AlignInline);
          r->ListHidden = PumpUntil([&] { return !NativeVisible(f->ElementCombo); });
          r->ChooserResized = ChooserResizes(f);
        }
        gtk_entry_set_text(GTK_ENTRY(GtkPlatform()->NativeWidget(f->FileNameEdit)), r->File.c_str());
        Click(f->EmbedBox);
        PumpUntil([&] { return f->EmbedBox->IsChecked() && f->FileNameEdit->Text() == UTF8ToString(r->File); });
        Click(f->Button1);
        return FALSE;
      },
      &run);
  panel->GetItem(0)->OnClick(nullptr, mbLeft, {});
  std::filesystem::remove(file);
  if (CheckList) {
    EXPECT_TRUE(run.ListShown);
    EXPECT_TRUE(run.ListHidden);
    EXPECT_TRUE(run.ChooserResized) << "the open dialog can be resized";
  }
  EXPECT_EQ(OpenDialog(host.get()), nullptr) << "the dialog is freed";
  TImageElement* img = nullptr;
  for (TElement* e = ed->Doc(); e && !img; e = e->NextElement()) img = ObjectAs<TImageElement>(e);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Url, u"data:image/png;base64," + BytesToBase64(png));
}

TEST(GtkAddImage, OkWithAnEmbeddedPngInsertsItsDataUrl) { RunDialog(false); }

TEST(GtkAddImage, BackgroundShowsTheElementListInlineHidesItTheChooserResizes) { RunDialog(true); }

}  // namespace
}  // namespace ht::test
