// Pure-CSS tooltips: a style sheet that the CSS engine adds to a document
// whose markup uses one of the eight position classes ("hint--top" ...).
// The bubble shows the element's "data-hint" (else its "aria-label") above,
// below or beside it while the pointer is over it; further classes give
// sizes, colours, rounding, and switch the animation and shadows off.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace ht {

// The classes that bring the sheet into a document, in registration order.
const std::vector<String>& HintKeyClasses();
// The sheet's text.
const String& HintStyleSheet();
// Registers the sheet with the CSS engine's extensions (once).
void HtHintsStartup();

}  // namespace ht
