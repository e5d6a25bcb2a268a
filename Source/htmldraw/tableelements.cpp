/*
 * Registers the three table element classes and resolves a cell's table.
 */
#include "htmldraw/tableelements.h"

#include "htmlcss/elementstyle.h"

namespace ht {

HT_IMPLEMENT_CLASS(TTableElement, THtNodeClassOf<TTableElement>, TElement)
HT_IMPLEMENT_CLASS(TTableRow, THtNodeClassOf<TTableRow>, TElement)
HT_IMPLEMENT_CLASS(TTableCell, THtNodeClassOf<TTableCell>, TElement)

TElement* TTableCell::Table() const {
  auto* row = ObjectAs<TTableRow>(FParent);
  // The row's stored link counts only while its style displays it as a table row.
  if (row && row->FStyle && row->FStyle->Display() == dsTableRow && row->Table) return row->Table;
  return static_cast<TElement*>(UpTo(u"table"));
}

}  // namespace ht
