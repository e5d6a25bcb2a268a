// The start-up and shutdown routines of the units the demo links, in link
// order and in reverse. The program runs them around its main loop.
#pragma once

namespace ht {

void StartDemoUnits();
// Runs after the windows are gone: the document engine's routine stops
// the animation ticker and the image loader.
void StopDemoUnits();

}  // namespace ht
