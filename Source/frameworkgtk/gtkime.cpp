/*
 * Connects GTK's input methods to the text controls of a form and turns GTK key events into the
 * form's key presses. Each attached form has one input context, found through a map, from
 * GtkImeAttach until GtkImeDetach. A key event is first offered to the context, whose signals
 * drive the composition of the focused control's text service; text committed meanwhile is held
 * back and typed together with the key. What the input method leaves alone goes to the form as an
 * ordinary press or release. The text service in turn reports focus and caret moves, which keep
 * the context and its candidate window in step.
 */
#include "frameworkgtk/gtkime.h"

#include <gtk/gtk.h>

#include <map>
#include <vector>

#include "framework/forms.h"
#include "framework/inputstate.h"
#include "frameworkgtk/gtkkeys.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TGtkTextService, TTextService)

namespace {

// The signal handlers get this object as their raw data pointer, so it must stay at one address
// and outlive the connections; GtkImeDetach disconnects before deleting it.
struct TGtkIme {
  TCustomForm* Form = nullptr;
  GtkWidget* Area = nullptr;
  GtkIMContext* Ctx = nullptr;
  // Whether the context was last told it has the focus; it keeps the focus in and out calls
  // paired.
  bool Focused = false;
  // Commits made while a key press is being filtered: that press typed
  // them.
  bool InFilter = false;
  String FilterCommit;
  // The caret's place last given to the input method.
  GdkRectangle Cursor{};
  bool CursorSet = false;
};

std::map<TCustomForm*, TGtkIme*>& Imes() {
  static std::map<TCustomForm*, TGtkIme*> m;
  return m;
}

TGtkIme* ImeOf(TCustomForm* Form) {
  // Uses find and not the index operator, which would add a null entry for a form that is not
  // attached.
  auto it = Imes().find(Form);
  return it == Imes().end() ? nullptr : it->second;
}

TGtkIme* ImeOfControl(TControl* C) { return C ? ImeOf(C->Root()) : nullptr; }

// The service of the form's focused control, when it has the focus.
TTextService* ActiveService(TGtkIme* Ime) {
  // Looked up afresh for every signal because the focus can move between two of them. Null when
  // nothing is focused, the control takes no text or its service has not been entered.
  TControl* c = Ime->Form->Focused();
  ITextInput* ti = c ? c->AsTextInput() : nullptr;
  TTextService* s = ti ? ti->GetTextService() : nullptr;
  return s && s->Entered() ? s : nullptr;
}

// UTF-16 index of the code point Index of S (clamped).
int UnitsOfChars(const String& S, int From, int Chars, bool Forward) {
  // Steps over whole code points, a surrogate pair being two units. In "a", a pair, "b", two
  // characters forward from 0 end at 3, and one back from 3 ends at 1. It stops at either end of
  // the text, and an unpaired surrogate counts as one unit.
  int i = From;
  for (int n = 0; n < Chars; ++n) {
    if (Forward) {
      if (i >= int(S.size())) break;
      i += (S[size_t(i)] >= 0xD800 && S[size_t(i)] <= 0xDBFF && i + 1 < int(S.size())) ? 2 : 1;
    } else {
      if (i <= 0) break;
      i -= (S[size_t(i - 1)] >= 0xDC00 && S[size_t(i - 1)] <= 0xDFFF && i >= 2) ? 2 : 1;
    }
  }
  return i;
}

// The candidate window follows the control's target point.
void PlaceCandidates(TGtkIme* Ime) {
  TControl* c = Ime->Form->Focused();
  ITextInput* ti = c ? c->AsTextInput() : nullptr;
  if (!ti) return;
  // The point is relative to the control's parent, so the parent converts it. The result is also
  // kept for GtkImeCursorLocation.
  TPointD p = ti->GetTargetClausePointF();
  if (TControl* parent = c->Parent()) p = parent->LocalToAbsolute(p);
  Ime->Cursor = GdkRectangle{int(p.X), int(p.Y), 1, 1};
  Ime->CursorSet = true;
  gtk_im_context_set_cursor_location(Ime->Ctx, &Ime->Cursor);
}

void TypeCharacters(TCustomForm* Form, uint16_t Key, TShiftState Shift, const String& Text);

void OnPreeditStart(GtkIMContext*, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  if (TTextService* s = ActiveService(ime)) s->StartComposition();
}

void OnPreeditChanged(GtkIMContext* Ctx, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  TTextService* s = ActiveService(ime);
  if (!s) return;
  gchar* str = nullptr;
  gint cursor = 0;
  gtk_im_context_get_preedit_string(Ctx, &str, nullptr, &cursor);
  const String text = GtkCommitText(str);
  g_free(str);
  // Text can arrive without a start signal, so the composition is started here if needed. An empty
  // string does not start one, since it only says that nothing is being composed.
  if (!s->Composing()) {
    if (text.empty()) return;
    s->StartComposition();
  }
  // GTK gives the cursor in characters, the service wants UTF-16 units.
  s->ChangeComposition(text, UnitsOfChars(text, 0, cursor, true));
  PlaceCandidates(ime);
}

void OnPreeditEnd(GtkIMContext*, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  if (TTextService* s = ActiveService(ime)) s->EndComposition();
}

void OnCommit(GtkIMContext*, gchar* Str, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  const String text = GtkCommitText(Str);
  if (text.empty()) return;
  TTextService* s = ActiveService(ime);
  // The service has the first claim on the text. What it declines is kept for the key press being
  // filtered, or typed without a key when the commit comes at another time, such as from a click
  // in the candidate window.
  if (s && s->Commit(text)) return;
  if (ime->InFilter) {
    ime->FilterCommit += text;
    return;
  }
  TypeCharacters(ime->Form, 0, TShiftState{}, text);
}

gboolean OnRetrieveSurrounding(GtkIMContext* Ctx, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  TTextService* s = ActiveService(ime);
  if (!s) return FALSE;
  const String& text = s->CombinedText();
  const int caret = std::min<int>(s->CaretPosition().X, int(text.size()));
  // GTK wants the caret as a byte offset into the UTF-8 text, so the part before it is converted
  // separately: a caret after one "é" is 1 here and 2 there.
  const UTF8String before = StringToUTF8(text.substr(0, size_t(caret)));
  const UTF8String all = StringToUTF8(text);
  gtk_im_context_set_surrounding(Ctx, all.c_str(), int(all.size()), int(before.size()));
  return TRUE;
}

gboolean OnDeleteSurrounding(GtkIMContext*, gint Offset, gint Chars, gpointer Data) {
  auto* ime = static_cast<TGtkIme*>(Data);
  TTextService* s = ActiveService(ime);
  if (!s || Chars <= 0) return FALSE;
  const String& text = s->CombinedText();
  const int caret = s->CaretPosition().X;
  // Offset and Chars count characters from the caret and are converted to units. With the caret at
  // 3 behind "a" and a surrogate pair, an Offset of -1 and one character give from 1 and to 3, so
  // the service is asked to delete 2 units at -2.
  const int from = Offset >= 0 ? UnitsOfChars(text, caret, Offset, true) : UnitsOfChars(text, caret, -Offset, false);
  const int to = UnitsOfChars(text, from, Chars, true);
  s->DeleteSurrounding(from - caret, to - from);
  return TRUE;
}

// One press with the text it types. Line breaks in the text are Enter
// presses; a press without a key number types its text alone.
void TypeCharacters(TCustomForm* Form, uint16_t Key, TShiftState Shift, const String& Text) {
  String run;
  auto flush = [&](uint16_t K) {
    // With a key the whole run belongs to one press; without one each UTF-16 unit is sent by
    // itself.
    if (K) {
      Form->DispatchKeyPress(K, Shift, run);
    } else {
      const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
      // Ctrl and Alt combinations are commands and type nothing, except with the right Alt key
      // down, which many layouts use to reach further characters.
      if ((ctrl || alt) && !(alt && InputState().RightAltDown())) return;
      for (char16_t c : run) Form->DispatchKeyDown(0, c, Shift);
    }
    run.clear();
  };
  bool keySent = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == u'\r' || c == u'\n') {
      // A carriage return with a line feed is one Enter, not two.
      if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      // The key goes only with the first piece: "ab", a break and "cd" become the key with "ab",
      // Enter, and then "cd" without a key.
      flush(keySent ? 0 : Key);
      keySent = true;
      Form->DispatchKeyPress(vkReturn, TShiftState{}, String());
      continue;
    }
    run += c;
  }
  // A key that types nothing, such as an arrow, still has to be sent once; after a final line
  // break nothing is left to send.
  if (!run.empty() || !keySent) flush(keySent ? 0 : Key);
}

