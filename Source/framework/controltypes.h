// The control-layer types that the document engine names before any control
// exists here: the shift state of pointer and key input, the opaque control
// that hosts a document, and the plain notification callback.
#pragma once

#include <functional>

#include "base/enums.h"
#include "base/object.h"

namespace ht {

HT_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble,
        ssTouch)
using TShiftState = TSet<TShiftStateItem, 8>;

// A control of the host's widget layer. Nothing below the widget layer looks
// inside it: documents and elements only hold and hand on the pointer.
class TControl;

// Whether the control is being edited in a form designer (its component
// state holds csDesigning). No control of this layer is.
inline bool ControlIsDesigning(const TControl* Control) {
  (void)Control;
  return false;
}

// procedure(Sender) of object.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace ht
