// Umbrella header of the controls that show documents: the host panel, the
// HTML label, the HTML list box item, the tile panel, the floating window,
// the background page renderer, and their start-up.
#pragma once

#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htlabel.h"
#include "fhtmlcomp/htmetro.h"
#include "fhtmlcomp/htpanel.h"
#include "fhtmlcomp/scrollthread.h"
#include "fhtmlcomp/startup.h"
