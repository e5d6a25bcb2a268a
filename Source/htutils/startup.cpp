/*
 * Sets up and tears down the compression implementation and the markup tables, each with its own
 * counter under one shared lock. Work is done only on a counter's first start-up and last
 * shutdown, and a concurrent caller waits until it is finished.
 */
#include "htutils/startup.h"

#include <mutex>

#include "htutils/colors.h"
#include "htutils/compress.h"
#include "htutils/entities.h"

namespace ht {

namespace {

std::mutex gStartupLock;
int gUtilsCount = 0;
int gMarkupCount = 0;

}  // namespace

void HtUtilsStartup() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  if (gUtilsCount++ > 0) return;
  THtZIP::RegisterImplementation(TRef<IHtZipImplementation>(new TDefZipImplementation()));
}

void HtUtilsShutdown() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  // A shutdown without a matching start-up returns here, so the counter never goes negative.
  if (gUtilsCount == 0 || --gUtilsCount > 0) return;
  THtZIP::RegisterImplementation(nullptr);
}

void HtMarkupTablesStartup() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  if (gMarkupCount++ > 0) return;
  CreateEntityDictionaries();
  InitColorTables();
  SetThemeColorPrc(&DefaultThemeColor);
}

void HtMarkupTablesShutdown() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  if (gMarkupCount == 0 || --gMarkupCount > 0) return;
  FreeEntityDictionaries();
  FreeColorTables();
}

}  // namespace ht
