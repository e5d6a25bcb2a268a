// The table element classes as far as the rest of the engine names them:
// the registry creates them for "table", "tr", "td" and "th", and the
// cascade tells cells by their class. Grid, cell walks and table layout
// belong to the table code, which extends these classes.
#pragma once

#include "htmldraw/element.h"

namespace ht {

class TTableElement : public TElement {
  HT_CLASS(TTableElement, THtNodeClass)
 public:
  int32_t ColCount = 0;
  int32_t RowCount = 0;
  int32_t SelectedColumn = -1;  // the column selected in the designer
};

class TTableRow : public TElement {
  HT_CLASS(TTableRow, THtNodeClass)
 public:
  int32_t Row = 0;
  TElement* Table = nullptr;  // not owned
};

class TTableCell : public TElement {
  HT_CLASS(TTableCell, THtNodeClass)
 public:
  // A cell counts as one position in linear positions.
  int AbsolutePositionDelta() override { return 1; }
  // The owning table: the parent row's table when the parent is a table
  // row, else the nearest "table" ancestor.
  TElement* Table() const;

  int16_t Col = 0;
  int16_t ColSpan = 1;
  int32_t Row = 0;
  int32_t RowSpan = 1;
};

}  // namespace ht
