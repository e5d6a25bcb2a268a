// An animation-ticker clock moved by hand in milliseconds: tests and fuzz
// targets drive a ticker that never runs its thread through Tick().
#pragma once

#include "htmlani/animclock.h"

namespace ht::test {

class TManualClock : public THtAnimationClock {
 public:
  int64_t Counter() override { return Now; }
  int64_t Frequency() override { return 1000; }
  void Sleep(int) override {}
  int64_t Now = 0;
};

}  // namespace ht::test
