// The value types of pointer and key input and the plain event callbacks:
// the shift state, mouse buttons and the handler shapes of notifications,
// close queries, mouse and key input. Both the widget layer and the script
// engine (which serves these handlers with script functions) name them, so
// they are defined once, here, below both.
#pragma once

#include <cstdint>
#include <functional>

#include "base/enums.h"

namespace ht {

class TObject;

HT_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble,
        ssTouch, ssPen, ssCommand, ssHorizontal)
using TShiftState = TSet<TShiftStateItem>;

HT_ENUM(TMouseButton, uint8_t, mbLeft, mbRight, mbMiddle)

// procedure(Sender) of object.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, float X, float Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled)>;
using TKeyEvent =
    std::function<void(TObject* Sender, uint16_t& Key, char16_t& KeyChar, TShiftState Shift)>;

}  // namespace ht
