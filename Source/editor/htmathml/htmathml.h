// MathML typesetting: the equation tree and its root with caret and
// editing, and the document's "math" element that shows an equation.
#pragma once

#include "editor/htmathml/mathclasses.h"
#include "editor/htmathml/mathdocument.h"
#include "editor/htmathml/mathelement.h"
#include "editor/htmathml/mathnode.h"
#include "editor/htmathml/startup.h"
