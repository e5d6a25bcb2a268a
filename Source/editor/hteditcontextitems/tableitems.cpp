/*
 * Inserts tables through a hover grid, edits their properties, and merges or aligns selected
 * cells. Resting on a grid cell puts a real table into the document as a preview; moving on
 * resizes or rebuilds it, and a click on the cell commits it. The property controls write into the
 * Current fields, which ApplyTableProperties puts on the target table and UpdatePropertyChecks
 * shows as marks. EditorElement is the table being edited and FAddedTable the one the picker
 * inserted; when they differ, the user selected the table and the grid must not replace it.
 */
#include "editor/hteditcontextitems/tableitems.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/attributes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

template <class T>
using TCellItemClassOf = THtEditContextItemClassOf<T, THtEditContextCellItemClass>;

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextAddTable, THtEditContextHTMLItemClassOf<THtEditContextAddTable>, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextAddTableList, THtEditContextHTMLItemClassOf<THtEditContextAddTableList>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextMergeCells, TCellItemClassOf<THtEditContextMergeCells>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextCellAlignItem, THtEditContextCellItemClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignTop, TCellItemClassOf<THtEditContexAlignTop>, THtEditContextCellAlignItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignMiddle, TCellItemClassOf<THtEditContexAlignMiddle>, THtEditContextCellAlignItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignBottom, TCellItemClassOf<THtEditContexAlignBottom>, THtEditContextCellAlignItem)

bool THtEditContextCellItemClass::IsApplicable(const TObject* E, bool) const {
  const auto* editor = ObjectAs<THtmlEditor>(E);
  const TDocSelection* sel = editor ? editor->Selection() : nullptr;
  // Offered only while whole cells are selected, since merging and vertical alignment act on
  // cells.
  return sel && sel->CellMode;
}

String THtEditContextMergeCells::Render() {
  Id = u"mergecells";
  return Format(u"<div id=\"mergecells\" class=\"ecbutton fade\" title=\"%s\">", {Translate(u"Merge Cells")}) +
         u"<span style=\"font-size: 18px; line-height: 16px; color: darkorange;\">&#9869;</span></div>";
}

void THtEditContextMergeCells::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->MergeSelectedCells();
}

// Id, glyph and alignment come from AlignId, Glyph and Alignment, so this one body serves the top,
// middle and bottom buttons.
String THtEditContextCellAlignItem::Render() {
  Id = AlignId();
  return u"<div id=\"" + Id + u"\" class=\"ecbutton fade\" style=\"color:#668\">" + Glyph() + u"</div>";
}

void THtEditContextCellAlignItem::UpdateState() {
  THtmlEditor* ed = Editor();
  // Without an editor the button shows as inactive.
  SetActive(ed && ed->TextStyle.VAlign() == Alignment());
}

void THtEditContextCellAlignItem::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->TextStyle.SetVAlign(Alignment());
}


// --- the grid picker ---

TTableCell* PickerCell(TElement* Sender, int& Col, int& Row) {
  // Accepts only cells of the table with the id "main", so cells of the layout table around it or
  // of other tables are turned down. Col and Row count from zero and are left untouched when the
  // result is null.
  auto* cell = ObjectAs<TTableCell>(Sender);
  if (!cell) return nullptr;
  TTableElement* t = cell->Table();
  if (!t || t->GetAttribute(u"id") != u"main" || !cell->OnGrid()) return nullptr;
  // The picker offers 10 columns by 8 rows, whatever a damaged grid holds.
  Col = std::clamp<int>(cell->Col, 0, 9);
  Row = std::clamp<int>(cell->Row, 0, 7);
  return cell;
}

