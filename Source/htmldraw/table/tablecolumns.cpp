// Column records, column totals and positions, and the measuring pass that
// fills them from the cells.
#include "htmldraw/table/tablecolumns.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

using boxrules::DisplayOf;

// --- column edges ------------------------------------------------------------------------------

TEdgeShifts::TEdgeShifts(std::vector<float> Edges) : fEdges(std::move(Edges)), fTree(fEdges.size() + 1, 0) {}

// A Fenwick tree over the edges, 1-based, where p & (~p + 1) is the lowest set bit of p. D goes in
// at slot Edge + 1 and in the slots whose ranges cover it, so edges from Edge on see it and
// earlier ones do not. With five edges, ShiftFrom(2, D) writes slots 3 and 4 and stops at 8.
void TEdgeShifts::ShiftFrom(int Edge, float D) {
  for (size_t p = static_cast<size_t>(Edge) + 1; p < fTree.size(); p += p & (~p + 1)) fTree[p] += D;
}

// The original edge plus the sum of all shifts that began at or before it, gathered by stripping
// the lowest set bit: At(4) reads slots 5 and 4.
float TEdgeShifts::At(int Edge) const {
  float s = fEdges[static_cast<size_t>(Edge)];
  for (size_t p = static_cast<size_t>(Edge) + 1; p > 0; p -= p & (~p + 1)) s += fTree[p];
  return s;
}

// --- column ----------------------------------------------------------------------------------

float TTableColumn::SpanMaxWidth(int N) const {
  // A declared span width takes the place of the content width but is never less than the span's
  // minimum. Zero means that no width was declared.
  if (const float w = SpanWidth(N); w != 0) return std::max(w, SpanMinWidth(N));
  return Entry(fSpanContentWidths, N);
}

// Entries only grow, so the order in which cells are measured does not matter here. Slots added by
// the resize stay 0, which readers take as "no such span"; a new measuring pass has to clear the
// vectors first.
void TTableColumn::Raise(std::vector<float>& A, int N, float W) {
  if (N < 1) return;
  if (static_cast<int>(A.size()) < N) A.resize(static_cast<size_t>(N), 0);
  float& e = A[static_cast<size_t>(N - 1)];
  if (W > e) e = W;
}

// --- totals and queries ----------------------------------------------------------------------

float TTableColumns::AutoPixels() const {
  float s = 0;
  for (const TTableColumn& c : Cols)
    if (c.Auto) s += c.Width.ToPixels();
  return s;
}

float TTableColumns::FixedPixels() const {
  float s = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit != muPercent) s += c.Width.ToPixels();
  return s;
}

// Unlike the auto and fixed sums, this one goes through Pixels(), so a percent column counts with
// at least its minimum width.
float TTableColumns::PercentPixels() const {
  float s = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent) s += c.Pixels();
  return s;
}

// Edge i is the left side of column i and edge n the total. With minimums 10, 20, 30 the edges are
// 0, 10, 30, 60; a cell over the first two columns that needs 50 is 20 short, so edges 2 and 3
// move to 50 and 80, and the result is 80.
float TTableColumns::TotalMinWidth() const {
  const int n = Count();
  std::vector<float> x(static_cast<size_t>(n) + 1, 0);
  // Spanning minimums, narrowest spans first, each pushing the edges after it.
  struct TSpan {
    int Span, Col;
    float Min;
  };
  std::vector<TSpan> spans;
  for (int i = 0; i < n; ++i) {
    const TTableColumn& c = Cols[static_cast<size_t>(i)];
    x[static_cast<size_t>(i) + 1] = x[static_cast<size_t>(i)] + c.MinWidth;
    // The bound i + span <= n keeps every recorded span's end on an existing edge.
    for (int span = 2; span <= static_cast<int>(c.fSpanMinWidths.size()) && i + span <= n; ++span)
      spans.push_back({span, i, c.SpanMinWidth(span)});
  }
  // Narrow spans go first so that wider ones see the room those have already made. The sort is
  // stable, so spans of equal width stay in column order.
  std::stable_sort(spans.begin(), spans.end(), [](const TSpan& A, const TSpan& B) { return A.Span < B.Span; });
  TEdgeShifts shifts(x);
  for (const TSpan& e : spans) {
    const float d = shifts.At(e.Col) + e.Min - shifts.At(e.Col + e.Span);
    if (d > 0) shifts.ShiftFrom(e.Col + e.Span, d);
  }
  return shifts.At(n);
}

