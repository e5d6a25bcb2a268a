// Tables: rows (the children) of cells (the rows' children) in columns as
// wide as their widest cell, each cell centred in its row and column, a
// fixed spacing around them. No attribute of a table, row or cell is read.
#include <algorithm>

#include "editor/htmathml/mathdocument.h"

namespace ht {

HT_IMPLEMENT_CLASS(TMathTableElement, THtXMLNodeClassOf<TMathTableElement>, TMathElement)

TMathTableElement::TMathTableElement() { VAlign = vaMiddle; }

float TMathTableElement::ColumnLeft(int J) const {
  float x = CellSpacing;
  for (int j = 0; j < std::min(J, ColumnCount()); ++j) x += ColWidths[static_cast<size_t>(j)] + CellSpacing;
  return x;
}

void TMathTableElement::WidenColumn(int J, float W) {
  if (J >= ColumnCount()) ColWidths.resize(static_cast<size_t>(J) + 1, 0.0f);
  float& c = ColWidths[static_cast<size_t>(J)];
  c = std::max(c, W);
}

void TMathTableElement::Measure(TMathLayoutContext& Context) {
  ColWidths.clear();
  // Each cell is measured once; the row's height is what its row layout
  // of those cells needs (measuring the row and then each cell again
  // would double the work at every level of nested tables).
  for (int r = 0; r < Count(); ++r) {
    TMathElement* row = GetElement(r);
    row->FFont = Context.Font;
    row->FCanvasClass = Context.CanvasClass;
    row->MeasureRow(Context, 0, row->Count() - 1);
    for (int j = 0; j < row->Count(); ++j) {
      TMathElement* cell = row->GetElement(j);
      cell->Separate = true;
      WidenColumn(j, cell->OuterWidth());
      row->InnerHeight = std::max(row->InnerHeight, cell->InnerHeight);
    }
  }
  std::vector<float> lefts(ColWidths.size() + 1, CellSpacing);
  for (size_t j = 0; j < ColWidths.size(); ++j) lefts[j + 1] = lefts[j] + ColWidths[j] + CellSpacing;
  InnerWidth = lefts.back();
  float y = 0;
  for (int r = 0; r < Count(); ++r) {
    TMathElement* row = GetElement(r);
    float rh = row->InnerHeight;
    row->OuterRect = {0, y, lefts.back(), y + rh};
    for (int j = 0; j < row->Count(); ++j) {
      TMathElement* cell = row->GetElement(j);
      float l = lefts[static_cast<size_t>(j)];
      cell->OuterRect = {l, 0, l + cell->OuterWidth(), cell->InnerHeight};
      cell->VAlign = vaMiddle;
      cell->Center = cell->InnerHeight / 2;
      cell->ChildOffset(rh / 2, rh / 2, ColWidths[static_cast<size_t>(j)]);
    }
    y += rh + CellSpacing;
  }
  VAlign = vaMiddle;
  Ascent = 0;
  InnerHeight = y;
  Center = InnerHeight / 2;
}

}  // namespace ht
