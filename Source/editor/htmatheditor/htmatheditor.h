// The equation editor: the control, its toolbar items and galleries, and
// its start-up.
#pragma once

#include "editor/htmatheditor/matheditor.h"
#include "editor/htmatheditor/mathgalleries.h"
#include "editor/htmatheditor/startup.h"
