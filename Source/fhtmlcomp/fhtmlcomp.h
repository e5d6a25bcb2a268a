// Umbrella header of the controls that show documents: the host panel, the
// HTML label and the HTML list box item.
#pragma once

#include "fhtmlcomp/htlabel.h"
#include "fhtmlcomp/htpanel.h"
#include "fhtmlcomp/startup.h"
