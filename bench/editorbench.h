// The editor as the editor benchmarks use it: headless, 800 x 600, on the
// screen canvas, inside a form the caller owns.
#pragma once

#include "editor/htmledit/htmledit.h"
#include "enginebench.h"
#include "framework/framework.h"

namespace ht::bench {

inline THtmlEditor* NewScreenEditor(TCustomForm* Form) {
  StartScreenCanvas();
  Form->SetSize(800, 600);
  auto* ed = NewObject<THtmlEditor>(Form);
  ed->SetCanvasClass(THtCanvasFMX::StaticClass());
  ed->SetBounds(0, 0, 800, 600);
  ed->SetParent(Form);
  return ed;
}

}  // namespace ht::bench
