/*
 * Builds the preview toolbar's buttons and drop-down lists as HTML text and turns clicks on them
 * into calls on the preview controller. A button's Render stores its Id and returns markup put
 * together by the small helpers at the top; its click handler asks Controller() for the target and
 * calls nothing on it when there is none. The merge, save and zoom buttons go a longer way: a
 * click opens a list of rows, and the chosen row comes back to the same button's OnSubmenuClick.
 * Row writes the value into an attribute and RowValue reads it back, so both sides must use the
 * same attribute name.
 */
#include "editor/htpreview/previewitems.h"

#include <cmath>

#include "base/format.h"
#include "base/numconv.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htpreview/previewcontroller.h"
#include "htcanvas/canvas.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htutils/strutils.h"

namespace ht {

// Registers the run-time classes. Each item the header declares through HT_PREVIEW_ITEM has its
// line here, with THtPreviewItem as parent, which is where it gets Controller().
HT_IMPLEMENT_CLASS(THtPreviewItem, THtEditContextItemClassOf<THtPreviewItem>, THtEditContextItem)
#define HT_PREVIEW_ITEM_IMPL(Name) HT_IMPLEMENT_CLASS(Name, THtEditContextItemClassOf<Name>, THtPreviewItem)
HT_PREVIEW_ITEM_IMPL(THtPreviewThumb)
HT_PREVIEW_ITEM_IMPL(THtPreviewFind)
HT_PREVIEW_ITEM_IMPL(THtPreviewPrint)
HT_PREVIEW_ITEM_IMPL(THtPreviewPageSize)
HT_PREVIEW_ITEM_IMPL(THtPreviewMerge)
HT_PREVIEW_ITEM_IMPL(THtPreviewPageFirst)
HT_PREVIEW_ITEM_IMPL(THtPreviewItemPrevious)
HT_PREVIEW_ITEM_IMPL(THtPreviewPageNum)
HT_PREVIEW_ITEM_IMPL(THtPreviewItemNext)
HT_PREVIEW_ITEM_IMPL(THtPreviewPageLast)
HT_PREVIEW_ITEM_IMPL(THtPreviewBrowser)
HT_PREVIEW_ITEM_IMPL(THtPreviewSave)
HT_PREVIEW_ITEM_IMPL(THtPreviewColumnMode)
HT_PREVIEW_ITEM_IMPL(THtPreviewZoom)
HT_PREVIEW_ITEM_IMPL(THtPreviewSaveList)
HT_PREVIEW_ITEM_IMPL(THtPreviewZoomList)
HT_PREVIEW_ITEM_IMPL(THtPreviewMergeList)
#undef HT_PREVIEW_ITEM_IMPL

namespace {

// For the buttons whose icon is 18 by 18; the merge and zoom buttons hold text and take an
// automatic width instead.
const char16_t kSquare[] = u"width:18px;height:18px";
// Pads the rows by the class name that Row writes; the zoom and merge lists put it in front of
// their rows.
const char16_t kListStyle[] = u"<style>.ecitem {padding-left:5px}</style>";

// Only the double quote needs replacing, since it would end the title attribute. Ampersands stay
// as they are, so an entity in a translation still works.
String Quoted(const String& S) { return FastReplace(S, u"\"", u"&quot;"); }

// One button: the attributes in the order id, class, title, style; no
// title attribute when Title is empty.
String Button(const String& Id, const String& Title, const String& Style, const String& Body) {
  // Only the title is escaped. Id, Style and Body go in as they are, so they must be valid markup
  // already; Body is meant to hold tags.
  String s = u"<div id=\"" + Id + u"\" class=\"ecbutton fade\"";
  if (!Title.empty()) s += u" title=\"" + Quoted(Title) + u"\"";
  return s + u" style=\"" + Style + u"\">" + Body + u"</div>";
}

// The arrows of the page buttons: one path at opacity 0.7.
String Arrow(const String& Width, const String& Path) {
  // Only stroke width and path differ between the arrows: a 1px double chevron for first and last,
  // a 2px single one for previous and next.
  return u"<svg width=\"18\" height=\"18\" ><path style=\"stroke:windowtext;stroke-width:" + Width +
         u";opacity:0.7\" d=\"" + Path + u"\"/></svg>";
}

// A 3 x 3 grid of page outlines (each an outer and an inner rectangle
// filled even-odd).
String ThumbIcon() {
  String d;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Steps of 17 and 21 leave gaps of 3 between outlines of 14 by 18. The last one starts at
      // 42, 54 and ends at 56, 72, still inside the view box, which reaches to 60, 74.
      const int x = 8 + col * 17, y = 12 + row * 21;
      // The inner rectangle starts 2 units in and measures 10 by 14, so even-odd filling leaves a
      // frame 2 units thick.
      d += Format(u"M%d %dh14v18h-14z M%d %dv14h10v-14z ", {x, y, x + 2, y + 2});
    }
  return u"<svg width=\"15\" height=\"18\" viewBox=\"6 10 54 64\" fill=\"windowtext\"><path fill-rule=\"evenodd\" d=\"" +
         TrimRight(d) + u"\"/></svg>";
}

// A five-pointed star around the middle of the view box.
String StarIcon() {
  String d;
  const double cx = 32.5, cy = 37.5, outer = 12, inner = 5;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up because y grows downwards; even ones lie
    // on the outer radius, odd ones on the inner. Point 0 is 32.5, 25.5 and point 1 is 35.4, 33.5.
    const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? inner : outer;
    d += Format(i ? u" L%.1f %.1f" : u"M%.1f %.1f", {cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return u"<svg width=\"18\" height=\"18\" viewBox=\"20 23 25 28\" fill=\"none\" stroke=\"windowtext\" "
         u"stroke-width=\"1.5\"><path d=\"" +
         d + u" Z\"/></svg>";
}

// One list row: value and label.
String Row(const String& Attr, const String& Value, const String& Label) {
  // Value and Label are not escaped; the merge list relies on this for the arrow entity in its
  // labels.
  return u"<div class=\"ecitem fade\" " + Attr + u"=\"" + Value + u"\">" + Label + u"</div>";
}

// The attribute of a list row; "" for a click outside the rows.
String RowValue(TElement* Sender, const String& Attr) {
  return Sender && Sender->HasAttribute(Attr) ? Sender->GetAttribute(Attr) : String();
}

// The whole text as an integer; Default when it is none.
int IntOf(const String& S, int Default) {
  // A separate result variable keeps a failed conversion from reaching the caller: "-3" gives -3,
  // "3x" gives Default.
  int v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

// Called after a button's label was changed in place, to show the new text.
void RepaintToolbar(THtEditContextItem* Item) {
  if (THtDocument* d = Item->Document()) d->Repaint();
}

// Counts the pages of the print document, not the sheets of the preview; 0 without a controller,
// document or surface.
int PageCount(THtPreviewController* C) {
  THtDocument* d = C ? C->PrintDoc() : nullptr;
  return d && d->Surface ? d->Surface->PageCount() : 0;
}

}  // namespace

// Looked up at each click and not kept, so an item holds no controller pointer of its own. Callers
// must test the result.
THtPreviewController* THtPreviewItem::Controller() const {
  return FOwner ? ObjectAs<THtPreviewController>(FOwner->Editor()) : nullptr;
}

// --- buttons ---

String THtPreviewThumb::Render() {
  // The member and the id in the markup get the same text, here and in the other buttons.
  Id = u"thumb";
  return Button(Id, Translate(u"thumbnailspage_caption", u"Thumbnails"), u"width:15px;height:18px", ThumbIcon());
}
void THtPreviewThumb::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->ShowThumbnails();
}

String THtPreviewFind::Render() {
  Id = u"find";
  // The shortcut key is added after translation, so a translated hint must not contain it.
  return Button(Id, Translate(u"findbtn_hint", u"Find") + u" (f)", kSquare,
                u"<svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">"
                u"<circle cx=\"26\" cy=\"26\" r=\"17\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"6\"/>"
                u"<path d=\"M37 41 L41 37 L60 56 L56 60 Z\"/></svg>");
}
void THtPreviewFind::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->ShowSearch();
}

String THtPreviewPrint::Render() {
  Id = u"print";
  return Button(Id, Translate(u"printbtn_hint", u"Print") + u" (p)", kSquare,
                u"<svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">"
                u"<path fill-rule=\"evenodd\" d=\"M16 4h32v16h-32z M6 22h52a4 4 0 0 1 4 4v24h-10v-12h-40v12h-10v-24a4 4 0 0 1 4-4z "
                u"M16 42h32v18h-32z M20 46v10h24v-10z\"/></svg>");
}
void THtPreviewPrint::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->Print();
}

