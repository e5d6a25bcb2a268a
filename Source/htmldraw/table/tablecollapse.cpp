// Collapsed table borders: which border wins each edge between two cells
// (or a cell and the table's edge), the widths layout gives the cells and
// the table, and the painting of each edge once with its winner's line.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/colors.h"

namespace ht {

namespace {

using TEdge = TTableCell::TEdge;

enum TSide { sdTop, sdRight, sdBottom, sdLeft };

// Between two borders of one width the line style decides, in this order.
int StyleRank(uint8_t S) {
  switch (static_cast<TLineStyle>(S)) {
    case lsDouble: return 8;
    case lsSolid: return 7;
    case lsDashed: return 6;
    case lsDotted: return 5;
    case lsRidge: return 4;
    case lsOutset: return 3;
    case lsGroove: return 2;
    case lsInset: return 1;
    default: return 0;
  }
}

// A hidden border suppresses the edge; else the wider wins, then the
// stronger style, then A (the cell to the left or above, or the cell
// against the table).
const TEdge& Winner(const TEdge& A, const TEdge& B) {
  if (A.Style == lsHidden) return A;
  if (B.Style == lsHidden) return B;
  if (A.Width != B.Width) return A.Width > B.Width ? A : B;
  return StyleRank(A.Style) >= StyleRank(B.Style) ? A : B;
}

TEdge OwnEdge(TElement* E, TSide S) {
  static const TCSSProperty kSide[] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
  static const TCSSProperty kColor[] = {cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor,
                                        cspBorderLeftColor};
  static const TCSSProperty kStyle[] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle,
                                        cspBorderLeftStyle};
  TEdge e;
  TBaseElementStyle* st = E ? E->FStyle : nullptr;
  if (!st) return e;
  e.Style = static_cast<uint8_t>(st->BorderSideStyle(kSide[S], kStyle[S], S));
  if (e.Style == lsNone || e.Style == lsHidden) return e;
  TMeasure w;
  switch (S) {
    case sdTop: w = st->BorderTopWidth(); break;
    case sdRight: w = st->BorderRightWidth(); break;
    case sdBottom: w = st->BorderBottomWidth(); break;
    default: w = st->BorderLeftWidth(); break;
  }
  const float px = w.ToPixels();
  e.Width = std::isfinite(px) ? std::clamp(px, 0.0f, 1e6f) : 0.0f;
  e.Color = st->BorderSideColor(kSide[S], kColor[S], kStyle[S]);
  return e;
}

}  // namespace

void TTableElement::ResolveCollapsedBorders() {
  const int cols = ColCount;
  if (cols <= 0 || RowCount <= 0) return;
  TEdge tableSide[4];
  for (int s = 0; s < 4; ++s) tableSide[s] = OwnEdge(this, static_cast<TSide>(s));
  float outer[4] = {0, 0, 0, 0};
  std::vector<TTableCell*> above(static_cast<size_t>(cols)), cur(static_cast<size_t>(cols));
  std::vector<int> until(static_cast<size_t>(cols), -1);
  std::vector<TTableCell*> cells;
  // A cell's side over several rows or columns keeps the strongest of its
  // segments.
  auto merge = [](TTableCell* C, TSide S, const TEdge& E) {
    if (!C) return;
    TEdge& mine = C->Edges[S];
    // A side starts as "none" of width 0, which any border beats; between
    // equals the first segment (leftmost, topmost) stays.
    mine = Winner(mine, E);
  };
  for (int r = 0; r < RowCount; ++r) {
    above = cur;
    for (int c = 0; c < cols; ++c)
      if (until[static_cast<size_t>(c)] < r) cur[static_cast<size_t>(c)] = nullptr;
    if (TTableRow* row = Row(r))
      for (THtNode* n : *row->Elements()) {
        auto* c = ObjectAs<TTableCell>(n);
        if (!c || c->ClassType() != TTableCell::StaticClass() || !c->OnGrid() || !c->FStyle ||
            c->FStyle->fDisplay == dsNone || c->Col >= cols)
          continue;
        for (TEdge& e : c->Edges) e = TEdge{};
        // A side the cell's style leaves without a line takes it from
        // these widths (a border attribute's cells): the halves of the last
        // resolution would give its neighbours' edges a line of its own.
        c->BorderTop = c->BorderRight = c->BorderBottom = c->BorderLeft = 0;
        c->PaintsRight = c->PaintsBottom = false;
        cells.push_back(c);
        const int last = std::min(cols, c->Col + static_cast<int>(c->ColSpan));
        for (int k = c->Col; k < last; ++k) {
          cur[static_cast<size_t>(k)] = c;
          until[static_cast<size_t>(k)] = r + std::max(1, c->RowSpan) - 1;
        }
      }
    // The edges above this row, column by column.
    for (int k = 0; k < cols; ++k) {
      TTableCell* a = r > 0 ? above[static_cast<size_t>(k)] : nullptr;
      TTableCell* b = cur[static_cast<size_t>(k)];
      if (a == b) continue;
      TEdge e;
      if (a && b)
        e = Winner(OwnEdge(a, sdBottom), OwnEdge(b, sdTop));
      else if (b)
        e = r == 0 ? Winner(OwnEdge(b, sdTop), tableSide[sdTop]) : OwnEdge(b, sdTop);
      else
        e = OwnEdge(a, sdBottom);
      merge(a, sdBottom, e);
      merge(b, sdTop, e);
      if (a && !b) a->PaintsBottom = true;
      if (r == 0 && b) outer[sdTop] = std::max(outer[sdTop], e.Width);
    }
    // The edges between this row's columns, the table's sides included.
    for (int k = 0; k <= cols; ++k) {
      TTableCell* l = k > 0 ? cur[static_cast<size_t>(k - 1)] : nullptr;
      TTableCell* rt = k < cols ? cur[static_cast<size_t>(k)] : nullptr;
      if (l == rt) continue;
      TEdge e;
      if (l && rt)
        e = Winner(OwnEdge(l, sdRight), OwnEdge(rt, sdLeft));
      else if (rt)
        e = k == 0 ? Winner(OwnEdge(rt, sdLeft), tableSide[sdLeft]) : OwnEdge(rt, sdLeft);
      else
        e = k == cols ? Winner(OwnEdge(l, sdRight), tableSide[sdRight]) : OwnEdge(l, sdRight);
      merge(l, sdRight, e);
      merge(rt, sdLeft, e);
      if (l && !rt) l->PaintsRight = true;
      if (k == 0 && rt) outer[sdLeft] = std::max(outer[sdLeft], e.Width);
      if (k == cols && l) outer[sdRight] = std::max(outer[sdRight], e.Width);
    }
  }
  // The last row's cells against the table's bottom.
  for (int k = 0; k < cols; ++k) {
    TTableCell* a = cur[static_cast<size_t>(k)];
    if (!a) continue;
    const TEdge e = Winner(OwnEdge(a, sdBottom), tableSide[sdBottom]);
    merge(a, sdBottom, e);
    a->PaintsBottom = true;
    outer[sdBottom] = std::max(outer[sdBottom], e.Width);
  }
  for (TTableCell* c : cells) {
    c->ApplyEdges();
    c->EdgesResolved = true;
  }
  std::copy(std::begin(outer), std::end(outer), std::begin(OuterEdges));
  BordersResolved = true;
  RestoreCollapsedBorders();
}

