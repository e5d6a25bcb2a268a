// Start-up and shutdown of the drawing unit. Start-up makes the font-name
// lock; the registries are made by their first use. Shutdown frees them in
// reverse order of dependence. Both are counted: nested pairs are allowed and
// only the outermost pair does the work.
#pragma once

namespace ht {

void HtCanvasStartup();
void HtCanvasShutdown();

}  // namespace ht