String THtPreviewPageSize::Render() {
  Id = u"pagesize";
  // "A4" is a fixed picture and does not follow the chosen paper size.
  return Button(Id, Translate(u"pagesetupbtn_hint", u"Page setup"), kSquare,
                u"<svg width=\"18\" height=\"18\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"0.5\" "
                u"style=\"font-size:11pt;font-family:'Arial Black'\"><text x=\"9\" y=\"14\" "
                u"text-anchor=\"middle\">A4</text></svg>");
}
void THtPreviewPageSize::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->PageSetup();
}

String THtPreviewMerge::Render() {
  Id = u"merge";
  // The label is plain text directly in the button, because OnSubmenuClick replaces the button's
  // whole inner text with that of the chosen row.
  return Button(Id, Translate(u"pagesmergingbtn_hint", u"Merge"),
                u"width:auto;height:16px;text-align:center;font-size:12px;", u"1&#8594;1");
}
void THtPreviewMerge::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  ShowSubmenu(Sender, THtPreviewMergeList::StaticClass(), 100);
}
void THtPreviewMerge::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  const String v = RowValue(Sender, u"merge");
  // A click beside the rows changes nothing and does not close the list from here.
  if (v.empty()) return;
  // Text and value are both taken from the row before the list is hidden. The row for two pages
  // shows the 2 with the arrow and 1, and passes 2 to SetMerge.
  SelfElement()->SetInnerText(Trim(Sender->InnerText()));
  if (THtPreviewController* c = Controller()) c->SetMerge(IntOf(v, 1));
  HideSubmenu();
  RepaintToolbar(this);
}

