// The editor's toolbars: the item model and the panel that renders items as
// one HTML document, floating or docked, with the colour palette fragment.
#pragma once

#include "editor/hteditcontext/contextitem.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontext/palette.h"