std::vector<std::vector<int>> TTableColumns::SpanStartsByEnd(bool MinWidths) const {
  const int n = Count();
  std::vector<std::vector<int>> ends(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TTableColumn& c = Cols[static_cast<size_t>(i)];
    // SpanMaxWidth can draw on any of the three vectors, and they may differ in length, so the
    // longest one sets the limit.
    const int longest = static_cast<int>(MinWidths ? c.fSpanMinWidths.size()
                                                   : std::max({c.fSpanMinWidths.size(), c.fSpanWidths.size(),
                                                               c.fSpanContentWidths.size()}));
    // A span of 2 starting at column 1 ends at column 2 and is filed there. Starts come out
    // ascending because i only rises; spans with width 0 are left out as they could not raise
    // anything.
    for (int span = 2; span <= longest && i + span <= n; ++span)
      if ((MinWidths ? c.SpanMinWidth(span) : c.SpanMaxWidth(span)) != 0)
        ends[static_cast<size_t>(i + span - 1)].push_back(i);
  }
  return ends;
}

float TTableColumns::RunningMax(bool ContentOnly) const {
  // Only the spans that end at a column can raise the total there.
  const std::vector<std::vector<int>> ends = SpanStartsByEnd(false);
  float total = 0;
  for (int k = 0; k < Count(); ++k) {
    const TTableColumn& c = Cols[static_cast<size_t>(k)];
    if (ContentOnly)
      total += c.SpanMaxWidth(1);
    else if (!c.Auto && c.Width.FMUnit != muPercent)
      total += std::max(c.Width.ToPixels(), c.SpanWidth(1));
    else
      total += c.EffectiveMaxWidth();
    // Quirk kept on purpose: a span ending at k is compared with the
    // running total alone, without the columns before the span's start.
    for (const int j : ends[static_cast<size_t>(k)])
      total = std::max(total, Cols[static_cast<size_t>(j)].SpanMaxWidth(k - j + 1));
  }
  return total;
}

// The most pixels of content that one unit of percentage has to hold: content of 200 in a column
// with value 20 gives 10. Columns with a value of 0 are skipped, which avoids dividing by zero.
float TTableColumns::MaxPixelsInPercent() const {
  float r = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent && c.Width.FValue > 0) r = std::max(r, c.MaxContentWidth / c.Width.FValue);
  return r;
}

// Each column gets exactly one of auto, percent and fixed, so kAllColumns selects every column;
// cfEmpty comes on top of that. The flags are a snapshot: a later change to Auto or to the unit of
// Width, such as Grow makes, does not show until this runs again.
void TTableColumns::UpdateFlags() {
  for (TTableColumn& c : Cols) {
    c.fFlag = c.Auto ? TColumnFlags{cfAuto} : c.Width.FMUnit == muPercent ? TColumnFlags{cfPercent} : TColumnFlags{cfFixed};
    if (c.MinWidth == 0 && c.MaxContentWidth == 0) c.fFlag.Include(cfEmpty);
  }
}

int TTableColumns::FlagCount(TColumnFlags Flags) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += Selected(i, Flags);
  return n;
}

float TTableColumns::FlagTotalPixels(TColumnFlags Flags) const {
  float s = 0;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, Flags)) s += Cols[static_cast<size_t>(i)].Pixels();
  return s;
}

float TTableColumns::FlagTotalMaxWidth(TColumnFlags Flags) const {
  float s = 0;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, Flags)) s += Cols[static_cast<size_t>(i)].EffectiveMaxWidth();
  return s;
}

