/*
 * Puts the core's forms on the screen as GTK windows, feeds GTK's signals into the forms' dispatch
 * methods and lays GTK widgets over the controls that stand for native ones. Showing a form builds
 * a TGtkForm record, kept in the form's Handle and given to its signal handlers; hiding the form
 * takes both down again. Control changes go out through UpdateNative and SyncNativeWidget, and the
 * user's changes come back through the widgets' signals. InstallGtkPlatform has to succeed first:
 * it initialises GTK and ties the main-thread queue and the action updates to GTK's loop.
 */
#include "frameworkgtk/gtkplatform.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "base/threads.h"
#include "framework/actions.h"
#include "framework/choicectrls.h"
#include "framework/inputstate.h"
#include "framework/menus.h"
#include "frameworkgtk/gtkime.h"
#include "framework/toolctrls.h"

namespace ht {

namespace {

// Set by InstallGtkPlatform and kept from then on. Callbacks that get no platform pointer from GTK
// reach it here and test it for null first.
TGtkPlatform* thePlatform = nullptr;

// Runs the core's handling of a GTK signal: an exception must not cross
// GTK's C frames, so it goes to the default exception display and the
// loop goes on.
template <class F>
void Guarded(F&& Fn) {
  try {
    Fn();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
}

// One shown form's widgets.
struct TGtkForm {
  // The form is not owned. The record itself is made in FormShown and deleted in FormHidden.
  TCustomForm* Form = nullptr;
  GtkWidget* Window = nullptr;
  GtkWidget* Overlay = nullptr;
  GtkWidget* Area = nullptr;
  GtkWidget* Fixed = nullptr;
  // The gestures are owned by the record: each is created with a reference that FormHidden drops.
  GtkGesture* Zoom = nullptr;
  GtkGesture* Pan = nullptr;
  GtkGesture* LongPress = nullptr;
  // The last point of a pan, kept because the end of the pan is reported there. InPan tells
  // whether a gfBegin has been sent that still needs its gfEnd.
  double PanX = 0, PanY = 0;
  bool InPan = false;
  // A drag from another program: its data once received, and whether the
  // data asked for is that of a drop.
  TDragObject Drag;
  bool DragKnown = false, DropPending = false;
};

// Null while the form is not shown, which is how the platform methods below know that there is
// nothing to do.
TGtkForm* FormOf(TCustomForm* Form) { return static_cast<TGtkForm*>(Form->Handle); }

// For pointer events. Unlike GtkShiftState it does not look at the AltGr mask, so AltGr alone adds
// no ssCtrl and ssAlt here.
TShiftState ShiftOf(guint State) {
  TShiftState s;
  if (State & GDK_SHIFT_MASK) s.Include(ssShift);
  if (State & GDK_CONTROL_MASK) s.Include(ssCtrl);
  if (State & GDK_MOD1_MASK) s.Include(ssAlt);
  if (State & GDK_BUTTON1_MASK) s.Include(ssLeft);
  if (State & GDK_BUTTON3_MASK) s.Include(ssRight);
  if (State & GDK_BUTTON2_MASK) s.Include(ssMiddle);
  return s;
}

// B is set only when the result is true. Buttons past the third, such as the back and forward
// buttons of some mice, have no core counterpart.
bool ButtonOf(guint Button, TMouseButton& B) {
  switch (Button) {
    case 1: B = mbLeft; return true;
    case 2: B = mbMiddle; return true;
    case 3: B = mbRight; return true;
    default: return false;
  }
}

// These are the CSS cursor names that gdk_cursor_new_from_name looks up in FormCursorChanged; a
// cursor not listed shows as the default one.
const char* CursorName(TCursor C) {
  switch (C) {
    case crArrow: return "default";
    case crIBeam: return "text";
    case crHandPoint: return "pointer";
    case crCross: return "crosshair";
    case crSizeWE: return "ew-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeNESW: return "nesw-resize";
    case crSizeAll: return "move";
    case crDrag: return "grabbing";
    case crNo: return "not-allowed";
    case crHourGlass: return "wait";
    case crHelp: return "help";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    default: return "default";
  }
}

// Event coordinates count from the drawing area's corner, so the form's position is added: a form
// at (100, 50) and a pointer at (8, 4) give (108, 54). The handlers call this before they
// dispatch, so core code that asks for the mouse position gets the place of the current event.
void PointerAt(TCustomForm* F, double X, double Y) { TScreen::SetMousePos(TPointD{F->Left + X, F->Top + Y}); }

gboolean OnDraw(GtkWidget*, cairo_t* Cr, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  Guarded([&] { g->Form->PaintOn(Cr); });
  return TRUE;
}

gboolean OnButtonPress(GtkWidget* W, GdkEventButton* E, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  TMouseButton b;
  // Double and triple presses are the core's decision: GTK's own
  // 2BUTTON/3BUTTON events are dropped.
  if (E->type != GDK_BUTTON_PRESS || !ButtonOf(E->button, b)) return FALSE;
  // A drawing area does not take the focus on a click by itself; without this the keys would go on
  // to a native widget that was used before.
  gtk_widget_grab_focus(W);
  PointerAt(g->Form, E->x, E->y);
  Guarded([&] {
    // The button bits are taken out here and in OnButtonRelease. GDK's state is the one just
    // before the event, so a release would still carry its own button and a press would not; this
    // way both report modifiers alone and the button separately.
    g->Form->DispatchMouseDown(b, ShiftOf(E->state) - TShiftState{ssLeft, ssRight, ssMiddle}, float(E->x), float(E->y),
                               static_cast<int64_t>(E->time));
  });
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* E, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  TMouseButton b;
  if (!ButtonOf(E->button, b)) return FALSE;
  PointerAt(g->Form, E->x, E->y);
  Guarded([&] { g->Form->DispatchMouseUp(b, ShiftOf(E->state) - TShiftState{ssLeft, ssRight, ssMiddle}, float(E->x), float(E->y)); });
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* E, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  PointerAt(g->Form, E->x, E->y);
  // Here the button bits stay in: they are what tells a drag from a mere hover.
  Guarded([&] { g->Form->DispatchMouseMove(ShiftOf(E->state), float(E->x), float(E->y)); });
  return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* E, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  int delta = 0;
  switch (E->direction) {
    case GDK_SCROLL_UP: delta = WheelNotch; break;
    case GDK_SCROLL_DOWN: delta = -WheelNotch; break;
    case GDK_SCROLL_SMOOTH:
      // One smooth unit is one notch.
      if (std::isfinite(E->delta_y)) delta = int(std::lround(-E->delta_y * WheelNotch));
      break;
    default: break;
  }
  // Sideways scrolling and smooth steps that round to zero end here, and GTK may pass the event
  // on.
  if (delta == 0) return FALSE;
  PointerAt(g->Form, E->x, E->y);
  Guarded([&] { g->Form->DispatchMouseWheel(ShiftOf(E->state), delta, float(E->x), float(E->y)); });
  return TRUE;
}

// Keys go through the input method first (gtkime.cpp).
gboolean OnKeyEvent(GtkWidget*, GdkEventKey* E, gpointer Data) {
  // Stays false when the handler throws, so the event then goes on to GTK's own handling.
  bool handled = false;
  Guarded([&] { handled = GtkFormKeyEvent(static_cast<TGtkForm*>(Data)->Form, E); });
  return handled ? TRUE : FALSE;
}

// Releases while another window has the keyboard never reach us.
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
  InputState().Reset();
  // FALSE, so that GTK's own focus handling runs as well.
  return FALSE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* E, gpointer Data) {
  // Crossings that come from a grab starting or ending do not mean that the pointer left the form.
  if (E->mode != GDK_CROSSING_NORMAL) return FALSE;
  static_cast<TGtkForm*>(Data)->Form->DispatchMouseLeave();
  return FALSE;
}

gboolean OnConfigure(GtkWidget* W, GdkEventConfigure* E, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  // A move by the user or the window manager: the form's bounds hook runs.
  if (g->Form->Left != E->x || g->Form->Top != E->y)
    g->Form->PlatformBoundsChanged(E->x, E->y, g->Form->Width(), g->Form->Height());
  // The scale and the monitor are read again on each configure event, so they follow a window that
  // is dragged to another monitor.
  g->Form->SetSceneScale(gtk_widget_get_scale_factor(W));
  if (GdkMonitor* m = gdk_display_get_monitor_at_window(gtk_widget_get_display(W), gtk_widget_get_window(W))) {
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    TScreen::SetSize(r.width, r.height);
    TScreen::SetScale(gdk_monitor_get_scale_factor(m));
  }
  // FALSE lets GTK's default handler see the event too; the window needs it to follow its new
  // size.
  return FALSE;
}

// The form's size follows the drawing area's allocation, while its position comes from
// OnConfigure. The comparison stops the echo of a resize that the form itself asked for through
// FormBoundsChanged.
void OnAreaSize(GtkWidget*, GdkRectangle* A, gpointer Data) {
  TCustomForm* f = static_cast<TGtkForm*>(Data)->Form;
  if (f->Width() != float(A->width) || f->Height() != float(A->height))
    f->PlatformBoundsChanged(f->Left, f->Top, float(A->width), float(A->height));
}

// The common end of the gesture handlers. For a zoom, Distance is the scale in percent of the
// distance at its start; pans and long presses pass 0.
void Gesture(TGtkForm* G, int Id, TGestureFlags Flags, double X, double Y, int Distance) {
  TGestureEventInfo e;
  e.GestureID = Id;
  e.Flags = Flags;
  e.LocationX = X;
  e.LocationY = Y;
  e.Distance = Distance;
  Guarded([&] { G->Form->DispatchGesture(e); });
}

void ZoomCenter(GtkGesture* Gs, double& X, double& Y) {
  // GTK gives no centre when the gesture has no active touch left, so the outputs are set to a
  // defined point instead.
  if (!gtk_gesture_get_bounding_box_center(Gs, &X, &Y)) X = Y = 0;
}

void OnZoomBegin(GtkGesture* Gs, GdkEventSequence*, gpointer Data) {
  double x, y;
  ZoomCenter(Gs, x, y);
  Gesture(static_cast<TGtkForm*>(Data), igiZoom, {gfBegin}, x, y, 100);
}

void OnZoomScale(GtkGestureZoom* Gs, gdouble Scale, gpointer Data) {
  double x, y;
  ZoomCenter(GTK_GESTURE(Gs), x, y);
  // Scale is relative to the start of the gesture, so fingers at one and a half times their first
  // distance report 150.
  Gesture(static_cast<TGtkForm*>(Data), igiZoom, {}, x, y, int(std::lround(100 * Scale)));
}

void OnZoomEnd(GtkGesture* Gs, GdkEventSequence*, gpointer Data) {
  double x, y;
  ZoomCenter(Gs, x, y);
  Gesture(static_cast<TGtkForm*>(Data), igiZoom, {gfEnd}, x, y,
          int(std::lround(100 * gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(Gs)))));
}

void OnPan(GtkGesturePan* Gs, GtkPanDirection, gdouble, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  double sx = 0, sy = 0, ox = 0, oy = 0;
  gtk_gesture_drag_get_start_point(GTK_GESTURE_DRAG(Gs), &sx, &sy);
  gtk_gesture_drag_get_offset(GTK_GESTURE_DRAG(Gs), &ox, &oy);
  TGestureFlags f;
  // The pan signal repeats while the finger moves, so the first one of a series is the one that
  // carries gfBegin.
  if (!g->InPan) f.Include(gfBegin);
  g->InPan = true;
  // GTK reports the start and the offset from it: a start at (40, 200) with an offset of (0, -30)
  // is the point (40, 170).
  g->PanX = sx + ox;
  g->PanY = sy + oy;
  Gesture(g, igiPan, f, g->PanX, g->PanY, 0);
}

void OnPanEnd(GtkGesture*, GdkEventSequence*, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  // A touch can end without having become a pan. No gfBegin was sent then, so no gfEnd may follow.
  if (!g->InPan) return;
  g->InPan = false;
  Gesture(g, igiPan, {gfEnd}, g->PanX, g->PanY, 0);
}

void OnLongPress(GtkGestureLongPress*, gdouble X, gdouble Y, gpointer Data) {
  // One signal stands for the whole gesture, so it carries both the begin and the end flag.
  Gesture(static_cast<TGtkForm*>(Data), igiLongTap, {gfBegin, gfEnd}, X, Y, 0);
}

// --- drops from other programs ---

// File URIs become file names; other URIs stay text.
TDragObject DragDataOf(GtkSelectionData* D) {
  TDragObject r;
  // GTK marks a failed transfer with a negative length; the caller then gets an object without
  // files or text.
  if (!D || gtk_selection_data_get_length(D) < 0) return r;
  gchar* atom = gdk_atom_name(gtk_selection_data_get_target(D));
  const std::string target = atom ? atom : "";
  g_free(atom);
  if (target == "text/uri-list") {
    gchar** uris = gtk_selection_data_get_uris(D);
    // The test of uris covers the null that GTK returns when the data holds no list.
    for (gchar** u = uris; u && *u; ++u) {
      if (gchar* name = g_filename_from_uri(*u, nullptr, nullptr)) {
        r.Files.push_back(UTF8ToString(name));
        g_free(name);
      } else {
        // A list with one local file and two web addresses gives one entry in Files and two lines
        // in Text, with a line break between them but none at the end.
        r.Text += (r.Text.empty() ? String() : String(u"\r\n")) + UTF8ToString(*u);
      }
    }
    g_strfreev(uris);
  } else if (target == "text/html") {
    const auto* p = gtk_selection_data_get_data(D);
    const size_t n = static_cast<size_t>(gtk_selection_data_get_length(D));
    // Some programs send HTML as UTF-16 with the byte order mark FF FE. The low byte comes first,
    // so 41 00 gives the letter A, and an odd byte at the end is dropped. Data without the mark is
    // read as UTF-8.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
      for (size_t i = 2; i + 1 < n; i += 2) r.HTML += static_cast<Char>(p[i] | p[i + 1] << 8);
    } else {
      r.HTML = UTF8ToString(std::string(reinterpret_cast<const char*>(p), n));
    }
  } else if (guchar* t = gtk_selection_data_get_text(D)) {
    // GTK has already converted the text to UTF-8 and hands over a copy that must be freed.
    r.Text = UTF8ToString(reinterpret_cast<const char*>(t));
    g_free(t);
  }
  return r;
}

