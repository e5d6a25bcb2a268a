// Umbrella header of the framework layer: graphics (canvas, bitmaps,
// brushes, paths, codecs, image lists), the control tree, forms, timers, the
// screen, the caret, input state, the message hub and the headless back
// end.
#pragma once

#include "framework/bitmap.h"
#include "framework/actions.h"
#include "framework/brush.h"
#include "framework/captions.h"
#include "framework/canvas.h"
#include "framework/caret.h"
#include "framework/choicectrls.h"
#include "framework/codecs.h"
#include "framework/components.h"
#include "framework/containers.h"
#include "framework/dialogs.h"
#include "base/classes.h"
#include "framework/controls.h"
#include "framework/forms.h"
#include "framework/graphtypes.h"
#include "framework/headless.h"
#include "framework/hints.h"
#include "framework/imagelist.h"
#include "framework/inputstate.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/pathdata.h"
#include "framework/screen.h"
#include "framework/scrollbox.h"
#include "framework/stdctrls.h"
#include "framework/text.h"
