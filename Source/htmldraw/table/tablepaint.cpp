// Table painting: per stacking layer the table's shadow and background,
// its caption, the backgrounds of rows and cells, the rows (which paint
// their cells), the borders of the row groups, the table's own border and,
// in the designer, the row and column insertion marks.
//
// The backgrounds of a range of rows are all painted before any row paints
// its cells, so a cell's border and content are never covered by the
// background of a neighbour spanning into its row. Collapsed borders are
// not merged: each cell paints its own at the offsets layout gave it, and
// where neighbours overlap the later cell covers the earlier one.
#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/shadows.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htmldraw/style/elementstyle.h"

namespace ht {

using boxrules::DisplayOf;

namespace {

bool Clips(TElementOverflow O) { return O == eoHidden || O == eoScroll || O == eoAuto; }

bool TableDisplay(const TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsTable || d == dsInlineTable;
}

// The drawing offsets of a row: its group's content origin inside the
// table's (the groups are folded to an empty box at the table's origin).
THtDrawInfo RowInfo(TTableElement* T, TTableRow* R, const THtDrawInfo& DI) {
  THtDrawInfo di = DI;
  if (TElement* g = R->Parent(); g && g != T) g->AddOffsets(di.CX, di.CY);
  return di;
}

// Moves the table's top down by a caption's height for the scope: the
// table's own decorations surround its rows, not its caption.
class TCaptionShift {
 public:
  TCaptionShift(TElement* ATable, float AHeight)
      : FTable(ATable), FRect(ATable->OuterRect), FWidth(ATable->InnerWidth), FHeight(ATable->InnerHeight) {
    if (AHeight == 0) return;
    FTable->OuterRect.Top = std::min(FRect.Top + AHeight, FRect.Bottom);
    FTable->CalcRects();
  }
  TCaptionShift(const TCaptionShift&) = delete;
  TCaptionShift& operator=(const TCaptionShift&) = delete;
  ~TCaptionShift() {
    FTable->OuterRect = FRect;
    FTable->InnerWidth = FWidth;
    FTable->InnerHeight = FHeight;
  }

 private:
  TElement* FTable;
  TRectF FRect;
  float FWidth, FHeight;
};

}  // namespace

// --- the table ---------------------------------------------------------------------------------

void TTableElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  DropGoneParts();
  // The groups are painted through their rows; hit testing asks for the
  // flag all the same.
  if (THead) THead->Flags.Include(efDrawn);
  for (TElement* g : TBodies) g->Flags.Include(efDrawn);
  if (TFoot) TFoot->Flags.Include(efDrawn);
  TElement::Draw(Flow, DI);
}

void TTableElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) { DrawTable(Flow, DI); }

void TTableElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) { DrawTable(Flow, DI); }

void TTableElement::FillBackground(const THtDrawInfo& DI) {
  TElement::FillBackground(DI);
  // A table shown as another box still paints its rows' and cells'
  // backgrounds.
  if (!TableDisplay(this) && RowCount > 0) {
    THtDrawInfo di = DI;
    AddOffsets(di.CX, di.CY);
    FillRowBackgrounds(0, RowCount - 1, di);
  }
}

float TTableElement::CaptionHeight() const {
  return Caption && DisplayOf(Caption) != dsNone ? Caption->CalcHeight() : 0;
}

void TTableElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  TBaseElementStyle* s = FStyle;
  if (!Prepared || !s) return;
  const bool paged = Document && Document->Paged;
  if (!paged && !TableDisplay(this) && (Clips(s->OverflowX()) || Clips(s->OverflowY())) &&
      BorderRect().Height() == 0)
    return;
  if (paged) {
    DrawTablePaged(Flow, DI);
    return;
  }
  const bool own = DI.ZIndex == s->ZIndex;
  // A table that is a stacking context paints all its layers in the pass of
  // its own; in its parent's other passes it has nothing to paint.
  if (!own && Flags.Contains(efStackingContext)) return;
  THtDrawInfo di = DI;
  AddOffsets(di.CX, di.CY);
  const float ch = CaptionHeight();
  if (own) DrawUnderRows(DI, ch);
  if (Count() > 0) {
    if (Flags.Contains(efStackingContext)) {
      // A copy: painting must not see the layers change under it.
      const std::vector<int> layers = ZLayers();
      for (int z : layers) DrawTableLayer(di, z);
    } else {
      DrawTableLayer(di, DI.ZIndex);
    }
  }
  // Collapsed borders: the cells paint the table's edges with theirs.
  if (own && Flags.Contains(efHasBorder) && !(Collapsed && RowCount > 0)) {
    TCaptionShift shift(this, ch);
    DrawBorder(DI);
  }
  // The designer's frame and marks once, not once per layer.
  if (!own) return;
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  DrawInsertionMarks(di);
}