// The data does not come back from this call: it arrives later in OnDragDataReceived, which is why
// the record's flags have to say what it was asked for.
void RequestDragData(GtkWidget* W, GdkDragContext* C, guint Time) {
  GdkAtom target = gtk_drag_dest_find_target(W, C, nullptr);
  if (target != GDK_NONE) gtk_drag_get_data(W, C, target, Time);
}

gboolean OnDragMotion(GtkWidget* W, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  // The form decides by the dragged data, which is not here on the first motion. TRUE keeps the
  // overlay as the destination meanwhile, and OnDragDataReceived gives the first answer in place
  // of this handler.
  if (!g->DragKnown) {
    RequestDragData(W, C, Time);
    return TRUE;
  }
  const TDragOperation op = g->Form->DispatchDragOver(g->Drag, float(X), float(Y));
  // MakeDropTarget asks for none of GTK's default behaviour, so each motion has to be answered
  // here. Whatever operation the form accepts is shown as a copy, the one action the target
  // offers.
  gdk_drag_status(C, op == doNone ? GdkDragAction(0) : GDK_ACTION_COPY, Time);
  return TRUE;
}

void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  // The next drag may carry something else. GTK sends this signal before a drop as well, so
  // OnDragDrop has to ask for the data again.
  g->DragKnown = false;
  Guarded([&] { g->Form->DispatchDragLeave(); });
}

gboolean OnDragDrop(GtkWidget* W, GdkDragContext* C, gint, gint, guint Time, gpointer Data) {
  // Set before the request, as it is what tells OnDragDataReceived that the data belongs to a drop
  // and not to a motion.
  static_cast<TGtkForm*>(Data)->DropPending = true;
  RequestDragData(W, C, Time);
  return TRUE;
}

