/*
 * Tracks which modifier keys and mouse buttons are down. Key and button events first pass through
 * SyncModifiers, which clears modifiers missing from the event's shift set, and then record their
 * own change.
 */
#include "framework/inputstate.h"

namespace ht {

TInputState& InputState() {
  static TInputState state;
  return state;
}

void TInputState::SyncModifiers(TShiftState Shift) {
  // Only releases are inferred here: the set does not tell left from right, so a modifier it
  // contains leaves both flags as they were.
  if (!Shift.Contains(ssShift)) FLShift = FRShift = false;
  if (!Shift.Contains(ssCtrl)) FLCtrl = FRCtrl = false;
  if (!Shift.Contains(ssAlt)) FLAlt = FRAlt = false;
}

uint16_t TInputState::SetKey(uint16_t Key, bool Down) {
  switch (Key) {
    case vkShift: case vkLShift: FLShift = Down; return vkShift;
    case vkRShift: FRShift = Down; return vkShift;
    case vkControl: case vkLControl: FLCtrl = Down; return vkControl;
    case vkRControl: FRCtrl = Down; return vkControl;
    case vkMenu: case vkLMenu: FLAlt = Down; return vkMenu;
    case vkRMenu: FRAlt = Down; return vkMenu;
    default: return Key;
  }
}

uint16_t TInputState::KeyPressed(uint16_t Key, TShiftState Shift) {
  // The event's set tells the state before this key went down.
  SyncModifiers(Shift);
  return SetKey(Key, true);
}

uint16_t TInputState::KeyReleased(uint16_t Key, TShiftState Shift) {
  SyncModifiers(Shift);
  return SetKey(Key, false);
}

void TInputState::HoldModifiers(TShiftState Shift) {
  SyncModifiers(Shift);
  // If the right key is already down, the left stays up, so a held AltGr is not turned into two
  // Alt keys.
  if (Shift.Contains(ssShift) && !ShiftDown()) FLShift = true;
  if (Shift.Contains(ssCtrl) && !CtrlDown()) FLCtrl = true;
  if (Shift.Contains(ssAlt) && !AltDown()) FLAlt = true;
}

void TInputState::ButtonPressed(TMouseButton Button, TShiftState Shift) {
  SyncModifiers(Shift);
  FButtons.Include(Button);
}

void TInputState::ButtonReleased(TMouseButton Button, TShiftState Shift) {
  SyncModifiers(Shift);
  FButtons.Exclude(Button);
}

}  // namespace ht