void TTableElement::DrawUnderRows(const THtDrawInfo& DI, float CaptionShift) {
  TCaptionShift shift(this, CaptionShift);
  if (FStyle->PropertySet.Contains(cspBoxShadow)) {
    const TElementShadow shadow = FStyle->BoxShadow();
    if (!shadow.IsEmpty() && !shadow.Inset) DrawBoxShadow(DI, shadow);
  }
  if (Flags.Contains(efHasBackground)) FillBackground(DI);
}

bool TTableElement::PageHasBodyRows() const {
  return HeaderFit && PageLastRow >= std::max(0, PageFirstRow) && PageLastRow < BodyCount();
}

bool TTableElement::PageHasRows() const {
  // A header that did not fit moves the table to the next page, unless
  // the page had nothing above it: then it is printed in pieces.
  if (!HeaderFit && !HeaderCut) return false;
  return PageHasBodyRows() || (HeaderCount() > 0 && PageLastHeaderRow >= PageFirstHeaderRow);
}

void TTableElement::DrawTablePaged(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  if (!FStyle || !PageHasRows()) return;
  const int lastHeader = HeaderCount() - 1;
  const bool bodyRows = PageHasBodyRows();
  const bool headerRows = lastHeader >= 0 && PageLastHeaderRow >= PageFirstHeaderRow;
  THtDrawInfo di = DI;
  AddOffsets(di.CX, di.CY);
  const bool own = DI.ZIndex == FStyle->ZIndex;
  const float ch = CaptionHeight();
  // On paper the table's border goes under the rows.
  if (own) {
    DrawUnderRows(DI, ch);
    if (Flags.Contains(efHasBorder) && !(Collapsed && RowCount > 0)) {
      TCaptionShift shift(this, ch);
      DrawBorder(DI);
    }
  }
  if (Count() == 0) return;
  TFlow* flow = SelfFlow;
  PageFirstRow = std::max(0, PageFirstRow);
  // The caption stands above the table's first rows only.
  if (Caption && DisplayOf(Caption) != dsNone && PageFirstRow < 1 && PagesDrawn == 0) Caption->Draw(flow, di);
  auto drawRow = [&](TTableRow* R) { R->Draw(R->Parent() ? R->Parent()->SelfFlow : flow, RowInfo(this, R, di)); };
  if (HeaderRepeat && headerRows) {
    if (own) FillRowBackgrounds(PageFirstHeaderRow, std::min(PageLastHeaderRow, lastHeader), di);
    for (int i = PageFirstHeaderRow; i <= std::min(PageLastHeaderRow, lastHeader); ++i)
      drawRow(Header[static_cast<size_t>(i)]);
  }
  if (HeaderRepeat && lastHeader >= 0) {
    const bool reachedLast = PageLastHeaderRow >= lastHeader;
    // A header printed over more than one page, or filling one, is not
    // repeated: it would leave no room for the body.
    if (reachedLast && PageHeaderComplete &&
        (HeaderCut || (PagesDrawn > 0 && (PageFirstHeaderRow > 0 || HeaderContinues))))
      HeaderRepeat = false;
    if (PageHeaderComplete) {
      PageFirstHeaderRow = PageLastHeaderRow + 1;
      // The whole header opens the next page again.
      if (reachedLast && HeaderRepeat) PageFirstHeaderRow = 0;
    } else {
      PageFirstHeaderRow = std::max(0, PageLastHeaderRow);  // the cut header row continues
    }
    PageDrawnHeaderRow = PageFirstHeaderRow - 1;
  }
  HeaderContinues = HeaderCut && !PageHeaderComplete;
  if (bodyRows) {
    // Columns of the page's first row that no cell of it starts are held
    // by cells spanning down from an earlier page.
    TTableRow* first = Body[static_cast<size_t>(PageFirstRow)];
    const int cols = ColCount;
    std::vector<bool> started(static_cast<size_t>(std::max(0, cols)), false);
    if (THtNodeList* l = first->ChildNodeList())
      for (THtNode* n : *l)
        if (auto* c = ObjectAs<TTableCell>(n); c && c->OnGrid())
          for (int k = c->Col; k < std::min(cols, c->Col + std::max<int>(1, c->ColSpan)); ++k) started[static_cast<size_t>(k)] = true;
    if (PageFirstRow > 0)
      for (int k = 0; k < cols; ++k)
        if (!started[static_cast<size_t>(k)]) DrawCarriedCell(k, di);
    if (own) FillRowBackgrounds(HeaderCount() + PageFirstRow, HeaderCount() + PageLastRow, di);
    for (int i = PageFirstRow; i <= PageLastRow; ++i) drawRow(Body[static_cast<size_t>(i)]);
    const float opacity = FStyle->CalculatedOpacity;
    for (TElement* g : TBodies) {
      if (!g->FStyle) continue;
      if (g->OwnsStyle()) g->FStyle->CalculatedOpacity = opacity;
      if (g->FStyle->ZIndex != DI.ZIndex || !g->Flags.Contains(efHasBorder)) continue;
      bool onPage = false;
      for (int i = PageFirstRow; i <= PageLastRow && !onPage; ++i) onPage = Body[static_cast<size_t>(i)]->Parent() == g;
      if (onPage) PaintGroupBorder(g, di);
    }
  }
  // Where the next page's layout starts: after this page's last row, or
  // on it again when it was cut.
  if (bodyRows || (HeaderFit && PageLastRow < PageFirstRow)) {
    PageFirstRow = PageRowComplete ? PageLastRow + 1 : std::max(0, PageLastRow);
    PageDrawnRow = PageFirstRow - 1;
  }
  ++PagesDrawn;
}

