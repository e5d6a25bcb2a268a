// The system's captions of the standard dialog buttons, in the user's
// language where the back end has them: headless, English words; GTK, GTK's
// own translations (mnemonic marks dropped), English where it has none.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

enum TSystemButton : uint8_t { sbOk, sbCancel, sbAbort, sbRetry, sbIgnore, sbYes, sbNo, sbClose, sbHelp, sbTryAgain, sbContinue };

// The English caption.
String EnglishButtonCaption(TSystemButton Button);
// The current back end's caption.
String SystemButtonCaption(TSystemButton Button);

}  // namespace ht
