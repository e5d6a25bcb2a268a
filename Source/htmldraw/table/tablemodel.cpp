// The table's model: row groups, rows, caption and column descriptors found
// among the children, the cell grid with its colspans and rowspans, and the
// presentational attributes of the table.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/exceptions.h"
#include "base/numconv.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/table/tableelements.h"

namespace ht {

using boxrules::DisplayOf;

namespace {

bool IsTag(const THtNode* N, StringView Tag) { return SameText(N->Tag(), Tag); }

// Appends Rows, in order, to Group's children. Each list they leave is
// rebuilt once: moved one at a time, every row shifted the rest of a long
// table's child list (quadratic in the rows).
void MoveRowsInto(TElement* Group, const std::vector<TTableRow*>& Rows) {
  std::unordered_set<const THtNode*> moving(Rows.begin(), Rows.end());
  std::vector<THtNode*> parents;
  for (TTableRow* r : Rows)
    if (THtNode* p = r->Parent(); p && std::find(parents.begin(), parents.end(), p) == parents.end())
      parents.push_back(p);
  std::vector<THtNode*> items;
  for (THtNode* p : parents) {
    THtNodeList* l = p->ChildNodeList();
    if (!l) continue;
    items.clear();
    for (THtNode* n : *l)
      if (!moving.contains(n)) items.push_back(n);
    l->Assign(items.data(), static_cast<int>(items.size()));
  }
  THtNodeList* g = Group->GetNodes();
  items.clear();
  for (THtNode* n : *g) items.push_back(n);
  for (TTableRow* r : Rows) items.push_back(r);
  g->Assign(items.data(), static_cast<int>(items.size()));
  // The plain link, as a move within the tree: the rows keep their styles.
  for (TTableRow* r : Rows) r->THtNode::SetParent(Group);
}

}  // namespace

bool TableAttrInt(StringView S, int32_t& Value) {
  size_t i = 0;
  while (i < S.size() && (S[i] == u' ' || S[i] == u'\t')) ++i;
  return TryDecimalToInt(S.substr(i), Value);
}

void TTableElement::AfterConstruction() {
  TElement::AfterConstruction();
  if (FStyle) FStyle->fDisplay = dsTable;
}

void TTableElement::BeforeDestruction() {
  // The rows are freed after the table's own steps; they must not report
  // back to a table that is going (ClearModel unlinks them).
  ClearModel();
  TElement::BeforeDestruction();
}

void TTableElement::RowDestroyed(TTableRow* R) {
  std::erase(Header, R);
  std::erase(Body, R);
  RowCount = static_cast<int32_t>(Header.size() + Body.size());
  TableFlags.Include(tfNeedPrepare);
}

void TTableElement::ClearModel() {
  // A row names the one table whose lists hold it, so that its freeing
  // reaches that table and no other.
  for (TTableRow* r : Header)
    if (r->Table == this) r->Table = nullptr;
  for (TTableRow* r : Body)
    if (r->Table == this) r->Table = nullptr;
  Header.clear();
  Body.clear();
  TBodies.clear();
  THead = TFoot = nullptr;
  TableFlags = {};
  RowCount = 0;
  ColDescCount = 0;
  ColDesc.clear();
}

void TTableElement::AddRow(TTableRow* R, std::vector<TTableRow*>& List) {
  // A row moved here from another table leaves that table's lists: freed
  // later, it reports only to this one.
  if (R->Table && R->Table != this) R->Table->RowDestroyed(R);
  R->Row = RowCount++;
  R->Table = this;
  List.push_back(R);
}

void TTableElement::AddRowsOf(TElement* Group, std::vector<TTableRow*>& List) {
  for (THtNode* n : *Group->Nodes())
    if (auto* r = ObjectAs<TTableRow>(n); r && DisplayOf(r) == dsTableRow) AddRow(r, List);
}

void TTableElement::AddColDesc(TElement* Col) {
  int32_t span = 1;
  if (!TableAttrInt(Col->GetAttribute(u"span"), span)) span = 1;
  // More descriptors than the grid can have columns describe nothing.
  for (int i = 0; i < span && ColDescCount < kMaxTableColumns - 1; ++i) {
    ColDesc.push_back(Col);
    ++ColDescCount;
  }
}

void TTableElement::CollectColDesc() {
  ColDesc.clear();
  ColDescCount = 0;
  for (THtNode* n : *Nodes()) {
    auto* e = ObjectAs<TElement>(n);
    if (!e) continue;
    if (IsTag(e, u"col")) {
      AddColDesc(e);
    } else if (IsTag(e, u"colgroup")) {
      for (THtNode* c : *e->Nodes())
        if (auto* ce = ObjectAs<TElement>(c); ce && IsTag(ce, u"col")) AddColDesc(ce);
    }
  }
}

void TTableElement::DropGoneParts() {
  // Only addresses are compared here: an element deleted since the model
  // was built must not be read.
  std::vector<const THtNode*> kids;
  if (THtNodeList* l = ChildNodeList()) {
    kids.reserve(static_cast<size_t>(l->Count()));
    for (THtNode* n : *l) kids.push_back(n);
  }
  std::sort(kids.begin(), kids.end());
  auto child = [&](const TElement* E) { return std::binary_search(kids.begin(), kids.end(), E); };
  if (THead && !child(THead)) THead = nullptr;
  if (TFoot && !child(TFoot)) TFoot = nullptr;
  const bool hadBody = !TBodies.empty();
  std::erase_if(TBodies, [&](TElement* G) { return !child(G); });
  // Prepare gives every table a tbody, as reading it back does: a table
  // whose last tbody went (moved into the half split off it) is prepared
  // again by its style pass.
  if (hadBody && TBodies.empty()) TableFlags.Include(tfNeedPrepare);
  if (Caption && !child(Caption)) {
    // A caption found inside the head or the first body.
    TElement* g = THead ? THead : (TBodies.empty() ? nullptr : TBodies.front());
    bool found = false;
    if (THtNodeList* l = g ? g->ChildNodeList() : nullptr)
      for (THtNode* n : *l) found = found || n == Caption;
    if (!found) Caption = nullptr;
  }
  CollectColDesc();
  if (Columns)
    for (int i = 0; i < Columns->Count(); ++i)
      Columns->Cols[static_cast<size_t>(i)].ColDesc = i < ColDescCount ? ColDesc[static_cast<size_t>(i)] : nullptr;
}

void TTableElement::Prepare() {
  Prepared = true;
  Caption = nullptr;
  ClearModel();
  for (THtNode* n : *Nodes()) {
    auto* e = ObjectAs<TElement>(n);
    if (!e) continue;
    if (!Caption && IsTag(e, u"caption")) Caption = e;
    if (auto* r = ObjectAs<TTableRow>(e)) {
      if (DisplayOf(r) == dsTableRow) AddRow(r, Body);
    } else if (IsTag(e, u"thead")) {
      THead = e;
      AddRowsOf(e, Header);
    } else if (IsTag(e, u"tbody")) {
      TBodies.push_back(e);
      AddRowsOf(e, Body);
    } else if (IsTag(e, u"tfoot")) {
      TFoot = e;
      AddRowsOf(e, Body);
    }
  }
  CollectColDesc();
  // Header rows number first, whatever the position of the thead.
  int index = 0;
  for (TTableRow* r : Header) r->Row = index++;
  for (TTableRow* r : Body) r->Row = index++;
  if (!Caption)
    if (TElement* g = THead ? THead : (TBodies.empty() ? nullptr : TBodies.front()))
      for (THtNode* n : *g->Nodes())
        if (IsTag(n, u"caption")) {
          Caption = ObjectAs<TElement>(n);
          break;
        }
  if (TBodies.empty()) {
    auto* tb = static_cast<TElement*>(AddChild(TElement::StaticClass()));
    tb->SetTag(u"tbody");
    TBodies.push_back(tb);
    if (Document && Document->Styles) tb->CalcStyle(Document->Styles);
    if (Flags.Contains(efHasOutOfFlowElements)) tb->Flags.Include(efHasOutOfFlowElements);
    if (Flags.Contains(efHasFloatElements)) tb->Flags.Include(efHasFloatElements);
    MoveRowsInto(tb, Body);
    // The tbody is numbered after its rows: the document renumbers once
    // the style pass ends.
    if (Document) Document->NeedReindex = true;
  }
  BuildGrid();
}

void TTableElement::SetGridColCount(int Value) {
  if (Value >= kMaxTableColumns) throw Exception(u"Too many table columns");
  ColCount = Value;
}

void TTableElement::PlaceRow(TTableRow* R, int Index, std::vector<int32_t>& Counters) {
  R->Row = Index;
  int cur = -1;
  // Steps to the next column that no rowspan from above covers, counting
  // down the counters of the covered ones passed over; the caller grows
  // the grid.
  auto advance = [&] {
    ++cur;
    while (cur < ColCount && static_cast<size_t>(cur) < Counters.size() && Counters[static_cast<size_t>(cur)] > 0) {
      --Counters[static_cast<size_t>(cur)];
      ++cur;
    }
  };
  bool full = false;
  for (THtNode* n : *R->Nodes()) {
    auto* c = ObjectAs<TTableCell>(n);
    if (!c) continue;
    if (DisplayOf(c) == dsNone) {
      // An undisplayed cell takes no column: it stays off the grid (its
      // column from an earlier pass could lie beyond the grid now).
      c->Col = -1;
      continue;
    }
    c->Row = Index;
    c->RowSpan = c->GetRowSpan();
    if (!full) advance();
    if (full || cur >= kMaxTableColumns - 1) {
      // No room for another column: the cell, and the rest of the row,
      // stay off the grid.
      c->Col = -1;
      full = true;
      continue;
    }
    if (cur >= ColCount) ColCount = cur + 1;
    c->Col = static_cast<int16_t>(cur);
    const int last = std::min(cur + c->ColSpan - 1, kMaxTableColumns - 2);
    if (last >= 0 && Counters.size() <= static_cast<size_t>(last)) Counters.resize(static_cast<size_t>(last) + 1, 0);
    for (int k = cur; k <= last; ++k) Counters[static_cast<size_t>(k)] = c->RowSpan - 1;
    cur += c->ColSpan - 1;
    // A span past the grid widens it only where col elements describe the
    // columns; elsewhere later passes clip it.
    if (cur >= ColCount && cur < ColDescCount) ColCount = cur + 1;
    if (c->ColSpan > 1) TableFlags.Include(tfHasColspans);
    if (c->RowSpan > 1) TableFlags.Include(tfHasRowspans);
  }
  if (ColCount < ColDescCount) ColCount = ColDescCount;
  if (!full && cur < ColCount - 1) advance();
}

void TTableElement::BuildGrid() {
  // The rowspans still open per column, as far as a cell reached: every
  // style pass builds the grid again, and a count per possible column was
  // a block of 8 KB each time for a table of a few columns.
  std::vector<int32_t> counters;
  ColCount = 0;
  int index = 0;
  for (TTableRow* r : Header) PlaceRow(r, index++, counters);
  for (TTableRow* r : Body) PlaceRow(r, index++, counters);
  HT_ASSERT(ColCount < kMaxTableColumns, "httables");
}

void TTableElement::SetInnerHTML(const String& Value) {
  ClearModel();
  TElement::SetInnerHTML(Value);
  Prepare();
}

void TTableElement::SetOuterHTML(const String& Value) {
  TElement::SetOuterHTML(Value);
  Prepare();
}

void TTableElement::FastInnerHTML(TFastString& FS) {
  DropGoneParts();
  if (RowsReordered && !TBodies.empty()) {
    // The rows move, not copies: the tree takes the order it is written in.
    TElement* first = TBodies.front();
    const std::vector<TTableRow*> rows = Body;
    for (TTableRow* r : rows)
      if (r->HasAsParent(this)) first->Add(r);
  }
  TElement::FastInnerHTML(FS);
}

void TTableElement::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  int32_t v = 0;
  if (Param == u"cellspacing") {
    AddVirtualCSS2(u"border-spacing", String(Value) + u"px");
  } else if (Param == u"cellpadding") {
    if (TableAttrInt(Value, v)) CellPadding = v;
  } else if (Param == u"border") {
    if (Value == u"0") return;
    // The parser gives an attribute written without a value its own name.
    if (Value.empty() || Value == u"border")
      v = 1;
    else if (!TableAttrInt(Value, v))
      return;
    CellBorderWidth = v;
    AddVirtualCSS2(u"border-width", IntToStr(v) + u"px");
    AddVirtualCSS2(u"border-style", u"solid");
  } else if (Param == u"bordercolor") {
    AddVirtualCSS2(u"border-color", Value);
  } else if (Param == u"bgcolor") {
    AddVirtualCSS2(u"background-color", Value);
  }
}

bool TTableElement::CalcStyle(TCSSStyleSheet* Styles) {
  DropGoneParts();
  const bool result = TElement::CalcStyle(Styles);
  if (KeepsCollapsedBorders()) RestoreCollapsedBorders();
  if (!Prepared)
    Prepare();
  else if (RowCount > 0)
    BuildGrid();
  if (FStyle && FStyle->fDisplay != dsTable && FStyle->fDisplay != dsInlineTable) Flags.Include(efHasBackground);
  if (!Collapsed && CellBorderWidth > 0) BorderWidth = CellBorderWidth;
  PageFirstRow = 0;
  PageFirstHeaderRow = 0;
  PageDrawnRow = -1;
  PageDrawnHeaderRow = -1;
  auto group = [](TElement* G) {
    if (G && G->FStyle && G->OwnsStyle()) G->FStyle->fDisplay = dsTableRowGroup;
  };
  group(THead);
  for (TElement* g : TBodies) group(g);
  group(TFoot);
  if (TableFlags.Contains(tfNeedPrepare)) {
    Prepare();
    TableFlags.Exclude(tfNeedPrepare);
  }
  return result;
}

}  // namespace ht