namespace {

// One row of ten cells, which Render repeats eight times. The ids therefore recur in each row, and
// PickerCell goes by the cell's column and row instead.
const char16_t kGridRow[] =
    u"<tr><td id=\"1\"/><td id=\"2\"/><td id=\"3\"/><td id=\"4\"/><td id=\"5\"/><td id=\"6\"/><td id=\"7\"/>"
    u"<td id=\"8\"/><td id=\"9\"/><td id=\"10\"/></tr>";

// A format string: the three placeholders take the lighter, plain and darker button colours of the
// gradient, and literal percent signs are doubled. The :checked rules draw the marks that
// SetChecked sets.
const char16_t kControlSheet[] =
    u".x {border: dotted silver 1px; width:20px; color: gray; height: 20px; position: absolute;}.x:hover, .lt:hover, "
    u".ma:hover, .mx:hover {background: #ffea70; border-color: darkorange; color: darkorange!important}.x:active, "
    u".lt:active, .ma:active {background: #ffef90; }.ma {position: absolute; border: solid btnface 1px; color: "
    u"gray}.mx {position: absolute; color: btntext; background: graytext} .mx div {padding: 1px}.b {border: solid "
    u"btnface 1px; background: window; color: gray}.lt {width: 60px; height: 10px; position: absolute; border-left: "
    u"none; border-top: none; border-right: none; border-color: silver; border-width: 1px;}.s  {box-shadow: 0 0 1 "
    u"#ccc}.w {height: 14px; font-size: 10px; border: solid btnface 1px; text-align: center; padding: 2px 0px 0px "
    u"0px}.x, .ma, .mx {background: linear-gradient(to bottom, %s, %s 50%%, %s 100%%); }#left {border-left: solid "
    u"silver 2px;}#top {border-top: solid silver 2px;}#right {border-right: solid silver 2px;}#bottom "
    u"{border-bottom: solid silver 2px;}#all:checked {border: solid darkorange 2px}#none:checked {border: dotted "
    u"darkorange 1px}#left:checked {border-left: solid darkorange 2px;}#top:checked {border-top: solid darkorange "
    u"2px;}#right:checked {border-right: solid darkorange 2px;}#bottom:checked {border-bottom: solid darkorange "
    u"2px;}.lt:checked {border-color: darkorange}.ma:checked, .mx:checked, .mx:checked div, .w:checked "
    u"{border-color: darkorange; color: darkorange}";

// The controls carry their values as attributes: w is the line width, p the padding, m the spacing
// and ww the table width in percent, with 0 for automatic. OnSubmenuClick reads them and
// UpdatePropertyChecks compares the first three with the current values. This text does not pass
// through Format, so its percent signs stay single.
const char16_t kProperties[] =
    u"<div id=\"tableborder\" style=\"position:absolute; width:190px\">"
    u"<div id=\"s0\" ls=\"2\" w=\"0\" class=\"lt\" style=\"border-bottom-style: dotted; left: 122px; top: 5px;\"></div>"
    u"<div id=\"s1\" ls=\"2\" w=\"1\" class=\"lt\" style=\"border-bottom-style: solid; left: 122px; top: 20px;\"></div>"
    u"<div id=\"s2\" ls=\"2\" w=\"2\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 2px; left: 122px; "
    u"top: 35px;\"></div>"
    u"<div id=\"s3\" ls=\"2\" w=\"3\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 3px; left: 122px; "
    u"top: 50px;\"></div>"
    u"<div id=\"s4\" ls=\"2\" w=\"4\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 4px; left: 122px; "
    u"top: 65px;\"></div>"
    u"<div id=\"s5\" ls=\"2\" w=\"5\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 5px; left: 122px; "
    u"top: 80px;\"></div>"
    u"<div id=w50 class=\"x s w\" ww=\"50\" style=\"left: 10px; top: 10px; width: 50px;\">50%</div>"
    u"<div id=w75 class=\"x s w\" ww=\"75\" style=\"left: 10px; top: 35px; width: 75px;\">75%</div>"
    u"<div id=w100 class=\"x s w\" ww=\"100\" style=\"left: 10px; top: 60px; width: 100px;\">100%</div>"
    u"<div id=wauto class=\"x s w\" ww=\"0\" style=\"left: 10px; top: 85px; width: 70px;\">Auto</div>"
    u"<div id=\"m1\" p=\"0\" class=\"ma\" style=\"padding: 0px 2px; left: 11px; top: 126px;\">A</div>"
    u"<div id=\"m2\" p=\"2\" class=\"ma\" style=\"padding: 1px 3px; left: 34px; top: 124px;\">A</div>"
    u"<div id=\"m3\" p=\"5\" class=\"ma\" style=\"padding: 3px 5px; left: 60px; top: 120px;\">A</div>"
    u"<div id=\"m4\" p=\"8\" class=\"ma\" style=\"padding: 5px 6px; left: 90px; top: 116px;\">A</div>"
    u"<div id=\"m5\" p=\"12\" class=\"ma\" style=\"padding: 8px 8px; left: 122px; top: 110px;\">A</div>"
    u"<div id=\"pp\" class=\"ma s\" style=\"color: gray; padding: 0px 6px; left: 159px; top: 112px; border: none; "
    u"border-radius: 9px; font-size: 18px\">+</div>"
    u"<div id=\"r1\" m=\"0\" class=\"mx\" style=\"left: 11px; top: 155px;\"><div class=\"b\" style=\"margin: "
    u"0px\">M</div></div>"
    u"<div id=\"r2\" m=\"2\" class=\"mx\" style=\"left: 34px; top: 153px;\"><div class=\"b\" style=\"margin: "
    u"2px\">M</div></div>"
    u"<div id=\"r2\" m=\"4\" class=\"mx\" style=\"left: 60px; top: 151px;\"><div class=\"b\" style=\"margin: "
    u"4px\">M</div></div>"
    u"<div id=\"r2\" m=\"6\" class=\"mx\" style=\"left: 89px; top: 149px;\"><div class=\"b\" style=\"margin: "
    u"6px\">M</div></div>"
    u"<div id=\"r2\" m=\"8\" class=\"mx\" style=\"left: 121px; top: 147px;\"><div class=\"b\" style=\"margin: "
    u"8px\">M</div></div>"
    u"<div id=\"mp\" class=\"ma s\" style=\"color: gray; padding: 0px 6px; left: 159px; top: 153px; border: none; "
    u"border-radius: 9px; font-size: 18px\">+</div>"
    u"</div>"
    u"<div style=\"border-left: solid btnface 1px; padding-left: 10px; position: absolute; left: 190px; top:0; "
    u"width: 200px; height: 190px;\"><%COLOR%></div>";

bool HasDisplay(TElement* E, std::initializer_list<TDisplayStyle> Displays) {
  // An element without a calculated style matches no display at all.
  if (!E || !E->FStyle) return false;
  const TDisplayStyle d = E->FStyle->Display();
  return std::find(Displays.begin(), Displays.end(), d) != Displays.end();
}

}  // namespace

