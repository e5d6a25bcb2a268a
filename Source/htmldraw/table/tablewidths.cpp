// Sharing the table's width out among its columns: declared pixel widths,
// percentages and automatic columns, with the minimum widths of single and
// spanning cells honoured.
#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

namespace {

// Changes below this many pixels are not worth a redistribution.
constexpr float kDeadBand = 0.5f;

}  // namespace

// Gives the selected columns their widest useful width, then widens them until spanning content
// fits too. The edges between columns are laid out first and pushed right wherever a span needs
// more room; then the columns are walked left to right and each shortfall against those edges is
// handed out. Columns outside Flags keep their widths, so with no selected column up to an edge
// the shortfall there stays.
void TTableColumns::SetToMaxWidths(TColumnFlags Flags) {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (Selected(i, Flags)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      c.Width.SetPixels(std::max(c.MinWidth, c.EffectiveMaxWidth()));
    }
  std::vector<float> edges(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i)
    edges[static_cast<size_t>(i) + 1] = edges[static_cast<size_t>(i)] + Cols[static_cast<size_t>(i)].Width.ToPixels();
  TEdgeShifts x(std::move(edges));
  for (int c = 0; c < n; ++c) {
    const std::vector<float>& w = Cols[static_cast<size_t>(c)].fSpanContentWidths;
    for (int span = 1; span <= static_cast<int>(w.size()) && c + span <= n; ++span) {
      // With two columns of 50 and a span of two needing 130, the edges start at 0, 50, 100 and
      // the last moves to 130; everything to its right moves along.
      const float d = x.At(c) + w[static_cast<size_t>(span - 1)] - x.At(c + span);
      if (d > 0) x.ShiftFrom(c + span, d);
    }
  }
  // The width of columns 0..end, kept up to date as columns grow.
  float before = 0;
  for (int end = 0; end < n; ++end) {
    float have = before + Cols[static_cast<size_t>(end)].Width.ToPixels();
    auto grow = [&](TTableColumn& C, float G) {
      const float old = C.Width.ToPixels();
      C.Grow(G);
      have += C.Width.ToPixels() - old;
    };
    float b = x.At(end + 1) - have;
    if (b <= 0) {
      before = have;
      continue;
    }
    for (int i = 0; i <= end && b > 0; ++i)
      if (Selected(i, Flags)) {
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        // First up to the declared width. An auto column has DefaultPixels 0, so it gets nothing
        // here.
        const float g = std::min(b, c.DefaultPixels - c.Pixels());
        if (g > 0) {
          grow(c, g);
          b -= g;
        }
      }
    for (int i = 0; i <= end && b > 0; ++i)
      if (Selected(i, Flags) && Cols[static_cast<size_t>(i)].Auto) {
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        const float g = c.SpanMaxWidth(1) - c.Width.ToPixels();
        if (g > 0) {
          grow(c, g);
          b -= g;
        }
      }
    // Then room for two-column spans; i stops before end so that column i + 1 is still inside the
    // range being filled.
    for (int i = 0; i < end && b > 0; ++i)
      if (Selected(i, Flags) && Cols[static_cast<size_t>(i)].Auto) {
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        const float g = c.SpanMaxWidth(2) - c.Width.ToPixels() - Cols[static_cast<size_t>(i) + 1].Width.ToPixels();
        if (g > 0) {
          grow(c, g);
          b -= g;
        }
      }
    if (b > 0) {
      int first = -1;
      for (int i = 0; i <= end && first < 0; ++i)
        if (Selected(i, Flags) && Cols[static_cast<size_t>(i)].Auto) first = i;
      for (int i = 0; i <= end && first < 0; ++i)
        if (Selected(i, Flags)) first = i;
      if (first >= 0) grow(Cols[static_cast<size_t>(first)], b);
    }
    before = have;
  }
}

