/*
 * Runs the toolbar's font size and font family boxes with their drop-down galleries. Each row
 * carries its value in an attribute, which the box reads back when the row is hovered or clicked.
 * A hover writes the value into the editor's TextStyle as a preview, while a click closes the
 * gallery, focuses the editor, writes the value and refreshes the box. In the other direction,
 * UpdateState copies the caret's style into the box. The family gallery starts with a short list
 * and is built again in place when its last row asks for the full one.
 */
#include "editor/hteditcontextitems/fontitems.h"

#include <algorithm>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/numconv.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/formatitems.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/textstyle.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/forms.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlpars/serialize.h"
#include "htmlpars/nodelist.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextFontSize, THtEditContextLiveItemClassOf<THtEditContextFontSize>,
                   THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextFontSizeList, THtEditContextLiveItemClassOf<THtEditContextFontSizeList>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextFont, THtEditContextLiveItemClassOf<THtEditContextFont>, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextFontFlex, THtEditContextLiveItemClassOf<THtEditContextFontFlex>, THtEditContextFont)
HT_IMPLEMENT_CLASS(THtEditContextFontList, THtEditContextLiveItemClassOf<THtEditContextFontList>,
                   THtEditContextHTMLItem)

namespace {

// Point sizes, in the order the gallery shows them.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
constexpr const char16_t* kStandardFamilies[] = {u"Arial",   u"Courier New", u"Times New Roman",
                                                 u"Tahoma",  u"Verdana",     u"Calibri"};
// Limits only the families taken from the shared collection. The standard ones are added after the
// cut, so the short list can reach 8 + 6 = 14 rows.
constexpr int kShortFamilies = 8;
constexpr float kExpandedHeight = 500;

// The size a row names; false for a row without one or with one that is no
// integer (a damaged gallery).
bool RowSize(TElement* Sender, int& Size) {
  // Size is written only on success: "12" gives 12 and true, while a row without the attribute
  // gives false and leaves Size alone.
  if (!Sender) return false;
  const String s = Sender->GetAttribute(u"size");
  if (s.empty()) return false;
  try {
    Size = StrToInt(s);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// The result points at the caller's own Name, so it lives as long as that string. The "..." row
// has no name attribute and gives null, which is how OnSubmenuClick tells it from a family.
const String* RowFamily(TElement* Sender, String& Name) {
  Name = Sender ? Sender->GetAttribute(u"name") : String();
  return Name.empty() ? nullptr : &Name;
}

// The refresh of the boxes ends with a repaint of the toolbar.
void RepaintPanel(THtEditContextItem* Item) {
  if (THtDocument* d = Item->Document()) d->Repaint();
}

}  // namespace

// --- font size ---

namespace {
// The size a toolbar is built with; the caret's replaces it.
constexpr char16_t kBuiltFontSize[] = u"10";
}  // namespace

String THtEditContextFontSize::Render() {
  Id = u"fontsize";
  FSubmenuClass = THtEditContextFontSizeList::StaticClass();
  return u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 24px;\">" +
         String(kBuiltFontSize) + u"</div>";
}

void THtEditContextFontSize::UpdateState() {
  // The "0.#" pattern drops an empty fraction: 12 points show as "12", and 10.5 as "10.5" or
  // "10,5" by the locale's separator.
  if (THtmlEditor* ed = Editor()) {
    // Without a caret element the box shows what it was built with.
    const String shown =
        ed->Current() ? FormatFloat(u"0.#", ed->TextStyle.GetFontSizeValue(muPt), FormatSettings().DecimalSeparator, u' ')
                      : String(kBuiltFontSize);
    ShowContent(SelfElement(), shown);
  }
  RepaintPanel(this);
}

void THtEditContextFontSize::OnSubmenuElementEnter(TElement* Sender) {
  int size = 0;
  if (!RowSize(Sender, size) || !PreviewAllowed()) return;
  // Marks that a hover has touched the document; it is set before the style is written, and only
  // once the preview is allowed.
  FDocumentChanged = true;
  Editor()->TextStyle.SetFontSizeValue(static_cast<float>(size), muPt);
}

void THtEditContextFontSize::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  int size = 0;
  if (!RowSize(Sender, size)) return;
  // The gallery closes before the editor is checked, so it goes away even when the size may not be
  // applied.
  HideSubmenu();
  THtmlEditor* ed = Editor();
  if (!ed || !PreviewAllowed()) return;
  ed->SetFocus();
  ed->TextStyle.SetFontSizeValue(static_cast<float>(size), muPt);
  // Refreshes the box at once, so it shows the size just chosen.
  UpdateState();
}

String THtEditContextFontSizeList::Render() {
  Id = String();
  String s = u"<style>div{max-width: 100px;}</style>";
  // The number is written three times: as the row's own font size, as the attribute RowSize reads,
  // and as the text. For 14 these are "14pt", "14" and "14".
  for (int size : kSizes) {
    const String n = IntToStr(size);
    s += u"<div class=\"ecitem fade\" style=\"font-size: " + n + u"pt\" size=\"" + n + u"\">" + n + u"</div>";
  }
  return s;
}

// --- font family ---

namespace {
// Clips a long family name at 140 pixels on one line, so it can't stretch the toolbar.
constexpr char16_t kFontBoxStyle[] =
    u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: nowrap;}</style>";
// Closes two elements, the inner one and the box that both Render methods leave open before it. A
// Render that closed its box itself would end up with one closing tag too many.
constexpr char16_t kFontBoxContent[] = u"<div class=\"fontname\">&nbsp;</div></div>";
}  // namespace

