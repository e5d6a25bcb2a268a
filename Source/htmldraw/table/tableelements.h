// The table element classes: the registry creates them for "table", "tr",
// "td" and "th", and the engine calls their cell walks and layout
// overrides. The model (row groups, rows, column descriptors and the cell
// grid) is in tablemodel.cpp, rows and cells in tablecells.cpp, the
// row-and-column lookups in tablelookup.cpp.
#pragma once

#include <memory>
#include <vector>

#include "htmldraw/dom/element.h"
#include "htmldraw/table/tablecolumns.h"

namespace ht {

class TTableRow;
class TTableCell;

HT_ENUM(TTableFlag, uint8_t, tfHasColspans, tfHasRowspans, tfHasAutoColumns, tfNeedPrepare)
using TTableFlags = TSet<TTableFlag>;

// The grid is capped below this many columns; a cell that would need one
// more is left off the grid.
inline constexpr int kMaxTableColumns = 2048;

class TTableElement : public TElement {
  HT_CLASS(TTableElement, THtNodeClass)
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  // After a sort the body rows are written in their sorted order, all in
  // the first tbody.
  void FastInnerHTML(TFastString& FS) override;
  void ParseAttribute(StringView Param, StringView Value) override;
  // The engine's hover; the designer grid repaints (the marks follow the
  // pointer).
  void MouseEnter() override;
  void MouseLeave() override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  // Paints the table layer by layer (see tablepaint.cpp).
  void DrawTable(TFlow* Flow, const THtDrawInfo& DI) override;
  // A table shown as another box paints its rows' and cells' backgrounds
  // with its own.
  void FillBackground(const THtDrawInfo& DI) override;
  void CalcMinMaxWidth(float& MinW, float& MaxW) override;
  // Whether the border box holds the point; the cells answer for
  // themselves.
  bool HitTestRuns(float X, float Y, float OffX, float OffY, bool SelfOnly, bool Outside) override;
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  void CalcBoxes(TFlow* Flow) override;
  // Shares the available width out among the columns before layout.
  void CalcTableColumns() override;
  // Starts a new pagination of the rows.
  void BeforeCalcLayout() override;
  // Lays out the caption and the rows, places every cell on the column
  // grid and the rows one below the other.
  bool CalcLayout() override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  // Marks the row groups painted, then the engine's painting.
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  // In the designer grid: the row or column insertion mark under the
  // pointer (AddRowMark, AddColMark).
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  // The run nearest the point in the row under it.
  THtLineBlock* GetNearestLineBlockAt(float X, float Y) override;
  // Reverses the grouping by the column whose header cell has the "field"
  // ColName; NewIndex is the column of the header cell at the drop point
  // (a group tag dropped on the header), where the column returns.
  virtual void Ungroup(const String& ColName, int NewIndex);

  // --- sizing (tablesizing.cpp) ---
  // After the user resized the table: the widths go into col elements and
  // the last column takes up the difference.
  void ApplyUserSize() override;
  // One new col element per column (the old col and colgroup elements
  // go), written with the column's width; the cells lose their widths.
  void PrepareColTags();
  // Writes every described column's width into its col element.
  void WriteColTags();
  // Column Col becomes NewWidth px (not below its minimum); in a table of
  // set width the next column gives or takes the difference. Changes
  // under 1 px are ignored.
  void SetColumnWidth(int Col, float NewWidth);
  void ClearCellWidths();

  // --- report grid (tablesort.cpp) ---
  // Sorts the body rows by column Col (-1: unsorted): ascending for a new
  // column, the other direction for the same one (Asc is not read). Only
  // Body is reordered; the tree follows when the table is written. Groups
  // keep their order, "total" rows stay last in theirs, and equal rows
  // keep their order.
  void Sort(int Col, bool Asc);
  void SetSortColumn(int Value);
  // Positive when A sorts after B by SortColumn in the current direction.
  int CompareTableRows(TTableRow* A, TTableRow* B);
  // Sorts by column Col and puts a "group" heading row before each run of
  // equal texts; the column is hidden.
  void Group(int Col);
  // Moves column Index (cells, col element, sort column) to NewIndex.
  void MoveColumn(int Index, int NewIndex);

