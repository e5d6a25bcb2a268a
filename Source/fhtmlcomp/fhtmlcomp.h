// Umbrella header of the controls that show documents: the host panel.
#pragma once

#include "fhtmlcomp/htpanel.h"
