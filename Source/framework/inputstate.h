// The keyboard and pointer state the core keeps from the input it routes:
// which modifier keys (left and right apart) and mouse buttons are down
// now, for code that asks outside an event. Back ends report a modifier
// key by its side (vkLShift ... vkRMenu); controls receive the key without
// the side (vkShift, vkControl, vkMenu).
#pragma once

#include <cstdint>

#include "framework/controltypes.h"

namespace ht {

inline constexpr uint16_t vkShift = 16, vkControl = 17, vkMenu = 18;
inline constexpr uint16_t vkLShift = 0xA0, vkRShift = 0xA1, vkLControl = 0xA2, vkRControl = 0xA3,
                          vkLMenu = 0xA4, vkRMenu = 0xA5;

class TInputState {
 public:
  // Either Shift key.
  bool ShiftDown() const { return FLShift || FRShift; }
  bool LeftShiftDown() const { return FLShift; }
  bool RightShiftDown() const { return FRShift; }
  // Either Ctrl key.
  bool CtrlDown() const { return FLCtrl || FRCtrl; }
  bool AltDown() const { return FLAlt || FRAlt; }
  // The right Alt key (AltGr).
  bool RightAltDown() const { return FRAlt; }
  bool LeftAltDown() const { return FLAlt; }
  bool ButtonDown(TMouseButton Button) const { return FButtons.Contains(Button); }
  bool LeftButtonDown() const { return ButtonDown(mbLeft); }

  // --- fed by the form's routing ---
  // A key event: modifiers the event's shift set says are up are taken as
  // released (their release may have gone to another window); then a
  // modifier key is recorded down or up. Answers the key as controls see
  // it (a sided modifier without its side; a sideless one counts as left).
  uint16_t KeyPressed(uint16_t Key, TShiftState Shift);
  uint16_t KeyReleased(uint16_t Key, TShiftState Shift);
  // Makes the modifiers agree with Shift: those it lacks are released, and
  // each it names that is down on neither side goes down on the left.
  void HoldModifiers(TShiftState Shift);
  // A press or release: the modifiers are taken from its shift set as for
  // keys, then the button is recorded.
  void ButtonPressed(TMouseButton Button, TShiftState Shift);
  void ButtonReleased(TMouseButton Button, TShiftState Shift);
  // Everything up (a test's fresh start, a back end that lost the input).
  void Reset() { *this = TInputState(); }

 private:
  void SyncModifiers(TShiftState Shift);
  uint16_t SetKey(uint16_t Key, bool Down);

  bool FLShift = false, FRShift = false, FLCtrl = false, FRCtrl = false, FLAlt = false,
       FRAlt = false;
  TSet<TMouseButton, 8> FButtons;
};

// The process-wide state (input arrives on the main thread only).
TInputState& InputState();

}  // namespace ht
