#include "htcanvas/startup.h"

#include <mutex>

#include "htcanvas/canvas.h"
#include "htcanvas/converters.h"
#include "htcanvas/hyphenation.h"
#include "htcanvas/pages.h"

namespace ht {

namespace {
std::mutex gStartupLock;
int gStartupCount = 0;
}  // namespace

void HtCanvasStartup() {
  std::lock_guard<std::mutex> guard(gStartupLock);
  if (gStartupCount++ > 0) return;
  FontListLock();  // made now so no thread races to make it later
}

void HtCanvasShutdown() {
  std::lock_guard<std::mutex> guard(gStartupLock);
  if (gStartupCount == 0 || --gStartupCount > 0) return;
  THtPagedExporter::FreeRegistry();
  THtLanguage::FreeLanguages();
  THtDocumentConverter::FreeRegistry();  // also clears the qualifier and image converter
  THtCanvas::RegisterFontService(nullptr);
}

}  // namespace ht
