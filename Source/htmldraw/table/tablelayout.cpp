// Table layout: the caption and the rows one below the other, each cell
// placed on its columns and given the height of the rows it spans; rows
// grown for cells that span them, stretched or shrunk to a declared table
// height; the row tests of paged layout.
//
// Coordinates: a row's OuterRect is relative to the table's content box
// (the row groups are folded to an empty box at its origin), a cell's to
// its row.
#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

using boxrules::DisplayOf;

namespace {

// A laid-out cell of the grid: exactly a table cell (form cells and other
// subclasses lay out on their own), shown and given a column.
bool GridCell(const TTableCell* C) {
  return C && C->ClassType() == TTableCell::StaticClass() && DisplayOf(C) != dsNone && C->OnGrid();
}

float Finite(float V) { return std::isfinite(V) ? std::clamp(V, -1e9f, 1e9f) : 0.0f; }

void PlaceRun(TElement* E, float Left, float Top) {
  if (E->LineBlocks->Count() == 0) return;
  THtLineBlock* r = E->LineBlocks->GetBlock(0);
  r->Left = Left;
  r->Top = Top;
  r->SetXSize(E->CalcWidth());
  r->SetYSize(E->CalcHeight());
}

float HeightOf(const TTableRow* R) { return R->OuterRect.Height(); }

// Makes the row H high (keeping its top).
void SetRowHeight(TTableRow* R, float H) {
  const float d = H - HeightOf(R);
  R->OuterRect.Bottom = R->OuterRect.Top + H;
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
  HeaderCut = HeaderContinues = false;
  PagesDrawn = 0;
}

float TTableElement::RowRangeHeight(int Index, int Count) const {
  const float v = static_cast<float>(VCellSpacing);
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
    float extra = h - RowRangeHeight(Index, last - Index + 1);
    if (!(extra > 0)) continue;
    const float share = std::round(extra / static_cast<float>(last - Index + 1));
    // One pass over the rows: equal rounded shares, the last row (or the
    // last row of the page) takes what is left.
    for (int i = Index; i <= last && extra > 0; ++i) {
      TTableRow* g = Row(i);
      if (!g) continue;
      const bool takesRest = i == last || (paged && i == PageLastRow);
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
  const float k = (s - std::min(Amount, s)) / std::max(s, 1.0f);
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->HasDefiniteHeight && r->HasRelativeHeight) SetRowHeight(r, HeightOf(r) * k);
}

// --- the table ------------------------------------------------------------------------------

bool TTableElement::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  VDelta = 0;
  THtDocument* doc = Document;
  const bool paged = doc && doc->Paged;
  // Each page starts where the previous page's drawing left off.
  if (paged) {
    PageFirstRow = PageDrawnRow + 1;
    PageFirstHeaderRow = PageDrawnHeaderRow + 1;
  }
  PageFirstRow = std::max(0, PageFirstRow);
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsNone || !FStyle) return true;
  DropGoneParts();
  if (!Prepared || !Columns) MeasureColumns();
  CalcSizeFlags(false);
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  CalcBoxWidth(dX, static_cast<float>(MinWidth()), static_cast<float>(MaxWidth()));
  CalcTableColumns();
  InnerWidth = Finite(std::max(0.0f, InnerWidth));
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + dY;
  CalcRects();

  const float docWidth = doc ? doc->ContentWidth : 0, docHeight = doc ? doc->ContentHeight : 0;
  float ch = 0;
  if (Caption && DisplayOf(Caption) != dsNone) {
    const float w = Caption->OuterRect.Width(), h = Caption->OuterRect.Height();
    Caption->OuterRect = TRectF{0, 0, w, h};
    if (Caption->LineBlocks->Count() > 0) {
      Caption->LineBlocks->GetBlock(0)->Left = 0;
      Caption->LineBlocks->GetBlock(0)->Top = 0;
    }
    Caption->CalcLayout();
    Caption->OuterRect = TRectF{0, 0, Caption->OuterRect.Width(), Caption->OuterRect.Height()};
    Caption->CalcRects();
    PlaceRun(Caption, 0, 0);
    ch = Caption->CalcHeight();
  }

  if (!paged) {
    PageLastRow = RowCount - 1;
    for (TTableRow* r : Header) r->CalcLayout();
    for (int i = PageFirstRow; i < BodyCount(); ++i) Body[static_cast<size_t>(i)]->CalcLayout();
    for (int i = 0; i < RowCount; ++i) GrowSpannedRows(i);
  } else if (!PageRows(ch)) {
    doc->ContentWidth = docWidth;
    doc->ContentHeight = docHeight;
    return false;
  }

  if (doc) {
    doc->ContentWidth = docWidth;
    doc->ContentHeight = docHeight;
  }
  if (SizeFlags.Contains(sfDefiniteHeight) && FStyle->OverflowY() == eoVisible && RowCount > 0) {
    const float h = RowRangeHeight(0, PageLastRow + 1) + (Collapsed ? 0 : 2.0f * static_cast<float>(VCellSpacing));
    CalcBoxHeight();
    if (InnerHeight <= h)
      ShrinkRows(0, PageLastRow, h - InnerHeight);
    else
      StretchRows(0, PageLastRow, InnerHeight - h);
  }

  // (Collapsed borders: the table's own top border is half the widest top
  // edge already.)
  float y = ch + static_cast<float>(VCellSpacing);
  for (int i = 0; i <= PageLastRow; ++i) {
    if (i >= HeaderCount() && i - HeaderCount() < PageFirstRow) continue;
    // On paper only the header rows of this page take room.
    if (paged && i < HeaderCount() && !(HeaderRepeat && i >= PageFirstHeaderRow && i <= PageLastHeaderRow)) continue;
    TTableRow* r = Row(i);
    if (!r) continue;
    const float h = r->OuterRect.Height();
    const float x = r->OuterRect.Left;
    r->OuterRect = TRectF{x, y, x + r->OuterRect.Width(), y + h};
    r->CalcRects();
    r->UpdateHeight(h);
    PlaceRun(r, x, y);
    y += h + static_cast<float>(VCellSpacing);
  }
  y = Finite(y);
  InnerHeight = y;
  ContentWidth = InnerWidth;
  ContentHeight = y;
  if (d == dsBlock && !FStyle->Height().Auto() && FStyle->OverflowY() != eoVisible) {
    CalcBoxHeight();
    InnerHeight = std::min(y, InnerHeight);
  }
  OuterRect.Bottom = OuterRect.Top + InnerHeight + dY;
  if (LineBlocks->Count() > 0) {
    THtLineBlock* run = LineBlocks->GetBlock(0);
    run->SetXSize(CalcWidth());
    run->SetYSize(CalcHeight());
    if (boxrules::InlineLevelBox(d))
      run->Ascent = std::max(0.0f, run->LogicalHeight - BorderTop - MarginTop);
    else
      run->Ascent = run->LogicalHeight;
  }
  CalcRects();
  if (paged && PageLastRow < RowCount - 1) SetFlag(efCompletelyDrawn, false, true, false);
  // Painting reads the page's last row as a body index.
  if (paged) PageLastRow -= HeaderCount();
  if (THead) FitRowGroup(THead);
  for (TElement* g : TBodies) FitRowGroup(g);
  if (TFoot) FitRowGroup(TFoot);
  if (TFlow* f = SelfFlow) {
    f->FirstBlocktoPrint = f->FirstBlock;
    // A table going on that has no row on this page placed nothing here,
    // and its flow says so as a block's that placed none of its lines: the
    // line holding it waits for the next page rather than leave the table
    // (and what stands before it on an inline table's line) below the
    // page bottom.
    f->LastBlocktoPrint = paged && !Flags.Contains(efCompletelyDrawn) && !PageHasRows() ? f->FirstBlock : nullptr;
    f->FirstNonPrintedBlock = nullptr;
    f->ContentRect = TRectF{0, 0, CalcWidth(), CalcHeight()};
    if (doc && (doc->Options.Contains(hoAddColMarks) || doc->Options.Contains(hoAddRowMarks)))
      f->ContentRect = TRectF{-10, -10, CalcWidth() + 10, CalcHeight() + 10};
  }
  return true;
}