  // --- columns ---
  // Fills the column records from the col elements and the cells.
  void MeasureColumns();
  // Collapsed borders: each shared edge takes the winning border of its two
  // sides, half of it in each cell; the table's own border is half of its
  // widest outer edge on each side.
  void ResolveCollapsedBorders();
  // A restyle gives the table and its cells their own border widths back;
  // the columns were measured with the shared edges' halves, which stand
  // until the columns are measured again. True while they do.
  bool KeepsCollapsedBorders() const;
  // Puts the table's halves of its outer edges back after its restyle.
  void RestoreCollapsedBorders();
  void MeasureRowCells(TTableRow* R);
  // Width of Span columns from Col with the spacing between them.
  float ColWidth(int Col, int Span) const;
  // The declared width less borders and paddings under border-box; 0 when
  // no width is declared.
  float StyleInnerWidth();
  // Sets every column's width in pixels, InnerWidth and ColumnPercentBase.
  void DistributeColumnWidths(float Available);

  // --- row heights ---
  // Heights of Count rows from Index with the spacing between them.
  float RowRangeHeight(int Index, int Count) const;
  // Grows the rows a cell of row Index spans when the cell is taller.
  void GrowSpannedRows(int Index);
  bool IsUnbreakableRow(int Index) const;
  // Rows First..Last share Amount; those without a definite height first.
  void StretchRows(int First, int Last, float Amount);
  // Rows with a relative definite height give up Amount between them.
  void ShrinkRows(int First, int Last, float Amount);
  int HeaderHeight() const;
  // The row (over all rows, header rows first) that opens the table's part
  // of the page: 0 on screen; on paper the first repeated header row, else
  // the page's first body row. With collapsed borders it shares the
  // table's top border.
  int PageTopRow() const;
  // Gives a row group the rectangle of its rows.
  void FitRowGroup(TElement* Group);
  // The first and last displayed rows of a row group (nil when none).
  static void DisplayedRowRange(TElement* Group, TElement*& First, TElement*& Last);

  // --- painting steps ---
  // Caption, row backgrounds, rows and row-group borders of layer Z; DI
  // holds the offsets of the table's content box.
  void DrawTableLayer(const THtDrawInfo& DI, int Z);
  // The backgrounds of rows First..Last (the rows' own only without cell
  // spacing), then those of their cells.
  void FillRowBackgrounds(int First, int Last, const THtDrawInfo& DI);
  // The outer height of the caption; 0 without one.
  float CaptionHeight() const;
  // Paged drawing: the header rows and body rows layout chose for this
  // page, then the paging state the next page's layout starts from.
  void DrawTablePaged(TFlow* Flow, const THtDrawInfo& DI);
  // Paged: layout chose body rows for this page (PageLastRow a body index).
  bool PageHasBodyRows() const;
  // Paged: layout chose header or body rows for this page.
  bool PageHasRows() const;
  // Background and border (not the content) of the cell covering Col
  // that a rowspan carries from an earlier page into this page's first
  // row; DI holds the offsets of the content box.
  void DrawCarriedCell(int Col, const THtDrawInfo& DI);
  // Paged layout: which header and body rows go on this page, from the
  // first row the previous page left; returns false when a table that
  // avoids breaks inside moves whole to the next page. Y is the rows' top.
  bool PageRows(float Y);

