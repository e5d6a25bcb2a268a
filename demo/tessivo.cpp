// The demo program: starts the units, the GTK back end and the clipboard,
// creates the main window from its stored definition, runs the main loop
// until the window closes, and shuts the units down in reverse order. It
// reads no command-line arguments; the only file it opens by name is
// "predict.dat" in the current directory.
#include <cstdio>
#include <exception>
#include <vector>

#include "demo/mainform.h"
#include "editor/hteditcontextitems/contextitems.h"
#include "editor/htmathml/startup.h"
#include "editor/htpreview/previewframe.h"
#include "editor/htspellwin/spellchecker.h"
#include "fhtclasses/formelements.h"
#include "fhtmlcomp/startup.h"
#include "fhtsvg/svgelements.h"
#include "framework/clipboard.h"
#include "framework/resources.h"
#include "frameworkgtk/gtkplatform.h"
#include "htcanvas/startup.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/screensupport.h"
#include "hthints/hintstyles.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htplatformgtk/gtkclipboard.h"
#include "httemplates/templatefunctions.h"
#include "htutils/startup.h"

namespace ht {
void RegisterDemoResources();
}

using namespace ht;

namespace {

void StartUnits() {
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
  HtSpellWinStartup();
  HtPreviewStartup();
}

String StoredDefinition() {
  std::vector<uint8_t> bytes;
  if (!FindResource(u"MainForm", u"FORM", bytes)) throw EReadError(u"The main window's definition is missing");
  return UTF8ToString(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main() {
  try {
    RegisterDemoResources();
    StartUnits();
    if (!InstallGtkPlatform()) {
      std::fprintf(stderr, "tessivo: cannot open a display\n");
      return 1;
    }
    SetClipboard(CreateGtkClipboard());
    TOwned<TMainForm> form(CreateMainForm(StoredDefinition()));
    form->OnHide = [](TObject*) { Application().Terminate(); };
    form->Show();
    Application().Run();
  } catch (const Exception& e) {
    std::fprintf(stderr, "tessivo: %s: %s\n", StringToUTF8(String(e.ClassName())).c_str(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessivo: Exception: %s\n", e.what());
    return 1;
  }
  return 0;
}
