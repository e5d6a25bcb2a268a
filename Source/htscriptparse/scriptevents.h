// The event types of the framework layer that script functions can serve
// as handlers. The framework layer has not landed yet; these stand in for
// it until it does.
#pragma once

#include <cstdint>
#include <functional>

#include "base/enums.h"
#include "htutils/geometry.h"

namespace ht {

class TObject;

HT_ENUM(TMouseButton, uint8_t, mbLeft, mbRight, mbMiddle)
HT_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble,
        ssTouch, ssPen, ssCommand, ssHorizontal)
using TShiftState = TSet<TShiftStateItem>;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, float X, float Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            bool& Handled)>;

}  // namespace ht