  // Rebuilds row groups, rows, caption and column descriptors from the
  // children, then the grid.
  void Prepare();
  // Places every visible cell of the rows on the column grid. Never raises:
  // a cell that would need column kMaxTableColumns or beyond stays off the
  // grid (Col = -1) and every pass over the grid skips it.
  void BuildGrid();
  // Raises "Too many table columns" at kMaxTableColumns or more.
  void SetGridColCount(int Value);
  // Forgets the row groups, caption and col elements that have left the
  // table since the model was built (deleted children are freed: the
  // passes between two style passes must not reach them).
  void DropGoneParts();

  // --- lookups ---
  // Row Index over all rows, header rows first; nil outside the rows.
  TTableRow* Row(int Index) const;
  TTableRow* Rows(int Index) const { return Row(Index); }
  // The cell of row RowIndex covering column Col, nil when a rowspan from
  // above covers it; ERangeError past the last row.
  TTableCell* GetCells(int Col, int RowIndex) const;
  TTableCell* Cells(int Col, int RowIndex) const { return GetCells(Col, RowIndex); }
  // The last row's cell covering the last column.
  TTableCell* LastCell() const;
  TTableCell* HeaderCell(int Col) const;
  TTableCell* BodyCell(int Col) const;

  // --- editing (tableedit.cpp) ---
  // Indexes outside the table raise ERangeError; each operation leaves the
  // model and the document in step and tells the parents (NotifyParent
  // codes 3 column inserted, 4 column deleted, 5 row inserted, 6 row
  // deleted).
  // A row before NewRowIndex (0..RowCount); cells under a rowspan reaching
  // the row above widen instead of getting a new cell.
  void InsertRow(int NewRowIndex, const String& CellContent);
  // A column before NewColIndex (0..ColCount); the col element of the new
  // column. Raises "Too many table columns" with the table unchanged.
  TElement* InsertCol(int NewColIndex, const String& CellContent, const String& AWidth);
  // Deleting the last row deletes the table itself.
  void DeleteRow(int RowIndex);
  void DeleteCol(int ColIndex);
  // Append (cells holding a no-break space) or delete rows or columns at
  // the end; the document is laid out once, at the end.
  void SetRowCount(int Value);
  void SetColCount(int Value);
  // A new "tr" at the end of the last tbody, styled by the next style pass.
  TTableRow* AddRow();
  // AStyle as the style of the body cells of the column, "total" and
  // "group" rows left alone.
  void SetColumnStyle(int ColumnIndex, const String& AStyle);
  // Quoted cell texts, TAB between fields, CR LF between rows.
  String AsCSV();
  // Drops a colspan that every cell starting at a column has alike.
  void RemoveUnecessaryColspans();

  int HeaderCount() const { return static_cast<int>(Header.size()); }
  int BodyCount() const { return static_cast<int>(Body.size()); }
  // A row being freed leaves the model; the next style pass rebuilds it.
  void RowDestroyed(TTableRow* R);

  // Fields in their declared order.
  int16_t SortColumn = -1;
  int32_t ColCount = 0;  // changed only through SetGridColCount
  bool SortAscending = false;
  bool RowsReordered = false;
  bool Collapsed = false;
  bool BordersResolved = false;  // ResolveCollapsedBorders has run
  float OuterEdges[4] = {0, 0, 0, 0};  // its widest outer edges, top right bottom left
  bool PageRowComplete = false;
  bool PageHeaderComplete = false;
  int32_t PageFirstRow = 0;
  int32_t PageLastRow = 0;
  int32_t PageDrawnRow = -1;
  int32_t PageFirstHeaderRow = 0;
  int32_t PageLastHeaderRow = 0;
  int32_t PageDrawnHeaderRow = -1;
  int32_t RowCount = 0;
  float ColumnPercentBase = 0;
  std::vector<TTableRow*> Header;  // rows of the thead; the tree owns the rows
  std::vector<TTableRow*> Body;    // all other rows, in document order
  TTableFlags TableFlags;
  std::unique_ptr<TTableColumns> Columns;  // made by the measuring pass
  std::vector<TElement*> ColDesc;  // one col element per described column
  int32_t CellBorderWidth = 0;
  int32_t ColDescCount = 0;
  int32_t HCellSpacing = 2;
  int32_t VCellSpacing = 2;
  int32_t CellPadding = 1;
  int32_t BorderWidth = 0;
  int32_t SelectedColumn = -1;  // the column selected in the designer
  TElement* THead = nullptr;
  TElement* TFoot = nullptr;
  std::vector<TElement*> TBodies;
  TElement* Caption = nullptr;
  int32_t AddRowMark = -1;
  int32_t AddColMark = -1;
  bool HeaderFit = false;
  bool HeaderRepeat = false;
  bool Prepared = false;  // Prepare has run once
  // A header taller than what a page holds below the table's start is
  // printed in pieces: this page's header ends inside it (HeaderCut), and
  // the next page carries on where it stopped (HeaderContinues).
  bool HeaderCut = false;
  bool HeaderContinues = false;
  int32_t PagesDrawn = 0;  // pages on which rows of the table were printed

