#include "htmldraw/dom/startup.h"

#include "htmldraw/dom/animationthread.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/replaced/imageconverter.h"
#include "htmldraw/style/selfstyles.h"

namespace ht {

namespace {
int GStarted = 0;
}

void HtmlDrawStartup() {
  if (GStarted++ > 0) return;
  ElementClasses();
  CreateHtGlobalLock();
  GetHtGlobal()->RegisterVirtualImageSource(u"_resource", new THtVirtualImageRes());
  CreateSelfStyles();
  RegisterEngineImageConverter();
}

void HtmlDrawShutdown() {
  if (GStarted == 0 || --GStarted > 0) return;
  FreeAnimationThread();
  // The loader may be rendering a picture (which uses the registry and the
  // style caches) or reading the service object: it stops before anything
  // it uses goes.
  try {
    if (IHtGlobal* g = HtGlobalIfExists()) g->StopImageLoader();
  } catch (...) {
  }
  try {
    FreeElementClasses();
  } catch (...) {
  }
  try {
    FreeSelfStyles();
  } catch (...) {
  }
  ReleaseHtGlobal();
}

}  // namespace ht
