// The platform services on GTK 3: the clipboard back end. A unit of its own
// so that headless programs and tests never link GTK.
#pragma once

#include "htplatformgtk/gtkclipboard.h"