String THtEditContextFont::Render() {
  Id = u"font";
  FSubmenuClass = THtEditContextFontList::StaticClass();
  return String(kFontBoxStyle) +
         u"<div id=\"font\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 110px; "
         u"text-align: left; \">" + kFontBoxContent;
}

String THtEditContextFontFlex::Render() {
  Id = u"font";
  FSubmenuClass = THtEditContextFontList::StaticClass();
  THtmlEditor* ed = Editor();
  // The box shrinks only on a panel that allows collapsing and only when the width needed exceeds
  // the editor's. With 600 needed and 500 there, the minimum is 50 pixels; at exactly 600 it stays
  // 110. The choice is made while the markup is built, so a later resize shows only after another
  // Render.
  const bool narrow = ed && FOwner && FOwner->AllowCollapse && CollapseWidth(ed) > ed->ClientWidth();
  return String(kFontBoxStyle) + u"<div id=\"font\" class=\"ecbutton down fade\" style=\"" +
         (narrow ? u"width:auto;min-width: 50px;" : u"min-width:110px;") +
         u"border:solid btnface 1px; padding-right:14px; text-align: left; \">" + kFontBoxContent;
}

void THtEditContextFont::UpdateState() {
  THtmlEditor* ed = Editor();
  TElement* self = ed ? SelfElement() : nullptr;
  // Node 0 is the inner "fontname" element, which Render writes directly after the box's opening
  // tag. Anything put in front of it would take its place here. The name is escaped because it is
  // shown as markup.
  if (self && self->Count() > 0)
    if (auto* box = ObjectAs<TElement>(self->ChildNodeList()->GetNode(0)))
      ShowContent(box, HtmlEscape(ed->TextStyle.fFontName));
  RepaintPanel(this);
}

void THtEditContextFont::OnSubmenuElementEnter(TElement* Sender) {
  String name;
  if (!RowFamily(Sender, name) || !PreviewAllowed()) return;
  FDocumentChanged = true;
  Editor()->TextStyle.SetFontName(name);
}

