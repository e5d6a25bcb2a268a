// Grid columns of a table: how narrow each may become and how wide its
// content wants to be, alone and over every span of columns a cell covers,
// and the operations that share the table's width out among them.
#pragma once

#include <vector>

#include "htmlcss/measure.h"

namespace ht {

class TElement;
class TTableElement;

HT_ENUM(TColumnFlag, uint8_t, cfAuto, cfPercent, cfFixed, cfEmpty)
using TColumnFlags = TSet<TColumnFlag>;
inline const TColumnFlags kAllColumns{cfAuto, cfPercent, cfFixed};

struct TTableColumn {
  std::vector<float> fSpanContentWidths;  // n-1: widest content of a cell spanning n columns from here
  std::vector<float> fSpanMinWidths;      // n-1: widest minimum of such a cell
  std::vector<float> fSpanWidths;         // n-1: declared width of such a cell
  TColumnFlags fFlag;
  float MinWidth = 0;
  float MaxContentWidth = 0;
  float DefaultPixels = 0;
  TMeasureUnit DefaultUnit = muPX;
  bool Auto = true;
  TMeasure Width;
  TElement* ColDesc = nullptr;

  float Pixels() const { return std::max(MinWidth, Width.ToPixels()); }
  float SpanMinWidth(int N) const { return Entry(fSpanMinWidths, N); }
  float SpanWidth(int N) const { return Entry(fSpanWidths, N); }
  float SpanMaxWidth(int N) const;
  float EffectiveMaxWidth() const { return SpanMaxWidth(1); }
  void UpdateSpanMinWidth(int N, float W) { Raise(fSpanMinWidths, N, W); }
  void UpdateSpanContentWidth(int N, float W) { Raise(fSpanContentWidths, N, W); }
  void UpdateSpanWidth(int N, float W) { Raise(fSpanWidths, N, W); }
  // Adds to the width in pixels (the width becomes a px value).
  void Grow(float Delta) { Width.SetPixels(Pixels() + Delta); }

 private:
  static float Entry(const std::vector<float>& A, int N) {
    return N >= 1 && N <= static_cast<int>(A.size()) ? A[static_cast<size_t>(N - 1)] : 0;
  }
  static void Raise(std::vector<float>& A, int N, float W);
};

// Column edges that spanning cells push to the right: shifting every edge
// from one on and reading an edge each take logarithmic time, so wide tables
// with many spans stay near linear.
class TEdgeShifts {
 public:
  explicit TEdgeShifts(std::vector<float> Edges);
  void ShiftFrom(int Edge, float D);
  float At(int Edge) const;

 private:
  std::vector<float> fEdges;
  std::vector<float> fTree;
};

class TTableColumns {
 public:
  TTableColumns(TTableElement* ATable, int ACount) : Cols(static_cast<size_t>(ACount)), Table(ATable) {}

  int Count() const { return static_cast<int>(Cols.size()); }
  int AutoCount() const { return fAutoCount; }
  int PercentCount() const { return fPercentCount; }
  float PercentSum() const { return fPercentSum; }
  int FixedCount() const { return Count() - AutoCount(); }
  float AutoPixels() const;
  float FixedPixels() const;
  float PercentPixels() const;
  float TotalPixels() const { return FlagTotalPixels(kAllColumns); }
  // The columns' minimum, with each spanning cell's minimum respected.
  float TotalMinWidth() const;
  float TotalMaxWidth() const { return RunningMax(false); }
  float TotalMaxContentWidth() const { return RunningMax(true); }
  float TotalAutoMaxWidth() const { return FlagTotalMaxWidth({cfAuto}); }
  float MaxPixelsInPercent() const;

  void UpdateFlags();
  int FlagCount(TColumnFlags Flags) const;
  float FlagTotalPixels(TColumnFlags Flags) const;
  float FlagTotalMaxWidth(TColumnFlags Flags) const;
  float ColRangeWidth(int StartCol, int EndCol) const;
  bool AllWidthsSet() const;
  float ColumnLeft(int Col, int Span) const;
  float ColSpanWidth(int Col, int Span) const;

  // --- distribution ---
  void SetToMaxWidths(TColumnFlags Flags);
  void SetToMinWidths(TColumnFlags Flags);
  // Widens the columns under each spanning cell that ends at EndCol (whose
  // starts are Starts, from SpanStartsByEnd(true)) to the cell's minimum.
  void FitSpanMinWidth(int EndCol, TColumnFlags Flags, const std::vector<int>& Starts);
  void FitSpanMinWidths();
  void GrowColumns(float Delta, TColumnFlags Flags, bool ToMaxWidthOnly);
  float GrowAutoColumnsInRange(int StartCol, int EndCol, float Amount);
  void ShrinkColumns(float Delta, TColumnFlags Flags);
  void ShrinkAutoColumns(float Delta);
  void ShrinkPercentColumns(float Delta);
  void Set100Percent();

  uint16_t fPercentCount = 0;
  uint16_t fAutoCount = 0;
  float fPercentSum = 0;
  std::vector<TTableColumn> Cols;
  TTableElement* Table = nullptr;

 private:
  bool Selected(int I, TColumnFlags Flags) const { return !(Cols[static_cast<size_t>(I)].fFlag * Flags).Empty(); }
  float RunningMax(bool ContentOnly) const;
  // For each column, the first columns of the spans of two or more columns
  // ending there, in column order: spans with a minimum, or with any width.
  std::vector<std::vector<int>> SpanStartsByEnd(bool MinWidths) const;
  friend class TTableElement;
};

}  // namespace ht
