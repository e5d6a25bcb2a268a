/*
 * Turns GDK key values, modifier masks and input-method commits into the core's virtual-key
 * numbers, shift states and UTF-16 strings. A virtual key is found by trying small lookup helpers
 * in a fixed order; each gives 0 or false for a key that is not its own, so the first one that
 * knows the key wins. The text functions stand apart from that lookup, so a key's number and the
 * text it types are worked out independently. Nothing here keeps state between calls.
 */
#include "frameworkgtk/gtkkeys.h"

#include <gtk/gtk.h>

#include <cstring>

#include "framework/inputstate.h"

namespace ht {

namespace {

// Writes Key only when it returns true. Upper and lower case give the same number: GDK_KEY_c and
// GDK_KEY_C both lie 2 past the start of their range and give vkA + 2, so case has to come from
// the shift state.
bool LatinKey(unsigned KeyVal, uint16_t& Key) {
  if (KeyVal >= GDK_KEY_a && KeyVal <= GDK_KEY_z) Key = uint16_t(vkA + (KeyVal - GDK_KEY_a));
  else if (KeyVal >= GDK_KEY_A && KeyVal <= GDK_KEY_Z) Key = uint16_t(vkA + (KeyVal - GDK_KEY_A));
  else if (KeyVal >= GDK_KEY_0 && KeyVal <= GDK_KEY_9) Key = uint16_t(vk0 + (KeyVal - GDK_KEY_0));
  else return false;
  return true;
}

// The punctuation keys of a US layout, shifted or not.
uint16_t PunctuationKey(unsigned KeyVal) {
  switch (KeyVal) {
    case GDK_KEY_semicolon: case GDK_KEY_colon: return vkSemicolon;
    case GDK_KEY_equal: case GDK_KEY_plus: return vkEqual;
    case GDK_KEY_comma: case GDK_KEY_less: return vkComma;
    case GDK_KEY_minus: case GDK_KEY_underscore: return vkMinus;
    case GDK_KEY_period: case GDK_KEY_greater: return vkPeriod;
    case GDK_KEY_slash: case GDK_KEY_question: return vkSlash;
    case GDK_KEY_grave: case GDK_KEY_asciitilde: return vkTilde;
    case GDK_KEY_bracketleft: case GDK_KEY_braceleft: return vkLeftBracket;
    case GDK_KEY_backslash: case GDK_KEY_bar: return vkBackslash;
    case GDK_KEY_bracketright: case GDK_KEY_braceright: return vkRightBracket;
    case GDK_KEY_apostrophe: case GDK_KEY_quotedbl: return vkQuote;
    default: return 0;
  }
}

uint16_t NumericPadKey(unsigned KeyVal) {
  if (KeyVal >= GDK_KEY_KP_0 && KeyVal <= GDK_KEY_KP_9) return uint16_t(vkNumpad0 + (KeyVal - GDK_KEY_KP_0));
  switch (KeyVal) {
    case GDK_KEY_KP_Multiply: return vkMultiply;
    case GDK_KEY_KP_Add: return vkAdd;
    case GDK_KEY_KP_Separator: return 108;
    case GDK_KEY_KP_Subtract: return vkSubtract;
    case GDK_KEY_KP_Decimal: return vkDecimal;
    case GDK_KEY_KP_Divide: return vkDivide;
    default: return 0;
  }
}

uint16_t OtherKey(unsigned KeyVal) {
  switch (KeyVal) {
    case GDK_KEY_BackSpace: return vkBack;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return vkTab;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return vkReturn;
    case GDK_KEY_Escape: return vkEscape;
    case GDK_KEY_space: case GDK_KEY_KP_Space: return vkSpace;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return vkPrior;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return vkNext;
    case GDK_KEY_End: case GDK_KEY_KP_End: return vkEnd;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return vkHome;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return vkLeft;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return vkUp;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return vkRight;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return vkDown;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return vkInsert;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return vkDelete;
    case GDK_KEY_Menu: return vkApps;
    case GDK_KEY_Shift_L: return vkLShift;
    case GDK_KEY_Shift_R: return vkRShift;
    case GDK_KEY_Control_L: return vkLControl;
    case GDK_KEY_Control_R: return vkRControl;
    case GDK_KEY_Alt_L: case GDK_KEY_Meta_L: return vkLMenu;
    // AltGr is the right Alt key.
    case GDK_KEY_Alt_R: case GDK_KEY_Meta_R: case GDK_KEY_ISO_Level3_Shift: return vkRMenu;
    default: return 0;
  }
}

}  // namespace

uint16_t GtkVirtualKey(unsigned KeyVal, const std::vector<unsigned>& GroupKeyVals) {
  uint16_t key = 0;
  // The numeric pad and the function keys keep their own numbers whatever
  // the layout maps their hardware key to.
  if ((key = NumericPadKey(KeyVal))) return key;
  if (KeyVal >= GDK_KEY_F1 && KeyVal <= GDK_KEY_F24) return uint16_t(vkF1 + (KeyVal - GDK_KEY_F1));
  // Comes before the layout groups are consulted, so Escape or an arrow keeps its number whatever
  // letters the groups hold.
  if ((key = OtherKey(KeyVal))) return key;
  // A letter or digit key: the first group with a Latin meaning names it,
  // so Ctrl with the physical Z key is Ctrl+Z on a Cyrillic layout too.
  for (unsigned k : GroupKeyVals)
    if (LatinKey(k, key)) return key;
  // Reached when no group gave a letter or digit, for instance because the list was empty.
  if (LatinKey(KeyVal, key)) return key;
  if ((key = PunctuationKey(KeyVal))) return key;
  // Last, the punctuation of the other groups: Cyrillic zhe with the groups {Cyrillic zhe,
  // semicolon} ends here as vkSemicolon.
  for (unsigned k : GroupKeyVals)
    if ((key = PunctuationKey(k))) return key;
  return 0;
}

String GtkKeyText(unsigned KeyVal) {
  const gunichar u = gdk_keyval_to_unicode(KeyVal);
  if (u == 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) || g_unichar_iscntrl(u)) return String();
  if (u < 0x10000) return String(1, char16_t(u));
  // For U+1F600, v is 0xF600: its upper ten bits are 0x3D and its lower ten 0x200, which gives the
  // pair D83D DE00.
  const uint32_t v = u - 0x10000;
  return String{char16_t(0xD800 + (v >> 10)), char16_t(0xDC00 + (v & 0x3FF))};
}