String THtEditContextAddTableList::Render() {
  auto* owner = FOwner ? ObjectAs<THtEditContextAddTable>(FOwner->Parent()) : nullptr;
  const uint32_t base = ParseHtmlColor(u"btnface");
  String s = u"<style> body{font-size: 12pt; min-height: 192px;} #main td {width: 12px; height: 14px; border: solid "
             u"silver 1px;}\r\n #main td:hover {background: orange} \r\n #main td:checked {background: orange}\r\n"
             u".title {color: navy; text-align: center; font-size: 18px; font-family: 'Arial'; padding: 2px 3px; }";
  s += Format(kControlSheet, {ColorToHtml(LightenColor(base, 10)), ColorToHtml(base), ColorToHtml(DarkenColor(base, 10))});
  s += u"</style>\r\n";
  // The grid is offered only when there is no table to edit. For an existing table the submenu
  // holds just the property controls.
  const bool grid = !owner || !owner->Table();
  if (grid) {
    s += u"<table><tr><td><div class=\"title\" id=\"title\">1 x 1</div><table id=\"main\" cellspacing=\"2\" "
         u"style=\"border-collapse: separate\">";
    // The number of rows, like the ten cells in kGridRow, must agree with the limits in
    // PickerCell.
    for (int r = 0; r < 8; ++r) s += String(kGridRow) + u"\r\n";
    s += u"</table></td><td style=\"padding: 5px; position: relative; vertical-align: top;\">";
  }
  s += FastReplace(kProperties, u"<%COLOR%>", ColorPaletteHTML());
  if (grid) s += u"</td></tr></table>";
  return s;
}

void THtEditContextAddTableList::OnElementEnter(TElement* Sender) {
  int col = 0, row = 0;
  TTableCell* cell = PickerCell(Sender, col, row);
  THtDocument* d = Document();
  if (!cell || !d) return;
  // Column and row count from zero, so the cell at column 2, row 1 gives the title "3 x 2".
  if (TElement* title = FirstElementById(d, u"title")) title->SetInnerHTML(Format(u"%d x %d", {col + 1, row + 1}));
  TTableElement* grid = cell->Table();
  // Walks the grid in document order and stops at the first element outside it.
  for (TElement* e = grid->NextElement(); e && e->HasAsParent(grid); e = e->NextElement())
    if (auto* c = ObjectAs<TTableCell>(e); c && c->Table() == grid) {
      // Marks the rectangle from the top left corner to the cell under the pointer. Column 2 and
      // row 1 mark six cells, and cells outside lose their mark.
      SetChecked(c, c->Row <= row && c->Col <= col);
      // The style must be calculated again for the :checked rule to take effect or be dropped.
      c->SetStyleCalculated(false);
    }
  d->RecalcStyles();
  d->Recalc();
}

