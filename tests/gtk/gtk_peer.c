/* Another program for the editor's clipboard and drop tests under Xvfb:
 *   gtk_peer offer HTML TEXT   owns the clipboard with "text/html" and text
 *                              and prints "ready" once it does; it stays until
 *                              another owner takes the clipboard.
 *   gtk_peer read TARGET       writes the clipboard's TARGET to stdout; fails
 *                              when the owner does not offer it.
 *   gtk_peer drag FILE X Y     shows a 120x80 window at (X, Y) that drags
 *                              FILE's URI and prints "ready" once it is
 *                              shown; it ends after the drag.
 *   gtk_peer drag-html HTML X Y  the same, dragging HTML as "text/html".
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* Html;
static const char* Text;
static char* Uri;

static void Get(GtkClipboard* C, GtkSelectionData* S, guint Info, gpointer D) {
  (void)C;
  (void)D;
  if (Info == 0)
    gtk_selection_data_set(S, gdk_atom_intern("text/html", FALSE), 8, (const guchar*)Html, (gint)strlen(Html));
  else
    gtk_selection_data_set_text(S, Text, -1);
}

static void Lost(GtkClipboard* C, gpointer D) {
  (void)C;
  (void)D;
  gtk_main_quit();
}

static int Offer(void) {
  static const GtkTargetEntry targets[] = {{"text/html", 0, 0}, {"UTF8_STRING", 0, 1}, {"text/plain;charset=utf-8", 0, 1}};
  if (!gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, 3, Get, Lost, NULL)) return 1;
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}

static int Read(const char* Target) {
  GtkSelectionData* d =
      gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(Target, FALSE));
  gint n = 0;
  const guchar* p;
  if (!d) return 1;
  p = gtk_selection_data_get_data_with_length(d, &n);
  if (n < 0) return 1;
  fwrite(p, 1, (size_t)n, stdout);
  gtk_selection_data_free(d);
  return 0;
}

static void DragGet(GtkWidget* W, GdkDragContext* C, GtkSelectionData* S, guint Info, guint Time, gpointer D) {
  gchar* uris[] = {Uri, NULL};
  (void)W;
  (void)C;
  (void)Info;
  (void)Time;
  (void)D;
  if (Html)
    gtk_selection_data_set(S, gdk_atom_intern("text/html", FALSE), 8, (const guchar*)Html, (gint)strlen(Html));
  else
    gtk_selection_data_set_uris(S, uris);
}

static void DragEnd(GtkWidget* W, GdkDragContext* C, gpointer D) {
  (void)W;
  (void)C;
  (void)D;
  gtk_main_quit();
}

static gboolean Shown(GtkWidget* W, GdkEvent* E, gpointer D) {
  (void)W;
  (void)E;
  (void)D;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

static int Drag(const char* File, int X, int Y) {
  static const GtkTargetEntry uriTargets[] = {{"text/uri-list", 0, 0}}, htmlTargets[] = {{"text/html", 0, 0}};
  const GtkTargetEntry* targets = Html ? htmlTargets : uriTargets;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_event_box_new();
  Uri = Html ? g_strdup("") : g_filename_to_uri(File, NULL, NULL);
  if (!Uri) return 1;
  gtk_window_set_title(GTK_WINDOW(w), "gtk-peer-drag");
  gtk_window_set_default_size(GTK_WINDOW(w), 120, 80);
  gtk_window_move(GTK_WINDOW(w), X, Y);
  gtk_container_add(GTK_CONTAINER(w), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(DragGet), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(DragEnd), NULL);
  g_signal_connect(w, "map-event", G_CALLBACK(Shown), NULL);
  gtk_widget_show_all(w);
  gtk_main();
  g_free(Uri);
  return 0;
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  if (argc == 4 && strcmp(argv[1], "offer") == 0) {
    Html = argv[2];
    Text = argv[3];
    return Offer();
  }
  if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
  if (argc == 5 && strcmp(argv[1], "drag") == 0) return Drag(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (argc == 5 && strcmp(argv[1], "drag-html") == 0) {
    Html = argv[2];
    return Drag(NULL, atoi(argv[3]), atoi(argv[4]));
  }
  fprintf(stderr, "usage: gtk_peer offer HTML TEXT | read TARGET | drag FILE X Y | drag-html HTML X Y\n");
  return 2;
}
