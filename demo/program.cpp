#include "demo/program.h"

#include <cstdio>
#include <exception>

#include "demo/mainform.h"
#include "demo/units.h"
#include "framework/clipboard.h"
#include "frameworkgtk/gtkplatform.h"
#include "htplatformgtk/gtkclipboard.h"

namespace ht {

int RunTessivo(const String& Definition) {
  bool started = false;
  int status = 0;
  try {
    StartDemoUnits();
    started = true;
    if (!InstallGtkPlatform()) {
      std::fprintf(stderr, "tessivo: cannot open a display\n");
      status = 1;
    } else {
      SetClipboard(CreateGtkClipboard());
      if (Definition.empty()) throw EReadError(u"The main window's definition is missing");
      TOwned<TMainForm> form(CreateMainForm(Definition));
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

}  // namespace ht
