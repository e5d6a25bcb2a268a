/*
 * Counts starts so that only the first builds the engine's shared state and only the last matching
 * shutdown frees it.
 */
#include "htmldraw/startup.h"

#include "htmldraw/animationthread.h"
#include "htmldraw/element.h"
#include "htmldraw/htglobal.h"
#include "htmldraw/imageconverter.h"
#include "htmldraw/selfstyles.h"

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
  // An unmatched shutdown returns before the decrement, so the count stays at zero.
  if (GStarted == 0 || --GStarted > 0) return;
  FreeAnimationThread();
  // An exception here is swallowed so the two releases below still run.
  try {
    FreeElementClasses();
  } catch (...) {
  }
  ReleaseHtGlobal();
  FreeSelfStyles();
}

}  // namespace ht
