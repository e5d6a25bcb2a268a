#include "demo/units.h"

#include "editor/hteditcontextitems/contextitems.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmatheditor/startup.h"
#include "editor/htmathml/startup.h"
#include "editor/htpreview/previewframe.h"
#include "editor/htspellwin/spellchecker.h"
#include "fhtclasses/formelements.h"
#include "fhtmlcomp/startup.h"
#include "fhtsvg/svgelements.h"
#include "htcanvas/startup.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/screensupport.h"
#include "hthints/hintstyles.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "httemplates/templatefunctions.h"
#include "htutils/startup.h"

namespace ht {

void StartDemoUnits() {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  HtmlCssStartup();
  HtCanvasStartup();
  HtmlDrawStartup();
  HtCanvasFMXStartup();
  HtScreenSupportStartup();
  HtmlCompStartup();
  FhtSvgStartup();
  FhtClassesStartup();
  HtMathStartup();
  HtHintsStartup();
  HtTemplatesStartup();
  EditContextItemsStartup();
  // The equation button and the equation editor the editor opens over a
  // formula.
  HtMathEditorStartup();
  HtSpellWinStartup();
  HtPreviewStartup();
}

// The screen support and hint units have nothing to undo.
void StopDemoUnits() {
  HtPreviewShutdown();
  HtSpellWinShutdown();
  EditContextItemsShutdown();
  // The editor's core releases the spell checker, the predictor and the
  // preview, in that order.
  ReleaseEditorServices();
  HtTemplatesShutdown();
  HtMathShutdown();
  FhtClassesShutdown();
  FhtSvgShutdown();
  HtmlCompShutdown();
  HtCanvasFMXShutdown();
  HtmlDrawShutdown();
  HtCanvasShutdown();
  HtmlCssShutdown();
  HtMarkupTablesShutdown();
  HtUtilsShutdown();
}

}  // namespace ht