String THtPreviewPageFirst::Render() {
  Id = u"firstpage";
  // The empty title leaves the button without a hint, as with the other three arrow buttons.
  return Button(Id, String(), kSquare, Arrow(u"1px", u"M16 0 l-9 9 l9 9 M13 0 l-9 9 l9 9"));
}
void THtPreviewPageFirst::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->SetPage(0);
}

String THtPreviewItemPrevious::Render() {
  Id = u"prevpage";
  return Button(Id, String(), kSquare, Arrow(u"2px", u"M14 0 l-9 9 l9 9"));
}
void THtPreviewItemPrevious::OnClick(TElement*, TMouseButton, TShiftState) {
  // The row may change only outside column mode. The range is not checked here: on sheet 0 this
  // asks for -1.
  if (THtPreviewController* c = Controller()) c->ChangePage(c->Page() - 1, !c->ColumnMode());
}

String THtPreviewPageNum::Render() {
  Id = u"pagenum";
  // Written out and not made by Button(), so it has neither the fade class nor a title. The
  // numbers 1 and 298 are only initial texts; the ids "page" and "pagecount" mark the elements
  // that hold the real ones. The id "pagenum" stands here a second time and must match Id.
  return u"<div id=\"pagenum\" class=\"ecbutton\" style=\"min-width:18px;min-height:16px;font-size:12px;"
         u"display:inline-block;position:relative;\"><svg style=\"position:absolute;top:8px\" width=\"16\" "
         u"height=\"16\" fill=\"highlight\"><line opacity=\"0.5\" stroke=\"highlight\" x1=\"0\" y1=\"5\" y2=\"5\" "
         u"x2=\"18\"/><text text-anchor=\"middle\" x=\"9\" y=\"2\" id=\"page\">1</text><text id=\"pagecount\" "
         u"x=\"9\" y=\"16\" text-anchor=\"middle\">298</text></svg></div>";
}

String THtPreviewItemNext::Render() {
  Id = u"nextpage";
  return Button(Id, String(), kSquare, Arrow(u"2px", u"M4 0 l9 9 l-9 9"));
}
void THtPreviewItemNext::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->ChangePage(c->Page() + 1, !c->ColumnMode());
}

String THtPreviewPageLast::Render() {
  Id = u"lastpage";
  return Button(Id, String(), kSquare, Arrow(u"1px", u"M4 0 l9 9 l-9 9 M7 0 l9 9 l-9 9"));
}
// The argument is a page index, which can lie beyond the last sheet when pages are merged: 10
// pages at 4 to a sheet pass 9, while the last sheet is 2.
void THtPreviewPageLast::OnClick(TElement*, TMouseButton, TShiftState) {
  // The controller clamps to the last sheet.
  if (THtPreviewController* c = Controller()) c->SetPage(PageCount(c) - 1);
}

