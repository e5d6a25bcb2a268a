// Umbrella header of the XML unit: XML nodes with their readers and
// writers, JSON import and object serialisation.
#pragma once

#include "htxml/json.h"
#include "htxml/objectxml.h"
#include "htxml/xmlnode.h"
