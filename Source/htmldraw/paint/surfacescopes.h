// Scope guards for drawing-surface state: painting code raises on bad input
// and hostile documents, and a surface left with a pushed state or smoothing
// switched off would spoil everything painted after it.
#pragma once

#include "htcanvas/canvas.h"

namespace ht {

// Restores the surface state saved at construction.
class TSavedState {
 public:
  explicit TSavedState(THtCanvas* S) : FSurface(S) { S->SaveState(); }
  TSavedState(const TSavedState&) = delete;
  TSavedState& operator=(const TSavedState&) = delete;
  ~TSavedState() { FSurface->RestoreState(); }

 private:
  THtCanvas* FSurface;
};

// Switches the surface's smoothing on when the scope ends.
class TSmoothingScope {
 public:
  explicit TSmoothingScope(THtCanvas* S) : FSurface(S) {}
  TSmoothingScope(const TSmoothingScope&) = delete;
  TSmoothingScope& operator=(const TSmoothingScope&) = delete;
  ~TSmoothingScope() { FSurface->SetSmoothingMode(true); }

 private:
  THtCanvas* FSurface;
};

}  // namespace ht