void OnDragDataReceived(GtkWidget*, GdkDragContext* C, gint X, gint Y, GtkSelectionData* D, guint, guint Time,
                        gpointer Data) {
  auto* g = static_cast<TGtkForm*>(Data);
  g->Drag = DragDataOf(D);
  if (g->DropPending) {
    // Both flags are cleared before the form's code runs, so a drag that begins while it does
    // starts afresh.
    g->DropPending = false;
    g->DragKnown = false;
    Guarded([&] { g->Form->DispatchDragDrop(g->Drag, float(X), float(Y)); });
    // Reached even when the form's handler threw, since Guarded caught it; the source program
    // waits for this answer. The FALSE says that the source need not delete its data, as only
    // copies are taken.
    gtk_drag_finish(C, TRUE, FALSE, Time);
    return;
  }
  // From now on OnDragMotion can ask the form directly with the stored data.
  g->DragKnown = true;
  const TDragOperation op = g->Form->DispatchDragOver(g->Drag, float(X), float(Y));
  gdk_drag_status(C, op == doNone ? GdkDragAction(0) : GDK_ACTION_COPY, Time);
}

// The overlay, not the drawing area, is the destination: GTK looks for one
// from the widget under the pointer upwards, and that widget is the layer of
// native controls over the area (input passes through it, drags do not). The
// overlay's coordinates are the area's.
void MakeDropTarget(TGtkForm* g) {
  // The order is a preference: gtk_drag_dest_find_target takes the first of these that the source
  // offers, so files that are also offered as text arrive as files.
  static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0},
                                           {const_cast<gchar*>("text/html"), 0, 1},
                                           {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 2},
                                           {const_cast<gchar*>("UTF8_STRING"), 0, 3}};
  gtk_drag_dest_set(g->Overlay, GtkDestDefaults(0), targets, std::size(targets), GDK_ACTION_COPY);
  g_signal_connect(g->Overlay, "drag-motion", G_CALLBACK(OnDragMotion), g);
  g_signal_connect(g->Overlay, "drag-leave", G_CALLBACK(OnDragLeave), g);
  g_signal_connect(g->Overlay, "drag-drop", G_CALLBACK(OnDragDrop), g);
  g_signal_connect(g->Overlay, "drag-data-received", G_CALLBACK(OnDragDataReceived), g);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer Data) {
  TCustomForm* f = static_cast<TGtkForm*>(Data)->Form;
  // Each path returns TRUE, as GTK would otherwise destroy the window itself; that belongs to
  // FormHidden, which also takes down the record and the native widgets.
  if (!f->CloseQuery()) return TRUE;
  // Closing a modal form cancels it; the application goes on.
  if (f->Modal()) {
    f->SetModalResult(mrCancel);
    return TRUE;
  }
  f->Hide();
  // Closing a form that is not modal ends the main loop.
  if (thePlatform) thePlatform->Terminate();
  return TRUE;
}

// Native widget signals: the widget's state goes back to its control.
void OnEntryChanged(GtkEditable* E, gpointer Data) {
  auto* edit = static_cast<TEdit*>(Data);
  const String text = UTF8ToString(gtk_entry_get_text(GTK_ENTRY(E)));
  // Number boxes come through here too, as a spin button is an entry. This handler does not look
  // at GSyncing: text that SyncNativeWidget has just copied from the control equals the control's
  // own, and the comparison stops it.
  if (text != edit->Text()) edit->SetText(text);
}

void OnButtonClicked(GtkButton*, gpointer Data) { Guarded([&] { static_cast<TButton*>(Data)->Click(); }); }

// Set while the widgets are brought in line with their controls: the
// signals that raises are no user's doing.
bool GSyncing = false;

void OnToggled(GtkToggleButton* W, gpointer Data) {
  if (!GSyncing) static_cast<TCheckBox*>(Data)->SetIsChecked(gtk_toggle_button_get_active(W));
}

// GTK never switches off the only active member of a radio group, and a
// new group's first member starts active: a lone radio widget would show
// checked for good and swallow the click that should check it. Each one
// therefore gets an unseen partner in its group, activated to show it off.
constexpr char kRadioOff[] = "ht-radio-off";

GtkWidget* NewRadioWidget() {
  GtkWidget* w = gtk_radio_button_new(nullptr);
  GtkWidget* off = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(w));
  // The partner is put into no container, so its floating reference is taken over here. The data
  // slot destroys and releases it when the visible radio button goes.
  g_object_ref_sink(off);
  g_object_set_data_full(G_OBJECT(w), kRadioOff, off, [](gpointer P) { gtk_widget_destroy(GTK_WIDGET(P)); g_object_unref(P); });
  return w;
}

void SetToggleWidget(GtkWidget* W, bool Active) {
  // To switch a radio button off, its partner is activated and GTK then clears W; to switch it on,
  // W is activated and GTK clears the partner. A check box has no partner and is set directly.
  auto* off = GTK_IS_RADIO_BUTTON(W) ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(W), kRadioOff)) : nullptr;
  if (off && !Active)
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(off), TRUE);
  else
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W), Active);
}

TAlphaColor ColorOf(const GdkRGBA& C) {
  // Rounding rather than cutting off makes the way there and back exact: 128 goes to GTK as 128 /
  // 255.0 and returns as 128. SyncNativeWidget relies on that when it compares colours.
  auto byte = [](double V) { return uint32_t(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  return byte(C.alpha) << 24 | byte(C.red) << 16 | byte(C.green) << 8 | byte(C.blue);
}

void OnColorChosen(GObject* W, GParamSpec*, gpointer Data) {
  if (GSyncing) return;
  GdkRGBA c;
  gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(W), &c);
  static_cast<TColorPanel*>(Data)->SetColor(ColorOf(c));
}

// A speed button is a toggle button whose state is its control's: a
// click runs the control's Click and the widget then shows IsPressed.
void OnSpeedToggled(GtkToggleButton* W, gpointer Data) {
  if (GSyncing) return;
  auto* b = static_cast<TSpeedButton*>(Data);
  Guarded([&] { b->Click(); });
  // GTK has already flipped the widget, but the control may see it otherwise, for instance when it
  // does not stay down. The flag keeps the correction from arriving here as a second click.
  GSyncing = true;
  gtk_toggle_button_set_active(W, b->IsPressed());
  GSyncing = false;
}

void OnColorComboChanged(GtkComboBox* W, gpointer Data) {
  if (!GSyncing) Guarded([&] { static_cast<TColorComboBox*>(Data)->Choose(gtk_combo_box_get_active(W)); });
}

// The bitmap as a pixbuf (un-premultiplied RGBA); nil for an empty one.
GdkPixbuf* PixbufOf(const TBitmap& B) {
  if (B.IsEmpty()) return nullptr;
  cairo_surface_t* s = B.Surface();
  // Drawing that cairo still holds back must reach the surface before its pixels are read. The
  // caller owns the pixbuf that is returned.
  cairo_surface_flush(s);
  return gdk_pixbuf_get_from_surface(s, 0, 0, B.Width(), B.Height());
}

// A colour's swatch; a colour that is not opaque over a chequer board.
GdkPixbuf* NewSwatch(TAlphaColor C) {
  constexpr int kWidth = 24, kHeight = 14, kCell = 4;
  GdkPixbuf* swatch = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
  // Rows may be padded, so a pixel's address is worked out with the stride and not with three
  // times the width.
  const int stride = gdk_pixbuf_get_rowstride(swatch);
  guchar* pixels = gdk_pixbuf_get_pixels(swatch);
  const unsigned alpha = C >> 24;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The ground alternates between light grey and white in squares of kCell pixels.
      const unsigned ground = (x / kCell + y / kCell) % 2 ? 0xC8 : 0xFF;
      guchar* p = pixels + y * stride + x * 3;
      for (int k = 0; k < 3; ++k) {
        const unsigned v = (C >> (16 - 8 * k)) & 0xFF;
        // Mixes the colour with the ground, and the 127 rounds to the nearest value. Black with
        // alpha 128 over 0xFF gives (0 + 255 * 127 + 127) / 255 = 127; alpha 255 gives the colour
        // itself and alpha 0 the ground.
        p[k] = static_cast<guchar>((v * alpha + ground * (255 - alpha) + 127) / 255);
      }
    }
  return swatch;
}

