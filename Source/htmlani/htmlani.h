// Umbrella header of the animation unit: the ticker thread, its clock,
// main-thread queue and debugger output, and the animated values.
#pragma once

#include "htmlani/animators.h"
#include "htmlani/animclock.h"
#include "htmlani/animthread.h"
