/*
 * Supplies toolbar items for columns, text case, footnotes and the format painter. The last two
 * act at once on a click, while columns and text case open a list whose entries are previewed in
 * the document as the pointer enters them. A preview changes the real document, so both rely on a
 * saved state in FLastState and on FDocumentChanged to get back. A click on a columns entry goes
 * back to that state, records the change for undo and applies the entry again. The lists only draw
 * the choices, with the number to apply stored in an attribute.
 */
#include "editor/hteditcontextitems/columnitems.h"

#include <cmath>

#include "base/format.h"
#include "base/numconv.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/history.h"
#include "framework/forms.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"

namespace ht {

// These aliases also keep commas between template arguments out of HT_IMPLEMENT_CLASS, since the
// preprocessor would take such a comma as the end of a macro argument.
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

using TColumnsClassOf = THtEditContextItemClassOf<THtEditContextColumns, THtEditContextColumnsClass>;
HT_IMPLEMENT_CLASS(THtEditContextColumns, TColumnsClassOf,
                   THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextColumnList, THtEditContextHTMLItemClassOf<THtEditContextColumnList>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextTextCase, THtEditContextHTMLItemClassOf<THtEditContextTextCase>, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextTextCaseList, THtEditContextHTMLItemClassOf<THtEditContextTextCaseList>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextFootnote, THtEditContextHTMLItemClassOf<THtEditContextFootnote>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexFormatPainter, THtEditContextHTMLItemClassOf<THtEditContexFormatPainter>,
                   THtEditContextHTMLItem)

String THtEditContextFootnote::Render() {
  Id = u"footnote";
  return Format(u"<div id=\"footnote\" class=\"ecbutton fade\" style=\"min-width: 20px;\" title=\"%s\">",
                {Translate(u"Insert footnote")}) +
         u"AB<sup style=\"color:red\">1</sup></div>";
}

void THtEditContextFootnote::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed) return;
  // The one empty entry matches the one prompt. Cancelling inserts nothing, but a confirmed empty
  // text is still passed on.
  std::vector<String> values{String()};
  if (!InputQuery(Translate(u"Insert footnote"), {Translate(u"Footnote text:")}, values)) return;
  ed->InsertFootnote(values.empty() ? String() : values[0]);
}

String THtEditContexFormatPainter::Render() {
  Id = u"formatpainter";
  return Format(u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"%s\">",
                {Translate(u"Format painter")}) +
         u"<svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">"
         u"<path fill=\"#754c29\" d=\"M33 40h6v20a3 3 0 0 1-6 0z\"/>"
         u"<path fill=\"#dfd070\" d=\"M18 14h36a2 2 0 0 1 2 2v18a2 2 0 0 1-2 2H18a2 2 0 0 1-2-2V16a2 2 0 0 1 2-2z\"/>"
         u"<g transform=\"matrix(.707 -.707 .707 .707 0 0)\">"
         u"<rect fill=\"#f1f3a4\" x=\"6\" y=\"34\" width=\"14\" height=\"3\"/>"
         u"<rect fill=\"#e1e3a4\" x=\"6\" y=\"39\" width=\"14\" height=\"3\"/>"
         u"<rect fill=\"#fcfeb0\" x=\"6\" y=\"44\" width=\"14\" height=\"3\"/></g>"
         u"<circle fill=\"#f1f2f2\" cx=\"36\" cy=\"56\" r=\"1.5\"/>"
         u"</svg></div>";
}

void THtEditContexFormatPainter::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->GetFormatFromSelection();
}

// --- columns ---

