#include "editor/htmathml/startup.h"

#include <atomic>

#include "editor/htmathml/mathdocument.h"
#include "editor/htmathml/mathelement.h"

namespace ht {

namespace {
std::atomic<int> StartCount{0};
}

// The "math" class goes into the document engine's registry, which a
// restart of the engine frees, so a start after a shutdown registers it
// again.
void HtMathStartup() {
  if (StartCount.fetch_add(1) != 0) return;
  InitMathElementClasses();
  RegisterElementClass(u"math", THtMathElement::StaticClass());
}

void HtMathShutdown() {
  if (StartCount.fetch_sub(1) != 1) return;
  FreeMathElementClasses();
}

}  // namespace ht
