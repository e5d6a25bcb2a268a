// The colour combo in a real GTK window (run under Xvfb): whatever colour
// it holds, the combo shows a swatch of it and its text, not an empty box.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"
#include "framework/toolctrls.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"

namespace ht::test {
namespace {

struct TShown {
  int Rows = 0;
  std::string Text;
  uint32_t Plain = 0, Chequer = 0;  // RGB of the swatch at a light and at a grey cell
};

// What the combo widget shows in its box: the active row's text and the
// swatch's pixels at (0, 0) and (4, 0).
TShown ShownBy(GtkWidget* W) {
  TShown r;
  GtkComboBox* combo = GTK_COMBO_BOX(W);
  GtkTreeModel* model = gtk_combo_box_get_model(combo);
  r.Rows = gtk_tree_model_iter_n_children(model, nullptr);
  GtkTreeIter it;
  if (!gtk_combo_box_get_active_iter(combo, &it)) return r;
  GdkPixbuf* swatch = nullptr;
  gchar* text = nullptr;
  gtk_tree_model_get(model, &it, 0, &swatch, 1, &text, -1);
  r.Text = text ? text : "";
  g_free(text);
  if (swatch) {
    const guchar* p = gdk_pixbuf_get_pixels(swatch);
    const int n = gdk_pixbuf_get_n_channels(swatch);
    auto rgb = [&](int X) { return uint32_t(p[X * n]) << 16 | uint32_t(p[X * n + 1]) << 8 | p[X * n + 2]; };
    r.Plain = rgb(0);
    r.Chequer = rgb(4);
    g_object_unref(swatch);
  }
  return r;
}

TEST(GtkColorCombo, ShowsASwatchForEveryColour) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(200, 60);
  auto* combo = NewObject<TColorComboBox>(form.get());
  combo->SetBounds(4, 4, 130, 26);
  combo->SetParent(form.get());
  form->Show();
  auto* w = static_cast<GtkWidget*>(GtkPlatform()->NativeWidget(combo));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(w); }));
  const int named = static_cast<int>(TColorComboBox::NamedColors().size());
  // The stored colour (white) shows from the start.
  TShown start = ShownBy(w);
  EXPECT_EQ(start.Text, "White");
  EXPECT_EQ(start.Rows, named);
  const struct {
    uint32_t Color;
    const char* Text;
    int Rows;
    uint32_t Plain, Chequer;
  } cases[] = {
      {0xFF507090, "#507090", named + 1, 0x507090, 0x507090},  // a heading's colour: a row of its own
      {0xFFFF0000, "Red", named, 0xFF0000, 0xFF0000},          // a named one: that row, the extra row gone
      {0x00000000, "Transparent", named + 1, 0xFFFFFF, 0xC8C8C8},  // no background: the chequer board
      {0x80FF0000, "#80FF0000", named + 1, 0xFF7F7F, 0xE46464},
      {0xFF000000, "Black", named, 0x000000, 0x000000},
  };
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    combo->SetColor(c.Color);
    EXPECT_EQ(combo->ColorText(), UTF8ToString(c.Text));
    const TShown shown = ShownBy(w);
    EXPECT_EQ(shown.Text, c.Text);
    EXPECT_EQ(shown.Rows, c.Rows);
    EXPECT_EQ(shown.Plain, c.Plain);
    EXPECT_EQ(shown.Chequer, c.Chequer);
  }
  // Showing a colour is no user's choice.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(combo->Color(), 0xFF000000u);
}

}  // namespace
}  // namespace ht::test