namespace {

// The column count and the rule width of the caret's block (0 and 0 without).
void ColumnValues(THtmlEditor* Ed, int& N, int& W) {
  // Without a caret block both stay 0. No column tile has the number 0, so none is marked, whereas
  // the tile for no rule does and is marked.
  N = 0;
  W = 0;
  TElement* b = CaretBlock(Ed);
  if (!b || !b->FStyle) return;
  N = b->FStyle->ColumnCount();
  W = b->FStyle->ColumnRule().Width.ToIntPixels();
}

// Entry i draws i + 1 columns, so the order must follow the numbers that Render writes into the
// tiles.
const char16_t* const kColumnPaths[4] = {
    u"M0,3 h32 M0,7 h32 M0,11 h32 M0,15 h32 M0,19 h32 M0,23 h32 M0,27 h32",
    u"M0,3 h14 M18,3 h14 M0,7 h14 M18,7 h14 M0,11 h14 M18,11 h14 M0,15 h14 M18,15 h14 M0,19 h14 M18,19 h14 M0,23 h14 "
    u"M18,23 h14 M0,27 h14 M18,27 h14",
    u"M0,3 h9 M12,3 h9 M23,3 h9 M0,7 h9 M12,7 h9 M23,7 h9 M0,11 h9 M12,11 h9 M23,11 h9 M0,15 h9 M12,15 h9 M23,15 h9 "
    u"M0,19 h9 M12,19 h9 M23,19 h9 M0,23 h9 M12,23 h9 M23,23 h9 M0,27 h9 M12,27 h9 M23,27 h9",
    u"M0,3 h6 M8,3 h6 M16,3 h6 M24,3 h6 M0,7 h6 M8,7 h6 M16,7 h6 M24,7 h6 M0,11 h6 M8,11 h6 M16,11 h6 M24,11 h6 M0,15 "
    u"h6 M8,15 h6 M16,15 h6 M24,15 h6 M0,19 h6 M8,19 h6 M16,19 h6 M24,19 h6 M0,23 h6 M8,23 h6 M16,23 h6 M24,23 h6 "
    u"M0,27 h6 M8,27 h6 M16,27 h6 M24,27 h6"};

// The index is the rule's width in pixels. Entry 0 stands for no rule and is drawn as a dashed
// line.
const char16_t* const kRuleLines[4] = {u"<path stroke=\"gray\" stroke-dasharray=\"3.3\" d=\"M16,0 v30\"/>",
                                       u"<path stroke=\"gray\" stroke-width=\"1\" d=\"M16,0 v30\"/>",
                                       u"<path stroke=\"gray\" stroke-width=\"2\" d=\"M16,0 v30\"/>",
                                       u"<path stroke=\"gray\" stroke-width=\"3\" d=\"M16,0 v30\"/>"};

const char16_t* ListClass(bool Active) { return Active ? u"eclistbox fade active" : u"eclistbox fade"; }

}  // namespace

// Adds one condition to the inherited test: the item is not offered while whole table cells are
// selected. An editor without a selection object still qualifies.
bool THtEditContextColumnsClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  if (!THtEditContextHTMLItemClass::IsApplicable(E, AllowCollapse)) return false;
  const auto* editor = ObjectAs<THtmlEditor>(E);
  const TDocSelection* sel = editor ? editor->Selection() : nullptr;
  return !(sel && sel->CellMode);
}

String THtEditContextColumns::Render() {
  Id = u"columns";
  FSubmenuClass = THtEditContextColumnList::StaticClass();
  FDefaultSubmenuWidth = 300;
  return Format(u"<div id=\"columns\" style=\"min-width:18px\" class=\"ecbutton down fade\" title=\"%s\">",
                {Translate(u"Columns")}) +
         u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h6 "
         u"M8,3 h6 M0,6 h6 M8,6 h6 M0,9 h6 M8,9 h6 M0,12 h6 M8,12 h6 M0,15 h6 M8,15 h6 \"/></svg></div>";
}

String THtEditContextColumnList::Render() {
  int n = 0, w = 0;
  ColumnValues(Editor(), n, w);
  String s;
  // Columns count from 1 and rule widths from 0. For a block with 2 columns and a 1px rule, the
  // second tile of each row is active.
  for (int i = 0; i < 4; ++i)
    s += Format(u"<div id=\"colitem\" class=\"%s\" style=\"border: none\" columns=\"%s\"><svg "
                u"shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path stroke=\"windowtext\" "
                u"d=\"%s\"/></svg></div>",
                {ListClass(i + 1 == n), IntToStr(i + 1), kColumnPaths[i]});
  s += u"<br>";
  for (int i = 0; i < 4; ++i)
    s += Format(u"<div id=\"lineitem\" class=\"%s\" style=\"border: none\" line=\"%s\"><svg "
                u"shape-rendering=\"crispEdges\" width=\"32\" height=\"32\">%s\"</svg></div>",
                {ListClass(i == w), IntToStr(i), kRuleLines[i]});
  return s;
}

// Moves the active class between the existing tiles, using the same numbers as Render. Without a
// caret block the tiles keep the marks they have.
void THtEditContextColumnList::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  THtmlEditor* ed = Editor();
  THtDocument* d = Document();
  if (!d || !CaretBlock(ed)) return;
  int n = 0, w = 0;
  ColumnValues(ed, n, w);
  TElement* body = d->Body();
  for (THtNode* node = body ? body->GetNode(0) : nullptr; node; node = node->NextSibling()) {
    auto* e = ObjectAs<TElement>(node);
    if (!e) continue;
    const String id = e->GetAttribute(u"id");
    bool active = false;
    if (id == u"colitem")
      active = e->GetAttribute(u"columns") == IntToStr(n);
    else if (id == u"lineitem")
      active = e->GetAttribute(u"line") == IntToStr(w);
    else
      continue;
    if (active)
      e->AddClass(u"active");
    else
      e->RemoveClass(u"active");
  }
}

