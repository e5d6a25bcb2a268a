// The demo program: starts the units, the GTK back end and the clipboard,
// creates the main window from its stored definition, runs the main loop
// until the window closes, and shuts the units down in reverse order. It
// reads no command-line arguments; the only file it opens by name is
// "predict.dat" in the current directory.
#include <cstdio>
#include <exception>
#include <vector>

#include "demo/mainform.h"
#include "demo/units.h"
#include "framework/clipboard.h"
#include "framework/resources.h"
#include "frameworkgtk/gtkplatform.h"
#include "htplatformgtk/gtkclipboard.h"

namespace ht {
void RegisterDemoResources();
}

using namespace ht;

namespace {

String StoredDefinition() {
  std::vector<uint8_t> bytes;
  if (!FindResource(u"MainForm", u"FORM", bytes)) throw EReadError(u"The main window's definition is missing");
  return UTF8ToString(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main() {
  bool started = false;
  int status = 0;
  try {
    RegisterDemoResources();
    StartDemoUnits();
    started = true;
    if (!InstallGtkPlatform()) {
      std::fprintf(stderr, "tessivo: cannot open a display\n");
      status = 1;
    } else {
      SetClipboard(CreateGtkClipboard());
      TOwned<TMainForm> form(CreateMainForm(StoredDefinition()));
      form->OnHide = [](TObject*) { Application().Terminate(); };
      form->Show();
      Application().Run();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "tessivo: %s: %s\n", StringToUTF8(String(e.ClassName())).c_str(), e.what());
    status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessivo: Exception: %s\n", e.what());
    status = 1;
  }
  // The windows are gone by now; the units stop in reverse order (the
  // engine's ticker and image loader end with them).
  if (started) StopDemoUnits();
  return status;
}
