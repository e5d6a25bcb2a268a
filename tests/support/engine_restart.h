// A test that shuts the document engine down and starts it again frees the
// element registry with it; the SVG and form units, started once per process
// by StartEngine, are restarted so their element classes are there again for
// the tests that follow in the same process.
#pragma once

#include "fhtclasses/formelements.h"
#include "fhtsvg/svgelements.h"

namespace ht::test {

inline void RestartElementUnits() {
  FhtSvgShutdown();
  FhtSvgStartup();
  FhtClassesShutdown();
  FhtClassesStartup();
}

}  // namespace ht::test