// Applies the entry under the pointer to the caret's block. OnSubmenuClick calls it as well, so a
// preview and a committed choice write the same CSS. A columns value of 3 gives column-count: 3, a
// line value of 2 gives a solid 2px gray rule, and 0 gives none.
void THtEditContextColumns::OnSubmenuElementEnter(TElement* Sender) {
  int v = 0;
  String css;
  if (IntAttribute(Sender, u"columns", v)) {
    // Only the gallery's own numbers go into the document's style.
    if (v < 1) return;
    css = u"column-count: " + IntToStr(v);
  } else if (IntAttribute(Sender, u"line", v)) {
    if (v < 0) return;
    css = v != 0 ? u"column-rule: solid " + IntToStr(v) + u"px gray" : String(u"column-rule: none");
  } else {
    return;
  }
  THtmlEditor* ed = Editor();
  if (!ed || !PreviewAllowed()) return;
  // Set before the style is written, to note that the document now differs from the saved state.
  FDocumentChanged = true;
  if (TElement* b = CaretBlock(ed)) b->AddCSS(css, true);
  ed->Doc()->RecalcStyles();
  ed->Refresh(true);
}

// Commits a choice that the document may already show as a preview. The saved state is put back
// first, so that DocChanged is called on the document without the preview, and only then is the
// choice applied.
void THtEditContextColumns::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!IsCommitClick(Sender)) return;
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc()) return;
  if (FLastState) {
    // Moved into a local, so FLastState is empty until SaveState fills it again below.
    TOwned<THtEditorState> state = std::move(FLastState);
    ed->History->RestoreState(state.get(), false);
    state.reset();
    // History is switched on only around DocChanged. The change that follows is made with it off,
    // so it adds no second step.
    ed->SetDisableHistory(false);
    // The block is looked up anew, because restoring a state may have replaced the elements.
    if (TElement* b = CaretBlock(ed)) ed->DocChanged(b, eopOther, true);
    ed->SetDisableHistory(true);
    OnSubmenuElementEnter(Sender);
    // The committed document becomes the new state to go back to, so a later preview cannot undo
    // this choice.
    SaveState();
    FDocumentChanged = false;
  }
  if (FSubmenu) FSubmenu->UpdateItemsState();
}

// --- text case ---

String THtEditContextTextCase::Render() {
  Id = u"textcase";
  FSubmenuClass = THtEditContextTextCaseList::StaticClass();
  return Format(u"<div id=\"textcase\" class=\"ecbutton down fade\" title=\"%s\" style=\"min-width: 18px; "
                u"padding-left: 3px;\">",
                {Translate(u"Text case")}) +
         u"Aa</div>";
}

// The index of a sample is later cast to TTextCaseAction, so the samples must stay in the order of
// that enum.
String THtEditContextTextCaseList::Render() {
  static const char16_t* const kSamples[4] = {u"Aaaa aa aaa.", u"aaaa aa aaa.", u"AAAA AA AAA.", u"Aaaa Aa Aaa."};
  String s = u"<style>div{max-width: 100px; font-size: 10pt;}</style>";
  for (int i = 0; i < 4; ++i)
    s += u"<div class=\"ecitem fade\" id=\"textcaseitem\" style=\"padding: 5px 0px 5px 10px; font-family: 'Courier "
         u"New' \" textcase=\"" +
         IntToStr(i) + u"\">" + kSamples[i] + u"</div>";
  return s;
}

void THtEditContextTextCase::OnSubmenuElementEnter(TElement* Sender) {
  int v = 0;
  // The four offered actions only (not the case toggle).
  if (!IntAttribute(Sender, u"textcase", v) || v < 0 || v > static_cast<int>(tcaFirstUpper)) return;
  THtmlEditor* ed = Editor();
  if (!ed || !PreviewAllowed()) return;
  // Takes back the previous preview before the next one. Case changes lose information: once a
  // text is all capitals, the original capitals cannot be told from the others, so each preview
  // has to start from the saved text.
  if (FDocumentChanged && FLastState) ed->History->RestoreState(FLastState.get(), false);
  FDocumentChanged = true;
  ed->SetSelectionCase(static_cast<TTextCaseAction>(v));
}

}  // namespace ht