namespace {

// Puts a row at the top Y of the table's rows, keeping its size.
void PutRowAt(TTableRow* R, float Y) {
  const float h = HeightOf(R);
  const float x = R->OuterRect.Left;
  R->OuterRect = TRectF{x, Y, x + R->OuterRect.Width(), Y + h};
  R->CalcRects();
  PlaceRun(R, x, Y);
}

bool AvoidsBreakInside(TElement* E) { return E && E->FStyle && E->FStyle->PageBreakInside() == pbAvoid; }

}  // namespace

// What the steps of PageRows share: the page, where the table's rows stand
// on it, and how far the rows of this page have come.
struct TTableElement::TRowPaging {
  THtDocument* Doc = nullptr;
  bool Fixed = false;  // in a fixed box nothing is cut
  float Top = 0;       // the top of the content box, in document coordinates
  float BB = 0;        // the table's bottom border
  float PageBottom = 0, PageHeight = 0;
  bool ContentBefore = false;  // the page held content before the table
  int LastHeader = -1;         // the last header row's index
  float Y = 0;                 // the top of the next row
  bool HeaderPlaced = false;
  bool Cut = false;  // the page ends inside the header
  // The page holds nothing but this table's repeated header.
  bool OnlyHeader = false;
};

bool TTableElement::PageRows(float Y) {
  TRowPaging P;
  P.Doc = Document;
  P.Fixed = InFixedBox();
  // Rows are tested in document coordinates: the top of the content box.
  P.Top = SurfaceTop() + InnerRect().Top;
  P.BB = BorderBottom;
  P.PageBottom = P.Doc->PageBottom;
  P.PageHeight = P.Doc->PageHeightPixels;
  P.ContentBefore = P.Doc->PageHasContent;
  P.LastHeader = HeaderCount() - 1;
  HeaderFit = true;
  PageRowComplete = true;
  PageLastRow = std::max(0, PageFirstRow);
  PageHeaderComplete = true;
  PageFirstHeaderRow = std::max(0, PageFirstHeaderRow);
  PageLastHeaderRow = std::max(PageFirstHeaderRow, PageLastHeaderRow);
  // (The same first gap as the final placement.)
  P.Y = Y + (Collapsed ? 0 : static_cast<float>(VCellSpacing));
  if (HeaderRepeat && P.LastHeader >= 0 && PageFirstHeaderRow <= P.LastHeader) PageHeaderRows(P);
  HeaderFit = PageLastHeaderRow >= P.LastHeader && PageHeaderComplete && !P.Cut;
  // Below other content the table moves to the next page whole; at the
  // top of a page the header is printed in pieces.
  HeaderCut = P.Cut && !P.ContentBefore && P.HeaderPlaced;
  // A page holding nothing but this table's repeated header counts as
  // empty for the first body row: a row that fits no page under the
  // header is cut rather than moved on for ever.
  P.OnlyHeader = !P.ContentBefore && (P.HeaderPlaced || P.LastHeader < 0);
  if (HeaderFit) PageBodyRows(P);
  --PageLastRow;
  return EndPageRows(P);
}

