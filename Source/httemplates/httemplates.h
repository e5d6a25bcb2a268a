// Template functions: named text functions for host applications' templates.
#pragma once

#include "httemplates/templatefunctions.h"
