// The current date and time as the system's features read it, through a
// replaceable clock so tests can fix it.
#pragma once

#include "base/datetime.h"

namespace ht {

using TClockFunction = TDateTime (*)();
// The local date and time of the installed clock (the system's by default).
TDateTime CurrentDateTime();
// Installs a clock; nil returns to the system's.
void SetClock(TClockFunction Clock);

}  // namespace ht
