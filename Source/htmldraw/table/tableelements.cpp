/*
 * Implements what HT_CLASS declares in the table, row and cell classes, with TElement as base.
 */
#include "htmldraw/table/tableelements.h"

namespace ht {

HT_IMPLEMENT_CLASS(TTableElement, THtNodeClassOf<TTableElement>, TElement)
HT_IMPLEMENT_CLASS(TTableRow, THtNodeClassOf<TTableRow>, TElement)
HT_IMPLEMENT_CLASS(TTableCell, THtNodeClassOf<TTableCell>, TElement)

}  // namespace ht
