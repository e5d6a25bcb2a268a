// Umbrella header of the CSS engine.
#pragma once

#include "htmlcss/background.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/customfonts.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesets.h"
#include "htmlcss/stylesheet.h"