// Makes room for the spans that end at EndCol, given by their start columns. A span that needs 120
// over columns of 40 and 50 is 30 short: if the first was declared as 50 it takes 10 back, and the
// other 20 go to the first selected auto column in the range, or failing that to the first
// selected one.
void TTableColumns::FitSpanMinWidth(int EndCol, TColumnFlags Flags, const std::vector<int>& Starts) {
  for (const int start : Starts) {
    const float m = Cols[static_cast<size_t>(start)].SpanMinWidth(EndCol - start + 1);
    if (m <= 0) continue;
    float c = m - ColRangeWidth(start, EndCol);
    if (c <= 0) continue;
    for (int i = start; i <= EndCol && c > 0; ++i)
      if (Selected(i, Flags)) {
        TTableColumn& col = Cols[static_cast<size_t>(i)];
        const float g = std::min(c, col.DefaultPixels - col.Pixels());
        if (g > 0) {
          col.Grow(g);
          c -= g;
        }
      }
    if (c <= 0) continue;
    int first = -1;
    for (int i = start; i <= EndCol && first < 0; ++i)
      if (Selected(i, Flags) && Cols[static_cast<size_t>(i)].Auto) first = i;
    for (int i = start; i <= EndCol && first < 0; ++i)
      if (Selected(i, Flags)) first = i;
    if (first >= 0) Cols[static_cast<size_t>(first)].Grow(c);
  }
}

// Goes left to right because a span is checked at its last column, when the selected columns it
// covers have all been set to their minimums.
void TTableColumns::SetToMinWidths(TColumnFlags Flags) {
  const std::vector<std::vector<int>> ends = SpanStartsByEnd(true);
  for (int i = 0; i < Count(); ++i) {
    if (Selected(i, Flags)) Cols[static_cast<size_t>(i)].Width.SetPixels(Cols[static_cast<size_t>(i)].MinWidth);
    FitSpanMinWidth(i, Flags, ends[static_cast<size_t>(i)]);
  }
}

void TTableColumns::FitSpanMinWidths() {
  const std::vector<std::vector<int>> ends = SpanStartsByEnd(true);
  for (int i = 0; i < Count(); ++i) FitSpanMinWidth(i, kAllColumns, ends[static_cast<size_t>(i)]);
}

// Splits Amount evenly and returns what was handed out, 0 when the range has no auto column, so
// that GrowColumns takes off Delta only what found a place.
float TTableColumns::GrowAutoColumnsInRange(int StartCol, int EndCol, float Amount) {
  int n = 0;
  for (int i = StartCol; i <= EndCol && i < Count(); ++i) n += Cols[static_cast<size_t>(i)].Auto;
  if (n == 0 || Amount <= 0) return 0;
  const float share = Amount / static_cast<float>(n);
  for (int i = StartCol; i <= EndCol && i < Count(); ++i)
    if (Cols[static_cast<size_t>(i)].Auto) Cols[static_cast<size_t>(i)].Grow(share);
  return Amount;
}

// Spends Delta in stages: selected columns up to their effective maximum, then auto columns under
// wide spans, then, unless ToMaxWidthOnly is set, the selected columns beyond their maximum in
// proportion to their pixels. The negated test also turns away NaN.
void TTableColumns::GrowColumns(float Delta, TColumnFlags Flags, bool ToMaxWidthOnly) {
  if (!(Delta > 0)) return;
  float need = 0;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, Flags))
      need += std::max(0.0f, Cols[static_cast<size_t>(i)].EffectiveMaxWidth() - Cols[static_cast<size_t>(i)].Pixels());
  if (Delta < need) {
    const float total = FlagTotalMaxWidth(Flags);
    float rest = Delta;
    for (int i = 0; i < Count() && total > 0; ++i)
      if (Selected(i, Flags)) {
        // Too little for everyone: shares follow the content widths and are rounded to whole
        // pixels. A Delta of 30 with contents of 100 and 200 against a total of 300 gives 10 and
        // 20.
        const float g = std::round(std::min(rest, Delta * Cols[static_cast<size_t>(i)].MaxContentWidth / total));
        Cols[static_cast<size_t>(i)].Grow(g);
        rest -= g;
      }
    return;
  }
  if (need > 0) {
    for (int i = 0; i < Count(); ++i)
      if (Selected(i, Flags)) {
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        const float g = std::max(0.0f, c.EffectiveMaxWidth() - c.Pixels());
        if (g > 0) c.Grow(g);
      }
    Delta -= need;
    if (Delta <= 0) {
      UpdateFlags();
      return;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    const TTableColumn& c = Cols[static_cast<size_t>(i)];
    const int longest = static_cast<int>(std::max(c.fSpanContentWidths.size(), c.fSpanWidths.size()));
    for (int n = 2; n <= std::min(Count() - i, longest); ++n) {
      const float w = Cols[static_cast<size_t>(i)].SpanWidth(n);
      const float target = w != 0 ? w : Cols[static_cast<size_t>(i)].SpanMaxWidth(n);
      const float have = ColSpanWidth(i, n);
      if (target > have) Delta -= GrowAutoColumnsInRange(i, i + n - 1, std::min(Delta, target - have));
      if (Delta <= 0) return;
    }
  }
  if (ToMaxWidthOnly) return;
  const int count = FlagCount(Flags);
  if (count == 0) return;
  const float total = FlagTotalPixels(Flags);
  if (total == 0) {
    for (int i = 0; i < Count(); ++i)
      if (Selected(i, Flags)) Cols[static_cast<size_t>(i)].Grow(Delta / static_cast<float>(count));
  } else {
    float given = 0;
    int first = -1;
    for (int i = 0; i < Count(); ++i)
      if (Selected(i, Flags)) {
        if (first < 0) first = i;
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        const float p = c.Pixels();
        // Columns of 100 and 300 with a Delta of 40 become 110 and 330.
        const float nw = p * (total + Delta) / total;
        c.Width.SetPixels(nw);
        given += nw - p;
      }
    if (first >= 0 && Delta - given != 0) Cols[static_cast<size_t>(first)].Grow(Delta - given);
  }
  UpdateFlags();
}