// Collects what the pressed physical key gives without Shift in each keyboard layout, indexed by
// layout group; a group without an entry stays 0. GtkVirtualKey gets this beside the event's own
// key value.
std::vector<unsigned> GroupKeyVals(GdkEventKey* E) {
  std::vector<unsigned> r;
  GdkKeymap* map = gdk_keymap_get_for_display(gdk_window_get_display(E->window));
  GdkKeymapKey* keys = nullptr;
  guint* vals = nullptr;
  gint n = 0;
  if (map && gdk_keymap_get_entries_for_keycode(map, E->hardware_keycode, &keys, &vals, &n)) {
    for (gint i = 0; i < n; ++i)
      if (keys[i].level == 0 && keys[i].group >= 0) {
        if (size_t(keys[i].group) >= r.size()) r.resize(size_t(keys[i].group) + 1, 0);
        r[size_t(keys[i].group)] = vals[i];
      }
  }
  g_free(keys);
  g_free(vals);
  return r;
}

// Relies on the left and right Shift, Ctrl and Alt codes being consecutive.
bool IsModifierKey(uint16_t Key) { return Key >= vkLShift && Key <= vkRMenu; }

}  // namespace

void TGtkTextService::EnterControl() {
  TTextService::EnterControl();
  if (TGtkIme* ime = ImeOfControl(Owner()); ime && !ime->Focused) {
    ime->Focused = true;
    gtk_im_context_focus_in(ime->Ctx);
    PlaceCandidates(ime);
  }
}

