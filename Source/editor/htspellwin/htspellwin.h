#pragma once

#include "editor/htspellwin/spellchecker.h"