// EndCol is inclusive, and both ends are clipped to the grid. Neither cell spacing nor the
// columns' minimums are counted.
float TTableColumns::ColRangeWidth(int StartCol, int EndCol) const {
  float s = 0;
  for (int i = std::max(0, StartCol); i <= EndCol && i < Count(); ++i) s += Cols[static_cast<size_t>(i)].Width.ToPixels();
  return s;
}

bool TTableColumns::AllWidthsSet() const {
  return std::none_of(Cols.begin(), Cols.end(), [](const TTableColumn& c) { return c.Auto; });
}

// One gap lies before each column and one after the last. From right to left, the left side of a
// span is that of its last column: with four columns, Col 1 and Span 2, that is two gaps plus the
// width of column 3.
float TTableColumns::ColumnLeft(int Col, int Span) const {
  const float sp = static_cast<float>(Table->HCellSpacing);
  if (Table->FStyle && Table->FStyle->CalculatedDirection == cdRTL) {
    const int last = std::min(Col + Span - 1, Count() - 1);
    float x = static_cast<float>(Count() - last) * sp;
    for (int i = last + 1; i < Count(); ++i) x += Cols[static_cast<size_t>(i)].Pixels();
    return x;
  }
  float x = static_cast<float>(Col + 1) * sp;
  for (int i = 0; i < Col && i < Count(); ++i) x += Cols[static_cast<size_t>(i)].Pixels();
  return x;
}

// Includes only the gaps inside the span, so three columns add two gaps. A span running past the
// grid is cut at its end.
float TTableColumns::ColSpanWidth(int Col, int Span) const {
  if (Col >= Count() || Col < 0) return 0;
  const int end = std::min(Col + Span, Count());
  float w = 0;
  for (int i = Col; i < end; ++i) w += Cols[static_cast<size_t>(i)].Pixels();
  return w + static_cast<float>(end - Col - 1) * static_cast<float>(Table->HCellSpacing);
}

// --- measuring -------------------------------------------------------------------------------

float TTableElement::ColWidth(int Col, int Span) const { return Columns ? Columns->ColSpanWidth(Col, Span) : 0; }

void TTableElement::MeasureRowCells(TTableRow* R) {
  const bool fixed = FStyle && FStyle->TableLayout() == tlFixed;
  for (THtNode* n : *R->Elements()) {
    auto* cell = ObjectAs<TTableCell>(n);
    // The exact class test leaves out classes derived from TTableCell too. The column test
    // protects the index into Cols below.
    if (!cell || cell->ClassType() != TTableCell::StaticClass() || DisplayOf(cell) == dsNone || !cell->OnGrid() ||
        cell->Col >= Columns->Count())
      continue;
    TTableColumn& c = Columns->Cols[static_cast<size_t>(cell->Col)];
    // (Collapsed borders: the cell's widths are its halves of the edges.)
    const float b = cell->BorderLeft + cell->BorderRight;
    const float p = cell->PaddingLeft() + cell->PaddingRight() + cell->VScrollBarWidth();
    const int e = std::min<int>(cell->ColSpan, ColCount - cell->Col);
    const TMeasure w = cell->FStyle ? cell->FStyle->Width() : TMeasure{};
    // In fixed layout a cell with its own width contributes no minimum, so its content cannot
    // widen the column.
    if (!(fixed && !w.Auto())) c.UpdateSpanMinWidth(e, std::ceil(cell->MinContentWidth() + p + b));
    c.UpdateSpanContentWidth(e, std::ceil(cell->MaxContentWidth() + p + b));
    if (!w.Auto()) {
      if (cell->ColSpan == 1) {
        // The first width wins: once Auto is false, later cells cannot change it, nor can any cell
        // override a width from a col element. Percent, em and ex keep their unit; others become
        // pixels with padding and border added, so 100 with 10 and 2 gives 112.
        if (c.Auto) {
          c.Auto = false;
          if (w.FMUnit == muPercent || w.FMUnit == muEM || w.FMUnit == muEX)
            c.Width = w;
          else
            c.Width.SetPixels(w.ToPixels() + p + b);
        }
      } else if (c.SpanWidth(e) == 0) {
        c.UpdateSpanWidth(e, w.ToPixels() + p + b);
      }
    }
    // A cell spanning several rows is left out, since its height is not owed by this row alone.
    if (cell->RowSpan < 2 && cell->FStyle) {
      const TMeasure mh = cell->FStyle->MinHeight();
      if (!mh.Auto()) R->ContentHeight = std::max(R->ContentHeight, mh.ToPixels());
      if (cell->SizeFlags.Contains(sfFixedHeight))
        R->ContentHeight = std::max(R->ContentHeight, std::round(cell->InnerHeight + cell->PaddingTop + cell->PaddingBottom));
    }
  }
}

