// The form elements and the rest of the forms family.
#pragma once

#include "fhtclasses/formelements.h"
