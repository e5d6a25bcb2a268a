// Object serialisation: THtXMLNode::AddObject, AddRecord and ObjecttoXML
// (declared with the node) write the public and published state of objects
// and records, as the reflection registry describes it, into XML elements.
#pragma once

#include "base/reflection.h"
#include "htxml/xmlnode.h"
