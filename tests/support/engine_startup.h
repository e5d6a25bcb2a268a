// The start-up routines of every unit below the document engine and of the
// engine itself, run once per process in link order (their shutdowns are
// left to process exit, as the engine's ticker may be running). Shared by
// the tests, benchmarks and fuzz targets.
#pragma once

#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"

namespace ht::test {

inline void StartEngine() {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
    return true;
  }();
  (void)started;
}

}  // namespace ht::test