// The header rows of this page, from the first the previous page left
// (the header was cut there), laid out again at this page's position, as
// many as fit above the page bottom.
void TTableElement::PageHeaderRows(TRowPaging& P) {
  // The header was cut on the previous page: its rows go on from there.
  const bool continuing = HeaderContinues;
  const int lastHeader = P.LastHeader;
  PageLastHeaderRow = PageFirstHeaderRow;
  for (int i = PageFirstHeaderRow; i <= lastHeader; ++i) {
    TTableRow* r = Header[static_cast<size_t>(i)];
    if (PageFirstHeaderRow == 0 && !continuing) r->BeforeCalcLayout();
    PutRowAt(r, P.Y);
    const bool placed = r->CalcLayout();
    const float h = HeightOf(r);
    // The first row on a page without anything above the table fits no
    // better on any later page: it is cut rather than moved.
    const bool emptyPage = !P.ContentBefore && i == PageFirstHeaderRow;
    if (placed && !Flags.Contains(efCompletelyDrawn) && !P.Fixed) {
      if (P.Doc->PageHasContent && IsUnbreakableRow(i) &&
          !(P.PageBottom - P.PageHeight / 6 > P.Top + P.Y && !AvoidsBreakInside(r))) {
        PageLastHeaderRow = i - 1;
      } else {
        PageLastHeaderRow = i;
        PageHeaderComplete = false;
      }
      P.Cut = true;
      break;
    }
    if (!placed && !Flags.Contains(efCompletelyDrawn) && !P.Fixed) {
      PageHeaderComplete = false;
      P.Cut = true;
      break;
    }
    if (!P.Fixed && P.Top + P.Y + h + P.BB > P.PageBottom) {
      P.Cut = true;
      if (IsUnbreakableRow(i) && !emptyPage) {
        PageLastHeaderRow = i - 1;
        break;
      }
      // Its content is all on the page, only its box is cut: the row ends
      // here, and so does the page.
      SetRowHeight(r, std::max(0.0f, P.PageBottom - P.Top - P.BB - P.Y));
      PageLastHeaderRow = i;
      break;
    }
    PageLastHeaderRow = i;
    P.Y += h + static_cast<float>(VCellSpacing);
  }
  for (int i = PageFirstHeaderRow; i <= std::min(PageLastHeaderRow, lastHeader); ++i) GrowSpannedRows(i);
  P.HeaderPlaced = PageLastHeaderRow >= PageFirstHeaderRow;
}