void TTableElement::MeasureColumns() {
  if (!Prepared) Prepare();
  // Must come before any row is measured, because the cells' border widths are part of their
  // minimum and content widths.
  if (Collapsed) ResolveCollapsedBorders();
  // Col elements may have gone since the model was built; they are few.
  CollectColDesc();
  if (!Columns || Columns->Count() != ColCount) Columns = std::make_unique<TTableColumns>(this, ColCount);
  for (int i = 0; i < Columns->Count(); ++i) {
    TTableColumn& c = Columns->Cols[static_cast<size_t>(i)];
    // The column objects are reused while the count is unchanged, so everything the last pass
    // gathered is reset here.
    c.Auto = true;
    c.Width = TMeasure{};
    c.fSpanContentWidths.clear();
    c.fSpanMinWidths.clear();
    c.fSpanWidths.clear();
    c.ColDesc = nullptr;
    if (i < ColDescCount) {
      c.ColDesc = ColDesc[static_cast<size_t>(i)];
      if (c.ColDesc->FStyle && c.ColDesc->FStyle->PropertySet.Contains(cspWidth) &&
          c.ColDesc->GetAttribute(u"width") != u"*") {
        const TMeasure w = c.ColDesc->FStyle->Width();
        if (!w.Auto()) {
          c.Width = w;
          c.Auto = false;
        }
      }
    }
  }
  if (Columns->Count() > 0) {
    for (TTableRow* r : Header)
      if (DisplayOf(r) != dsNone) MeasureRowCells(r);
    const bool fixed = FStyle && FStyle->TableLayout() == tlFixed;
    // In fixed layout header rows, if there are any, decide alone. Without them, body rows are
    // read only until every column has a width.
    if (!(fixed && !Header.empty()))
      for (TTableRow* r : Body) {
        if (DisplayOf(r) == dsNone) continue;
        MeasureRowCells(r);
        if (fixed && Columns->AllWidthsSet()) break;
      }
  }
  Columns->fPercentCount = 0;
  Columns->fPercentSum = 0;
  Columns->fAutoCount = 0;
  for (TTableColumn& c : Columns->Cols) {
    c.MinWidth = c.SpanMinWidth(1);
    c.MaxContentWidth = std::max(c.MinWidth, c.SpanMaxWidth(1));
    c.Width.Style = FStyle;
    if (c.Auto) {
      // Auto stays true although Width now holds pixels, so code must test Auto, not the unit, to
      // recognise such a column.
      c.Width.SetPixels(c.MaxContentWidth);
      ++Columns->fAutoCount;
    } else {
      c.Width.Parent = &ColumnPercentBase;
      // A declared 40 with a minimum of 55 becomes 55 pixels. Percent columns keep their unit, and
      // Pixels() applies their minimum instead.
      if (c.Width.FMUnit != muPercent && std::trunc(c.Width.ToPixels()) < c.MinWidth) c.Width.SetPixels(c.MinWidth);
      if (c.Width.FMUnit == muPercent) {
        ++Columns->fPercentCount;
        Columns->fPercentSum += c.Width.FValue;
      }
    }
  }
  // Has to be last, as it reads Auto, the units and both widths set above.
  Columns->UpdateFlags();
}

