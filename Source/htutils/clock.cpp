/*
 * Reads the time through an atomic function pointer, so SetClock may swap clocks while other
 * threads call CurrentDateTime.
 */
#include "htutils/clock.h"

#include <atomic>

namespace ht {

namespace {
TDateTime SystemClock() { return Now(); }
std::atomic<TClockFunction> gClock{&SystemClock};
}  // namespace

TDateTime CurrentDateTime() { return gClock.load(std::memory_order_acquire)(); }

void SetClock(TClockFunction Clock) { gClock.store(Clock ? Clock : &SystemClock, std::memory_order_release); }

}  // namespace ht
