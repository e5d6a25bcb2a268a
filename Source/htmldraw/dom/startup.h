// Start-up and shutdown of the document engine. Both are counted: nested
// pairs are allowed and only the outermost pair does the work. Start-up
// creates the element-class registry (when no unit registered a class
// before) and the service object; shutdown terminates the animation ticker
// and waits for it, then frees the registry and drops the service object.
// Nothing here touches a display.
#pragma once

namespace ht {

void HtmlDrawStartup();
void HtmlDrawShutdown();

}  // namespace ht