// MinW and MaxW are only read, as limits; the results go to SelfFlow. Without a flow, the columns
// are still measured and the spacing set.
void TTableElement::CalcMinMaxWidth(float& MinW, float& MaxW) {
  // Set before MeasureColumns, which decides by it whether to resolve collapsed borders.
  Collapsed = FStyle && FStyle->BorderCollapse() == bcCollapse;
  if (Collapsed) {
    HCellSpacing = VCellSpacing = 0;
  } else {
    HCellSpacing = VCellSpacing = 2;
    if (FStyle && FStyle->PropertySet.Contains(cspBorderSpacing)) {
      const TMeasure x = FStyle->BorderSpacingX(), y = FStyle->BorderSpacingY();
      HCellSpacing = std::clamp(static_cast<int>(std::round(x.ToPixels())), 0, 10000);
      VCellSpacing = y.Auto() ? HCellSpacing : std::clamp(static_cast<int>(std::round(y.ToPixels())), 0, 10000);
    }
  }
  MeasureColumns();
  float d = MinContentWidth();
  TFlow* f = SelfFlow;
  const bool fixedPos = FStyle && FStyle->fPosition == epFixed;
  if (!fixedPos && f) {
    f->MinWidth = Columns->TotalMinWidth();
    d = std::max(d, f->MinWidth);
  }
  if (!f) return;
  // Three columns with a spacing of 2 have four gaps, 8 in all.
  const float s = static_cast<float>(ColCount + 1) * static_cast<float>(HCellSpacing);
  const bool fixedLayout = FStyle && FStyle->TableLayout() == tlFixed;
  const TMeasure w = FStyle ? FStyle->Width() : TMeasure{};
  if (fixedLayout && SizeFlags.Contains(sfDefiniteWidth) && !w.Auto())
    f->MinWidth = w.ToPixels();
  else
    f->MinWidth = Columns->TotalMinWidth() + s;
  if (SizeFlags.Contains(sfFixedMinWidth)) f->MinWidth = std::max(MinW, d);
  if (!(fixedLayout && !w.Auto() && !w.Relative())) f->MaxContentWidth = Columns->TotalMaxWidth();
  f->MaxContentWidth += s;
  if (SizeFlags.Contains(sfFixedWidth) && !w.Auto()) {
    if (!w.Relative()) {
      const float px = w.ToPixels();
      // For a width of 100 and a content minimum d of 140, fixed layout keeps 100 while automatic
      // layout yields 140.
      f->MinWidth = fixedLayout ? px : std::max(px, d);
      f->MaxContentWidth = std::max({f->MaxContentWidth, px, d});
    }
    InnerWidth = d;
  }
  if (SizeFlags.Contains(sfFixedMaxWidth)) f->MaxContentWidth = std::min(f->MaxContentWidth, MaxW);
  for (TTableRow* r : Header) MarkCells(r, d);
  for (TTableRow* r : Body) MarkCells(r, d);
}

// In a one-column table the cells take at least the table's minimum. Cells whose column has a set
// width are marked definite, which relies on the Auto values left by MeasureColumns.
void TTableElement::MarkCells(TTableRow* R, float D) {
  for (THtNode* n : *R->Elements())
    if (auto* cell = ObjectAs<TTableCell>(n); cell && cell->OnGrid() && DisplayOf(cell) != dsNone) {
      if (ColCount == 1) cell->InnerWidth = std::max(cell->InnerWidth, D);
      if (cell->Col < Columns->Count() && !Columns->Cols[static_cast<size_t>(cell->Col)].Auto)
        cell->SizeFlags.Include(sfDefiniteWidth);
    }
}

// Returns 0 for an automatic width. With border-box sizing, 200 less borders of 1 and paddings of
// 10 on both sides gives 178.
float TTableElement::StyleInnerWidth() {
  const TMeasure w = FStyle ? FStyle->Width() : TMeasure{};
  if (w.Auto()) return 0;
  float r = w.ToPixels();
  if (FStyle->BoxSizing() == bsBorderbox) r -= BorderLeft + BorderRight + PaddingLeft() + PaddingRight();
  return r;
}

}  // namespace ht
