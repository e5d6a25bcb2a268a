// Umbrella header of the print preview unit.
#pragma once

#include "editor/htpreview/previewcontroller.h"
