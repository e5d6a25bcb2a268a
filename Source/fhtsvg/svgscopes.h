// Scopes of SVG painting and hit testing that undo themselves also when the
// work raises: saved surface states (a state left pushed would spoil all
// that follows) and busy flags.
#pragma once

#include "htcanvas/canvas.h"

namespace ht {

class TSVGStateGuard {
 public:
  explicit TSVGStateGuard(THtCanvas* S) : FSurface(S) {}
  TSVGStateGuard(const TSVGStateGuard&) = delete;
  TSVGStateGuard& operator=(const TSVGStateGuard&) = delete;
  ~TSVGStateGuard() {
    while (FCount > 0) Restore();
  }
  void Save() {
    FSurface->SaveState();
    ++FCount;
  }
  // Counts a state its owner already saved.
  void Adopt() { ++FCount; }
  void Restore() {
    if (FCount == 0) return;
    --FCount;
    FSurface->RestoreState();
  }

 private:
  THtCanvas* FSurface;
  int FCount = 0;
};

// Sets a flag for the length of a scope.
class TBusyScope {
 public:
  explicit TBusyScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
  ~TBusyScope() { FFlag = false; }

 private:
  bool& FFlag;
};

// Marks the boxing a "use" does of what it draws, per thread (the image
// loader lays out SVG pictures on its own).
class TUseBoxing {
 public:
  TUseBoxing() { ++Depth; }
  TUseBoxing(const TUseBoxing&) = delete;
  TUseBoxing& operator=(const TUseBoxing&) = delete;
  ~TUseBoxing() { --Depth; }
  static thread_local int Depth;
};

}  // namespace ht
