// Umbrella header of the document engine.
#pragma once

#include "htmldraw/dom/animationthread.h"
#include "htmldraw/replaced/controlelements.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/paging/pagesection.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/dom/startup.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"
