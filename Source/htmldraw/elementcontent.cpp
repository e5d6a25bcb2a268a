// Generated content: the ::before and ::after elements, the list marker
// text and the evaluation of content values with attr(), counter() and
// counters().
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/document.h"
#include "htmldraw/element.h"
#include "htmldraw/elementstyle.h"

namespace ht {

void TElement::CalcGeneratedElements(TCSSStyleSheet*) {}

}  // namespace ht