String THtPreviewBrowser::Render() {
  Id = u"browser";
  return Button(Id, Translate(u"browserbtn_hint", u"Open in browser"), kSquare, StarIcon());
}
void THtPreviewBrowser::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->OpenBrowser();
}

String THtPreviewSave::Render() {
  Id = u"save";
  return Button(Id, Translate(u"saveasbtn_hint", u"Save as") + u" (s)", kSquare,
                u"<svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">"
                u"<path fill=\"none\" stroke=\"windowtext\" stroke-width=\"4\" d=\"M12 4h28l12 12v44h-40z\"/>"
                u"<path d=\"M29 18h6v22h8l-11 12l-11-12h8z\"/></svg>");
}
void THtPreviewSave::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  ShowSubmenu(Sender, THtPreviewSaveList::StaticClass(), 100);
}
void THtPreviewSave::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // A copy of the value, so it is still valid once the list is closed.
  const String v = RowValue(Sender, u"ext");
  if (v.empty()) return;
  // The list closes first: saving may open a modal dialog.
  HideSubmenu();
  if (THtPreviewController* c = Controller()) c->SaveAs(v);
}

String THtPreviewColumnMode::Render() {
  Id = u"column";
  return Button(Id, Translate(u"columnsmodeitem_caption", u"Columns"), kSquare,
                u"<svg width=\"18\" height=\"18\" viewBox=\"3 3 17 17\" fill=\"none\" stroke=\"windowtext\">"
                u"<path d=\"M4 6v11 M11.5 7v11 M19 6v11 M4 6q4-2 7.5 1q3.5-3 7.5-1 M4 17q4-2 7.5 1q3.5-3 7.5-1\"/></svg>");
}
void THtPreviewColumnMode::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtPreviewController* c = Controller()) c->SetColumnMode(!c->ColumnMode());
}

String THtPreviewZoom::Render() {
  Id = u"zoom";
  // The percentage sits in a span of its own, which OnSubmenuClick looks up to change the label.
  return Button(Id, Translate(u"zoomboxbtn_hint", u"Zoom") + u" (1)-(9) (+) (-)",
                u"width:auto;height:16px;top:1px;text-align:center;font-size:13px;",
                u"<span id=\"zoompercent\">100%</span>");
}
void THtPreviewZoom::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  ShowSubmenu(Sender, THtPreviewZoomList::StaticClass(), 100);
}
void THtPreviewZoom::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  const String v = RowValue(Sender, u"zoom");
  if (v.empty()) return;
  // Shows the row's label, not its value: "2 : 1" appears on the button while SetZoom gets -2.
  if (auto* span = ObjectAs<TElement>(SelfElement()->NodebyName(u"span"))) span->SetInnerText(Trim(Sender->InnerText()));
  if (THtPreviewController* c = Controller()) c->SetZoom(IntOf(v, 100));
  HideSubmenu();
  RepaintToolbar(this);
}

// --- lists ---

String THtPreviewSaveList::Render() {
  String s;
  // Value and label are the same string, so changing a label here also changes the format name
  // SaveAs receives.
  for (const char16_t* f : {u"HTML", u"PDF", u"CSV", u"TXT", u"E-Mail"}) s += Row(u"ext", f, f);
  return s;
}

String THtPreviewZoomList::Render() {
  String s = kListStyle;
  for (int v : {25, 50, 75, 100, 125, 150, 200, 300}) s += Row(u"zoom", IntToStr(v), IntToStr(v) + u"%");
  // Negative values keep these rows apart from the percentages: "5 : 1" carries -5, which cannot
  // be mistaken for 5%.
  for (int v = 1; v <= 5; ++v) s += Row(u"zoom", IntToStr(-v), IntToStr(v) + u" : 1");
  return s;
}

String THtPreviewMergeList::Render() {
  String s = kListStyle;
  for (int v : {1, 2, 4}) s += Row(u"merge", IntToStr(v), IntToStr(v) + u"&#8594;1");
  return s;
}

}  // namespace ht