void SetColorRow(GtkListStore* Store, GtkTreeIter* It, TAlphaColor C, const String& Text) {
  GdkPixbuf* swatch = NewSwatch(C);
  gtk_list_store_set(Store, It, 0, swatch, 1, StringToUTF8(Text).c_str(), -1);
  // The store holds its own reference by now.
  g_object_unref(swatch);
}

// Shows the combo's colour: its named row, or for a colour without a name
// a row of its own after the named ones, there only while it is needed.
void SyncColorCombo(TColorComboBox* C, GtkWidget* W) {
  GtkComboBox* combo = GTK_COMBO_BOX(W);
  GtkTreeModel* model = gtk_combo_box_get_model(combo);
  // The named colours fill the rows 0 to named - 1, so ItemIndex is also a row number, and the
  // extra row, when there is one, has the number named.
  const int named = static_cast<int>(TColorComboBox::NamedColors().size());
  const int index = C->ItemIndex();
  GtkTreeIter extra;
  const bool hasExtra = gtk_tree_model_iter_nth_child(model, &extra, nullptr, named);
  if (index >= 0) {
    // The named row becomes active before the extra one is removed, so the combo is not left
    // without an active row in between.
    if (gtk_combo_box_get_active(combo) != index) gtk_combo_box_set_active(combo, index);
    if (hasExtra) gtk_list_store_remove(GTK_LIST_STORE(model), &extra);
    return;
  }
  if (!hasExtra) gtk_list_store_append(GTK_LIST_STORE(model), &extra);
  // Written each time, not just when the row is new: the unnamed colour may have changed since the
  // last pass.
  SetColorRow(GTK_LIST_STORE(model), &extra, C->Color(), C->ColorText());
  gtk_combo_box_set_active(combo, named);
}

// A combo of the named colours: a swatch and the name per row.
GtkWidget* NewColorCombo() {
  GtkListStore* store = gtk_list_store_new(2, GDK_TYPE_PIXBUF, G_TYPE_STRING);
  for (const TColorComboBox::TNamedColor& c : TColorComboBox::NamedColors()) {
    GtkTreeIter it;
    gtk_list_store_append(store, &it);
    SetColorRow(store, &it, c.Color, c.Name);
  }
  GtkWidget* w = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
  // The combo box keeps the store alive from here on.
  g_object_unref(store);
  GtkCellRenderer* pix = gtk_cell_renderer_pixbuf_new();
  gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(w), pix, FALSE);
  gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(w), pix, "pixbuf", 0);
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(w), text, TRUE);
  gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(w), text, "text", 1);
  return w;
}

void OnComboChanged(GtkComboBox* W, gpointer Data) {
  // The active row is -1 when none is chosen, and it is passed on like that.
  if (!GSyncing) Guarded([&] { static_cast<TComboBox*>(Data)->Choose(gtk_combo_box_get_active(W)); });
}

void OnMemoChanged(GtkTextBuffer* B, gpointer Data) {
  if (GSyncing) return;
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(B, &start, &end);
  gchar* text = gtk_text_buffer_get_text(B, &start, &end, FALSE);
  static_cast<TMemo*>(Data)->SetText(UTF8ToString(text));
  g_free(text);
}

// The text view inside a memo's scrolled window.
GtkTextView* MemoView(GtkWidget* W) { return GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(W))); }

// A widget takes the size of its control: without this GTK keeps an entry
// at least 150 pixels wide (its default width in characters) and entries,
// spin buttons and combo boxes as tall as the theme's minimum (34 pixels),
// a spin button's buttons and a combo box's text as wide as the theme's
// padding and the text ask, so an overlay spilled over the page around it.
// The rules match only the widgets marked here.
void FitToItsControl(GtkWidget* W) {
  // The static makes the style sheet load once, on the first call. That call must come after GTK
  // is initialised, as it needs the default screen.
  static const bool once = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p,
                                    ".ht-overlay { min-height: 0; min-width: 0; }"
                                    "spinbutton.ht-overlay > entry, spinbutton.ht-overlay > button"
                                    " { min-height: 0; min-width: 0; padding: 0 2px; }"
                                    "combobox.ht-overlay > box > button { min-height: 0; min-width: 0; padding: 0 2px; }"
                                    // A speed button's glyph sits where the core paints it.
                                    "button.ht-overlay { padding: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(p);
    return true;
  }();
  (void)once;
  gtk_style_context_add_class(gtk_widget_get_style_context(W), "ht-overlay");
  // Zero characters lift the default width in characters that the style rules cannot reach.
  if (GTK_IS_ENTRY(W)) gtk_entry_set_width_chars(GTK_ENTRY(W), 0);
  // A combo box's text: cut short where the control is narrower, and
  // without the renderer's own 2 pixels above and below.
  if (GTK_IS_COMBO_BOX(W)) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(W));
    for (GList* c = cells; c; c = c->next)
      if (GTK_IS_CELL_RENDERER_TEXT(c->data))
        g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, "ypad", 0, nullptr);
    g_list_free(cells);
  }
}

// Makes the widget a control of that kind stands for.
GtkWidget* NewNativeWidget(TControl* C) {
  // Only makes the widget and connects it; UpdateNative places it and has SyncNativeWidget fill it
  // straight away. The signals carry the control as their data, and ControlRemoved disconnects by
  // that same pointer.
  GtkWidget* w = nullptr;
  switch (C->NativeKind()) {
    case nkEdit:
      w = gtk_entry_new();
      FitToItsControl(w);
      g_signal_connect(w, "changed", G_CALLBACK(OnEntryChanged), C);
      break;
    case nkNumberBox: {
      auto* n = static_cast<TNumberBox*>(C);
      // Min and Max may be set in either order, while GTK wants the lower bound first.
      const double lo = std::min(n->Min, n->Max), hi = std::max(n->Min, n->Max);
      w = gtk_spin_button_new_with_range(lo, hi, 1);
      // Whole-number boxes show no decimals. For the others the count is kept within the 0 to 20
      // digits that a spin button takes.
      gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w), n->ValueType == vtFloat ? guint(std::clamp(n->DecimalDigits, 0, 20)) : 0);
      FitToItsControl(w);
      g_signal_connect(w, "changed", G_CALLBACK(OnEntryChanged), C);
      break;
    }
    case nkComboBox:
      w = gtk_combo_box_text_new();
      FitToItsControl(w);
      g_signal_connect(w, "changed", G_CALLBACK(OnComboChanged), C);
      break;
    case nkMemo: {
      // The scrolled window is what goes into FNative; MemoView gets from it to the text view
      // inside.
      w = gtk_scrolled_window_new(nullptr, nullptr);
      GtkWidget* view = gtk_text_view_new();
      gtk_container_add(GTK_CONTAINER(w), view);
      gtk_widget_show(view);
      g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(OnMemoChanged), C);
      break;
    }
    case nkCheckBox:
    case nkRadioButton:
      // Radio groups are the core's: each radio button is a widget of its
      // own whose state follows its control.
      w = C->NativeKind() == nkCheckBox ? gtk_check_button_new() : NewRadioWidget();
      // TRUE draws the check mark or the radio dot beside the label; FALSE would draw a plain
      // toggle button.
      gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(w), TRUE);
      g_signal_connect(w, "toggled", G_CALLBACK(OnToggled), C);
      break;
    case nkSpeedButton:
      w = gtk_toggle_button_new();
      gtk_button_set_relief(GTK_BUTTON(w), GTK_RELIEF_NONE);
      // A click on a speed button leaves the keyboard focus where it was.
      gtk_widget_set_can_focus(w, FALSE);
      FitToItsControl(w);
      g_signal_connect(w, "toggled", G_CALLBACK(OnSpeedToggled), C);
      break;
    case nkColorComboBox:
      w = NewColorCombo();
      FitToItsControl(w);
      g_signal_connect(w, "changed", G_CALLBACK(OnColorComboChanged), C);
      break;
    case nkColorPanel:
      w = gtk_color_chooser_widget_new();
      g_signal_connect(w, "notify::rgba", G_CALLBACK(OnColorChosen), C);
      break;
    // Any other kind becomes a push button whose handler takes the control for a TButton, so a new
    // native kind of another class needs a case of its own.
    default:
      w = gtk_button_new();
      g_signal_connect(w, "clicked", G_CALLBACK(OnButtonClicked), C);
      break;
  }
  return w;
}