// --- the insert-table button ---

void THtEditContextAddTable::SetTable(TElement* E) {
  // Null is a valid target and means that no table is being edited; there is nothing to watch
  // then.
  if (E) WatchObject(E);
  EditorElement = E;
}

// More than a getter: it first drops either pointer whose table is no longer live in the editor,
// so callers should use it instead of reading EditorElement directly.
TElement* THtEditContextAddTable::Table() {
  THtmlEditor* ed = Editor();
  if (!LiveEditorElement(ed, EditorElement)) EditorElement = nullptr;
  if (!LiveEditorElement(ed, FAddedTable)) FAddedTable = nullptr;
  return EditorElement;
}

String THtEditContextAddTable::Render() {
  Id = u"addtable";
  // Must come before the title is chosen, since it decides whether there is a table and so whether
  // the button reads "Table properties" or "Insert table".
  UpdateState();
  String s = Format(u"<div id=\"addtable\" class=\"ecbutton down fade\" style=\"width:16px\" title=\"%s\">",
                    {Translate(Table() ? u"Table properties" : u"Insert table")});
  s += u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M-0.5,3 h13 "
       u"M-0.5,6 h13 M-0.5,9 h13 M-0.5,12 h12 M-0.5,15 h13 M0,3 v12 M4,3 v12 M8,3 v12 M12,3 v12 \"/></svg></div>";
  FSubmenuClass = THtEditContextAddTableList::StaticClass();
  FDefaultSubmenuWidth = 600;
  // Starting values for a table yet to be inserted. They also replace what UpdateState has just
  // read from a selected table; OnClick calls UpdateState again, which brings the real values
  // back.
  CurrentWidth = 100;
  CurrentPadding = 2;
  return s;
}

void THtEditContextAddTable::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  THtmlEditor* ed = Editor();
  TDocSelection* sel = ed ? ed->Selection() : nullptr;
  // Called for its side effect: FAddedTable must be cleared if its table has gone before it is
  // used below.
  Table();
  // A selection of whole cells takes precedence over the table just inserted. With neither, the
  // target becomes null and the Current fields keep their values.
  TElement* t = sel && sel->CellMode && !sel->Empty() ? sel->SelectedTable() : FAddedTable;
  SetTable(t);
  auto* table = ObjectAs<TTableElement>(t);
  if (!table) return;
  CurrentLineWidth = table->CellBorderWidth;
  CurrentPadding = table->CellPadding;
  CurrentSpacing = table->VCellSpacing;
  if (TBaseElementStyle* s = table->FStyle) {
    // The top border stands for all four sides here.
    CurrentColor = s->BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle);
    // CurrentWidth holds a percentage, 0 for automatic, or -1 for a width in another unit. A width
    // of 75% gives 75 and marks that control; 300 pixels give -1, which marks none and makes
    // ApplyTableProperties leave the width alone. The value is clamped before rounding so that it
    // fits an int.
    const TMeasure w = s->Width();
    if (w.GetAuto())
      CurrentWidth = 0;
    else if (w.FMUnit == muPercent)
      CurrentWidth = std::isfinite(w.FValue) ? static_cast<int>(std::lround(std::clamp(w.FValue, -1e6f, 1e6f))) : 0;
    else
      CurrentWidth = -1;
  }
}

void THtEditContextAddTable::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  // Forgets the table of an earlier opening, so that the button edits one only if its cells are
  // selected and otherwise offers the grid.
  FAddedTable = nullptr;
  UpdateState();
  THtEditContextLiveItem::OnClick(Sender, Button, Shift);
  if (SubmenuShown()) UpdatePropertyChecks();
}