void TTableElement::DrawCarriedCell(int Col, const THtDrawInfo& DI) {
  TTableCell* cell = nullptr;
  TTableRow* row = nullptr;
  int rowIndex = -1;
  for (int i = std::min(PageFirstRow, BodyCount()) - 1; i >= 0 && !cell; --i) {
    TTableRow* r = Body[static_cast<size_t>(i)];
    if (THtNodeList* l = r->ChildNodeList())
      for (THtNode* n : *l)
        if (auto* c = ObjectAs<TTableCell>(n);
            c && c->OnGrid() && DisplayOf(c) != dsNone && c->Col <= Col && Col < c->Col + std::max<int>(1, c->ColSpan)) {
          cell = c;
          row = r;
          rowIndex = i;
          break;
        }
  }
  // Only a cell whose rows reach into this page is carried.
  if (!cell || cell->GetRowSpan() < 2 || rowIndex + cell->GetRowSpan() - 1 < PageFirstRow) return;
  TTableRow* first = Body[static_cast<size_t>(PageFirstRow)];
  const int end = std::min({rowIndex + cell->GetRowSpan() - 1, PageLastRow, BodyCount() - 1});
  TTableRow* last = Body[static_cast<size_t>(std::max(end, PageFirstRow))];
  // The cell is painted over this page's rows and then put back.
  const TRectF rowRect = row->OuterRect, cellRect = cell->OuterRect;
  const float rowW = row->InnerWidth, rowH = row->InnerHeight, cellW = cell->InnerWidth, cellH = cell->InnerHeight;
  row->OuterRect.Top = first->OuterRect.Top;
  row->OuterRect.Bottom = std::max(row->OuterRect.Top, first->OuterRect.Bottom);
  row->CalcRects();
  cell->OuterRect.Bottom = cell->OuterRect.Top + std::max(0.0f, last->OuterRect.Bottom - first->OuterRect.Top);
  cell->CalcRects();
  THtDrawInfo ri = RowInfo(this, row, DI);
  row->AddOffsets(ri.CX, ri.CY);
  THtDrawInfo ci = ri;
  cell->CalcContainingRect(ci);
  cell->FillBackground(ci);
  if (cell->Flags.Contains(efHasBorder)) cell->DrawBorder(ci);
  row->OuterRect = rowRect;
  row->InnerWidth = rowW;
  row->InnerHeight = rowH;
  cell->OuterRect = cellRect;
  cell->InnerWidth = cellW;
  cell->InnerHeight = cellH;
}

void TTableElement::DrawTableLayer(const THtDrawInfo& DI, int Z) {
  THtDrawInfo di = DI;
  di.ZIndex = Z;
  TFlow* flow = SelfFlow;
  const bool ownLayer = FStyle && FStyle->ZIndex == Z && TableDisplay(this);
  if (Caption && DisplayOf(Caption) != dsNone) Caption->Draw(flow, di);
  if (!Header.empty()) {
    if (ownLayer) FillRowBackgrounds(0, HeaderCount() - 1, di);
    for (TTableRow* r : Header) {
      const THtDrawInfo ri = RowInfo(this, r, di);
      if (r->BoxInView(ri.CX, ri.CY)) r->Draw(r->Parent() ? r->Parent()->SelfFlow : flow, ri);
    }
  }
  if (Body.empty()) return;
  if (ownLayer) FillRowBackgrounds(HeaderCount(), RowCount - 1, di);
  const float opacity = FStyle ? FStyle->CalculatedOpacity : 1.0f;
  for (TElement* g : TBodies) {
    if (!g->FStyle) continue;
    if (g->OwnsStyle()) g->FStyle->CalculatedOpacity = opacity;
    if (g->FStyle->ZIndex == Z && g->Flags.Contains(efHasBorder)) PaintGroupBorder(g, di);
  }
  for (TTableRow* r : Body) {
    const THtDrawInfo ri = RowInfo(this, r, di);
    if (r->BoxInView(ri.CX, ri.CY)) r->Draw(r->Parent() ? r->Parent()->SelfFlow : flow, ri);
  }
}

