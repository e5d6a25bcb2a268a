// The panel in a real GTK window (run under Xvfb): it paints, takes events
// that GDK delivers, scrolls smoothly on the real ticker, and procedures
// queued from other threads run on the GTK main loop.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/replaced/controlelements.h"
#include "htutils/colors.h"
#include "support/engine.h"
#include "htmldraw/recording_adapter.h"
#include "gtk/gtk_events.h"

namespace ht::test {
namespace {

TEST(GtkPanel, PaintsTakesEventsScrollsSmoothlyAndRunsQueuedProcedures) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(320, 240);
  auto* panel = new THtPanel(form.get());
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBounds(0, 0, 320, 240);
  panel->SetParent(form.get());
  panel->SetBackgroundColor(0xFF3366CC);
  // The popup menu, with an item of its own; the page adds one entry.
  TPopupMenu menu;
  int ownClicks = 0;
  TMenuItem* own = menu.Add();
  own->Text = u"Own";
  own->OnClick = [&](TObject*) { ++ownClicks; };
  panel->PopupMenu = &menu;
  panel->ShowHint = true;
  panel->HTML()->SetText(
      u"<body style=\"margin:0\"><a href=\"x\">link</a><div title=\"Tip\" style=\"height:2000px\">text"
      u"<popup-menu><item caption=\"Page entry\"></item></popup-menu></div></body>");
  TElement* link = nullptr;
  for (THtNode* n = panel->Doc(); n; n = n->NextNode())
    if (n->Tag() == u"a") link = static_cast<TElement*>(n);
  ASSERT_NE(link, nullptr);
  int draws = 0;
  panel->Doc()->BeforePaint = [&](TObject*) { ++draws; };
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));
  panel->SetFocus();

  // The document's background as GDK reads the window back.
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(area), 100, 100, 1, 1);
  ASSERT_NE(pb, nullptr);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  EXPECT_EQ(px[0], 0x33);
  EXPECT_EQ(px[1], 0x66);
  EXPECT_EQ(px[2], 0xCC);
  g_object_unref(pb);

  int urlClicks = 0;
  panel->OnUrlClick = [&](TObject* S) { urlClicks += S == link; };
  Button(area, GDK_BUTTON_PRESS, 10, 10);
  Button(area, GDK_BUTTON_RELEASE, 10, 10);
  EXPECT_EQ(urlClicks, 1);

  Key(area, GDK_KEY_Page_Down);
  EXPECT_EQ(panel->OffsetY, 240);
  Key(area, GDK_KEY_Home, GDK_CONTROL_MASK);
  EXPECT_EQ(panel->OffsetY, 0);

  // One notch eases to 120 on the real ticker and the GTK timer.
  Wheel(area, 50, 50);
  EXPECT_TRUE(panel->FInSmoothScroll);
  EXPECT_TRUE(PumpUntil([&] { return !panel->FInSmoothScroll; }));
  EXPECT_EQ(panel->OffsetY, 120);

  // A titled element's title is the drawing area's tooltip while the
  // pointer is over it.
  Motion(area, 100, 100);
  gchar* tip = gtk_widget_get_tooltip_text(area);
  EXPECT_STREQ(tip, "Tip");
  g_free(tip);
  Leave(area);
  tip = gtk_widget_get_tooltip_text(area);
  EXPECT_EQ(tip, nullptr);
  g_free(tip);

  // A right-button release opens the popup menu as a GtkMenu: the menu's
  // own item, a separator and the page's entry.
  Button(area, GDK_BUTTON_PRESS, 100, 100, 3);
  Button(area, GDK_BUTTON_RELEASE, 100, 100, 3);
  EXPECT_EQ(menu.PopupCount, 1);
  auto* gmenu = static_cast<GtkWidget*>(GtkPlatform()->OpenMenu());
  ASSERT_NE(gmenu, nullptr);
  GList* items = gtk_container_get_children(GTK_CONTAINER(gmenu));
  ASSERT_EQ(g_list_length(items), 3u);
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(g_list_nth_data(items, 1)));
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(items, 2))), "Page entry");
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 0)));
  g_list_free(items);
  EXPECT_EQ(ownClicks, 1);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(gmenu));
  EXPECT_EQ(GtkPlatform()->OpenMenu(), nullptr);
  PumpUntil([] { return false; }, 50);

  // An edit control is a GtkEntry at its bounds; typing into it changes the
  // control's text.
  auto* edit = new TEdit(form.get());
  edit->SetBounds(30, 150, 120, 28);
  edit->SetParent(form.get());
  auto* entry = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(edit));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(GTK_IS_ENTRY(entry));
  // Mapped first, placed at the next size allocation.
  int ex = -1, ey = -1;
  EXPECT_TRUE(PumpUntil([&] {
    return gtk_widget_get_mapped(entry) && gtk_widget_translate_coordinates(entry, area, 0, 0, &ex, &ey) &&
           ex == 30 && ey == 150;
  })) << ex << "," << ey;
  gtk_widget_grab_focus(entry);
  auto* toplevel = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
  for (guint k : {guint(GDK_KEY_h), guint(GDK_KEY_i)}) Key(toplevel, k);
  EXPECT_EQ(edit->Text(), u"hi");
  edit->SetText(u"set");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "set");

  // Button captions come from GTK's catalogue; the tests run in the C
  // locale, where it has the English words.
  EXPECT_EQ(SystemButtonCaption(sbOk), u"OK");
  EXPECT_EQ(SystemButtonCaption(sbCancel), u"Cancel");
  EXPECT_EQ(SystemButtonCaption(sbTryAgain), u"Try Again");

  // A procedure queued from another thread while the main loop sleeps
  // wakes it, runs on it, and ends it.
  bool ranOnMain = false;
  std::thread worker;
  struct TCtx {
    std::thread* Worker;
    bool* Ran;
  } ctx{&worker, &ranOnMain};
  g_timeout_add(50, [](gpointer P) -> gboolean {
    auto* c = static_cast<TCtx*>(P);
    *c->Worker = std::thread([c] {
      MainThreadQueue().Queue([c] {
        *c->Ran = IsMainThread();
        Application().Terminate();
      });
    });
    return G_SOURCE_REMOVE;
  }, &ctx);
  const guint guard = g_timeout_add(10000, [](gpointer) -> gboolean {
    Application().Terminate();
    return G_SOURCE_REMOVE;
  }, nullptr);
  Application().Run();
  g_source_remove(guard);
  if (worker.joinable()) worker.join();
  EXPECT_TRUE(ranOnMain);

  form.reset();
}