  // The colour a cell's border without a colour of its own takes: the
  // table's top border colour, when the table declares one (false
  // without). Read once per paint: every cell of the table asks.
  bool CellBorderColor(uint32_t& Color);

 private:
  uint32_t FCellBorderColor = 0;
  bool FHasCellBorderColor = false;
  int FCellBorderColorPaint = -1;  // the paint FCellBorderColor was read in
  void PaintGroupBorder(TElement* Group, const THtDrawInfo& DI);
  // The table's shadow and background, its top moved down by the caption.
  void DrawUnderRows(const THtDrawInfo& DI, float CaptionShift);
  // The designer's row and column insertion marks; Inner holds the
  // offsets of the content box.
  void DrawInsertionMarks(const THtDrawInfo& Inner);
  void ClearModel();
  void AddRow(TTableRow* R, std::vector<TTableRow*>& List);
  void AddRowsOf(TElement* Group, std::vector<TTableRow*>& List);
  void AddColDesc(TElement* Col);
  void CollectColDesc();
  void PlaceRow(TTableRow* R, int Index, std::vector<int32_t>& Counters);
  void MarkCells(TTableRow* R, float D);
  // Steps of PageRows; P carries what crosses them.
  struct TRowPaging;
  void PageHeaderRows(TRowPaging& P);
  void PageBodyRows(TRowPaging& P);
  bool EndPageRows(TRowPaging& P);
};

class TTableRow : public TElement {
  HT_CLASS(TTableRow, THtNodeClass)
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Hit while a child box is; the rectangle reaches down over the rows its
  // cells span.
  bool HitTestRuns(float X, float Y, float OffX, float OffY, bool SelfOnly, bool Outside) override;
  // Prints every run of its flow: the table decides which rows paint.
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  // The border box reaches down over the rows its cells span.
  bool BoxInView(float X, float Y) override;
  // Places the cells on the columns and takes its height from them.
  bool CalcLayout() override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  // Gives the row its final height and its cells theirs, down to the rows
  // they span.
  void UpdateHeight(float NewHeight);

  // The first child cell covering column Index, nil when none.
  TTableCell* Cells(int Index) const;
  // A new "td" holding CellHTML, appended; styled by the next style pass.
  TTableCell* AddCell(const String& CellHTML);
  // No row resize on a bottom edge that lies inside a cell spanning rows
  // (X - OffX, Y - OffY in the row's parent's frame).
  bool CanSizeAt(float X, float Y, float OffX, float OffY);
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  void BeginSizing(bool Horizontal, bool Vertical, float X, float Y) override;
  // The cell covering column Index takes the place of the one covering
  // NewIndex (before it moving left, after it moving right).
  void MoveCell(int Index, int NewIndex);
  int MaxRowSpan() const { return static_cast<int>(SpanHeights.size()) + 1; }
  float MaxSpanHeight() const;
  float GetSpanHeight(int ARowSpan) const;
  void SetSpanHeight(int ARowSpan, float Value);