// Brings the widget's content in line with its control.
// The glyph (or the text without one) and the pressed state.
void SyncSpeedButton(TSpeedButton* B, GtkWidget* W) {
  const TBitmap* glyph = B->Glyph();
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(W));
  if (glyph) {
    if (GdkPixbuf* pix = PixbufOf(*glyph)) {
      // A GtkBin holds one child, so the label of an earlier pass without a glyph has to go before
      // an image can be added.
      if (child && !GTK_IS_IMAGE(child)) {
        gtk_container_remove(GTK_CONTAINER(W), child);
        child = nullptr;
      }
      if (!child) {
        child = gtk_image_new();
        gtk_container_add(GTK_CONTAINER(W), child);
        gtk_widget_show(child);
      }
      gtk_image_set_from_pixbuf(GTK_IMAGE(child), pix);
      // The image keeps its own reference.
      g_object_unref(pix);
    }
  } else {
    // Setting a label makes GTK rebuild the button's child, which also removes the image of an
    // earlier glyph.
    gtk_button_set_label(GTK_BUTTON(W), StringToUTF8(B->Text()).c_str());
  }
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W), B->IsPressed());
  const String hint = B->Hint();
  gtk_widget_set_tooltip_text(W, hint.empty() ? nullptr : StringToUTF8(hint).c_str());
}

void SyncNativeWidget(TControl* C, GtkWidget* W) {
  // Stays set to the end of the function, so that handlers which test it ignore what the calls
  // below raise. A return added in between would have to clear it, or the user's later input would
  // be ignored.
  GSyncing = true;
  // Not joined to the chain below by an else: a spin box that is also a TEdit goes on to get its
  // text there, after its range is set.
  if (auto* spin = ObjectAs<TSpinBox>(C)) {
    const double lo = std::min(spin->Min, spin->Max), hi = std::max(spin->Min, spin->Max);
    gtk_spin_button_set_range(GTK_SPIN_BUTTON(W), lo, hi);
    // The second step is the one for Page Up and Page Down: an increment of 2 gives 2 and 20. An
    // increment of zero or less leaves GTK's steps as they are.
    if (spin->Increment > 0) gtk_spin_button_set_increments(GTK_SPIN_BUTTON(W), spin->Increment, spin->Increment * 10);
  }
  if (auto* e = ObjectAs<TEdit>(C)) {
    const UTF8String text = StringToUTF8(e->Text());
    // Replacing the text would lose the cursor position and the selection, so it happens only when
    // the two differ, and typing goes on undisturbed.
    if (text != gtk_entry_get_text(GTK_ENTRY(W))) gtk_entry_set_text(GTK_ENTRY(W), text.c_str());
    gtk_entry_set_visibility(GTK_ENTRY(W), !e->Password());
    gtk_entry_set_placeholder_text(GTK_ENTRY(W), StringToUTF8(e->TextPrompt()).c_str());
    // Zero means no limit to GTK, and 65535 is the largest limit an entry takes.
    gtk_entry_set_max_length(GTK_ENTRY(W), std::clamp(e->MaxLength(), 0, 65535));
    gtk_editable_set_editable(GTK_EDITABLE(W), !e->ReadOnly());
  } else if (auto* sb = ObjectAs<TSpeedButton>(C)) {
    SyncSpeedButton(sb, W);
  } else if (auto* cc = ObjectAs<TColorComboBox>(C)) {
    // The TComboBox branch further down would not do for this widget: its calls need a
    // GtkComboBoxText, while NewColorCombo makes a plain GtkComboBox.
    SyncColorCombo(cc, W);
  } else if (auto* b = ObjectAs<TButton>(C)) {
    gtk_button_set_label(GTK_BUTTON(W), StringToUTF8(b->Text()).c_str());
  } else if (auto* check = ObjectAs<TCheckBox>(C)) {
    gtk_button_set_label(GTK_BUTTON(W), StringToUTF8(check->Text()).c_str());
    SetToggleWidget(W, check->IsChecked());
  } else if (auto* panel = ObjectAs<TColorPanel>(C)) {
    const TAlphaColor v = panel->Color();
    const GdkRGBA c{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, (v >> 24) / 255.0};
    GdkRGBA now;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(W), &now);
    // Compared at the core's 8 bits a channel, so a finer shade picked in the chooser stays as
    // long as it rounds to the control's colour.
    if (ColorOf(now) != v) gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(W), &c);
  } else if (auto* cb = ObjectAs<TComboBox>(C)) {
    GtkTreeModel* m = gtk_combo_box_get_model(GTK_COMBO_BOX(W));
    if (gtk_tree_model_iter_n_children(m, nullptr) != cb->Count()) {
      gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(W));
      for (const TComboItem& it : cb->Items())
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(W), StringToUTF8(it.Text).c_str());
    }
    // Has to follow the refilling above, which leaves the combo without an active row.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(W)) != cb->ItemIndex())
      gtk_combo_box_set_active(GTK_COMBO_BOX(W), cb->ItemIndex());
  } else if (auto* memo = ObjectAs<TMemo>(C)) {
    GtkTextBuffer* buf = gtk_text_view_get_buffer(MemoView(W));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buf, &start, &end);
    gchar* now = gtk_text_buffer_get_text(buf, &start, &end, FALSE);
    const UTF8String text = StringToUTF8(memo->Text());
    // As with the entry, equal text is left alone so that the cursor does not jump while the user
    // types.
    if (text != now) gtk_text_buffer_set_text(buf, text.c_str(), int(text.size()));
    g_free(now);
    const GtkPolicyType bars = memo->ShowScrollBars() ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(W), bars, bars);
  }
  gtk_widget_set_sensitive(W, C->Enabled());
  GSyncing = false;
}

gboolean TimerFired(gpointer Data) {
  Guarded([&] { static_cast<TTimer*>(Data)->DoOnTimer(); });
  // Keeps the timeout going, also after a handler that threw, until TimerChanged or the destructor
  // removes it.
  return G_SOURCE_CONTINUE;
}

gboolean DrainQueue(gpointer) {
  Guarded([&] { MainThreadQueue().ProcessQueue(); });
  // Runs once for each wake-up; the next queued procedure adds a new idle call.
  return G_SOURCE_REMOVE;
}

}  // namespace

TGtkPlatform::TGtkPlatform() = default;

TGtkPlatform::~TGtkPlatform() {
  for (auto& [t, id] : FTimers) g_source_remove(id);
}

// GLib's monotonic clock counts microseconds and does not jump when the system time is set.
int64_t TGtkPlatform::NowMs() { return g_get_monotonic_time() / 1000; }

// Any change takes the old timeout out and starts a new one from zero. A timer that is disabled,
// has no positive interval or is being destroyed is only taken out, so FTimers lists just the
// timers that have a running timeout.
void TGtkPlatform::TimerChanged(TTimer* Timer) {
  auto it = FTimers.find(Timer);
  if (it != FTimers.end()) {
    g_source_remove(it->second);
    FTimers.erase(it);
  }
  if (Timer->Enabled() && Timer->Interval() > 0 && !Timer->Destroying())
    FTimers[Timer] = g_timeout_add(guint(Timer->Interval()), TimerFired, Timer);
}