// The body rows of this page under its header, from the first the previous
// page left, as many as fit; a row the page bottom cuts ends the page with
// it unless it must not break, when it goes to the next page.
void TTableElement::PageBodyRows(TRowPaging& P) {
  for (int i = PageFirstRow; i < BodyCount(); ++i) {
    TTableRow* r = Body[static_cast<size_t>(i)];
    const int index = i + HeaderCount();
    PutRowAt(r, P.Y);
    const bool emptyPage = P.OnlyHeader && i == PageFirstRow;
    // Under nothing but the header the row's cells lay out as on an empty
    // page: they place what fits rather than nothing.
    if (emptyPage) P.Doc->PageHasContent = false;
    const bool placed = r->CalcLayout();
    const float h = HeightOf(r);
    if (placed && !Flags.Contains(efCompletelyDrawn) && !P.Fixed) {
      if (IsUnbreakableRow(index) && !emptyPage && (P.Doc->PageHasContent || PageFirstRow < PageLastRow) &&
          (!(P.PageBottom - P.PageHeight / 6 > P.Top + P.Y) || AvoidsBreakInside(r)))
        break;
      ++PageLastRow;
      PageRowComplete = false;
      break;
    }
    if (!placed && !Flags.Contains(efCompletelyDrawn) && !P.Fixed) break;
    if (!P.Fixed && P.Top + P.Y + h + P.BB > P.PageBottom) {
      if (IsUnbreakableRow(index) && !emptyPage) break;
      // Its content is all on the page, only its box is cut: the next page
      // starts with the next row (carrying on with this one would cut the
      // same box again on every page).
      SetRowHeight(r, std::max(0.0f, std::min(h, P.PageBottom - P.Top - P.Y) - (Collapsed ? 0 : P.BB)));
      ++PageLastRow;
      break;
    }
    ++PageLastRow;
    P.Y += h + static_cast<float>(VCellSpacing);
  }
}