void THtEditContextFont::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  String name;
  if (RowFamily(Sender, name)) {
    HideSubmenu();
    THtmlEditor* ed = Editor();
    if (!ed || !PreviewAllowed()) return;
    ed->SetFocus();
    ed->TextStyle.SetFontName(name);
    UpdateState();
  } else if (Sender && Sender->GetAttribute(u"id") == u"expand") {
    // Asking for the full list neither closes the gallery nor touches the text.
    Expand();
  }
}

void THtEditContextFont::Expand() {
  if (!FSubmenu || FSubmenu->Count() == 0) return;
  auto* list = ObjectAs<THtEditContextFontList>(FSubmenu->GetItem(0));
  if (!list) return;
  // Has to be set before the page is rendered again, since both CollectFamilies and the list's
  // Render read it.
  list->Expanded = true;
  if (THtPanel* p = FSubmenu->Panel()) {
    p->HTML()->SetText(FSubmenu->Render(String()));
    // The page built again is updated as a gallery's page is when it
    // shows: the toolbar's update leaves this gallery alone, so nothing
    // else would, and a toolbar skips its update only over galleries whose
    // pages were updated.
    FSubmenu->UpdateItemsState();
  }
  // The window only ever grows: a height of 300 becomes 500, and one of 700 stays. Its position
  // and width are kept.
  if (THtFloatWindow* w = FSubmenu->Window())
    if (TCustomForm* f = w->Form()) f->SetFormBounds(f->Left, f->Top, f->Width(), std::max(f->Height(), kExpandedHeight));
}

void THtEditContextFontList::CollectFamilies(TStringList& List) {
  THtmlEditor* ed = Editor();
  // The document's canvas class comes first, then the editor's when there is no document, and the
  // default one when that gives null. With none at all the list stays empty and the gallery shows
  // just its "..." row.
  const THtCanvasClass* canvas = ed && ed->Doc() ? ed->Doc()->CanvasClass() : ed ? ed->CanvasClass() : nullptr;
  if (!canvas) canvas = DefaultCanvasClass;
  if (!canvas) return;
  if (Expanded) {
    canvas->GetFonts(List);
    return;
  }
  // The cut follows the collection's own order, because sorting comes later in Render. The eight
  // kept are the first it lists, not the first by alphabet.
  if (THtFontCollection* shared = canvas->SharedFontCollection()) shared->GetFamilies(List);
  while (List.Count() > kShortFamilies) List.Delete(List.Count() - 1);
  // IndexOf relies on the list being set to ignore case before the call, so an "arial" already
  // there keeps "Arial" from being added twice.
  for (const char16_t* family : kStandardFamilies)
    if (List.IndexOf(family) < 0) List.Add(family);
}

String THtEditContextFontList::Render() {
  Id = String();
  TStringList names;
  names.SetCaseSensitive(false);
  CollectFamilies(names);
  names.Sort();
  String s;
  // A rough estimate that spares repeated growth; a longer page still fits.
  s.reserve(static_cast<size_t>(names.Count()) * 160 + 200);
  for (int i = 0; i < names.Count(); ++i) {
    const String& name = names[i];
    if (SameText(name, u"fontawesome")) continue;
    // A family's name may hold any character: escaped for the attribute,
    // the CSS string and the text, so no name can break its row.
    s += u"<div class=\"ecitem fade\" name=\"";
    s += HtmlAttrEscape(name);
    s += u"\" style=\"max-width:200px; padding: 4px 5px; font-size: 11pt;font-family: ";
    // The CSS quoting goes inside and the attribute escaping outside, because the HTML parser
    // undoes its layer first and hands the CSS parser a quoted string.
    s += HtmlAttrEscape(CSSQuotedName(name));
    s += u"\">";
    s += HtmlEscape(name);
    s += u"</div>";
  }
  // An expanded list has nothing more to offer, so it gets no "..." row.
  if (!Expanded)
    s += u"<div class=\"ecitem fade\" id=\"expand\" style=\"max-width:200px; padding: 4px 3px; text-align: "
         u"center\">...</div>";
  return s;
}

}  // namespace ht
