// Events synthesised for the GTK tests (run under Xvfb): GDK delivers them
// to the widget as if they came from the display, and the main loop is
// pumped until a condition holds.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ht::test {

// The first widget below W (W included) that the test accepts.
inline GtkWidget* FindWidget(GtkWidget* W, const std::function<bool(GtkWidget*)>& Test) {
  if (Test(W)) return W;
  if (!GTK_IS_CONTAINER(W)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(W));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindWidget(GTK_WIDGET(c->data), Test);
  g_list_free(children);
  return found;
}

// The dialog the user sees now (the last mapped one), or null.
inline GtkWidget* MappedDialog() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* l = tops; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) dialog = GTK_WIDGET(l->data);
  g_list_free(tops);
  return dialog;
}

// Runs the main loop until Done holds; false when it never does within the
// time (a minute by default: a deadline only a hang reaches, however busy
// the machine), or within TimeoutMs for what must not happen.
template <class F>
inline bool PumpUntil(F Done, int TimeoutMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline GdkEvent* NewEvent(GdkEventType Type, GtkWidget* W) {
  GdkEvent* e = gdk_event_new(Type);
  GdkWindow* w = gtk_widget_get_window(W);
  e->any.window = GDK_WINDOW(g_object_ref(w));
  e->any.send_event = TRUE;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(W));
  const bool key = Type == GDK_KEY_PRESS || Type == GDK_KEY_RELEASE;
  gdk_event_set_device(e, key ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
  return e;
}

inline void Send(GdkEvent* E) {
  gtk_main_do_event(E);
  gdk_event_free(E);
}

inline void Button(GtkWidget* W, GdkEventType Type, double X, double Y, guint Number = 1) {
  GdkEvent* e = NewEvent(Type, W);
  e->button.x = X;
  e->button.y = Y;
  e->button.button = Number;
  e->button.time = GDK_CURRENT_TIME;
  if (Type == GDK_BUTTON_RELEASE) e->button.state = Number == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK;
  Send(e);
}

inline void Motion(GtkWidget* W, double X, double Y) {
  GdkEvent* e = NewEvent(GDK_MOTION_NOTIFY, W);
  e->motion.x = X;
  e->motion.y = Y;
  e->motion.time = GDK_CURRENT_TIME;
  Send(e);
}

inline void Leave(GtkWidget* W) {
  GdkEvent* e = NewEvent(GDK_LEAVE_NOTIFY, W);
  e->crossing.x = -1;
  e->crossing.y = -1;
  e->crossing.mode = GDK_CROSSING_NORMAL;
  e->crossing.time = GDK_CURRENT_TIME;
  Send(e);
}

// One press or release; State is the modifier mask before the event.
inline void KeyEvent(GtkWidget* W, GdkEventType Type, guint KeyVal, guint State = 0) {
  GdkEvent* e = NewEvent(Type, W);
  e->key.keyval = KeyVal;
  e->key.state = State;
  // The hardware code the input method looks the key up by.
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(W)), KeyVal, &keys, &n) &&
      n > 0)
    e->key.hardware_keycode = guint16(keys[0].keycode);
  g_free(keys);
  e->key.time = GDK_CURRENT_TIME;
  Send(e);
}

inline void Key(GtkWidget* W, guint KeyVal, guint State = 0) {
  for (GdkEventType t : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) KeyEvent(W, t, KeyVal, State);
}

inline void Wheel(GtkWidget* W, double X, double Y) {
  GdkEvent* e = NewEvent(GDK_SCROLL, W);
  e->scroll.x = X;
  e->scroll.y = Y;
  e->scroll.direction = GDK_SCROLL_DOWN;
  e->scroll.time = GDK_CURRENT_TIME;
  Send(e);
}

}  // namespace ht::test