TShiftState GtkShiftState(unsigned State) {
  TShiftState s;
  if (State & GDK_SHIFT_MASK) s.Include(ssShift);
  if (State & GDK_CONTROL_MASK) s.Include(ssCtrl);
  if (State & GDK_MOD1_MASK) s.Include(ssAlt);
  // The third level: AltGr.
  if (State & GDK_MOD5_MASK) {
    s.Include(ssCtrl);
    s.Include(ssAlt);
  }
  if (State & GDK_BUTTON1_MASK) s.Include(ssLeft);
  // GDK counts the middle button as 2 and the right one as 3.
  if (State & GDK_BUTTON3_MASK) s.Include(ssRight);
  if (State & GDK_BUTTON2_MASK) s.Include(ssMiddle);
  return s;
}

String GtkCommitText(const char* Utf8) {
  // The length -1 means up to the terminating zero. The check has to come first, because
  // g_utf8_get_char and g_utf8_next_char in the loop assume valid UTF-8.
  if (!Utf8 || !g_utf8_validate(Utf8, -1, nullptr)) return String();
  String r;
  for (const char* p = Utf8; *p; p = g_utf8_next_char(p)) {
    const gunichar u = g_utf8_get_char(p);
    if (u < 0x10000) {
      r += char16_t(u);
    } else {
      // The same surrogate split as in GtkKeyText.
      const uint32_t v = u - 0x10000;
      r += char16_t(0xD800 + (v >> 10));
      r += char16_t(0xDC00 + (v & 0x3FF));
    }
  }
  return r;
}

}  // namespace ht