void THtEditContextAddTable::SaveState() {
  // Dropped first, so that an early return cannot leave the snapshot of an earlier opening behind.
  FLastState.reset();
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc() || !PreviewAllowed()) return;
  TDocSelection* sel = ed->Selection();
  TElement* e = nullptr;
  if (sel && !sel->Empty() && sel->RealStartElement())
    e = sel->TopElement();
  else if (ed->Current())
    e = static_cast<TElement*>(ed->Current()->NearestBlockParent());
  if (!e) e = ed->Doc();
  // The parent is captured because InsertPreviewTable puts the table beside the block, as a child
  // of that parent. A snapshot of the block alone would not cover the new table.
  TakeSnapshot(e->Parent() ? e->Parent() : e);
}

bool THtEditContextAddTable::IsCommitClick(TElement* Sender) {
  int col = 0, row = 0;
  return PickerCell(Sender, col, row) != nullptr;
}

void THtEditContextAddTable::HideSubmenu() {
  if (FLastState) {
    // Property clicks on a table the user selected are kept: the snapshot
    // of the opening becomes their one undo step.
    if (FPropertiesChanged && !FDocumentChanged) CommitPreview();
    // A snapshot still held at this point was not committed, so the table it belongs to is no
    // longer kept as the target.
    if (FLastState) EditorElement = nullptr;
  }
  FPropertiesChanged = false;
  FAddedTable = nullptr;
  THtEditContextLiveItem::HideSubmenu();
}

bool THtEditContextAddTable::HandleColorClick(TElement* Sender) {
  const String id = Sender->GetAttribute(u"id");
  if (id == u"c") {
    CurrentColor = Sender->BackgroundColor();
  } else if (id == u"auto") {
    CurrentColor = 0xFF000000;
  } else if (id == u"other") {
    // The dialog works on a copy, so cancelling it keeps the current colour. The click still
    // counts as handled.
    uint32_t c = CurrentColor;
    if (ShowColorDialog(c)) CurrentColor = c;
  } else {
    return false;
  }
  return true;
}

void THtEditContextAddTable::OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  if (!Sender) return;
  // Worked out before anything is applied. Changes to a selected table are noted in
  // FPropertiesChanged for HideSubmenu to commit, while a table from the picker is covered by
  // FDocumentChanged.
  const bool selectedTable = Table() && EditorElement != FAddedTable;
  if (HandleColorClick(Sender)) {
    ApplyTableProperties();
    if (selectedTable) FPropertiesChanged = true;
    return;
  }
  // Grid cells and elements without an id are no property controls and go to the base class.
  if (Sender->GetAttribute(u"id").empty() || ObjectAs<TTableCell>(Sender)) {
    THtEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
    return;
  }
  // Clicking a marked control leaves the values as they are, though they are applied once more
  // below.
  if (!IsChecked(Sender)) {
    int v = 0;
    if (IntAttribute(Sender, u"w", v)) CurrentLineWidth = std::max(0, v);
    if (IntAttribute(Sender, u"p", v)) CurrentPadding = std::max(0, v);
    if (IntAttribute(Sender, u"m", v)) CurrentSpacing = std::max(0, v);
    const String id = Sender->GetAttribute(u"id");
    // The plus controls go up in steps of 2 and can reach values no control stands for: padding 5
    // becomes 7, and then no padding control is marked.
    if (id == u"pp") CurrentPadding += 2;
    if (id == u"mp") CurrentSpacing += 2;
    if (IntAttribute(Sender, u"ww", v)) CurrentWidth = v;
  }
  if (SubmenuShown()) UpdatePropertyChecks();
  ApplyTableProperties();
  if (selectedTable) FPropertiesChanged = true;
}