void TGtkPlatform::FormShown(TCustomForm* Form) {
  // A form that is already shown has its record, and a second call must not replace it.
  if (Form->Handle) return;
  auto* g = new TGtkForm();
  g->Form = Form;
  Form->Handle = g;
  const bool popup = Form->FormStyle == fstPopup;
  g->Window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  // Lets FormOfWindow find the way back from a window to its form.
  g_object_set_data(G_OBJECT(g->Window), "ht-form", Form);
  if (Form->Transparency) {
    // An alpha channel where the screen has one: what the form leaves
    // transparent shows the desktop.
    if (GdkVisual* v = gdk_screen_get_rgba_visual(gtk_widget_get_screen(g->Window)))
      gtk_widget_set_visual(g->Window, v);
    // Keeps GTK from painting the theme's background under the form.
    gtk_widget_set_app_paintable(g->Window, TRUE);
  }
  if (Form->BorderStyle == bsNone) gtk_window_set_decorated(GTK_WINDOW(g->Window), FALSE);
  // In other cases the window manager picks the place, and OnConfigure tells the form where that
  // is.
  if (popup || Form->FormPosition == poScreenCenter)
    gtk_window_move(GTK_WINDOW(g->Window), int(std::lround(Form->Left)), int(std::lround(Form->Top)));
  const UTF8String title = StringToUTF8(Form->Caption());
  gtk_window_set_title(GTK_WINDOW(g->Window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(g->Window), std::max(1, int(Form->Width())), std::max(1, int(Form->Height())));
  g->Overlay = gtk_overlay_new();
  g->Area = gtk_drawing_area_new();
  // A drawing area cannot take the focus by default, and without it no key events would arrive.
  gtk_widget_set_can_focus(g->Area, TRUE);
  // A drawing area is sent only the events it asks for, so a handler connected below for another
  // kind of event needs its mask added here.
  gtk_widget_add_events(g->Area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                     GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                     GDK_FOCUS_CHANGE_MASK | GDK_TOUCH_MASK);
  gtk_container_add(GTK_CONTAINER(g->Overlay), g->Area);
  // Native widgets of controls sit in this layer over the drawing area.
  g->Fixed = gtk_fixed_new();
  gtk_overlay_add_overlay(GTK_OVERLAY(g->Overlay), g->Fixed);
  // Without this the layer would catch the clicks meant for the drawing area below, even where it
  // holds no widget.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(g->Overlay), g->Fixed, TRUE);
  gtk_container_add(GTK_CONTAINER(g->Window), g->Overlay);
  g_signal_connect(g->Area, "draw", G_CALLBACK(OnDraw), g);
  g_signal_connect(g->Area, "button-press-event", G_CALLBACK(OnButtonPress), g);
  g_signal_connect(g->Area, "button-release-event", G_CALLBACK(OnButtonRelease), g);
  g_signal_connect(g->Area, "motion-notify-event", G_CALLBACK(OnMotion), g);
  g_signal_connect(g->Area, "scroll-event", G_CALLBACK(OnScroll), g);
  g_signal_connect(g->Area, "key-press-event", G_CALLBACK(OnKeyEvent), g);
  g_signal_connect(g->Area, "key-release-event", G_CALLBACK(OnKeyEvent), g);
  g_signal_connect(g->Area, "leave-notify-event", G_CALLBACK(OnLeave), g);
  g_signal_connect(g->Area, "size-allocate", G_CALLBACK(OnAreaSize), g);
  g_signal_connect(g->Window, "configure-event", G_CALLBACK(OnConfigure), g);
  g_signal_connect(g->Window, "delete-event", G_CALLBACK(OnDelete), g);
  g_signal_connect(g->Window, "focus-out-event", G_CALLBACK(OnFocusOut), g);
  g->Zoom = gtk_gesture_zoom_new(g->Area);
  g_signal_connect(g->Zoom, "begin", G_CALLBACK(OnZoomBegin), g);
  g_signal_connect(g->Zoom, "scale-changed", G_CALLBACK(OnZoomScale), g);
  g_signal_connect(g->Zoom, "end", G_CALLBACK(OnZoomEnd), g);
  g->Pan = gtk_gesture_pan_new(g->Area, GTK_ORIENTATION_VERTICAL);
  // Dragging or holding with the mouse stays ordinary mouse input; only touches make pans and long
  // presses.
  gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(g->Pan), TRUE);
  g_signal_connect(g->Pan, "pan", G_CALLBACK(OnPan), g);
  g_signal_connect(g->Pan, "end", G_CALLBACK(OnPanEnd), g);
  g->LongPress = gtk_gesture_long_press_new(g->Area);
  gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(g->LongPress), TRUE);
  g_signal_connect(g->LongPress, "pressed", G_CALLBACK(OnLongPress), g);
  MakeDropTarget(g);
  gtk_widget_show_all(g->Window);
  gtk_widget_grab_focus(g->Area);
  GtkImeAttach(Form, g->Area);
  // Last, because gtk_widget_show_all would also show the widgets of controls that are hidden.
  // UpdateNative decides the visibility of each one itself.
  UpdateNative(Form);
}

void TGtkPlatform::FormHidden(TCustomForm* Form) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  // Unhandled first: a core handler that runs while the widgets go cannot
  // make new ones for this form.
  Form->Handle = nullptr;
  // The form is the ancestor of its controls, so this removes the native widgets of the whole
  // tree.
  ControlRemoved(Form);
  GtkImeDetach(Form);
  // Destroying the window raises further signals, and these handlers must not run with a record
  // that is about to be deleted.
  g_signal_handlers_disconnect_by_data(g->Area, g);
  g_signal_handlers_disconnect_by_data(g->Window, g);
  for (GtkGesture* gs : {g->Zoom, g->Pan, g->LongPress}) {
    g_signal_handlers_disconnect_by_data(gs, g);
    g_object_unref(gs);
  }
  gtk_widget_destroy(g->Window);
  delete g;
}

void TGtkPlatform::InvalidateForm(TCustomForm* Form, const TRectD& R) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  // Rounded outwards so that partly covered pixels are repainted too: a rectangle from 10.4 to
  // 20.2 becomes 10 to 21, which is 11 pixels wide.
  const int l = int(std::floor(R.Left)), t = int(std::floor(R.Top));
  gtk_widget_queue_draw_area(g->Area, l, t, int(std::ceil(R.Right)) - l, int(std::ceil(R.Bottom)) - t);
}

void TGtkPlatform::FormCursorChanged(TCustomForm* Form, TCursor Cursor) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  GdkWindow* w = gtk_widget_get_window(g->Area);
  // The area has no GdkWindow until it is realised.
  if (!w) return;
  GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(w), CursorName(Cursor));
  gdk_window_set_cursor(w, c);
  // A name the cursor theme does not know gives null. The window then uses its parent's cursor,
  // and there is nothing to release.
  if (c) g_object_unref(c);
}

void TGtkPlatform::RunModal(TCustomForm* Form) {
  if (auto* w = static_cast<GtkWidget*>(Window(Form))) gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  // GTK's own loop, until a result is set or the form goes away.
  while (Form->Modal() && Form->ModalResult() == mrNone && Form->Shown()) gtk_main_iteration_do(TRUE);
  // The window is looked up again, since the form may have been hidden inside the loop and its
  // widget destroyed.
  if (auto* w = static_cast<GtkWidget*>(Window(Form))) gtk_window_set_modal(GTK_WINDOW(w), FALSE);
}

void TGtkPlatform::EndModal(TCustomForm* Form) {
  (void)Form;
  // The loop in RunModal may be asleep in a blocking iteration; waking the context makes it test
  // its conditions again.
  g_main_context_wakeup(nullptr);
}

TTextService* TGtkPlatform::CreateTextService(TControl* Owner, ITextInput* Input) {
  return NewObject<TGtkTextService>(Owner, Input);
}

int TGtkPlatform::CaretBlinkTimeout() {
  gint seconds = 10;
  g_object_get(gtk_settings_get_default(), "gtk-cursor-blink-timeout", &seconds, nullptr);
  // Seconds become milliseconds: 10 gives 10000. The upper bound keeps the product within an int,
  // and a value outside the range gives 0.
  return seconds > 0 && seconds < G_MAXINT / 1000 ? seconds * 1000 : 0;
}

