// The control-layer value types: cursors, alignment, gestures, key numbers,
// with the input types of base/inputtypes.h (shift state, mouse buttons, the
// plain event callbacks). Documents and elements below the widget layer name
// these and hold TControl pointers without looking inside.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/inputtypes.h"
#include "base/object.h"

namespace ht {

// Pointer shapes; back ends map each to a platform cursor.
HT_ENUM(TCursor, uint8_t, crDefault, crArrow, crIBeam, crHandPoint, crCross, crSizeWE, crSizeNS,
        crSizeNWSE, crSizeNESW, crSizeAll, crDrag, crNo, crHourGlass, crHelp, crHSplit, crVSplit)

// How a control is placed in its parent's client area on realign.
HT_ENUM(TAlignLayout, uint8_t, alNone, alTop, alBottom, alLeft, alRight, alClient)

// The native widget a control stands for; nkNone for controls the core
// draws itself.
HT_ENUM(TNativeKind, uint8_t, nkNone, nkButton, nkEdit, nkNumberBox, nkComboBox, nkMemo, nkCheckBox,
        nkRadioButton, nkColorPanel, nkSpeedButton, nkColorComboBox)

// Gestures a control lets the recogniser report.
HT_ENUM(TInteractiveGesture, uint8_t, igZoom, igPan, igLongTap, igDoubleTap)
using TInteractiveGestures = TSet<TInteractiveGesture, 8>;

// The framework's gesture identifiers.
inline constexpr int igiZoom = 259;
inline constexpr int igiPan = 260;
inline constexpr int igiLongTap = 264;

HT_ENUM(TGestureFlag, uint8_t, gfBegin, gfEnd, gfInertia)
using TGestureFlags = TSet<TGestureFlag, 8>;

// One step of a recognised gesture; Location in the receiving control's
// coordinates, Distance the finger distance (zoom) in logical pixels.
struct TGestureEventInfo {
  int GestureID = 0;
  TGestureFlags Flags;
  double LocationX = 0, LocationY = 0;
  int Distance = 0;
};

// Virtual-key numbers of the input the core hands to controls.
inline constexpr uint16_t vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32,
                          vkPrior = 33, vkNext = 34, vkEnd = 35, vkHome = 36, vkLeft = 37,
                          vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45, vkDelete = 46,
                          vk0 = 48, vkA = 65, vkC = 67, vkF1 = 112;
// The rest of the keys a key-code event names (the operating system's
// numbers): the menu key, the numeric pad, F2-F24 and the punctuation keys
// of a US layout. Digits and letters are their upper-case characters ('1',
// 'B'); Shift, Ctrl and Alt are vkShift, vkControl, vkMenu
// (framework/inputstate.h).
inline constexpr uint16_t vkApps = 93, vkNumpad0 = 96, vkNumpad9 = 105, vkMultiply = 106, vkAdd = 107,
                          vkSubtract = 109, vkDecimal = 110, vkDivide = 111, vkF24 = 135,
                          vkSemicolon = 186, vkEqual = 187, vkComma = 188, vkMinus = 189,
                          vkPeriod = 190, vkSlash = 191, vkTilde = 192, vkLeftBracket = 219,
                          vkBackslash = 220, vkRightBracket = 221, vkQuote = 222;
// F1 + n - 1.
inline constexpr uint16_t vkF(int N) { return static_cast<uint16_t>(vkF1 + N - 1); }

// One wheel notch.
inline constexpr int WheelNotch = 120;

// A control of the host's widget layer (framework/controls.h).
class TControl;

// Whether the control is being edited in a form designer (its component
// state holds csDesigning). No control of this layer is.
inline bool ControlIsDesigning(const TControl* Control) {
  (void)Control;
  return false;
}

}  // namespace ht
