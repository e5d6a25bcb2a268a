// The demo program's main block, apart from where its window's definition
// comes from: the program passes the definition built into it.
#pragma once

#include "base/ustring.h"

namespace ht {

// Starts the units, the GTK back end and the clipboard, creates the main
// window from Definition (the text of mainform.form), runs the main loop
// until the window closes and shuts the units down in reverse order. An
// exception that escapes start-up (a bad definition, no display) is
// written to standard error with its class and message; the result is the
// exit status (0, or 1 after such an error).
int RunTessivo(const String& Definition);

}  // namespace ht