  // Bottom, or lower: the bottom of the last row its tallest rowspan
  // reaches.
  float SpannedBottom(float Bottom) const;

  std::vector<float> SpanHeights;  // entry n-2: height needed by cells spanning n rows
  bool HasDefiniteHeight = false;
  bool HasRelativeHeight = false;
  int32_t Row = 0;
  float MaxTopBorder = 0;
  float MaxBottomBorder = 0;
  TTableElement* Table = nullptr;  // not owned
};

class TTableCell : public TElement {
  HT_CLASS(TTableCell, THtNodeClass)
 public:
  void AfterConstruction() override;
  // A cell counts as one position in linear positions.
  int AbsolutePositionDelta() override { return 1; }
  void ParseAttribute(StringView Param, StringView Value) override;
  THAlign DefaultTextAlign() override;
  uint32_t DefaultBorderColor() override;
  bool RelativeWidth() override;
  // Shows the row's background when the cell has none of its own.
  void FillBackground(const THtDrawInfo& DI) override;
  void NormalizeStyle() override;
  // With collapsed borders, the cell keeps its halves of the shared edges.
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  // A header cell dropped on another header cell of its table moves its
  // column there; dropped on a "table-group-box" it groups by its column.
  void EndDrag(float X, float Y) override;
  // While the user drags the cell's edge: its column takes the width, in
  // every table of the document that shares this table's id.
  void SetUserWidth(int Value) override;
  // The widths are in the col elements already; the cell keeps no width.
  void ApplyUserSize() override;
  void SetCellWidth(int Value);

  // The owning table: the parent row's table when the parent is a table
  // row, else the nearest "table" ancestor.
  TTableElement* Table() const;
  // The "rowspan" attribute, at least 1 and at most the rows left below.
  int GetRowSpan() const;
  TTableCell* NextRowCell() const;
  TTableCell* PreviousRowCell() const;
  TTableCell* NextCell() const;
  TTableCell* PreviousCell() const;
  // Whether the grid placed the cell.
  bool OnGrid() const { return Col >= 0; }

  // Merging and splitting (tableedit.cpp). Growing absorbs the cells to the
  // right or below (their content follows a line break); shrinking gives
  // the freed positions new cells holding a no-break space.
  void SetColSpan(int Value);
  void SetRowSpan(int Value);
  // Adds this cell's inline declarations of Names to Target's style
  // attribute.
  void CopyInlineProps(TElement* Target, std::initializer_list<StringView> Names);
  // The freed positions only; the model is rebuilt by the caller.
  void ShrinkColSpan(int Value);
  void ShrinkRowSpan(int Value);

  int16_t Col = 0;
  int16_t ColSpan = 1;
  int32_t Row = 0;      // the parent row's index, set with the grid
  int32_t RowSpan = 1;  // GetRowSpan as of the last grid

  // Collapsed borders (tablecollapse.cpp): the border that won each side
  // (top, right, bottom, left) against the neighbour or the table's edge.
  // Half of each lies inside the cell; the cell paints its top and left
  // sides, and its right and bottom ones where no cell adjoins.
  struct TEdge {
    float Width = 0;
    uint32_t Color = 0;
    uint8_t Style = 0;  // TLineStyle
  };
  TEdge Edges[4];
  bool PaintsRight = false, PaintsBottom = false;
  bool EdgesResolved = false;  // the last resolution took the cell
  // Sets the cell's border widths to its halves of Edges.
  void ApplyEdges();
  void DrawBorder(const THtDrawInfo& DI) override;
};

// A percentage with at most one decimal, halves to even: 33.333 gives
// "33.3", 12.96 gives "13".
String FormatPercent(double Value);

// A strict integer ("12", " -3"), false for anything else or beyond 32 bits.
bool TableAttrInt(StringView S, int32_t& Value);

}  // namespace ht
