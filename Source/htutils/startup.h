// Start-up and shutdown of the bottom units. Each pair is explicit, runs its
// work once however often it is called (a counter pairs the calls) and may be
// called from any thread. Programs and test binaries call the start-up
// routines before the first document is parsed, in link order, and the
// shutdown routines in reverse order.
#pragma once

namespace ht {

// Utilities: registers the default compression implementation.
// (Tables of the string helpers build themselves on first use.)
void HtUtilsStartup();
void HtUtilsShutdown();

// Markup tables: the named-colour map, the two entity maps and the default
// theme colour procedure.
void HtMarkupTablesStartup();
void HtMarkupTablesShutdown();

}  // namespace ht