int TGtkPlatform::CaretBlinkInterval() {
  gboolean blink = TRUE;
  gint time = 1200;
  g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &time,
               nullptr);
  // GTK's blink time covers a whole cycle, on and off, so half of it is one phase: 1200 gives 600.
  // With blinking switched off the result is 0.
  return blink && time > 0 ? time / 2 : 0;
}

int TGtkPlatform::DoubleClickTime() {
  gint v = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &v, nullptr);
  return v;
}

double TGtkPlatform::DoubleClickDistance() {
  gint v = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-distance", &v, nullptr);
  return v;
}

void TGtkPlatform::Run() {
  // Forgets a request to end that was made before this call; the exchange below then sees only one
  // made by the queued procedures.
  FTerminatePending = false;
  Guarded([&] { MainThreadQueue().ProcessQueue(); });
  // A procedure that ran here may have ended the loop before it started.
  if (std::exchange(FTerminatePending, false)) return;
  // Tells Terminate that there is a gtk_main for it to end.
  ++FLoopDepth;
  gtk_main();
  --FLoopDepth;
}

void TGtkPlatform::Terminate() {
  // Ends a running ProcessMessages as well. Without a main loop gtk_main_quit has nothing to act
  // on, so the request is kept for Run instead.
  FQuitting = true;
  if (FLoopDepth > 0) gtk_main_quit();
  else FTerminatePending = true;
}

void TGtkPlatform::ProcessMessages() {
  // Bounded: work that keeps coming (an animation's repaints on a machine
  // too slow to paint one before the next is queued) keeps events pending
  // for ever, and the caller, with the user's actions dispatched inside
  // it, would never get back. A close request ends it too.
  FQuitting = false;
  for (int round = 0; round < kProcessMessagesRounds && !FQuitting && gtk_events_pending(); ++round)
    gtk_main_iteration_do(FALSE);
  // The queue's idle call may not have had its turn within the rounds above, so the queue is run
  // here in any case.
  Guarded([&] { MainThreadQueue().ProcessQueue(); });
}

void TGtkPlatform::ControlChanged(TControl* Control) {
  // A form that is not shown has no widgets to bring up to date; FormShown makes a full pass over
  // its controls later.
  if (TCustomForm* f = Control->Root(); f && f->Handle) UpdateNative(f);
}

void TGtkPlatform::ControlRemoved(TControl* Control) {
  // The widgets leave the map before any is destroyed: signals a destroy
  // raises may reach code that walks the map again.
  std::vector<std::pair<TControl*, GtkWidget*>> gone;
  for (auto it = FNative.begin(); it != FNative.end();) {
    bool inside = false;
    // Climbs from the control towards the root. Control itself counts as inside, so its own widget
    // goes together with those of its descendants.
    for (TControl* p = it->first; p && !inside; p = p->Parent()) inside = p == Control;
    if (!inside) {
      ++it;
      continue;
    }
    gone.emplace_back(it->first, static_cast<GtkWidget*>(it->second));
    it = FNative.erase(it);
  }
  for (auto& [c, w] : gone) {
    // Comes before the destroy, so the signals that raises no longer reach a control which may
    // itself be going away.
    g_signal_handlers_disconnect_by_data(w, c);
    gtk_widget_destroy(w);
  }
}

void TGtkPlatform::UpdateNative(TCustomForm* Form) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  // Walk the form's tree for controls that stand for native widgets.
  std::vector<TControl*> stack{Form};
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    for (int i = 0; i < c->ChildrenCount(); ++i) stack.push_back(c->Children(i));
    if (c->NativeKind() == nkNone) continue;
    // The index operator enters a null for a control met for the first time, and the branch below
    // fills it in.
    GtkWidget* w = static_cast<GtkWidget*>(FNative[c]);
    if (!w) {
      w = NewNativeWidget(c);
      gtk_fixed_put(GTK_FIXED(g->Fixed), w, 0, 0);
      FNative[c] = w;
    }
    // The control's own corner in form coordinates, which are also those of the layer: a control
    // at (10, 5) in a panel at (100, 40) comes to (110, 45) when nothing scales or scrolls in
    // between.
    const TPointD p = c->LocalToAbsolute(TPointD{});
    gtk_fixed_move(GTK_FIXED(g->Fixed), w, int(std::lround(p.X)), int(std::lround(p.Y)));
    gtk_widget_set_size_request(w, std::max(1, int(std::lround(c->Width()))), std::max(1, int(std::lround(c->Height()))));
    SyncNativeWidget(c, w);
    // A widget that should not be seen is hidden and not destroyed, so it stays in FNative and a
    // later pass can show it again.
    gtk_widget_set_visible(w, c->ParentedVisible() && c->InsideParentClips());
  }
}

bool TGtkPlatform::InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values) {
  const UTF8String title = StringToUTF8(Caption);
  const UTF8String ok = StringToUTF8(ButtonCaption(sbOk)), cancel = StringToUTF8(ButtonCaption(sbCancel));
  GtkWidget* dialog = gtk_dialog_new_with_buttons(title.c_str(), nullptr, GTK_DIALOG_MODAL, cancel.c_str(),
                                                  GTK_RESPONSE_CANCEL, ok.c_str(), GTK_RESPONSE_OK, nullptr);
  // Together with gtk_entry_set_activates_default below, this makes Enter in an entry press the OK
  // button.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  std::vector<GtkWidget*> entries;
  for (size_t i = 0; i < Prompts.size(); ++i) {
    GtkWidget* label = gtk_label_new(StringToUTF8(Prompts[i]).c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 4);
    GtkWidget* entry = gtk_entry_new();
    // Prompts without a value start with an empty entry.
    gtk_entry_set_text(GTK_ENTRY(entry), i < Values.size() ? StringToUTF8(Values[i]).c_str() : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 4);
    entries.push_back(entry);
  }
  gtk_widget_show_all(dialog);
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  // Values changes only when OK was chosen, and its length stays the same. The texts must be read
  // before the dialog is destroyed, as the entries go with it.
  if (accepted)
    for (size_t i = 0; i < entries.size() && i < Values.size(); ++i)
      Values[i] = UTF8ToString(gtk_entry_get_text(GTK_ENTRY(entries[i])));
  gtk_widget_destroy(dialog);
  return accepted;
}

String TGtkPlatform::ButtonCaption(TSystemButton Button) {
  // The labels GTK's message catalogue knows for these buttons.
  static const char* const Labels[] = {"_OK", "_Cancel", "_Abort", "_Retry", "_Ignore",  "_Yes",
                                       "_No", "_Close",  "_Help",  "_Try Again", "_Continue"};
  if (Button >= std::size(Labels)) return String();
  const char* label = Labels[Button];
  const char* translated = g_dgettext("gtk30", label);
  // g_dgettext returns the label itself when it has no translation; the core's English caption is
  // used then.
  if (!translated || std::strcmp(translated, label) == 0) return EnglishButtonCaption(Button);
  std::string text;
  // The underscore marks the mnemonic letter in GTK's labels and is no part of the caption:
  // "_Abbrechen" becomes "Abbrechen".
  for (const char* c = translated; *c; ++c)
    if (*c != '_') text += *c;
  return UTF8ToString(text);
}

TRectD TGtkPlatform::DisplayFromPoint(const TPointD& P) {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_monitor_at_point(d, int(std::lround(P.X)), int(std::lround(P.Y))) : nullptr;
  if (!m) return TPlatform::DisplayFromPoint(P);
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  // GDK gives a corner and a size, the result holds the edges: a monitor of 1280 by 1024 at (1920,
  // 0) becomes 1920, 0, 3200, 1024.
  return TRectD{double(r.x), double(r.y), double(r.x + r.width), double(r.y + r.height)};
}

void TGtkPlatform::FormBoundsChanged(TCustomForm* Form) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  // The window answers with a configure event and a new allocation. Both handlers compare these
  // with the form's bounds, so a change that matches ends there.
  gtk_window_move(GTK_WINDOW(g->Window), int(std::lround(Form->Left)), int(std::lround(Form->Top)));
  // GTK refuses a width or height of 0, hence the lower bound of 1.
  gtk_window_resize(GTK_WINDOW(g->Window), std::max(1, int(Form->Width())), std::max(1, int(Form->Height())));
}

