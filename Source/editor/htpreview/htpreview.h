// Umbrella header of the print preview unit.
#pragma once

#include "editor/htpreview/previewcontroller.h"
#include "editor/htpreview/previewframe.h"
#include "editor/htpreview/previewitems.h"