// The controls' start-up feeds the GTK theme's colours into the system
// colour table, which the theme procedure and painting read.
TEST(GtkPanel, StartupTakesTheThemeColours) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  for (int index : {5, 8, 13, 14, 15, 17, 18}) {
    SCOPED_TRACE(index);
    uint32_t c = 0xFFFFFFFF;
    ASSERT_TRUE(Platform().SystemColor(index, c));
    EXPECT_EQ(c >> 24, 0u);
  }
  uint32_t none = 0;
  EXPECT_FALSE(Platform().SystemColor(1, none));
  HtmlCompStartup();
  for (int index : {5, 8, 13, 14, 15, 17, 18}) {
    uint32_t c = 0;
    ASSERT_TRUE(Platform().SystemColor(index, c));
    EXPECT_EQ(GetSysColor(index), c) << index;
    EXPECT_EQ(ThemeColorPrc()(index), 0xFF000000u | ColorToARGB(static_cast<int32_t>(c))) << index;
  }
  HtmlCompShutdown();
}

// The floating window's form is a GTK popup window at the position its
// placement computed, on the monitor GTK reports for the point.
TEST(GtkPanel, FloatWindowShowsAPopupAtItsPlace) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  const TRectD display = Platform().DisplayFromPoint(TPointD{50, 60});
  GdkRectangle m;
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_point(gdk_display_get_default(), 50, 60), &m);
  EXPECT_EQ(display.Left, m.x);
  EXPECT_EQ(display.Bottom, m.y + m.height);
  EXPECT_FALSE(Platform().SetBlurBehind(nullptr, 0x01AAAAAA));

  TOwned<THtFloatWindow> fw(NewObject<THtFloatWindow>(nullptr));
  fw->Show(50, 60, 200, 0, u"<b>popup</b>", nullptr, fwaNone);
  TCustomForm* form = fw->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(fw->Acrylic);
  auto* w = static_cast<GtkWidget*>(GtkPlatform()->Window(form));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gtk_window_get_window_type(GTK_WINDOW(w)), GTK_WINDOW_POPUP);
  int x = -1, y = -1;
  EXPECT_TRUE(PumpUntil([&] {
    GdkWindow* g = gtk_widget_get_window(w);
    if (!g || !gtk_widget_get_mapped(w)) return false;
    gdk_window_get_origin(g, &x, &y);
    return x == fw->UserX && y == fw->UserY;
  })) << x << "," << y;
  EXPECT_EQ(fw->UserX, 50);
  EXPECT_EQ(fw->UserY, 60);
  // A new position for the shown window moves it.
  form->SetFormBounds(80, 90, form->Width(), form->Height());
  EXPECT_TRUE(PumpUntil([&] {
    gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
    return x == 80 && y == 90;
  })) << x << "," << y;
  fw->Hide(true);
  EXPECT_FALSE(form->Shown());
  fw.reset();
}

