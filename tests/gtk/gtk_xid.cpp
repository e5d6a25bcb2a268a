// The X window of a GTK widget, apart from the tests: the X headers'
// macros clash with ordinary names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ht::test {

unsigned long GtkWidgetXid(GtkWidget* W) { return gdk_x11_window_get_xid(gtk_widget_get_window(W)); }

}  // namespace ht::test
