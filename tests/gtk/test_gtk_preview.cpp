// The print preview in a real GTK window (run under Xvfb): the modal window
// with its floating toolbar at the bottom centre, a Right key moving the
// page label, Esc closing the window. With HT_PREVIEW_SHOT=<html file>
// <png file> in the environment it previews that file instead and saves a
// picture of the screen while the window shows.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htpreview/htpreview.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "framework/printer.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "support/engine.h"

namespace ht::test {
namespace {

String ThreePages() {
  String s = u"<body>";
  for (int i = 1; i <= 3; ++i) s += u"<h1 style='page-break-after: always'>Report page " + IntToStr(i) + u"</h1>";
  return s + u"</body>";
}

struct TRun {
  THackForm* Form;
  std::function<void()> Steps;
};

TEST(GtkPreview, ModalWindowToolbarKeysAndEscape) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  const char* shot = std::getenv("HT_PREVIEW_SHOT");
  std::string html, png;
  if (shot) {
    const std::string arg = shot;
    const size_t sp = arg.find(' ');
    std::ifstream f(arg.substr(0, sp));
    html.assign(std::istreambuf_iterator<char>(f), {});
    png = arg.substr(sp + 1);
  }
  TOwned<THackForm> form(THackForm::CreateNew(nullptr, 1000, 700, u"Preview"));
  THtPreviewFrameFMX* pf = form->PF;
  pf->Prepare(shot ? UTF8ToString(html) : ThreePages(), nullptr, String());
  auto pageLabel = [&] {
    TElement* e = pf->Toolbar && pf->Toolbar->Document() ? pf->Toolbar->Document()->GetElementbyId(u"page") : nullptr;
    return e ? StringToUTF8(Trim(e->InnerText())) : std::string();
  };
  bool checked = false;
  TRun run{form.get(), [&] {
             TCustomForm* bar = pf->Toolbar ? pf->Toolbar->Window()->Form() : nullptr;
             auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
             ASSERT_TRUE(PumpUntil([&] { return bar && bar->Shown() && area && gtk_widget_get_mapped(area); }));
             // The bottom centre of the frame, in screen coordinates, once
             // the window manager has placed the bar.
             const double W = pf->Width(), H = pf->Height();
             const TPointD p = pf->LocalToScreen(TPointD{W / 2 - bar->Width() / 2, H - bar->Height() - H / 30});
             int x = 0, y = 0;
             PumpUntil([&] {
               gtk_window_get_position(GTK_WINDOW(GtkPlatform()->Window(bar)), &x, &y);
               return std::abs(x - p.X) <= 1.0 && std::abs(y - p.Y) <= 1.0;
             });
             EXPECT_NEAR(x, p.X, 1.0);
             EXPECT_NEAR(y, p.Y, 1.0);
             if (!png.empty()) {
               // The toolbar's document beside the picture, for a look at its markup.
               std::ofstream(png + ".html") << StringToUTF8(pf->Toolbar->Document()->GetOuterHTML());
               GdkWindow* root = gdk_get_default_root_window();
               GdkPixbuf* pix = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                            gdk_window_get_height(root));
               ASSERT_NE(pix, nullptr);
               gdk_pixbuf_save(pix, png.c_str(), "png", nullptr, nullptr);
               g_object_unref(pix);
             }
             EXPECT_EQ(pageLabel(), "1");
             Key(area, GDK_KEY_Right);
             PumpUntil([&] { return pageLabel() == "2"; });
             EXPECT_EQ(pageLabel(), "2");
             checked = true;
             Key(area, GDK_KEY_Escape);
           }};
  g_timeout_add(
      50, +[](gpointer Data) -> gboolean {
        static_cast<TRun*>(Data)->Steps();
        return FALSE;
      },
      &run);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(checked);
}

// The first GTK print dialog among the toplevel windows; nil when none.
GtkWidget* PrintDialogWindow() {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = all; w && !found; w = w->next)
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

std::string PdfPages(const std::string& File) {
  std::string out;
  if (FILE* p = popen(("pdfinfo '" + File + "' 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  const size_t at = out.find("Pages:");
  if (at == std::string::npos) return std::string();
  const size_t b = out.find_first_not_of(' ', at + 6), e = out.find('\n', at);
  return out.substr(b, e - b);
}

// Xvfb's print dialog selects no printer by itself: the test chooses GTK's
// "Print to File" printer and a file in a temporary folder through the
// dialog's settings, as the dialog does for a remembered printer.
TEST(GtkPreview, PrintingToGtksPrintToFilePrinter) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<THackForm> form(THackForm::CreateNew(nullptr, 800, 600, u"Print"));
  form->PF->Prepare(ThreePages(), nullptr, String());
  const std::string target =
      (std::filesystem::temp_directory_path() / ("gtk-preview-" + std::to_string(getpid()) + ".pdf")).string();
  bool confirmed = false;
  std::function<void()> answer = [&] {
    GtkWidget* d = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (d = PrintDialogWindow()) != nullptr; }));
    auto* dialog = GTK_PRINT_UNIX_DIALOG(d);
    GtkPrintSettings* s = gtk_print_unix_dialog_get_settings(dialog);
    gtk_print_settings_set_printer(s, "Print to File");
    char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(dialog, s);
    g_object_unref(s);
    // The file back end lists its printer a moment after the dialog opens.
    ASSERT_TRUE(PumpUntil([&] {
      GtkPrinter* p = gtk_print_unix_dialog_get_selected_printer(dialog);
      return p && g_strcmp0(gtk_printer_get_name(p), "Print to File") == 0;
    }));
    confirmed = true;
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  };
  g_timeout_add(
      50, +[](gpointer Data) -> gboolean {
        (*static_cast<std::function<void()>*>(Data))();
        return FALSE;
      },
      &answer);
  TPrinter* printer = Printer();
  printer->FileName = String();
  form->PF->Controller->Print();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(StringToUTF8(printer->FileName), target);
  EXPECT_EQ(PdfPages(target), "3");
  std::filesystem::remove(target);
}

}  // namespace
}  // namespace ht::test
