// The print preview in a real GTK window (run under Xvfb): the modal window
// with its floating toolbar at the bottom centre, a Right key moving the
// page label, Esc closing the window. With HT_PREVIEW_SHOT=<html file>
// <png file> in the environment it previews that file instead and saves a
// picture of the screen while the window shows.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htpreview/htpreview.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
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
             PumpUntil([] { return false; }, 1500);
             // The bottom centre of the frame, in screen coordinates.
             const double W = pf->Width(), H = pf->Height();
             const TPointD p = pf->LocalToScreen(TPointD{W / 2 - bar->Width() / 2, H - bar->Height() - H / 30});
             int x = 0, y = 0;
             gtk_window_get_position(GTK_WINDOW(GtkPlatform()->Window(bar)), &x, &y);
             EXPECT_NEAR(x, p.X, 1.0);
             EXPECT_NEAR(y, p.Y, 1.0);
             if (!png.empty()) {
               GdkWindow* root = gdk_get_default_root_window();
               GdkPixbuf* pix = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                            gdk_window_get_height(root));
               ASSERT_NE(pix, nullptr);
               gdk_pixbuf_save(pix, png.c_str(), "png", nullptr, nullptr);
               g_object_unref(pix);
             }
             EXPECT_EQ(pageLabel(), "1");
             Key(area, GDK_KEY_Right);
             PumpUntil([&] { return pageLabel() == "2"; }, 3000);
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

}  // namespace
}  // namespace ht::test