void THtEditContextAddTable::ApplyTableProperties() {
  auto* t = ObjectAs<TTableElement>(Table());
  THtmlEditor* ed = Editor();
  if (!t || !ed) return;
  // Declarations that go into the inline style without being written into
  // the style attribute; added last, as the attribute is rewritten from the
  // whole inline style by the steps that write it.
  String applied;
  // Zero removes the width, a positive value is written as a percentage, so 75 becomes "75%", and
  // a negative one falls through both branches, which keeps a width given in another unit.
  if (CurrentWidth == 0) {
    t->SetAttribute(u"width", u"");
    t->ClearCSS(u"width", false);
  } else if (CurrentWidth > 0) {
    const String w = IntToStr(CurrentWidth) + u"%";
    t->SetAttribute(u"width", w);
    t->ParseAttribute(u"width", w);
    applied += u"table-layout:auto;";
  }
  // Space between cells shows only while their borders are separate, so a spacing of 0 collapses
  // them and any other value separates them.
  if (CurrentSpacing == 0)
    t->AddCSS(u"border-collapse: collapse", true);
  else
    applied += u"border-collapse: separate;";
  const String spacing = IntToStr(CurrentSpacing), padding = IntToStr(CurrentPadding);
  // Spacing and padding are written even when they are 0, unlike the border, whose attribute is
  // removed in that case.
  t->SetAttribute(u"cellspacing", spacing);
  t->ParseAttribute(u"cellspacing", spacing);
  t->SetAttribute(u"cellpadding", padding);
  t->ParseAttribute(u"cellpadding", padding);
  if (CurrentLineWidth != 0) {
    const String w = IntToStr(CurrentLineWidth);
    t->SetAttribute(u"border", w);
    t->ParseAttribute(u"border", w);
  } else {
    // No border means taking away the attribute and the declarations alike, since either could
    // still draw one. The two fields are zeroed directly, and UpdateState later reads
    // CellBorderWidth back as the current line width.
    if (THtAttributes* a = t->Attributes()) a->ClearAttr(u"border");
    for (const char16_t* p : {u"border", u"border-style", u"border-width"}) t->ClearCSS(p, false);
    t->BorderWidth = 0;
    t->CellBorderWidth = 0;
  }
  const String color = ColorToHtml(CurrentColor);
  t->SetAttribute(u"bordercolor", color);
  t->AddCSS(u"border-color: " + color, true);
  if (!applied.empty()) t->AddCSS(applied, false);
  ed->Refresh(true);
}

void THtEditContextAddTable::UpdatePropertyChecks() {
  THtDocument* d = FSubmenu ? FSubmenu->Document() : nullptr;
  if (!d) return;
  struct TWidth {
    const char16_t* Id;
    int Value;
  };
  // SetChecked reports a mark that changed and leaves that element to be
  // styled again.
  bool changed = false;
  // A CurrentWidth of -1 equals none of these values, so all four marks are cleared.
  for (const TWidth& w : {TWidth{u"w50", 50}, TWidth{u"w75", 75}, TWidth{u"w100", 100}, TWidth{u"wauto", 0}})
    changed |= SetChecked(FirstElementById(d, w.Id), CurrentWidth == w.Value);
  // These controls are told apart by the attribute they carry, not by id. The plus controls have
  // none of the three and are passed over.
  if (TElement* box = FirstElementById(d, u"tableborder"))
    for (THtNode* n = box->GetNode(0); n; n = n->NextSibling()) {
      auto* c = ObjectAs<TElement>(n);
      if (!c) continue;
      if (c->HasAttribute(u"w"))
        changed |= SetChecked(c, c->GetAttribute(u"w") == IntToStr(CurrentLineWidth));
      else if (c->HasAttribute(u"p"))
        changed |= SetChecked(c, c->GetAttribute(u"p") == IntToStr(CurrentPadding));
      else if (c->HasAttribute(u"m"))
        changed |= SetChecked(c, c->GetAttribute(u"m") == IntToStr(CurrentSpacing));
    }
  // The submenu is laid out again only when a mark really changed.
  if (changed) RelayOutMarks(d);
}

TElement* THtEditContextAddTable::TableAnchor() {
  THtmlEditor* ed = Editor();
  TElement* current = ed ? ed->Current() : nullptr;
  if (!current || !InEditorDocument(ed, current)) return nullptr;
  TElement* b = static_cast<TElement*>(current->NearestBlockParent());
  // A table cannot be put directly beside a row or row group, so no preview is made there.
  if (!b || HasDisplay(b, {dsTableRow, dsTableRowGroup, dsTable})) return nullptr;
  // A table goes inside the body and inside a cell, never beside them: text
  // standing straight in either takes the table's place itself.
  THtDocument* doc = ed->Doc();
  // For text standing straight in a cell, the nearest block is the cell itself. The anchor then
  // becomes the text, and the new table lands inside the cell.
  if (b == doc || b == doc->Body() || !b->Parent() || HasDisplay(b, {dsTableCell})) b = current;
  // Tested again because the current element may itself be the body or have no parent, which
  // leaves no place to insert beside it.
  if (b == doc || b == doc->Body() || !b->Parent()) return nullptr;
  return b;
}