void TTableCell::ApplyEdges() {
  // Layout sees half of each edge inside each side of it.
  BorderTop = Edges[sdTop].Width / 2;
  BorderRight = Edges[sdRight].Width / 2;
  BorderBottom = Edges[sdBottom].Width / 2;
  BorderLeft = Edges[sdLeft].Width / 2;
  bool any = false;
  for (const TEdge& e : Edges) any = any || e.Width > 0;
  if (any) {
    // A cell without borders of its own takes room for its neighbours'.
    FStyle->GeneralProps.Include(cgBorder);
    Flags.Include(efHasBorder);
  }
}

void TTableElement::RestoreCollapsedBorders() {
  const float* outer = OuterEdges;
  BorderTop = outer[sdTop] / 2;
  BorderRight = outer[sdRight] / 2;
  BorderBottom = outer[sdBottom] / 2;
  BorderLeft = outer[sdLeft] / 2;
  if (FStyle && (outer[0] > 0 || outer[1] > 0 || outer[2] > 0 || outer[3] > 0)) FStyle->GeneralProps.Include(cgBorder);
}

bool TTableElement::KeepsCollapsedBorders() const {
  // A style that no longer collapses lays the table out whole.
  return Collapsed && BordersResolved && FStyle && FStyle->BorderCollapse() == bcCollapse;
}

bool TTableCell::CalcStyle(TCSSStyleSheet* Styles) {
  const bool changed = TElement::CalcStyle(Styles);
  if (EdgesResolved && OnGrid() && FStyle && OwnsStyle() && FStyle->fDisplay == dsTableCell)
    if (TTableElement* t = Table(); t && t->KeepsCollapsedBorders()) ApplyEdges();
  return changed;
}

void TTableCell::DrawBorder(const THtDrawInfo& DI) {
  TTableElement* t = Table();
  if (!t || !t->Collapsed || !OnGrid()) {
    TElement::DrawBorder(DI);
    return;
  }
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!surface || !FStyle) return;
  const TRectF b = Rects(0);
  const TRectF r{b.Left + DI.CX, b.Top + DI.CY, b.Right + DI.CX, b.Bottom + DI.CY};
  const float opacity = FStyle->CalculatedOpacity;
  // Each edge is one line centred on the grid line between the cells,
  // reaching over the crossing edges' halves.
  auto line = [&](const TEdge& E, float X1, float Y1, float X2, float Y2) {
    if (E.Width <= 0 || E.Style == lsNone || E.Style == lsHidden || E.Color == 0x1FFFFFFFu || (E.Color >> 24) == 0)
      return;
    THtPen* pen = surface->GetPen(ApplyOpacity(E.Color, opacity), E.Width);
    pen->SetAlignInset(false);
    pen->SetLineCap(lcFlat);
    pen->SetStyle(E.Style == lsDotted ? hpsDot : E.Style == lsDashed ? hpsDash : hpsSolid);
    surface->DrawLine(pen, X1, Y1, X2, Y2);
    pen->SetStyle(hpsSolid);
  };
  const TEdge &top = Edges[sdTop], &right = Edges[sdRight], &bottom = Edges[sdBottom], &left = Edges[sdLeft];
  // On paper the page's last row is closed below; the next page's first
  // row paints its own top.
  const bool pageEnd = Document->Paged && Row + std::max(1, RowSpan) - 1 - t->HeaderCount() >= t->PageLastRow;
  surface->SetSmoothingMode(false);
  line(top, r.Left - left.Width / 2, r.Top, r.Right + right.Width / 2, r.Top);
  if (PaintsBottom || pageEnd) line(bottom, r.Left - left.Width / 2, r.Bottom, r.Right + right.Width / 2, r.Bottom);
  line(left, r.Left, r.Top - top.Width / 2, r.Left, r.Bottom + bottom.Width / 2);
  if (PaintsRight) line(right, r.Right, r.Top - top.Width / 2, r.Right, r.Bottom + bottom.Width / 2);
  surface->SetSmoothingMode(true);
}

}  // namespace ht
