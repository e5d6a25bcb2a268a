// Umbrella header of the animation unit: the ticker thread, its clock and
// debugger output (the main-thread queue is the base layer's), and the
// animated values.
#pragma once

#include "htmlani/animators.h"
#include "htmlani/animclock.h"
#include "htmlani/animthread.h"
