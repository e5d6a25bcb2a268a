// GTK key events brought to the key contract, without a display: key
// values and the key values of a hardware key's layout groups in, the
// core's virtual-key numbers, text and modifiers out.
#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include "framework/inputstate.h"
#include "frameworkgtk/gtkkeys.h"

namespace ht {
namespace {

// Each row feeds one key value and its groups to GtkVirtualKey and compares a single number. The
// rows need no GTK initialisation because both inputs are plain integers rather than a GdkEvent.
TEST(GtkKeys, VirtualKeyNumbers) {
  struct Case {
    const char* Name;
    unsigned KeyVal;
    // The unshifted key values of the hardware key, one for each layout group: exclam comes with
    // 1, and Cyrillic ya with ya and then z. An empty list must work too, the key value then
    // deciding alone, as for bracketright giving 221.
    std::vector<unsigned> Groups;
    // 0 means that the key has no virtual-key number.
    uint16_t Key;
  };
  // A key value that names a key by itself wins over the groups: KP_0 gives 96 although its group
  // holds KP_Insert. Otherwise a group supplies the number: agrave has none, so the 0 in its
  // second group gives '0'. With no such group the result is 0, as for odiaeresis listed alone.
  // Two runs are plain offsets: pad digit n is 96 + n, so 9 gives 105, and Fn is 111 + n, so F24
  // gives 135.
  const Case cases[] = {
      {"letter", GDK_KEY_a, {GDK_KEY_a}, 'A'},
      {"shifted letter", GDK_KEY_A, {GDK_KEY_a}, 'A'},
      {"digit", GDK_KEY_7, {GDK_KEY_7}, '7'},
      {"Cyrillic ze on the Z key", GDK_KEY_Cyrillic_ya, {GDK_KEY_Cyrillic_ya, GDK_KEY_z}, 'Z'},
      {"Greek beta on the B key", GDK_KEY_Greek_beta, {GDK_KEY_Greek_beta, GDK_KEY_b}, 'B'},
      {"German z on the Y key", GDK_KEY_z, {GDK_KEY_z}, 'Z'},
      {"shifted digit row: exclam on the 1 key", GDK_KEY_exclam, {GDK_KEY_1}, '1'},
      {"French agrave on the 0 key", GDK_KEY_agrave, {GDK_KEY_agrave, GDK_KEY_0}, '0'},
      {"numeric pad 0", GDK_KEY_KP_0, {GDK_KEY_KP_Insert}, 96},
      {"numeric pad 9", GDK_KEY_KP_9, {}, 105},
      {"numeric pad times", GDK_KEY_KP_Multiply, {}, 106},
      {"numeric pad plus", GDK_KEY_KP_Add, {}, 107},
      {"numeric pad separator", GDK_KEY_KP_Separator, {}, 108},
      {"numeric pad minus", GDK_KEY_KP_Subtract, {}, 109},
      {"numeric pad decimal", GDK_KEY_KP_Decimal, {}, 110},
      {"numeric pad divide", GDK_KEY_KP_Divide, {}, 111},
      {"numeric pad Home without NumLock", GDK_KEY_KP_Home, {}, vkHome},
      {"F1", GDK_KEY_F1, {}, 112},
      {"F5", GDK_KEY_F5, {}, 116},
      {"F24", GDK_KEY_F24, {}, 135},
      {"semicolon", GDK_KEY_semicolon, {GDK_KEY_semicolon}, 186},
      {"colon", GDK_KEY_colon, {GDK_KEY_semicolon}, 186},
      {"plus", GDK_KEY_plus, {GDK_KEY_equal}, 187},
      {"less", GDK_KEY_less, {GDK_KEY_comma}, 188},
      {"underscore", GDK_KEY_underscore, {GDK_KEY_minus}, 189},
      {"period", GDK_KEY_period, {GDK_KEY_period}, 190},
      {"question", GDK_KEY_question, {GDK_KEY_slash}, 191},
      {"tilde", GDK_KEY_asciitilde, {GDK_KEY_grave}, 192},
      {"brace left", GDK_KEY_braceleft, {GDK_KEY_bracketleft}, 219},
      {"bar", GDK_KEY_bar, {GDK_KEY_backslash}, 220},
      {"bracket right", GDK_KEY_bracketright, {}, 221},
      {"quote", GDK_KEY_quotedbl, {GDK_KEY_apostrophe}, 222},
      {"German odiaeresis on the semicolon key", GDK_KEY_odiaeresis, {GDK_KEY_odiaeresis}, 0},
      {"Russian zhe on the semicolon key", GDK_KEY_Cyrillic_zhe, {GDK_KEY_Cyrillic_zhe, GDK_KEY_semicolon}, 186},
      {"left Shift", GDK_KEY_Shift_L, {}, vkLShift},
      {"right Shift", GDK_KEY_Shift_R, {}, vkRShift},
      {"left Ctrl", GDK_KEY_Control_L, {}, vkLControl},
      {"right Ctrl", GDK_KEY_Control_R, {}, vkRControl},
      {"left Alt", GDK_KEY_Alt_L, {}, vkLMenu},
      {"right Alt", GDK_KEY_Alt_R, {}, vkRMenu},
      {"AltGr", GDK_KEY_ISO_Level3_Shift, {}, vkRMenu},
      {"menu key", GDK_KEY_Menu, {}, vkApps},
      {"BackSpace", GDK_KEY_BackSpace, {}, vkBack},
      {"Return", GDK_KEY_Return, {}, vkReturn},
      {"numeric pad Enter", GDK_KEY_KP_Enter, {}, vkReturn},
      {"space", GDK_KEY_space, {GDK_KEY_space}, vkSpace},
      {"unknown key value", 0x12345, {}, 0},
      {"dead key of no group", GDK_KEY_dead_acute, {GDK_KEY_dead_acute}, 0},
      {"emoji of a remapped key code", 0x0101F600, {}, 0},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports every failing row, told apart by its
  // name.
  for (const Case& c : cases) EXPECT_EQ(GtkVirtualKey(c.KeyVal, c.Groups), c.Key) << c.Name;
}

// Text depends on the key value alone, without layout groups or modifiers; a key that types
// nothing gives an empty string.
TEST(GtkKeys, TextOfAKeyValue) {
  struct Case {
    const char* Name;
    unsigned KeyVal;
    String Text;
  };
  // GDK writes a Unicode character without a key value of its own as 0x01000000 plus the code
  // point. So 0x0101F600 is U+1F600, stored as the units D83D DE00, while 0x01FFFFFF would be
  // FFFFFF, above the last code point 10FFFF.
  const Case cases[] = {
      {"letter", GDK_KEY_a, u"a"},
      {"Cyrillic", GDK_KEY_Cyrillic_ya, u"\u044F"},
      {"euro", GDK_KEY_EuroSign, u"\u20AC"},
      {"astral character as two units", 0x0101F600, u"\U0001F600"},
      {"numeric pad digit", GDK_KEY_KP_5, u"5"},
      {"F5 types nothing", GDK_KEY_F5, u""},
      {"menu key types nothing", GDK_KEY_Menu, u""},
      {"BackSpace types nothing", GDK_KEY_BackSpace, u""},
      {"Escape types nothing", GDK_KEY_Escape, u""},
      {"dead key types nothing", GDK_KEY_dead_acute, u""},
      {"a surrogate code point types nothing", 0x0100D800, u""},
      {"beyond Unicode types nothing", 0x01FFFFFF, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(GtkKeyText(c.KeyVal), c.Text) << c.Name;
}

TEST(GtkKeys, ModifiersAndAltGr) {
  EXPECT_EQ(GtkShiftState(GDK_SHIFT_MASK), TShiftState{ssShift});
  // MOD1 is read as Alt, and masks combine by union.
  EXPECT_EQ(GtkShiftState(GDK_CONTROL_MASK | GDK_MOD1_MASK), (TShiftState{ssCtrl, ssAlt}));
  // AltGr (the third level) is Ctrl+Alt.
  EXPECT_EQ(GtkShiftState(GDK_MOD5_MASK), (TShiftState{ssCtrl, ssAlt}));
  // Shift is added to the pair that AltGr yields and does not replace it.
  EXPECT_EQ(GtkShiftState(GDK_MOD5_MASK | GDK_SHIFT_MASK), (TShiftState{ssCtrl, ssAlt, ssShift}));
  // Held mouse buttons share the set with the modifiers, so one state value describes both.
  EXPECT_EQ(GtkShiftState(GDK_BUTTON1_MASK), TShiftState{ssLeft});
  EXPECT_EQ(GtkShiftState(0), TShiftState{});
}

// Input method text arrives as UTF-8 and leaves as UTF-16. One bad byte discards the whole string:
// "a\xFF" loses its valid a as well.
TEST(GtkKeys, CommittedText) {
  // Two bytes become one unit: 3 << 6 from C3 plus 29 hex from A9 is E9.
  EXPECT_EQ(GtkCommitText("\xC3\xA9"), u"\u00E9");
  // Four bytes become a surrogate pair, so lengths in bytes and in units differ.
  EXPECT_EQ(GtkCommitText("\xF0\x9F\x98\x80"), u"\U0001F600");
  // A line break inside committed text is kept as it is.
  EXPECT_EQ(GtkCommitText("a\nb"), u"a\nb");
  // Invalid UTF-8 types nothing: a stray byte, a truncated sequence, an
  // encoded surrogate, nil.
  for (const char* bad : {"a\xFF", "\xE2\x82", "\xED\xA0\x80", static_cast<const char*>(nullptr)})
    EXPECT_EQ(GtkCommitText(bad), String());
}

}  // namespace
}  // namespace ht
