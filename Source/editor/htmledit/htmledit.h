// The editor control with its caret, navigation, undo history and view.
#pragma once

#include "editor/htmledit/editor.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/templates.h"
