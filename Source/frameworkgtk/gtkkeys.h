// GTK key events in the core's terms: the virtual-key number of a press
// from its key value and the key values its hardware key has in the
// keyboard's layout groups (so shortcuts find the Latin letter of a key on
// any layout), the text a key value types, the modifier set, and the text
// an input method commits. Pure functions: no display needed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/classes.h"
#include "framework/controltypes.h"

namespace ht {

// KeyVal: the event's key value. GroupKeyVals: the key values of the
// event's hardware key on the first level of each layout group, in group
// order (empty when unknown). Letters and digits come from the first group
// that gives one; then the numeric pad, F1-F24, the punctuation keys by
// their unshifted US meaning, navigation and editing keys, and the
// modifiers by side (vkLShift ... vkRMenu; AltGr is the right Alt). 0 for
// a key the core has no number for.
uint16_t GtkVirtualKey(unsigned KeyVal, const std::vector<unsigned>& GroupKeyVals);
// The text the key value types: one UTF-16 unit, a surrogate pair for a
// character above U+FFFF, nothing for control characters, surrogates and
// keys that type nothing.
String GtkKeyText(unsigned KeyVal);
// The modifiers of a GDK state mask. The third level (AltGr) counts as
// Ctrl+Alt, as the key contract reports it.
TShiftState GtkShiftState(unsigned State);
// An input method's commit: UTF-8 to UTF-16; invalid UTF-8 gives nothing.
String GtkCommitText(const char* Utf8);

}  // namespace ht
