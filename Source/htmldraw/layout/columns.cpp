// TFlow: multi-column blocks. The lines are first broken as one column of
// the column width; CalcColumns then cuts that column into ColumnCount
// pieces of about equal height and moves each piece beside the previous
// one. A run with "break-after: column" ends its column early.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"

namespace ht {

namespace {

using namespace boxrules;

}  // namespace

void TFlow::OffsetLine(int Index, float dx, float dy) {
  if (Index < 0 || Index >= LineCount()) return;
  for (THtLineBlock* r = Lines[static_cast<size_t>(Index)].FirstBox; r && r->Line == Index; r = r->NextBlock()) {
    r->Left += dx;
    r->Top += dy;
    if (!r->IsText() && !IsEdge(r) && r->E) r->E->OffsetRects(dx, dy);
    if (r == LastBlock) break;
  }
}

void TFlow::CalcColumns() {
  const int K = Owner->ColumnCount();
  if (K <= 1 || !FirstBlocktoPrint) return;
  const int n = LineCount();
  const int first = std::clamp(FirstBlocktoPrint->Line, 0, n - 1);
  THtDocument* doc = Owner->Document;

  float H = std::trunc(ContentHeight / static_cast<float>(K));
  if (doc && doc->Paged) {
    // The gaps between the lines of this page do not count: the columns
    // close them up.
    const int last = LastBlocktoPrint ? std::clamp(LastBlocktoPrint->Line, first, n - 1) : n - 1;
    float G = 0;
    for (int i = first; i < last; ++i) {
      const THtLineInfo& a = Lines[static_cast<size_t>(i)];
      G += std::round(Lines[static_cast<size_t>(i + 1)].Y - a.Y - a.Height);
    }
    H = std::trunc((ContentHeight - G) / static_cast<float>(K));
  }
  const float gap = std::round(FColumnGap);
  const float columnWidth = std::trunc(std::round(Bounded(Owner->InnerWidth - static_cast<float>(K - 1) * FColumnGap)) /
                                       static_cast<float>(K));

  ContentHeight = 0;
  float dx = 0, top = 0;
  int column = 0;
  bool firstNewColumn = true;
  auto newColumn = [&](float StartY, float FirstHeight) {
    top = std::round(StartY);
    dx = Bounded(dx + columnWidth + gap);
    if (firstNewColumn) {
      // The first column's real height becomes the height of the others.
      H = std::round(FirstHeight);
      firstNewColumn = false;
    }
    ++column;
  };
  for (int i = first; i < n; ++i) {
    THtLineInfo& l = Lines[static_cast<size_t>(i)];
    // The first line of the pass always opens the first column.
    if (i > first && l.Y - top >= H && column < K - 1) {
      const THtLineInfo& p = Lines[static_cast<size_t>(i - 1)];
      newColumn(l.Y, p.Y + p.Height);
    }
    ContentHeight = std::max(ContentHeight, l.Y + l.Height - top);
    ContentRect.Bottom = ContentHeight;
    if (top > 0) {
      const float spacing = i + 1 < n ? Lines[static_cast<size_t>(i + 1)].Y - l.Y - l.Height : 0;
      OffsetLine(i, dx, -top);
      l.Y -= top;
      l.LeftOffset = RoundInt(static_cast<float>(l.LeftOffset) + dx);
      top += spacing;
    }
    if (column < K - 1 && i + 1 < n) {
      bool breakAfter = false;
      for (THtLineBlock* r = l.FirstBox; r && r->Line == i && !breakAfter; r = r->NextBlock()) {
        if (!r->IsText() && r->E && r->E->FStyle && r->E->OwnsStyle() && r->E->FStyle->BreakAfter() == cbaColumn)
          breakAfter = true;
        if (r == LastBlock) break;
      }
      if (breakAfter) newColumn(Lines[static_cast<size_t>(i + 1)].Y, l.Y + l.Height);
    }
  }
}

}  // namespace ht