void TTableColumns::ShrinkColumns(float Delta, TColumnFlags Flags) {
  const float a = FlagTotalPixels(Flags);
  if (a == 0 || !(Delta > 0)) return;
  float overflow = 0, overflowPixels = 0;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, Flags)) {
      const TTableColumn& c = Cols[static_cast<size_t>(i)];
      const float share = Delta * c.Pixels() / a, slack = c.Pixels() - c.MinWidth;
      if (share > slack) {
        overflow += share - slack;
        overflowPixels += c.Pixels();
      }
    }
  // Columns that can't give their full share pass the excess on to the others. Widths of 100
  // (minimum 90) and 300 (minimum 100) with a Delta of 80 owe 20 and 60; the first can give 10, so
  // spread is 10 * 400 / 300 = 13.3, and the second gives 93.3 * 300 / 400 = 70.
  const float spread = a - overflowPixels > 0 ? overflow * a / (a - overflowPixels) : overflow;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, Flags)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      const float p = c.Pixels();
      // The excess is passed on once: a column that reaches its minimum through spread keeps the
      // rest, so less than Delta may go and callers measure again. A column below its minimum is
      // raised to it.
      c.Width.SetPixels(p - std::min(p - c.MinWidth, (Delta + spread) * p / a));
    }
  if (!(Table && Table->FStyle && Table->FStyle->TableLayout() == tlFixed)) FitSpanMinWidths();
  UpdateFlags();
}

// Each auto column gives up a share of Delta in proportion to its room
// above its minimum, so all of them end at the same fraction between their
// narrowest and widest widths, as browsers size them; taking everything from
// the first columns first squeezed a long first column to a word per line.
void TTableColumns::ShrinkAutoColumns(float Delta) {
  if (!(Delta > 0)) return;
  double room = 0;
  for (const TTableColumn& c : Cols)
    if (c.Auto) room += std::max(0.0f, c.Width.ToPixels() - c.MinWidth);
  if (!(room > 0)) return;
  // Rooms of 100 and 300 with a Delta of 100 give 0.25, so 25 and 75 go. The cap at 1 stops the
  // columns at their minimums and leaves the remainder to the caller.
  const double part = std::min(1.0, Delta / room);
  for (TTableColumn& c : Cols) {
    if (!c.Auto) continue;
    const float slack = c.Width.ToPixels() - c.MinWidth;
    if (slack > 0) c.Width.SetPixels(c.Width.ToPixels() - static_cast<float>(slack * part));
  }
}

void TTableColumns::ShrinkPercentColumns(float Delta) {
  const TColumnFlags flags{cfPercent};
  const float a = FlagTotalPixels(flags);
  if (a == 0 || !(Delta > 0)) return;
  float overflow = 0, overflowPixels = 0;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, flags)) {
      const TTableColumn& c = Cols[static_cast<size_t>(i)];
      const float share = Delta * c.Pixels() / a, slack = c.Pixels() - c.MinWidth;
      // The excess is scaled up because the other columns give only their part of it. A column
      // that holds all the pixels adds nothing, as no other could take its excess.
      if (share > slack && a - c.Pixels() > 0) overflow += (share - slack) * a / (a - c.Pixels());
      if (share > slack) overflowPixels += c.Pixels();
    }
  for (int i = 0; i < Count(); ++i)
    if (Selected(i, flags)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      const float p = c.Pixels();
      c.Width.SetPixels(p - std::min(p - c.MinWidth, (Delta + overflow) * p / a));
    }
  UpdateFlags();
}

