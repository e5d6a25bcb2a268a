// Umbrella header of the markup unit: tokenizer, parser with encoding
// detection, document nodes, attributes and node lists, tree building,
// serialisation, the tag registry and queries.
#pragma once

#include "htmlpars/attributes.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/htmltypes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/serialize.h"
#include "htmlpars/tokenizer.h"
#include "htmlpars/treebuilder.h"
#include "htmlpars/xpath.h"
