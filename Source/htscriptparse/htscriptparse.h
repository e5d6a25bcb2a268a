// Umbrella header of the script engine.
#pragma once

#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/scriptvalues.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"
