// Start-up of the controls unit: the markup layer's system colour procedure
// and the registration of the unit's controls by class name, so stored
// window definitions can create them.
#pragma once

#include <cstdint>

namespace ht {

// Counts initialisations; the first one feeds the current back end's theme
// colours into the system colour table (the headless back end has none, so
// the classic scheme stays), installs the theme procedure and registers
// THtListBoxItem, THtLabel, THtPanel and THtMetroPanel.
void HtmlCompStartup();
// Only counts down.
void HtmlCompShutdown();

// The installed theme procedure: the system colour of the index as opaque
// ARGB.
uint32_t HtmlCompThemeColor(int Index);

}  // namespace ht
