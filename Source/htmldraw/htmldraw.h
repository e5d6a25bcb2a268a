// Umbrella header of the document engine.
#pragma once

#include "htmldraw/animationthread.h"
#include "htmldraw/controlelements.h"
#include "htmldraw/docselection.h"
#include "htmldraw/document.h"
#include "htmldraw/element.h"
#include "htmldraw/htglobal.h"
#include "htmldraw/linetypes.h"
#include "htmldraw/overflow.h"
#include "htmldraw/pagesection.h"
#include "htmldraw/scriptadapter.h"
#include "htmldraw/startup.h"
#include "htmldraw/tableelements.h"
#include "htmldraw/textelement.h"
