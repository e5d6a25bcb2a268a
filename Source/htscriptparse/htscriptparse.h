// Umbrella header of the script engine.
#pragma once

#include "htscriptparse/messages.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/tokenizer.h"