bool TGtkPlatform::SystemColor(int Index, uint32_t& Color) {
  const char* name = nullptr;
  switch (Index) {
    case 5: name = "theme_base_color"; break;              // window
    case 8: name = "theme_text_color"; break;              // window text
    case 13: name = "theme_selected_bg_color"; break;      // highlight
    case 14: name = "theme_selected_fg_color"; break;      // highlight text
    case 15: name = "theme_bg_color"; break;               // button face
    case 17: name = "insensitive_fg_color"; break;         // gray text
    case 18: name = "theme_fg_color"; break;               // button text
    default: return false;
  }
  // The named colours are defined on a window's style context.
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkRGBA c{};
  const bool found = gtk_style_context_lookup_color(gtk_widget_get_style_context(w), name, &c);
  gtk_widget_destroy(w);
  // Color is left untouched whenever the result is false, here as for an index that is not listed.
  if (!found) return false;
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  // Red is in the lowest byte and alpha is dropped, unlike in ColorOf: pure red gives 0x0000FF
  // here.
  Color = byte(c.red) | byte(c.green) << 8 | byte(c.blue) << 16;
  return true;
}

void TGtkPlatform::HintChanged(TCustomForm* Form, const String& Text, bool Enabled) {
  TGtkForm* g = FormOf(Form);
  if (!g) return;
  const UTF8String text = StringToUTF8(Text);
  // A null text takes the tooltip away.
  gtk_widget_set_tooltip_text(g->Area, Enabled && !text.empty() ? text.c_str() : nullptr);
}

namespace {

// What a GtkMenu item stands for: the item at that place of the menu (the
// indexes down through the sub-menus) when the menu was built, checked again
// when it is chosen.
struct TGtkMenuEntry {
  TPopupMenu* Menu;
  // Holds at least one index, since BuildGtkMenu adds the item's own; OnMenuActivate relies on
  // that when it takes the first.
  std::vector<int> Path;
  TMenuItem* Item;
};

void OnMenuActivate(GtkMenuItem*, gpointer Data) {
  auto* e = static_cast<TGtkMenuEntry*>(Data);
  TMenuItem* item = e->Menu->Items(e->Path.front());
  for (size_t i = 1; item && i < e->Path.size(); ++i) item = item->Items(e->Path[i]);
  // Until this test e->Item serves only for comparison, so an item that has left the menu since it
  // was built is not touched.
  if (item == e->Item) e->Item->Click();
}

// The GtkMenu of Parent's sub-items (of the menu's items when Parent is
// nil); an item with sub-items gets a sub-menu of them (and no activate of
// its own).
GtkWidget* BuildGtkMenu(TPopupMenu* Menu, const std::vector<int>& Path, TMenuItem* Parent) {
  GtkWidget* menu = gtk_menu_new();
  const int count = Parent ? Parent->Count() : Menu->Count();
  for (int i = 0; i < count; ++i) {
    TMenuItem* item = Parent ? Parent->Items(i) : Menu->Items(i);
    // The third item below the second top-level one gets {1, 2}. Hidden items are skipped as
    // widgets but still counted, so the numbers match those of the core's menu.
    std::vector<int> path = Path;
    path.push_back(i);
    GtkWidget* w;
    if (item->IsSeparator()) {
      w = gtk_separator_menu_item_new();
    } else {
      if (!item->Visible) continue;
      const UTF8String text = StringToUTF8(item->Text);
      w = gtk_menu_item_new_with_label(text.c_str());
      gtk_widget_set_sensitive(w, item->Enabled);
      if (item->Count() > 0) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildGtkMenu(Menu, path, item));
      } else {
        // The signal connection owns the entry: GTK calls the small function below to delete it
        // when the menu item is destroyed.
        g_signal_connect_data(w, "activate", G_CALLBACK(OnMenuActivate), new TGtkMenuEntry{Menu, path, item},
                              [](gpointer Data, GClosure*) { delete static_cast<TGtkMenuEntry*>(Data); },
                              GConnectFlags(0));
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  return menu;
}

}  // namespace

void TGtkPlatform::ShowPopupMenu(TPopupMenu* Menu, TCustomForm* Form, float ScreenX, float ScreenY) {
  // The deactivate handler of the earlier menu then reports it closed and has it freed.
  if (FOpenMenu) gtk_menu_shell_deactivate(GTK_MENU_SHELL(FOpenMenu));
  GtkWidget* menu = BuildGtkMenu(Menu, {}, nullptr);
  gtk_widget_show_all(menu);
  FOpenMenu = menu;
  // A closing menu (chosen or dismissed) is freed from the main loop, after
  // the chosen item's activate has run.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* W, gpointer) {
                     // Only the menu that is still the current one is reported, so a late signal
                     // from an older menu does not clear a newer one.
                     if (thePlatform && thePlatform->OpenMenu() == W) thePlatform->MenuClosed();
                     g_idle_add(
                         [](gpointer M) -> gboolean {
                           gtk_widget_destroy(static_cast<GtkWidget*>(M));
                           return G_SOURCE_REMOVE;
                         },
                         W);
                   }),
                   nullptr);
  TGtkForm* g = Form ? FormOf(Form) : nullptr;
  GdkWindow* w = g ? gtk_widget_get_window(g->Area) : nullptr;
  if (w) {
    // From screen to drawing-area coordinates: a form at (300, 200) and a menu at (320, 260) give
    // the point (20, 60).
    const GdkRectangle r{int(ScreenX - Form->Left), int(ScreenY - Form->Top), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), w, &r, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    // Without a shown form there is no window to place the menu against, so it opens at the
    // pointer.
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  }
}

void* TGtkPlatform::NativeWidget(TControl* Control) const {
  auto it = FNative.find(Control);
  return it == FNative.end() ? nullptr : it->second;
}

void* TGtkPlatform::DrawingArea(TCustomForm* Form) const {
  TGtkForm* g = FormOf(Form);
  return g ? g->Area : nullptr;
}

void* TGtkPlatform::Window(TCustomForm* Form) const {
  TGtkForm* g = FormOf(Form);
  return g ? g->Window : nullptr;
}

TCustomForm* TGtkPlatform::FormOfWindow(void* Window) const {
  // Windows that FormShown did not make, such as the dialogs above, carry no "ht-form" entry and
  // give null.
  return Window && GTK_IS_WINDOW(Window) ? static_cast<TCustomForm*>(g_object_get_data(G_OBJECT(Window), "ht-form"))
                                         : nullptr;
}

bool InstallGtkPlatform() {
  if (thePlatform) return true;
  // Unlike gtk_init, this returns when there is no display to open. No platform is set then, and a
  // later call tries again.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  thePlatform = new TGtkPlatform();  // lives to process exit
  SetPlatform(thePlatform);
  // Any thread may queue: g_idle_add is safe from every thread and wakes
  // the GTK main context.
  MainThreadQueue().SetWakeUp([] { g_idle_add(DrainQueue, nullptr); });
  // After each event GTK delivered, once nothing else is pending, the
  // actions update themselves.
  gdk_event_handler_set(
      [](GdkEvent* Event, gpointer) {
        // The handler set here replaces GTK's own, so events reach the widgets only through this
        // call.
        gtk_main_do_event(Event);
        // Shared by all events: however many arrive, one idle call at a time is waiting.
        static bool pending = false;
        if (pending) return;
        pending = true;
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer) -> gboolean {
              // Cleared before the update, so an event that comes while the actions update asks
              // for another pass.
              pending = false;
              UpdateActionsOnIdle();
              return G_SOURCE_REMOVE;
            },
            nullptr, nullptr);
      },
      nullptr, nullptr);
  return true;
}

TGtkPlatform* GtkPlatform() { return thePlatform; }

void TGtkPlatform::ShowException(const String& ClassName, const String& Message) {
  (void)ClassName;
  const UTF8String text = StringToUTF8(Message);
  // The message goes in as an argument and not as the format, so percent signs in it are shown as
  // they are.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace ht