// Form overlays are native widgets at their elements' places: typing into
// a text input's GtkEntry writes its "value" and fires "change"; choosing
// in a select's GtkComboBoxText moves "selected".
TEST(GtkPanel, FormOverlaysAreNativeWidgets) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(320, 240);
  auto* panel = new THtPanel(form.get());
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBounds(0, 0, 320, 240);
  panel->SetParent(form.get());
  panel->HTML()->SetText(
      u"<body style=\"margin:0\"><div style=\"height:20px\"></div><input id=t onchange=c><br>"
      u"<select id=s><option value=a selected>A</option><option value=b>B</option></select></body>");
  TRecordingAdapter adapter;
  panel->Doc()->SetScriptAdapter(&adapter);
  int draws = 0;
  panel->Doc()->BeforePaint = [&](TObject*) { ++draws; };
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));
  TInputElement* t = nullptr;
  TSelectElement* sel = nullptr;
  for (THtNode* n = panel->Doc(); n; n = n->NextNode()) {
    if (auto* i = ObjectAs<TInputElement>(n)) t = i;
    if (auto* x = ObjectAs<TSelectElement>(n)) sel = x;
  }
  ASSERT_TRUE(t && t->Control && sel && sel->ComboBox);
  auto* entry = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(t->Control));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(GTK_IS_ENTRY(entry));
  const int x = int(std::lround(t->Control->X())), y = int(std::lround(t->Control->Y()));
  EXPECT_EQ(y, 20);
  int ex = -1, ey = -1;
  EXPECT_TRUE(PumpUntil([&] {
    return gtk_widget_get_mapped(entry) && gtk_widget_translate_coordinates(entry, area, 0, 0, &ex, &ey) && ex == x &&
           ey == y;
  })) << ex << "," << ey;
  gtk_widget_grab_focus(entry);
  auto* toplevel = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
  for (guint k : {guint(GDK_KEY_h), guint(GDK_KEY_i)}) Key(toplevel, k);
  EXPECT_EQ(t->GetAttribute(u"value"), u"hi");
  EXPECT_NE(std::find(adapter.Calls.begin(), adapter.Calls.end(), u"run input change c"), adapter.Calls.end());

  auto* combo = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(sel->ComboBox));
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(GTK_IS_COMBO_BOX_TEXT(combo));
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 0);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
  EXPECT_EQ(sel->Value(), u"b");
  EXPECT_FALSE(sel->GetChild(0)->HasAttribute(u"selected"));
  EXPECT_EQ(sel->GetChild(1)->GetAttribute(u"selected"), u"true");
  panel->Doc()->SetScriptAdapter(nullptr);
  form.reset();
}

// A "control" element's edit is a GtkEntry at the element's laid-out place
// inside the panel, follows the page when it scrolls, and typing into it
// changes the control's text.
TEST(GtkPanel, AControlElementsEditIsAGtkEntryAtItsLaidOutPlace) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(320, 240);
  auto* panel = new THtPanel(form.get());
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBounds(20, 10, 280, 200);
  panel->SetParent(form.get());
  panel->HTML()->SetText(
      u"<body style=\"margin:0\"><div style=\"height:40px\"></div>"
      u"<control id=c type=TEdit style=\"margin-left:30px;width:120px;height:28px\"></control>"
      u"<div style=\"height:2000px\"></div></body>");
  TControlElement* element = nullptr;
  for (THtNode* n = panel->Doc(); n; n = n->NextNode())
    if (auto* c = ObjectAs<TControlElement>(n)) element = c;
  ASSERT_NE(element, nullptr);
  auto* edit = ObjectAs<TEdit>(element->Control);
  ASSERT_NE(edit, nullptr);
  int draws = 0;
  panel->Doc()->BeforePaint = [&](TObject*) { ++draws; };
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));
  auto* entry = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(edit));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(GTK_IS_ENTRY(entry));
  // The panel's place plus the element's: (20 + 30, 10 + 40).
  auto at = [&](int X, int Y) {
    int ex = -1, ey = -1;
    const bool ok = PumpUntil([&] {
      return gtk_widget_get_mapped(entry) && gtk_widget_translate_coordinates(entry, area, 0, 0, &ex, &ey) &&
             ex == X && ey == Y;
    });
    if (!ok) ADD_FAILURE() << ex << "," << ey << " expected " << X << "," << Y;
  };
  at(50, 50);
  EXPECT_EQ(gtk_widget_get_allocated_width(entry), 120);
  EXPECT_EQ(gtk_widget_get_allocated_height(entry), 28);
  // Down arrow scrolls the page 10 pixels; the entry goes with it.
  panel->SetFocus();
  Key(area, GDK_KEY_Down);
  ASSERT_EQ(panel->OffsetY, 10);
  at(50, 40);

  gtk_widget_grab_focus(entry);
  auto* toplevel = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
  for (guint k : {guint(GDK_KEY_o), guint(GDK_KEY_k)}) Key(toplevel, k);
  EXPECT_EQ(edit->Text(), u"ok");
  form.reset();
}


