// The start-up routines of every unit below the document engine, of the
// engine itself and of the SVG, form and MathML elements, run once per process in
// link order (their shutdowns are left to process exit, as the engine's
// ticker may be running). Shared by the tests, benchmarks and fuzz targets.
#pragma once

#include "editor/htmathml/startup.h"
#include "fhtclasses/formelements.h"
#include "fhtsvg/svgelements.h"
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
    FhtSvgStartup();
    FhtClassesStartup();
    HtMathStartup();
    return true;
  }();
  (void)started;
}

}  // namespace ht::test
