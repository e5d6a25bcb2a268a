// A floating toolbar in a real GTK window (run under Xvfb): a click on an
// item's element reaches the item, its submenu opens as a
// popup below the element and closes on the second click, the toolbar
// fades out as the pointer moves away, and the colour dialog is a modal
// window with GTK's colour chooser.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/hteditcontext/hteditcontext.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "gtk/gtk_events.h"
#include "support/engine.h"

namespace ht::test {
namespace {

std::vector<std::string> clicks;

class TToolItem : public THtEditContextItem {
  HT_CLASS(TToolItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  std::u16string Name;
  bool OpensSubmenu = false;
  String Render() override {
    Id = Name;
    return u"<div id=\"" + Name + u"\" class=\"ecbutton\" style=\"width:40px\">" + Name + u"</div>";
  }
  void OnClick(TElement* Sender, TMouseButton, TShiftState) override {
    clicks.push_back(std::string(Name.begin(), Name.end()));
    if (OpensSubmenu) ShowSubmenu(Sender, TToolItem::StaticClass(), 100);
  }
};
HT_IMPLEMENT_CLASS(TToolItem, THtEditContextItemClassOf<TToolItem>, THtEditContextItem)
class TToolItem2 : public TToolItem {
  HT_CLASS(TToolItem2, THtEditContextItemClass)
 public:
  using TToolItem::TToolItem;
};
HT_IMPLEMENT_CLASS(TToolItem2, THtEditContextItemClassOf<TToolItem2>, TToolItem)

TEST(GtkToolbar, ClicksSubmenusFadingAndTheColourDialog) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();  // the float window's documents draw on the screen surface
  TObject editor;
  TOwned<THtEditContextPanel> panel(NewObject<THtEditContextPanel>(&editor, nullptr));
  const char16_t* names[] = {u"one", u"two", u"three"};
  for (int i = 0; i < 3; ++i) {
    TToolItem* item = i == 1 ? NewObject<TToolItem2>(panel.get()) : NewObject<TToolItem>(panel.get());
    item->Name = names[i];
    item->OpensSubmenu = i == 1;
    panel->Add(item);
  }
  panel->Show(100, 100);
  TCustomForm* form = panel->Window()->Form();
  ASSERT_NE(form, nullptr);
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form));
  ASSERT_NE(area, nullptr);
  // The document takes pointer input once it has been painted.
  int draws = 0;
  panel->Document()->BeforePaint = [&](TObject*) { ++draws; };
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));
  // The second item's element, in the window's coordinates.
  TElement* two = nullptr;
  for (TElement* e = panel->Document()->NextElement(); e && !two; e = e->NextElement())
    if (e->GetAttribute(u"id") == u"two") two = e;
  ASSERT_NE(two, nullptr);
  // Across the element by DX: two clicks farther apart than the double
  // click distance are two single clicks whatever the time between them.
  auto click = [&](int DX) {
    const TPointD at = panel->Panel()->LocalToAbsolute(TPointD{double(two->PageX() + DX), double(two->PageY() + 5)});
    Button(area, GDK_BUTTON_PRESS, at.X, at.Y);
    Button(area, GDK_BUTTON_RELEASE, at.X, at.Y);
  };
  click(5);
  ASSERT_TRUE(PumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::string>{"two"});
  THtEditContextPanel* sub = panel->GetItem(1)->Submenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->Showing());
  auto* subWindow = static_cast<GtkWidget*>(GtkPlatform()->Window(sub->Window()->Form()));
  ASSERT_NE(subWindow, nullptr);
  EXPECT_EQ(gtk_window_get_window_type(GTK_WINDOW(subWindow)), GTK_WINDOW_POPUP);
  // Below the element.
  EXPECT_GT(sub->Window()->Form()->Top, form->Top + two->PageY());
  click(25);
  ASSERT_TRUE(PumpUntil([&] { return clicks.size() == 2; }));
  EXPECT_FALSE(sub->Showing());

  // Fading, from a toolbar shown again (faint; the clicks above brought the
  // window to full opacity as the pointer entered it): distances from the
  // window's right edge.
  panel->Show(100, 100);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 100);
  const int right = static_cast<int>(form->Left + form->Width());
  const int top = static_cast<int>(form->Top);
  panel->UpdateState(right + 20, top, 1);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 100);
  panel->UpdateState(right + 40, top, 1);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 99);
  panel->UpdateState(right + 65, top, 1);
  EXPECT_FALSE(panel->Showing());
  panel.reset();

  // The colour dialog, closed with its Cancel button.
  bool sawChooser = false;
  guint source = g_timeout_add(50, +[](gpointer Data) -> gboolean {
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next) {
      GtkWidget* w = GTK_WIDGET(t->data);
      if (!gtk_window_get_modal(GTK_WINDOW(w))) continue;
      *static_cast<bool*>(Data) =
          FindWidget(w, [](GtkWidget* W) { return GTK_IS_COLOR_CHOOSER_WIDGET(W); }) != nullptr;
      GtkWidget* cancel = FindWidget(w, [](GtkWidget* W) {
        return GTK_IS_BUTTON(W) && !GTK_IS_TOGGLE_BUTTON(W) && gtk_button_get_label(GTK_BUTTON(W)) &&
               std::string(gtk_button_get_label(GTK_BUTTON(W))) == "Cancel";
      });
      if (cancel) gtk_button_clicked(GTK_BUTTON(cancel));
      g_list_free(tops);
      return G_SOURCE_REMOVE;
    }
    g_list_free(tops);
    return G_SOURCE_CONTINUE;
  }, &sawChooser);
  uint32_t color = 0xFF123456;
  EXPECT_FALSE(ShowColorDialog(color));
  EXPECT_EQ(color, 0xFF123456u);
  EXPECT_TRUE(sawChooser);
  (void)source;
}

}  // namespace
}  // namespace ht::test