void THtEditContextAddTable::InsertPreviewTable(int Cols, int Rows) {
  THtmlEditor* ed = Editor();
  TElement* b = TableAnchor();
  if (!b) return;
  THtDocument* doc = ed->Doc();
  auto* table = ObjectAs<TTableElement>(doc->CreateElement(u"table"));
  if (!table) return;
  // The table goes in before the block, and the block then moves into the first cell, so the table
  // takes its place and the user's text is kept.
  b->Parent()->InsertBefore(b, table);
  String rows;
  for (int r = 0; r < Rows; ++r) {
    rows += u"<tr>";
    for (int c = 0; c < Cols; ++c) rows += u"<td>&nbsp;</td>";
    rows += u"</tr>";
  }
  table->SetInnerHTML(rows);
  // With a fixed layout and no widths on the cells, the columns share the full width equally.
  table->AddCSS(u"width: 100%; table-layout: fixed", true);
  TElement* first = nullptr;
  // The parsed rows may stand inside a row group, so the first cell is searched for in document
  // order instead of being taken by position.
  for (TElement* e = table->NextElement(); e && e->HasAsParent(table); e = e->NextElement())
    if (e->Tag() == u"td") {
      first = e;
      break;
    }
  if (first) {
    // The cell's own placeholder: it stays only while the cell would
    // otherwise be empty, so the first typed character replaces it.
    THtNode* own = first->Count() == 1 ? (*first->Nodes())[0] : nullptr;
    // Has to be found out before the block is moved and its children are taken out of it.
    const bool empty = b->Count() == 0 || (b->Count() == 1 && IsNbspContent((*b->Nodes())[0]));
    first->InsertAfter(nullptr, b);
    // Paragraphs, headings and list items are dissolved, so that their content stands straight in
    // the cell. Blocks with other tags, such as a div, stay whole inside it.
    const String& tag = b->Tag();
    if (tag == u"p" || tag == u"h1" || tag == u"h2" || tag == u"h3" || tag == u"h4" || tag == u"h5" || tag == u"li") {
      // An empty paragraph brings nothing but a second placeholder.
      if (!empty) b->MoveChildrentoParent(true);
      first->DeleteChild(b);
    }
    if (own && IsPlaceholder(own) && first->Count() > 1) first->DeleteChild(static_cast<TElement*>(own));
    // Dissolving the block may have removed the element that held the caret. The caret then goes
    // to the first text of the cell.
    if (!InDocument(ed->Current(), doc))
      if (auto* t = ObjectAs<TTextElement>(first->Count() > 0 ? (*first->Nodes())[0] : nullptr))
        ed->CarettoElement(t, 1, true, false);
  }
  // Setting both pointers to the same table marks it as the picker's own, which
  // OnSubmenuElementEnter may resize or replace.
  SetTable(table);
  FAddedTable = table;
  if (table->FStyle) table->FStyle->ApplyPseudoClass(pcHover, true);
  ApplyTableProperties();
  // Both flags are needed: the first lets the next grid cell undo this table, the second marks the
  // document as changed.
  NeedRestore = true;
  FDocumentChanged = true;
}

void THtEditContextAddTable::OnSubmenuElementEnter(TElement* Sender) {
  THtEditContextLiveItem::OnSubmenuElementEnter(Sender);
  int col = 0, row = 0;
  if (!PickerCell(Sender, col, row)) return;
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc() || !PreviewAllowed()) return;
  // With the same number of columns only the rows are adjusted: going from 3 x 2 to 3 x 4 keeps
  // the preview table and sets its row count to 4.
  if (auto* t = ObjectAs<TTableElement>(Table()); t && t == FAddedTable && t->ColCount == col + 1) {
    t->SetRowCount(row + 1);
    ed->RefreshLaidOut(true);
    return;
  }
  // Another number of columns: the preview is made again rather than
  // widened, since an inserted column declares a width of its own and the
  // picked table's columns are to stay equal.
  if (NeedRestore && FLastState) {
    // Restoring takes the preview table out again, so both pointers are cleared with it. Table()
    // is then null below, and a new preview can be inserted.
    ed->History->RestoreState(FLastState.get(), false);
    NeedRestore = false;
    FDocumentChanged = false;
    EditorElement = nullptr;
    FAddedTable = nullptr;
  }
  if (Table()) return;  // a selected table is edited, never replaced
  InsertPreviewTable(col + 1, row + 1);
}

}  // namespace ht