// Brings the percentages to a sum of 100, but a sum below 100 is left alone while other columns
// can take the rest. Two columns of 20% and 30% become 40% and 60%; with a third, auto column they
// stay.
void TTableColumns::Set100Percent() {
  if (fPercentCount == 0 || fPercentSum == 0 || fPercentSum == 100) return;
  if (fPercentCount < Count() && fPercentSum < 100) return;
  const float k = 100 / fPercentSum;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent) c.Width.SetValue(c.Width.FValue * k);
  fPercentSum = 100;
}

// --- the table's column pass -----------------------------------------------------------------

void TTableElement::CalcTableColumns() {
  float available;
  if (SizeFlags.Contains(sfDefiniteWidth) || UserWidth() > 0) {
    available = InnerWidth;
  } else {
    // A container of 600 with margins of 10, borders of 1 and paddings of 4 on each side leaves
    // 570.
    available = Container ? Container->InnerWidth : InnerWidth;
    available -= static_cast<float>(FStyle ? FStyle->MarginLeftPx() + FStyle->MarginRightPx() : 0) + BorderLeft +
                 BorderRight + PaddingLeft() + PaddingRight();
  }
  DistributeColumnWidths(available);
}

// Settles the column widths within Available, then sets InnerWidth to their sum plus the spacing.
// Without a definite width or fixed layout the table may end narrower than Available; otherwise
// its width is chosen first and the columns are fitted to it.
void TTableElement::DistributeColumnWidths(float Available) {
  if (!Columns) MeasureColumns();
  TTableColumns& cs = *Columns;
  const float s = static_cast<float>(ColCount + 1) * static_cast<float>(HCellSpacing);
  auto setBase = [&] { ColumnPercentBase = InnerWidth - static_cast<float>(HCellSpacing) * static_cast<float>(ColCount); };
  if (RowCount == 1 && SizeFlags.Contains(sfDefiniteHeight))
    if (TTableRow* r = Row(0)) r->SizeFlags.Include(sfDefiniteHeight);
  for (TTableColumn& c : cs.Cols) {
    c.DefaultPixels = 0;
    if (c.Auto) continue;
    c.DefaultPixels = c.Width.ToPixels();
    // The col's attribute still tells a percentage after an earlier pass has turned Width into
    // pixels, as the end of this method does.
    if (c.ColDesc)
      c.DefaultUnit = c.ColDesc->GetAttribute(u"width").find(u'%') != String::npos ? muPercent : muPX;
    else
      c.DefaultUnit = c.Width.FMUnit;
  }
  cs.SetToMaxWidths({cfAuto});
  const TMeasure w = FStyle ? FStyle->Width() : TMeasure{};
  // Must come before the test below, which sends a table of definite width down the other path.
  if (SizeFlags.Contains(sfGrowToContainer) && w.Auto() && Container && Container->SizeFlags.Contains(sfFixedWidth))
    SizeFlags.Include(sfDefiniteWidth);
  const bool fixedLayout = FStyle && FStyle->TableLayout() == tlFixed;
  const TMeasure maxw = FStyle ? FStyle->MaxWidth() : TMeasure{};
  if (!SizeFlags.Contains(sfDefiniteWidth) && !fixedLayout) {
    float W = Available;
    if (SizeFlags.Contains(sfFixedMaxWidth) && !maxw.Auto()) W = std::min(W, maxw.ToPixels());
    const float minw = cs.TotalMinWidth();
    const float pp = cs.MaxPixelsInPercent();
    cs.Set100Percent();
    InnerWidth = W - s;
    setBase();
    const float need = std::max(minw, pp * 100);
    if (need < W - s) {
      const float target = std::max(cs.TotalMaxWidth(), pp * 100);
      // Between minimum and maximum the table fills the room of W - s. With a room of 500 and a
      // target of 700 the auto columns give up 200.
      if (target > W - s) {
        InnerWidth = W - s;
        setBase();
        cs.SetToMaxWidths({cfAuto});
        cs.ShrinkAutoColumns(target - (W - s));
        if (cs.TotalPixels() > W - s) cs.ShrinkColumns(cs.TotalPixels() - (W - s), kAllColumns);
      } else {
        // The whole target fits, so the table takes no more than that, and auto columns receive
        // what the percentages ask for beyond the content.
        InnerWidth = target;
        setBase();
        cs.SetToMaxWidths({cfAuto});
        cs.GrowColumns(target - cs.TotalPixels(), {cfAuto}, false);
      }
    } else {
      InnerWidth = std::max(minw, W - s);
      setBase();
      if (cs.TotalMaxWidth() > W - s)
        cs.SetToMinWidths({cfAuto});
      else
        cs.SetToMaxWidths({cfAuto});
      if (cs.TotalPixels() <= W - s) {
        cs.GrowColumns(InnerWidth - cs.TotalPixels(), {cfAuto}, false);
      } else {
        cs.ShrinkColumns(cs.TotalPixels() - (W - s), {cfAuto});
        if (cs.TotalPixels() > W - s) cs.ShrinkColumns(cs.TotalPixels() - (W - s), kAllColumns);
      }
    }
    InnerWidth = cs.TotalPixels() + s;
    ColumnPercentBase = InnerWidth - s;
    return;
  }
  float W = Available;
  if (!fixedLayout) {
    if (cs.TotalMinWidth() + s > W) W = cs.TotalMinWidth() + s;
  } else {
    // The declared columns keep their widths: the spacing comes on top.
    W = cs.FixedPixels() + s;
    // Extra room is of use to auto or percentage columns; declared pixel columns alone don't
    // stretch to Available unless sfFixedWidth asks for it below.
    if ((cs.AutoCount() > 0 || cs.PercentCount() > 0) && Available > W) W = Available;
  }
  if (SizeFlags.Contains(sfFixedWidth)) W = std::max(W, Available);
  // Comes last, so the maximum width wins over the rules above.
  if (SizeFlags.Contains(sfFixedMaxWidth) && !maxw.Auto()) W = std::min(W, maxw.ToPixels());
  InnerWidth = W - s;
  setBase();
  // A function, not a value: each step changes the columns, and the next one must see what is
  // left.
  auto d = [&] { return InnerWidth - cs.TotalPixels(); };
  if (d() > kDeadBand) {
    if (cs.AutoCount() > 0 && fixedLayout) {
      // Content plays no part here: with 500 to fill, 200 declared and auto columns of 40 and 60,
      // d() is 200 and each gets (200 + 100) / 2 = 150.
      const float each = (d() + cs.AutoPixels()) / static_cast<float>(cs.AutoCount());
      for (TTableColumn& c : cs.Cols)
        if (c.Auto) c.Width.SetPixels(each);
    } else {
      if (cs.AutoCount() > 0 && d() > kDeadBand) cs.GrowColumns(d(), {cfAuto}, true);
      if (cs.PercentCount() > 0 && d() > kDeadBand) cs.GrowColumns(d(), {cfPercent}, true);
      if (d() > kDeadBand) cs.GrowColumns(d(), kAllColumns, true);
      if (d() > kDeadBand)
        cs.GrowColumns(d(), cs.AutoCount() > 0 ? TColumnFlags{cfAuto} : cs.PercentCount() > 0 ? TColumnFlags{cfPercent} : kAllColumns,
                       false);
    }
  } else if (d() < -kDeadBand) {
    // Content-sized columns share the shrink by their room above their
    // minimum, as in an automatic table that is too narrow.
    if (cs.AutoCount() > 0 && d() < -kDeadBand) {
      if (fixedLayout)
        cs.ShrinkColumns(-d(), {cfAuto});
      else
        cs.ShrinkAutoColumns(-d());
    }
    if (cs.PercentCount() > 0 && d() < -kDeadBand) cs.ShrinkColumns(-d(), {cfPercent});
    if (d() < -kDeadBand) cs.ShrinkColumns(-d(), {cfEmpty});
    if (d() < -kDeadBand) cs.ShrinkColumns(-d(), kAllColumns);
  }
  // Fixed in pixels before InnerWidth and its base change below, so the percentages aren't
  // measured against a new base.
  for (TTableColumn& c : cs.Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent) c.Width.SetPixels(c.Pixels());
  InnerWidth = cs.TotalPixels() + s;
  setBase();
}

void TTableElement::CalcBoxes(TFlow* Flow) {
  // The column pass and layout need the box the table sits in.
  if (!Container) AssertionFailure("httables", 1624);
  TElement::CalcBoxes(Flow);
  // Set after the base pass, so that the columns' minimum is the figure that stays in the flow.
  if (SelfFlow && Columns) SelfFlow->MinWidth = Columns->TotalMinWidth();
}

}  // namespace ht
