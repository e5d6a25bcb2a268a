// Row heights of a table: rows grown for cells that span them, stretched
// or shrunk to a declared table height, and the row tests of paged layout.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/document.h"
#include "htmldraw/tableelements.h"

namespace ht {

namespace {

float HeightOf(const TTableRow* R) { return R->OuterRect.Height(); }

// Makes the row H high (keeping its top).
void SetRowHeight(TTableRow* R, float H) {
  const float d = H - HeightOf(R);
  R->OuterRect.Bottom = R->OuterRect.Top + H;
  // The inner height moves by the same difference, so whatever lies between inner and outer height
  // keeps its size.
  R->InnerHeight = std::max(0.0f, R->InnerHeight + d);
}

}  // namespace

void TTableElement::BeforeCalcLayout() {
  TElement::BeforeCalcLayout();
  PageFirstRow = 0;
  PageDrawnRow = -1;
  PageFirstHeaderRow = 0;
  PageDrawnHeaderRow = -1;
  PageLastHeaderRow = 0;
  HeaderRepeat = true;
}

float TTableElement::RowRangeHeight(int Index, int Count) const {
  const float v = static_cast<float>(VCellSpacing);
  // Starting one spacing below zero leaves gaps only between rows: three rows of 20 with spacing 2
  // give 64. A range without rows gives minus one spacing.
  float h = -v;
  const int end = std::min(Index + Count, RowCount);
  for (int i = std::max(0, Index); i < end; ++i)
    if (TTableRow* r = Row(i)) h += HeightOf(r) + v;
  return h;
}

void TTableElement::GrowSpannedRows(int Index) {
  TTableRow* r = Row(Index);
  if (!r || r->MaxRowSpan() < 2 || !(r->MaxSpanHeight() > HeightOf(r))) return;
  const bool paged = Document && Document->Paged;
  for (int n = 2; n <= r->MaxRowSpan(); ++n) {
    const float h = r->GetSpanHeight(n);
    if (!(h > 0)) continue;
    const int last = std::min(RowCount - 1, Index + n - 1);
    // Measured again for each span, so growth made for a shorter span already counts towards the
    // longer ones.
    float extra = h - RowRangeHeight(Index, last - Index + 1);
    if (!(extra > 0)) continue;
    const float share = std::round(extra / static_cast<float>(last - Index + 1));
    // One pass over the rows: equal rounded shares, the last row (or the
    // last row of the page) takes what is left.
    for (int i = Index; i <= last && extra > 0; ++i) {
      TTableRow* g = Row(i);
      if (!g) continue;
      const bool takesRest = i == last || (paged && i == PageLastRow);
      // An extra of 11 over three rows has a rounded share of 4 and adds 4, 4 and 3; an extra of
      // 10 adds 3, 3 and 4. On a paged document the page's last row ends the pass, and rows after
      // it get nothing.
      const float add = takesRest ? std::round(extra) : std::round(std::min(extra, share));
      SetRowHeight(g, HeightOf(g) + add);
      extra -= takesRest ? extra : share;
      if (takesRest) break;
    }
  }
}

bool TTableElement::IsUnbreakableRow(int Index) const {
  TTableRow* r = Row(Index);
  if (!r || !Document) return false;
  // A row higher than the page bottom has to stay breakable, whatever its style says.
  if (HeightOf(r) > Document->PageBottom) return false;
  if (r->FStyle && r->FStyle->PageBreakInside() == pbAvoid) return true;
  return HeightOf(r) < Document->PageHeightPixels / 10;
}

void TTableElement::StretchRows(int First, int Last, float Amount) {
  if (!(Amount > 0)) return;
  int open = 0, all = 0;
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i)) {
      ++all;
      open += !r->HasDefiniteHeight;
    }
  if (all == 0) return;
  // Rows without a definite height take the whole amount; only when there are none do the definite
  // rows share it. With 30 to add and two open rows among four, each open row gets 15.
  const bool everyRow = open == 0;
  const float share = Amount / static_cast<float>(everyRow ? all : open);
  float rest = Amount;
  for (int i = First; i <= Last && rest > 0; ++i) {
    TTableRow* r = Row(i);
    if (!r || (!everyRow && r->HasDefiniteHeight)) continue;
    const float add = std::min(rest, share);
    SetRowHeight(r, HeightOf(r) + add);
    rest -= add;
  }
}

void TTableElement::ShrinkRows(int First, int Last, float Amount) {
  float s = 0;
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->HasDefiniteHeight && r->HasRelativeHeight) s += HeightOf(r);
  if (s == 0) return;
  // One factor scales the rows whose height is both definite and relative: heights summing to 200
  // with 50 to remove give 0.75. Capping the amount at the sum keeps the factor from going
  // negative.
  const float k = (s - std::min(Amount, s)) / std::max(s, 1.0f);
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->HasDefiniteHeight && r->HasRelativeHeight) SetRowHeight(r, HeightOf(r) * k);
}

int TTableElement::HeaderHeight() const {
  if (Header.empty()) return 0;
  // Measured from the first header row's top to the last one's bottom, so gaps between them count.
  const int h = static_cast<int>(std::lround(Header.back()->OuterRect.Bottom - Header.front()->OuterRect.Top));
  return Collapsed ? h - 1 : h;
}

}  // namespace ht