void TTableElement::PaintGroupBorder(TElement* Group, const THtDrawInfo& DI) {
  TElement* first = nullptr;
  TElement* last = nullptr;
  DisplayedRowRange(Group, first, last);
  if (!first) return;
  // The group is an empty box at the table's origin between paintings; it
  // takes its rows' rectangle only while its border is painted.
  const TRectF saved = Group->OuterRect;
  const float w = Group->InnerWidth, h = Group->InnerHeight;
  Group->OuterRect = TRectF{first->OuterRect.Left, first->OuterRect.Top, first->OuterRect.Right, last->OuterRect.Bottom};
  Group->CalcRects();
  Group->DrawBorder(DI);
  Group->OuterRect = saved;
  Group->InnerWidth = w;
  Group->InnerHeight = h;
}

void TTableElement::FillRowBackgrounds(int First, int Last, const THtDrawInfo& DI) {
  const bool paged = Document && Document->Paged;
  First = std::max(0, First);
  Last = std::min(Last, RowCount - 1);
  if (HCellSpacing == 0)
    for (int i = First; i <= Last; ++i) {
      TTableRow* r = Row(i);
      if (!r || !r->Flags.Contains(efHasBackground)) continue;
      THtDrawInfo ri = RowInfo(this, r, DI);
      r->CalcContainingRect(ri);
      r->FillBackground(ri);
    }
  for (int i = First; i <= Last; ++i) {
    TTableRow* r = Row(i);
    if (!r || r->Count() == 0) continue;
    THtDrawInfo ri = RowInfo(this, r, DI);
    if (!paged && !r->BoxInView(ri.CX, ri.CY)) continue;
    r->AddOffsets(ri.CX, ri.CY);
    for (THtNode* n : *r->Elements()) {
      auto* c = ObjectAs<TTableCell>(n);
      if (!c || DisplayOf(c) != dsTableCell || !c->OnGrid()) continue;
      THtDrawInfo ci = ri;
      c->CalcContainingRect(ci);
      c->FillBackground(ci);
    }
  }
}

void TTableElement::DrawInsertionMarks(const THtDrawInfo& Inner) {
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!surface || (AddRowMark < 0 && AddColMark < 0)) return;
  const uint32_t color = Document->DesignerSelectionColor;
  const uint32_t white = 0xFFFFFFFF;
  auto mark = [&](float X, float Y, float RW, float RH, float RX, float RY) {
    surface->FillEllipse(surface->GetBrush(color), X - 8, Y - 8, 16, 16);
    surface->DrawRectangle(surface->GetPen(color, 1), RX, RY, RW, RH);
    THtPen* plus = surface->GetPen(white, 3);
    surface->DrawLine(plus, X - 5, Y, X + 5, Y);
    surface->DrawLine(plus, X, Y - 5, X, Y + 5);
  };
  if (AddRowMark >= 0 && RowCount > 0 && AddColMark < 0) {
    const bool after = AddRowMark >= RowCount;
    TTableRow* r = Row(std::min(AddRowMark, RowCount - 1));
    if (!r) return;
    const THtDrawInfo ri = RowInfo(this, r, Inner);
    const TRectF b = r->BorderRect();
    // The mark spans the whole table, from its content edge.
    const float x = ri.CX, y = ri.CY + (after ? b.Bottom : b.Top);
    mark(x, y, CalcWidth(), 3, x, y - 1);
  }
  if (AddColMark >= 0 && Columns) {
    // (The content box's offsets hold the paddings already.)
    const float x = Inner.CX + Columns->ColumnLeft(AddColMark, 1);
    const float y = Inner.CY - 8;
    mark(x, y, 3, CalcHeight(), x - 1, y + 8);
  }
}

// --- insertion marks under the pointer ---------------------------------------------------------

void TTableElement::MouseEnter() {
  TElement::MouseEnter();
  if (Document && Document->DesignerGrid) Document->RepaintLater();
}

