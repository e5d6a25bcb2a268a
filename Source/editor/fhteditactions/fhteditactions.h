// The editor's actions for host windows (see editactions.h and
// linkactions.h).
#pragma once

#include "editor/fhteditactions/editactions.h"
#include "editor/fhteditactions/linkactions.h"

namespace ht {

// Registers every action class of this unit (and the framework's action
// list) by class name, so stored window definitions can create them. Safe
// to call more than once.
void RegisterHtEditActions();

}  // namespace ht