// Where this page's rows end, after the rules that move rows on: a table
// that avoids breaks inside goes to the next page whole (false), a row
// group that avoids them and has little here starts the next page, and a
// row that fits nowhere goes on an empty page anyway.
bool TTableElement::EndPageRows(TRowPaging& P) {
  const int lastBody = BodyCount() - 1;
  if (AvoidsBreakInside(this) && PageLastRow < lastBody && !P.Fixed && !(PageFirstRow == 0 && P.OnlyHeader)) {
    PageLastRow = -1;
    PageLastHeaderRow = PageFirstHeaderRow - 1;
    SetFlag(efCompletelyDrawn, false, true, true);
    PageFirstRow = 0;
    return false;
  }
  if (PageFirstRow < PageLastRow && PageLastRow < lastBody) {
    TTableRow* last = Body[static_cast<size_t>(PageLastRow)];
    TElement* group = last->Parent();
    if (group && group != this && AvoidsBreakInside(group)) {
      int first = PageLastRow;
      while (first > 0 && Body[static_cast<size_t>(first - 1)]->Parent() == group) --first;
      if (first > PageFirstRow &&
          last->OuterRect.Bottom - Body[static_cast<size_t>(first)]->OuterRect.Top < 0.8f * P.PageHeight) {
        PageLastRow = first - 1;
        // The row before the group ends on this page whole.
        PageRowComplete = true;
      }
    }
  }
  if (HeaderFit && PageLastRow < PageFirstRow && P.OnlyHeader && lastBody >= 0) {
    PageLastRow = std::min(lastBody, PageFirstRow);
    PageRowComplete = false;
  }
  if (PageLastRow < lastBody) SetFlag(efCompletelyDrawn, false, true, false);
  if (PageLastRow < 0 && !HeaderCut) {
    // No body row on the page: a table that began on an earlier page stops
    // repeating its header (it would fill page after page), and one that
    // begins on the next page lays its caption out there afresh.
    if (PagesDrawn > 0)
      HeaderRepeat = false;
    else if (Caption)
      Caption->BeforeCalcLayout();
  }
  for (int i = PageFirstRow; i <= PageLastRow; ++i) GrowSpannedRows(i + HeaderCount());
  PageLastRow += HeaderCount();
  return true;
}

void TTableElement::DisplayedRowRange(TElement* Group, TElement*& First, TElement*& Last) {
  First = Last = nullptr;
  for (THtNode* n : *Group->Nodes())
    if (auto* e = ObjectAs<TElement>(n); e && SameText(e->Tag(), u"tr") && DisplayOf(e) != dsNone) {
      if (!First) First = e;
      Last = e;
    }
}

void TTableElement::FitRowGroup(TElement* Group) {
  if (!Group) return;
  TElement* first = nullptr;
  TElement* last = nullptr;
  DisplayedRowRange(Group, first, last);
  TRectF r{0, 0, 0, 0};
  if (first) r = TRectF{first->OuterRect.Left, first->OuterRect.Top, first->OuterRect.Right, last->OuterRect.Bottom};
  if (TFlow* f = Group->SelfFlow) {
    f->ContentRect = r;
    f->FirstBlocktoPrint = f->FirstBlock;
    f->LastBlocktoPrint = nullptr;
    // An empty box whose content origin is the table's: the rows stay
    // placed in the table's content box also under a group with borders
    // or padding of its own (painted around the rows).
    r = TRectF{-Group->LeftDelta(), -Group->TopDelta(), Group->RightDelta(), Group->BottomDelta()};
  }
  Group->OuterRect = r;
  Group->CalcRects();
  PlaceRun(Group, r.Left, r.Top);
}