// The native widgets of form overlays take the size the form code gives
// their controls: a spin button or combo box larger than its control
// spilled over the page around it.
TEST(GtkPanel, FormOverlayWidgetsHaveTheirControlsSize) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(400, 300);
  auto* panel = new THtPanel(form.get());
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBounds(0, 0, 400, 300);
  panel->SetParent(form.get());
  panel->HTML()->SetText(
      u"<body style=\"margin:0\"><input id=n type=number value=42><br><input id=e value=x><br>"
      u"<select id=s><option>A</option><option>Bee</option></select><br>"
      u"<input id=w type=number style=\"width:60px\"><br><select id=v style=\"width:50px\"><option>long text</option></select>"
      u"</body>");
  int draws = 0;
  panel->Doc()->BeforePaint = [&](TObject*) { ++draws; };
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));
  std::vector<TControl*> controls;
  for (THtNode* n = panel->Doc(); n; n = n->NextNode()) {
    if (auto* i = ObjectAs<TInputElement>(n)) controls.push_back(i->Control);
    if (auto* s = ObjectAs<TSelectElement>(n)) controls.push_back(s->Control);
  }
  ASSERT_EQ(controls.size(), 5u);
  for (TControl* c : controls) {
    ASSERT_NE(c, nullptr);
    auto* w = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(c));
    ASSERT_NE(w, nullptr);
    const int cw = int(std::lround(c->Width())), ch = int(std::lround(c->Height()));
    int aw = -1, ah = -1;
    EXPECT_TRUE(PumpUntil([&] {
      aw = gtk_widget_get_allocated_width(w);
      ah = gtk_widget_get_allocated_height(w);
      return gtk_widget_get_mapped(w) && aw == cw && ah == ch;
    }, 2000)) << G_OBJECT_TYPE_NAME(w) << ": " << aw << "x" << ah << " for a control of " << cw << "x" << ch;
  }
  form.reset();
}

// An item with sub-items is a GtkMenuItem with a sub-menu; choosing a
// sub-item runs its handler, not its parent's.
TEST(GtkPanel, MenuSubItemsAreSubMenus) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(200, 150);
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_TRUE(PumpUntil([&] { return area && gtk_widget_get_mapped(area); }));
  TPopupMenu menu;
  std::vector<String> clicked;
  TMenuItem* parent = menu.Add();
  parent->Text = u"Variables";
  parent->OnClick = [&](TObject*) { clicked.push_back(u"parent"); };
  for (const char16_t* t : {u"Customer", u"Order"}) {
    TMenuItem* i = parent->Add();
    i->Text = t;
    i->OnClick = [&clicked](TObject* S) { clicked.push_back(static_cast<TMenuItem*>(S)->Text); };
  }
  menu.Popup(form->Left + 20, form->Top + 20, form.get());
  auto* gmenu = static_cast<GtkWidget*>(GtkPlatform()->OpenMenu());
  ASSERT_NE(gmenu, nullptr);
  GList* items = gtk_container_get_children(GTK_CONTAINER(gmenu));
  ASSERT_EQ(g_list_length(items), 1u);
  auto* top = GTK_MENU_ITEM(g_list_nth_data(items, 0));
  g_list_free(items);
  EXPECT_STREQ(gtk_menu_item_get_label(top), "Variables");
  GtkWidget* sub = gtk_menu_item_get_submenu(top);
  ASSERT_NE(sub, nullptr);
  GList* subItems = gtk_container_get_children(GTK_CONTAINER(sub));
  ASSERT_EQ(g_list_length(subItems), 2u);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(subItems, 1))), "Order");
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(subItems, 1)));
  g_list_free(subItems);
  EXPECT_EQ(clicked, (std::vector<String>{u"Order"}));
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(gmenu));
  PumpUntil([] { return false; }, 50);
  form.reset();
}

}  // namespace
}  // namespace ht::test
