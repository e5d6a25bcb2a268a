// The table model's invariants after an editing command: every cell's spans
// are at least 1, it starts on the grid and its rows end inside it, and no
// grid position is covered by two cells; with Full, every position is
// covered. The grid counts only columns where some cell starts: a colspan
// reaching past it is clipped, as layout clips it. An empty text when
// they hold, else what broke. No test framework, so the fuzz targets share
// it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "htmldraw/table/tableelements.h"

namespace ht::test {

inline std::string TableModelFault(TTableElement* T, bool Full) {
  if (!T) return "no table";
  const int rows = T->RowCount, cols = T->ColCount;
  std::vector<int> covered(static_cast<size_t>(rows) * static_cast<size_t>(std::max(cols, 0)), 0);
  for (int k = 0; k < rows; ++k) {
    TTableRow* row = T->Row(k);
    if (!row) return "row " + std::to_string(k) + " missing";
    for (int i = 0, n = row->Count(); i < n; ++i) {
      auto* c = ObjectAs<TTableCell>(row->GetChild(i));
      if (!c || !c->OnGrid()) continue;
      const int rs = c->GetRowSpan(), cs = std::min<int>(c->ColSpan, cols - c->Col);
      const std::string at = " at row " + std::to_string(k) + " col " + std::to_string(c->Col);
      if (c->Row != k) return "cell row index" + at;
      if (c->ColSpan < 1 || rs < 1) return "span below 1" + at;
      if (c->Col >= cols || k + rs > rows) return "cell past the grid" + at;
      for (int r = k; r < k + rs; ++r)
        for (int col = c->Col; col < c->Col + cs; ++col)
          if (++covered[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(col)] > 1)
            return "position covered twice" + at;
    }
  }
  if (Full)
    for (size_t p = 0; p < covered.size(); ++p)
      if (covered[p] == 0)
        return "position not covered: row " + std::to_string(p / static_cast<size_t>(cols)) + " col " +
               std::to_string(p % static_cast<size_t>(cols));
  return std::string();
}

}  // namespace ht::test