bool TTableElement::HitTestRuns(float X, float Y, float OffX, float OffY, bool SelfOnly, bool Outside) {
  (void)SelfOnly;
  if (DisplayOf(this) == dsNone) return false;
  const TElementPosition pos = boxrules::PositionOf(this);
  if (Outside && pos != epAbsolute && pos != epFixed && pos != epRunning) return false;
  const TRectF b = BorderRect();
  const float x = X - OffX, y = Y - OffY;
  return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

THtLineBlock* TTableElement::GetNearestLineBlockAt(float X, float Y) {
  const float y = Y - RealTop() - OuterRect.Top - TopDelta();
  for (int i = 0; i < RowCount; ++i)
    if (TTableRow* r = Row(i); r && r->OuterRect.Top <= y && y <= r->OuterRect.Bottom)
      return r->GetNearestLineBlockAt(X, Y);
  return TElement::GetNearestLineBlockAt(X, Y);
}

// --- rows ------------------------------------------------------------------------------------

bool TTableRow::CalcLayout() {
  TTableElement* t = Table;
  if (!t || !t->Columns) return TElement::CalcLayout();
  Flags.Exclude(efVMProcessed);
  VDelta = 0;
  if (DisplayOf(this) == dsNone || !FStyle) {
    InnerHeight = 0;
    return true;
  }
  TTableColumns& cols = *t->Columns;
  SpanHeights.clear();
  const TMeasure h = FStyle->Height();
  const float declared = h.Auto() ? 0 : std::max(0.0f, Finite(h.ToPixels()));
  ContentHeight = declared;
  MaxTopBorder = MaxBottomBorder = 0;
  HasRelativeHeight = !h.Auto() && h.Relative();
  HasDefiniteHeight = !h.Auto() && !h.Relative();
  // Separated borders: the row stands inside the spacing around the grid,
  // its cells in its own coordinates.
  const float inset = static_cast<float>(t->HCellSpacing);
  bool result = true, first = true;
  for (THtNode* n : *Elements()) {
    auto* c = ObjectAs<TTableCell>(n);
    if (!c || c->ClassType() != TTableCell::StaticClass() || DisplayOf(c) == dsNone) continue;
    THtLineBlock* run = c->LineBlocks->Count() > 0 ? c->LineBlocks->GetBlock(0) : nullptr;
    if (!c->OnGrid()) {
      // A cell the grid had no column for takes no room and is not painted.
      c->OuterRect = TRectF{0, 0, 0, 0};
      c->CalcRects();
      if (run) run->Flags.Include(trfHidden);
      continue;
    }
    float bl = 0, br = 0;
    if (c->Flags.Contains(efHasBorder)) {
      bl = c->BorderLeft;
      br = c->BorderRight;
    }
    if (first) result = false;
    float left = cols.ColumnLeft(c->Col, c->ColSpan) - inset;
    float right = left + cols.ColSpanWidth(c->Col, c->ColSpan);
    // Collapsed borders meet on the grid lines: each cell holds half of
    // each of its edges (see ResolveCollapsedBorders).
    const float top = 0;
    MaxTopBorder = std::max(MaxTopBorder, c->BorderTop);
    c->InnerWidth = std::max(0.0f, Finite(right - left - c->InnerDeltaX() - bl - br));
    c->SizeFlags.Include(sfDefiniteWidth);
    c->InnerHeight = 0;
    c->OuterRect = TRectF{left, top, right, top};
    c->CalcRects();
    if (run) {
      run->Left = left;
      run->Top = top;
    }
    if (c->CalcLayout()) result = true;
    const float ch = c->InnerHeight + c->InnerDeltaY() + c->BorderTop + c->BorderBottom;
    if (c->RowSpan > 1) {
      SetSpanHeight(c->RowSpan, std::max(GetSpanHeight(c->RowSpan), ch));
    } else {
      ContentHeight = std::max(ContentHeight, ch);
      MaxBottomBorder = std::max(MaxBottomBorder, c->BorderBottom);
      if (c->SizeFlags.Contains(sfDefiniteHeight)) {
        HasDefiniteHeight = true;
        HasRelativeHeight = !c->SizeFlags.Contains(sfFixedHeight);
      }
    }
    PlaceRun(c, left, top);
    // The white space between cells takes no part in the row.
    if (run)
      for (THtLineBlock* s = run->NextBlock(); s && s->E && s->E->IsText() && s->Flags.Contains(trfSpace);
           s = s->NextBlock())
        s->Flags.Include(trfHidden);
    first = false;
  }
  float ih = ContentHeight;
  if (!h.Auto()) ih = std::max(declared, ContentHeight);
  ih = std::min(ih, std::max(static_cast<float>(MaxHeight()), ContentHeight));
  ih = std::max(ih, static_cast<float>(MinHeight()));
  if (UserHeight() > 0) ih = std::max(ih, static_cast<float>(UserHeight()));
  InnerHeight = Finite(ih);
  InnerWidth = std::max(0.0f, t->InnerWidth - 2 * inset);
  OuterRect.Left = inset;
  OuterRect.Right = inset + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  if (TFlow* f = SelfFlow) {
    f->FirstBlocktoPrint = f->FirstBlock;
    f->LastBlocktoPrint = nullptr;
  }
  return result;
}

void TTableRow::UpdateHeight(float NewHeight) {
  OuterRect.Bottom = OuterRect.Top + NewHeight;
  InnerHeight = std::max(0.0f, NewHeight - InnerDeltaY() - OuterDeltaY());
  CalcRects();
  TFlow* f = SelfFlow;
  TTableElement* t = Table;
  if (!f || !t) return;
  const bool paged = Document && Document->Paged;
  float tallest = 0;
  for (THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock()) {
    TElement* e = r->E;
    // The row's flow holds its cells' runs (and the white space between
    // them); each cell answers from its first run.
    if (!e || e->IsText() || e->Container != this || e->LineBlocks->Count() == 0 ||
        e->LineBlocks->GetBlock(0) != r || DisplayOf(e) == dsNone || r->Flags.Contains(trfHidden))
      continue;
    auto* c = ObjectAs<TTableCell>(e);
    if (c && !GridCell(c)) continue;
    int n = c ? std::max(1, c->RowSpan) : 1;
    if (paged) n = std::max(1, std::min(n, t->PageLastRow - Row + 1));
    const float top = 0, bottom = t->RowRangeHeight(Row, n);
    e->OuterRect.Top = top;
    e->OuterRect.Bottom = std::max(top, bottom);
    e->InnerHeight = std::max(0.0f, e->OuterRect.Height() - e->InnerDeltaY() - e->OuterDeltaY());
    e->CalcRects();
    PlaceRun(e, e->OuterRect.Left, top);
    r->Line = 0;
    e->UpdateVAlign();
    if (e->SelfFlow) e->SelfFlow->ContentRect = TRectF{0, 0, e->CalcWidth(), e->CalcHeight()};
    tallest = std::max(tallest, e->OuterRect.Bottom);
  }
  // One line holding the cells, so the nearest-run search finds them.
  f->Lines.assign(1, THtLineInfo{});
  f->Lines[0].Height = CalcHeight();
  f->Lines[0].Width = boxrules::WholeWidth(CalcWidth());
  f->Lines[0].FirstBox = f->FirstBlock;
  f->ContentRect = TRectF{0, 0, CalcWidth(), std::max(CalcHeight(), tallest)};
}

float TTableRow::SpannedBottom(float Bottom) const {
  if (Table && MaxRowSpan() > 1)
    if (TTableRow* last = Table->Row(std::min(Table->RowCount - 1, Row + MaxRowSpan() - 1)))
      return std::max(Bottom, last->OuterRect.Bottom);
  return Bottom;
}

bool TTableRow::HitTestRuns(float X, float Y, float OffX, float OffY, bool SelfOnly, bool Outside) {
  (void)SelfOnly;
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  if (DisplayOf(this) == dsNone) return false;
  TRectF o = OuterRect;
  o.Bottom = SpannedBottom(o.Bottom);
  const float x = X - OffX, y = Y - OffY;
  if (!(x >= o.Left && x < o.Right && y >= o.Top && y < o.Bottom)) return false;
  if (Outside) return false;
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (c && !c->IsText() && c->HitTest(X, Y, false, Outside)) return true;
  }
  return false;
}

int TTableElement::PageTopRow() const {
  if (!Document || !Document->Paged) return 0;
  if (HeaderRepeat && PageFirstHeaderRow >= 0 && PageFirstHeaderRow < HeaderCount()) return PageFirstHeaderRow;
  return HeaderCount() + std::max(0, PageFirstRow);
}

int TTableElement::HeaderHeight() const {
  if (Header.empty()) return 0;
  const int h = static_cast<int>(std::lround(Header.back()->OuterRect.Bottom - Header.front()->OuterRect.Top));
  return Collapsed ? h - 1 : h;
}

}  // namespace ht