void TGtkTextService::ExitControl() {
  if (TGtkIme* ime = ImeOfControl(Owner()); ime && ime->Focused) {
    ime->Focused = false;
    // Done before the base class leaves the control, since both calls can still raise composition
    // signals. The reset keeps an unfinished composition from carrying over to the next control.
    gtk_im_context_focus_out(ime->Ctx);
    gtk_im_context_reset(ime->Ctx);
  }
  TTextService::ExitControl();
}

void TGtkTextService::SetCaretPosition(const TTextCaret& Value) {
  TTextService::SetCaretPosition(Value);
  if (TGtkIme* ime = ImeOfControl(Owner()); ime && ime->Focused) PlaceCandidates(ime);
}

void GtkImeAttach(TCustomForm* Form, GtkWidget* Area) {
  if (ImeOf(Form)) return;
  auto* ime = new TGtkIme();
  ime->Form = Form;
  ime->Area = Area;
  ime->Ctx = gtk_im_multicontext_new();
  // The widget must be realised by now; before that it has no window to give.
  gtk_im_context_set_client_window(ime->Ctx, gtk_widget_get_window(Area));
  g_signal_connect(ime->Ctx, "preedit-start", G_CALLBACK(OnPreeditStart), ime);
  g_signal_connect(ime->Ctx, "preedit-changed", G_CALLBACK(OnPreeditChanged), ime);
  g_signal_connect(ime->Ctx, "preedit-end", G_CALLBACK(OnPreeditEnd), ime);
  g_signal_connect(ime->Ctx, "commit", G_CALLBACK(OnCommit), ime);
  g_signal_connect(ime->Ctx, "retrieve-surrounding", G_CALLBACK(OnRetrieveSurrounding), ime);
  g_signal_connect(ime->Ctx, "delete-surrounding", G_CALLBACK(OnDeleteSurrounding), ime);
  Imes()[Form] = ime;
  // A text control focused before the window came up.
  if (ActiveService(ime)) {
    // EnterControl found no context for the form at that time and could not pass the focus on, so
    // it is made up for here.
    ime->Focused = true;
    gtk_im_context_focus_in(ime->Ctx);
  }
}

bool GtkImeCursorLocation(TCustomForm* Form, int& X, int& Y) {
  const TGtkIme* ime = ImeOf(Form);
  // Until a place has been given to the input method, X and Y are left untouched.
  if (!ime || !ime->CursorSet) return false;
  X = ime->Cursor.x;
  Y = ime->Cursor.y;
  return true;
}

void GtkImeDetach(TCustomForm* Form) {
  TGtkIme* ime = ImeOf(Form);
  if (!ime) return;
  // The order matters: the form is taken from the map and the handlers are disconnected first, so
  // that nothing raised by the focus out can reach a form being closed. The context is released
  // before the object goes.
  Imes().erase(Form);
  g_signal_handlers_disconnect_by_data(ime->Ctx, ime);
  if (ime->Focused) gtk_im_context_focus_out(ime->Ctx);
  gtk_im_context_set_client_window(ime->Ctx, nullptr);
  g_object_unref(ime->Ctx);
  delete ime;
}

bool GtkFormKeyEvent(TCustomForm* Form, GdkEventKey* E) {
  const bool press = E->type == GDK_KEY_PRESS;
  TGtkIme* ime = ImeOf(Form);
  bool consumed = false;
  String committed;
  if (ime && ime->Focused && ActiveService(ime)) {
    // Placed before filtering, because this very key may open the candidate window.
    PlaceCandidates(ime);
    ime->InFilter = true;
    ime->FilterCommit.clear();
    // OnCommit can run inside this call, and InFilter makes it collect the text. An input method
    // that merely passes on "a" commits "a", which equals the key's own text and is then sent with
    // the key below.
    consumed = gtk_im_context_filter_keypress(ime->Ctx, E);
    ime->InFilter = false;
    committed = ime->FilterCommit;
    ime->FilterCommit.clear();
  }
  const uint16_t key = GtkVirtualKey(E->keyval, GroupKeyVals(E));
  // Mouse buttons held during the key event are not part of the key's shift state.
  const TShiftState shift = GtkShiftState(E->state) - TShiftState{ssLeft, ssRight, ssMiddle};
  // The modifiers always reach the core's keyboard state, also when the
  // input method used them.
  if (consumed && !IsModifierKey(key)) {
    // The key's own text comes as its press; text the input method made of
    // it (a finished composition, a code entry ended by Enter) is typed
    // alone.
    if (press && !committed.empty())
      TypeCharacters(Form, committed == GtkKeyText(E->keyval) ? key : uint16_t(0), shift, committed);
    // Handled even when nothing was typed, as for a key that only extends a composition.
    return true;
  }
  if (!press) {
    if (!key) return false;
    Form->DispatchKeyUp(key, 0, shift);
    return true;
  }
  const String text = GtkKeyText(E->keyval);
  // Neither a known key nor text: returning false leaves the event to GTK.
  if (!key && text.empty()) return false;
  TypeCharacters(Form, key, shift, text);
  return true;
}

}  // namespace ht