void TTableElement::MouseLeave() {
  TElement::MouseLeave();
  if (Document && Document->DesignerGrid) Document->RepaintLater();
}

bool TTableElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document;
  if (!doc || !FStyle || Outside) return result;
  const float left = RealLeft() + OuterRect.Left, top = RealTop() + OuterRect.Top;
  const bool inX = (X >= left && X <= left + CalcWidth()) || FStyle->OverflowX() == eoVisible;
  const bool inY = (Y >= top && Y <= top + CalcHeight()) || FStyle->OverflowY() == eoVisible;
  if (!inX || !inY || !doc->DesignerGrid || State.Contains(ssLeft)) return result;
  const int oldRow = AddRowMark, oldCol = AddColMark;
  AddRowMark = AddColMark = -1;
  float ox = RealLeft(), oy = RealTop();
  AddOffsets(ox, oy);
  if (doc->Options.Contains(hoAddRowMarks) && X >= ox - 20 && X <= ox + 8) {
    if (Y >= oy - 2 && Y <= oy + 10) {
      AddRowMark = 0;
    } else {
      for (int i = 0; i < RowCount; ++i)
        if (TTableRow* r = Row(i)) {
          const THtDrawInfo ri = RowInfo(this, r, THtDrawInfo{0, ox, oy, 0, 0});
          if (std::fabs(ri.CY + r->OuterRect.Bottom - Y) <= 10) {
            AddRowMark = i + 1;
            break;
          }
        }
    }
  }
  if (AddRowMark < 0 && doc->Options.Contains(hoAddColMarks) && Columns && Y >= oy - 10 && Y <= oy)
    for (int i = 0; i <= ColCount; ++i)
      if (std::fabs(ox + Columns->ColumnLeft(i, 1) - X) <= 8) {
        AddColMark = i;
        break;
      }
  if (AddRowMark != oldRow || AddColMark != oldCol) doc->NeedRepaint = true;
  if (AddRowMark >= 0 || AddColMark >= 0) {
    doc->ActiveTable = this;
    if (doc->Event) doc->Event->Target = this;
  }
  return result;
}

// --- rows and cells ----------------------------------------------------------------------------

void TTableRow::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  if (SelfFlow) SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
  TElement::DrawInnerElements(Flow, DI);
}

// Grown as the culls of subtrees are: the shadows and outlines of the boxes
// in its cells may reach in from outside the row.
bool TTableRow::BoxInView(float X, float Y) {
  TRectF r = BorderRect();
  r.Bottom = SpannedBottom(r.Bottom);
  const float ink = Document ? Document->InkReach : 0;
  return RectInView(TRectF{r.Left + X - ink, r.Top + Y - ink, r.Right + X + ink, r.Bottom + Y + ink});
}

namespace {

// The row group (tbody, thead, tfoot) has no box of its own to paint: its
// colour shows under each cell of its rows that has none of its own, once.
void FillGroupColor(TTableCell* Cell, TTableRow* Row, const THtDrawInfo& DI) {
  auto* group = ObjectAs<TElement>(Row->Parent());
  THtCanvas* surface = Cell->Document ? Cell->Document->Surface : nullptr;
  if (!surface || !group || DisplayOf(group) != dsTableRowGroup || !group->Flags.Contains(efHasBackground) ||
      !group->FStyle || !Cell->BoxInView(DI.CX, DI.CY))
    return;
  const uint32_t color = group->FStyle->BackgroundColor();
  if ((color >> 24) == 0) return;
  TRectF r = Cell->BorderRect();
  r = TRectF{r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY};
  surface->SetSmoothingMode(false);
  TSmoothingScope smooth(surface);
  surface->FillRectangle(surface->GetBrush(TElementStyle::ScaleAlpha(color, group->FStyle->CalculatedOpacity)), r);
}

}  // namespace

void TTableCell::FillBackground(const THtDrawInfo& DI) {
  // A cell without a background of its own shows its row's.
  auto* row = ObjectAs<TTableRow>(Parent());
  if (DisplayOf(this) == dsTableCell && !Flags.Contains(efHasBackground) && FStyle && OwnsStyle())
    if (row && row->Flags.Contains(efHasBackground) && row->FStyle) {
      FStyle->Background()->Assign(row->FStyle->Background());
      Flags.Include(efHasBackground);
    }
  if (DisplayOf(this) == dsTableCell && !Flags.Contains(efHasBackground) && row && !row->Flags.Contains(efHasBackground))
    FillGroupColor(this, row, DI);
  TElement::FillBackground(DI);
}

}  // namespace ht
