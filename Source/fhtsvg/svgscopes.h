// Saved surface states of SVG painting, given back when the scope ends, also
// when painting raises: a state left pushed would spoil all that follows.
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

}  // namespace ht
