// Umbrella header of the core utilities.
#pragma once

#include "htutils/charclass.h"
#include "htutils/codepages.h"
#include "htutils/colors.h"
#include "htutils/compress.h"
#include "htutils/entities.h"
#include "htutils/faststring.h"
#include "htutils/faststringlist.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"
#include "htutils/startup.h"
#include "htutils/stringparser.h"
#include "htutils/strings.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"
