// The item classes of the editor's toolbars.
#pragma once

#include "editor/hteditcontextitems/contextitems.h"
#include "editor/hteditcontextitems/fontitems.h"
#include "editor/hteditcontextitems/formatitems.h"
#include "editor/hteditcontextitems/lineitems.h"
#include "editor/hteditcontextitems/listitems.h"
#include "editor/hteditcontextitems/actionitems.h"
#include "editor/hteditcontextitems/addimageform.h"
#include "editor/hteditcontextitems/emojiitems.h"
#include "editor/hteditcontextitems/insertitems.h"
#include "editor/hteditcontextitems/liveitem.h"
#include "editor/hteditcontextitems/spellitems.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/hteditcontextitems/styleitems.h"
#include "editor/hteditcontextitems/tableitems.h"
#include "editor/hteditcontextitems/columnitems.h"
