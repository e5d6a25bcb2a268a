// Umbrella header of the markup unit: tokenizer, parser with encoding
// detection, document nodes, attributes and node lists.
#pragma once

#include "htmlpars/attributes.h"
#include "htmlpars/htmltypes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/tokenizer.h"
