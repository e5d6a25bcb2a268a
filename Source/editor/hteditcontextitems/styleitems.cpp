/*
 * Keeps the list of named styles, draws them as gallery tiles and previews or applies them to the
 * document. The style book is filled at startup; the gallery's Render turns each entry into a tile
 * whose attributes carry the entry's attribute text and declarations, and the button reads them
 * back from the tile under the pointer. A preview changes the real document. The snapshot in
 * FLastState is put back before the next preview, and a click previews the tile once more and then
 * commits. NeedRestore, Changed and FDocumentChanged record what there is to undo or commit.
 */
#include "editor/hteditcontextitems/styleitems.h"

#include <cmath>

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/htmledit/editor.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "framework/forms.h"
#include "htutils/colors.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtStyleBookItem, TObject)
HT_IMPLEMENT_CLASS(THtStyleBook, THtObjectListClassOf<THtStyleBook>, THtObjectList)
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

using TTextStyleClassOf = THtEditContextItemClassOf<THtEditContextTextStyle, THtEditContextTextStyleClass>;
// Registered with THtEditContextTextStyleClass instead of the general HTML item class, so that its
// IsApplicable decides when the button is offered.
HT_IMPLEMENT_CLASS(THtEditContextTextStyle, TTextStyleClassOf, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextStyleList, THtEditContextHTMLItemClassOf<THtEditContextStyleList>,
                   THtEditContextHTMLItem)

THtStyleBook* HtStyleBook = nullptr;

THtStyleBookItem* THtStyleBook::Add(const String& AName, const String& ATag, const String& AAttr,
                                    const String& AStyle, bool AIsBlock) {
  TOwned<THtStyleBookItem> item = MakeOwned<THtStyleBookItem>();
  item->Name = AName;
  item->Tag = ATag;
  item->Attr = AAttr;
  item->Style = AStyle;
  item->IsBlock = AIsBlock;
  // The local owner lets go only after the list has taken the item, so an exception in Add still
  // frees it. The caller gets a borrowed pointer, since the book owns the item.
  THtObjectList::Add(item.get());
  return item.release();
}

void StyleBookStartup() {
  // A second call keeps the existing book, along with any styles added to it since.
  if (HtStyleBook) return;
  HtStyleBook = NewObject<THtStyleBook>(true);
  struct TDefault {
    const char16_t *Name, *Tag, *Attr;
    bool IsBlock;
  };
  // The order here is the order of the tiles. None of the defaults has CSS declarations, so each
  // gets its look from its tag and the document's style sheets.
  static const TDefault kDefaults[] = {
      {u"Normal", u"p", u"", true},      {u"Header 1", u"h1", u"", true}, {u"Header 2", u"h2", u"", true},
      {u"Header 3", u"h3", u"", true},   {u"Header 4", u"h4", u"", true}, {u"Header 5", u"h5", u"", true},
      {u"Pre", u"pre", u"", true},       {u"Quote", u"blockquote", u"type=\"cite\"", true},
      {u"Citation", u"cite", u"", true}, {u"Marked", u"mark", u"", false}};
  for (const TDefault& d : kDefaults) HtStyleBook->Add(d.Name, d.Tag, d.Attr, String(), d.IsBlock);
}

void StyleBookShutdown() { FreeAndNil(HtStyleBook); }

// The tile has exactly two children, the name box and then the sample, and SampleOf relies on that
// order. Attr is written twice: escaped as the value of "attrs", for PreviewBlock to read back,
// and as plain attribute text inside the sample's start tag. An empty tag becomes a span.
String StyleTileHTML(THtEditContextItem* Item, const THtStyleBookItem& S, const String& Info, const char16_t* Right,
                     const char16_t* LineHeight) {
  const String name = Item->Translate(S.Name);
  const String tag = S.Tag.empty() ? String(u"span") : S.Tag;
  TFastString f(512 + name.size() * 2 + S.Attr.size() * 2 + S.Style.size() * 2);
  f.Add(u"<div class=\"eclistbox fade\" name=\"").Add(HtmlAttrEscape(name)).Add(u"\" id=\"_style\" attrs=\"");
  f.Add(HtmlAttrEscape(S.Attr)).Add(u"\" styles=\"").Add(HtmlAttrEscape(S.Style));
  f.Add(u"\"><div class=\"_tsname\">").Add(HtmlEscape(name));
  f.Add(u" <span style=\"font-size: 10px; position: absolute; right: ").Add(Right);
  f.Add(u"; bottom: 1px; color: gray\">").Add(Info).Add(u"</span></div><").Add(tag);
  f.Add(u" style=\"margin-top: 2px; line-height: ").Add(LineHeight).Add(u"; ").Add(HtmlAttrEscape(S.Style));
  f.Add(u"\" ").Add(S.Attr).Add(u">ABC abc</").Add(tag).Add(u"></div>");
  return f.AsString();
}

namespace {

// The font text of a sample: family and size in points.
String SampleInfo(TElement* E) {
  TBaseElementStyle* s = E->FStyle;
  if (!s) return String();
  // Pixels are rounded first and then turned into points at 96 pixels to 72 points: 16 gives 12
  // and 18 gives 13.5. A size that is not finite counts as 0.
  const float px = std::isfinite(s->IntFontSize) ? std::round(s->IntFontSize) : 0.0f;
  return s->FontFamily() + u" " + FormatFloatDot(u"0.#", px * 72.0 / 96.0);
}

}  // namespace

String THtEditContextStyleList::Render() {
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  String sheets;
  if (doc) {
    // The document's own style sheets go into both the scratch document and the gallery's HTML, so
    // the samples and the font text beside them follow the same rules.
    const IHtNodeList styles = doc->XPath(u"//style");
    for (THtNode* n : *styles) sheets += n->Content() + u"\r\n";
  }
  // Samples are styled in a document of their own, so working out their fonts leaves the edited
  // document alone.
  TOwned<THtDocument> scratch(NewObject<THtDocument>(nullptr, false));
  ++ScratchDocuments;
  scratch->Parse(u"<style>" + sheets + u"</style><body></body>");
  TFastString f(4096 + sheets.size());
  f.Add(u"<style>").Add(sheets);
  f.Add(u"body {margin: 0; padding: 0; } .eclistbox {width: 160px; height: 55px; overflow: hidden; position: "
        u"relative} ._tsname {position: absolute; bottom: 0px; left: 2px; width: 100%; font-size: 10pt;}</style>");
  TElement* body = scratch->Body();
  // Without a style book the loop is skipped and the gallery holds just the "Create style" tile.
  for (int i = 0; HtStyleBook && i < HtStyleBook->Count(); ++i) {
    const THtStyleBookItem& item = *HtStyleBook->GetItem(i);
    String info;
    if (body) {
      TElement* e = scratch->CreateElement(item.Tag.empty() ? String(u"span") : item.Tag);
      body->Add(e);
      if (!item.Attr.empty()) e->ParseAttributesString(item.Attr);
      if (!item.Style.empty()) e->AddCSS(item.Style, false);
      // The default size must be set before the styles are calculated, or sizes relative to it
      // would come out differently from those in the edited document.
      if (doc) scratch->DefaultFontSize = doc->DefaultFontSize;
      scratch->RecalcStyles();
      info = SampleInfo(e);
    }
    f.Add(StyleTileHTML(this, item, info, u"4px", u"35px"));
  }
  f.Add(Format(u"<div id=\"createstyle\" class=\"eclistbox fade\" style=\"width: 336px; height:20px; text-align: "
               u"center; line-height: 20px\" title=\"%s\">%s</div>",
               {Translate(u"Create style using current selection"), Translate(u"Create style")}));
  return f.AsString();
}

// A bare div marks the place before Sender and is then turned into the tile through its outer
// HTML. The font text is left empty here; the next Render works it out along with the others.
void THtEditContextStyleList::AddItem(THtStyleBookItem* AItem, TElement* Sender) {
  THtDocument* d = Document();
  if (!AItem || !Sender || !d || !Sender->Parent()) return;
  TElement* tile = d->CreateElement(u"div");
  Sender->Parent()->InsertBefore(Sender, tile);
  tile->SetOuterHTML(StyleTileHTML(this, *AItem, String(), u"0px", u"40px"));
  d->Refresh();
}

// --- the text style button ---

bool THtEditContextTextStyleClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  const auto* editor = ObjectAs<THtmlEditor>(E);
  const TDocSelection* sel = editor ? editor->Selection() : nullptr;
  // Without an editor or a selection this test does not apply and the base class decides alone.
  if (sel && sel->CellMode) return false;
  return THtEditContextHTMLItemClass::IsApplicable(E, AllowCollapse);
}

String THtEditContextTextStyle::Render() {
  Id = u"textstyle";
  FDefaultSubmenuWidth = 400;
  // CreateStyle looks for an object of this class as the first item of the open submenu.
  FSubmenuClass = THtEditContextStyleList::StaticClass();
  return Format(u"<div id=\"textstyle\" style=\"min-width:20px\" title=\"%s\"", {Translate(u"Text style")}) +
         u" class=\"ecbutton down fade\"><svg width=\"14\" height=\"14\" viewBox=\"0 -2 24 22\"><path "
         u"fill=\"windowtext\" d=\"M7.127 22.562l-7.127 1.438 1.438-7.128 5.689 5.69zm1.414-1.414l11.228-11.225-5.69-5."
         u"692-11.227 11.227 5.689 5.69zm9.768-21.148l-2.816 2.817 5.691 5.691 2.816-2.819-5.691-5.689z\"/></svg></div>";
}

namespace {

// The sample element of a tile: its second child.
TElement* SampleOf(TElement* Tile) {
  THtNode* n = Tile ? Tile->GetNode(1) : nullptr;
  return ObjectAs<TElement>(n);
}

}  // namespace

// Puts the snapshot back only if a preview changed the document, but clears the flags in any case.
// FLastState itself is kept, so one snapshot serves one tile after another.
void THtEditContextTextStyle::RestorePreview() {
  THtmlEditor* ed = Editor();
  if (ed && FLastState && FDocumentChanged) ed->History->RestoreState(FLastState.get(), false);
  NeedRestore = false;
  Changed = false;
  FDocumentChanged = false;
}

TElement* THtEditContextTextStyle::StyleBlock(TElement* Sample) {
  THtmlEditor* ed = Editor();
  TElement* b = CaretBlock(ed);
  // The body, tables and cells keep their tags, since turning a td into an h1, for example, would
  // break the structure around it.
  if (!b || b == ed->Doc()->Body()) return nullptr;
  const String& tag = b->Tag();
  if (tag == u"td" || tag == u"th" || tag == u"table") return nullptr;
  // A block that already has the sample's tag needs no change. With the caret in an h1, the
  // "Header 1" tile therefore previews nothing and a click on it commits nothing.
  if (Sample && tag == Sample->Tag()) return nullptr;
  return b;
}

void THtEditContextTextStyle::PreviewBlock(TElement* Sender, TElement* Sample) {
  // Each block preview starts from the block as the gallery found it, so
  // attributes of an earlier tile never stay.
  if (Changed || NeedRestore) RestorePreview();
  // Looked up only after the restore, so that both the block and its tag are those of the restored
  // document and not of the previous preview.
  TElement* b = StyleBlock(Sample);
  if (!b) return;
  THtmlEditor* ed = Editor();
  NoteStylesPendingAtCommand(*ed);
  // SetTag overwrites the tag, so the old one is kept for the refresh. For "Quote" on a paragraph,
  // the old tag is p, the new one blockquote, and "attrs" supplies type="cite".
  const String oldTag = b->Tag();
  b->SetTag(Sample->Tag());
  const String attrs = Sender->GetAttribute(u"attrs");
  if (!attrs.empty()) b->ParseAttributesString(attrs);
  b->StyleChanged(true);
  RefreshChangedBlock(*ed, b, true, oldTag);
  // Changed makes the next preview restore first; FDocumentChanged lets a click commit.
  Changed = true;
  FDocumentChanged = true;
}

void THtEditContextTextStyle::PreviewInline(TElement* Sender, TElement* Sample) {
  if (Changed || NeedRestore) RestorePreview();
  THtmlEditor* ed = Editor();
  TDocSelection* sel = ed->Selection();
  if (!sel) return;
  // Tagging and styling work on the selection and may rearrange the nodes under it, so it is saved
  // before them and restored once the layout is up to date.
  sel->SaveSelection();
  ed->DisableCaret();
  try {
    // A span sample stands for a style without a tag, so just its declarations are applied.
    // "Marked" takes the other way: the selection is tagged with mark and there are no
    // declarations to add.
    if (Sample->Tag() != u"span") ed->TagSelection(Sample->Tag(), String());
    const String styles = Sender->GetAttribute(u"styles");
    if (!styles.empty()) ed->SetSelectionCSS(styles);
  } catch (...) {
    // The caret is enabled again on failure too, so that each DisableCaret keeps its matching
    // EnableCaret.
    ed->EnableCaret();
    throw;
  }
  ed->EnableCaret();
  // The tagging and the declarations laid out what they changed.
  if (ed->Doc()->NeedRecalc) ed->Doc()->Recalc();
  sel->RestoreSelection();
  ed->Repaint();
  NeedRestore = true;
  FDocumentChanged = true;
}

void THtEditContextTextStyle::OnSubmenuElementEnter(TElement* Sender) {
  // Other elements of the gallery, such as the "Create style" tile, carry a different id and
  // preview nothing.
  if (!Sender || Sender->GetAttribute(u"id") != u"_style") return;
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Current() || !PreviewAllowed()) return;
  TElement* sample = SampleOf(Sender);
  if (!sample) return;
  // The sample's display as styled in the gallery makes the choice here; the entry's IsBlock flag
  // is not consulted.
  if (HasBlockDisplay(sample))
    PreviewBlock(Sender, sample);
  else
    PreviewInline(Sender, sample);
}

String THtEditContextTextStyle::FormatAtCaret() {
  THtmlEditor* ed = Editor();
  TElement* e = ed ? InEditorDocument(ed, ed->Current()) : nullptr;
  THtDocument* d = ed ? ed->Doc() : nullptr;
  // Formatting is read from an element, so a text node hands over to its parent.
  if (e && e->IsText() && e->Parent()) e = e->Parent();
  if (!e || !d || !e->FStyle || !d->FStyle) return String();
  TBaseElementStyle* es = e->FStyle;
  TBaseElementStyle* ds = d->FStyle;
  String s;
  if (es->TextColor() != ds->TextColor()) s += u"color: " + ColorToHtml(es->TextColor()) + u";";
  // A background of 0 is taken as none, so no declaration is written for it.
  if (es->BackgroundColor() != 0) s += u"background-color: " + ColorToHtml(es->BackgroundColor()) + u";";
  if (es->FontFamily() != ds->FontFamily()) s += u"font-family:'" + es->FontFamily() + u"';";
  // The size is written only if it is set and differs in whole pixels from the document's default.
  // With a default of 16, text of 16 pixels adds nothing and text of 24 adds a font-size.
  const TMeasure size = es->FontSize();
  if (!size.GetAuto() && size.ToIntPixels() != static_cast<int>(std::lround(d->DefaultFontSize)))
    s += u"font-size: " + size.AsString() + u";";
  const THtFontStyles fs = es->TextStyle();
  if (fs.Contains(hfsBold)) s += u"font-weight: bold;";
  if (fs.Contains(hfsItalic)) s += u"font-style: italic;";
  if (fs.Contains(hfsUnderline)) s += u"text-decoration: underline;";
  if (fs.Contains(hfsStrikeOut)) s += u"text-decoration: line-through;";
  return s;
}

void THtEditContextTextStyle::CreateStyle(TElement* Sender) {
  // An inline preview is taken back first, so that FormatAtCaret reads the user's own formatting
  // and not that of the tile last rested on.
  if (NeedRestore) RestorePreview();
  std::vector<String> values{String()};
  // Cancelling the dialog leaves the book and the gallery as they were.
  if (!InputQuery(Translate(u"Create style"), {Translate(u"Enter style name")}, values)) return;
  THtStyleBookItem* item =
      HtStyleBook ? HtStyleBook->Add(values.empty() ? String() : values[0], String(), String(), FormatAtCaret(), false)
                  : nullptr;
  // The new style is in the book by now. If the gallery cannot be found, its tile simply appears
  // at the next Render.
  auto* gallery = FSubmenu && FSubmenu->Count() > 0 ? ObjectAs<THtEditContextStyleList>(FSubmenu->GetItem(0)) : nullptr;
  if (item && gallery) gallery->AddItem(item, Sender);
}

void THtEditContextTextStyle::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!Sender) return;
  const String id = Sender->GetAttribute(u"id");
  if (id == u"createstyle") {
    CreateStyle(Sender);
    return;
  }
  THtmlEditor* ed = Editor();
  if (id != u"_style" || !ed || !ed->Current()) return;
  // The commit keeps exactly the clicked tile's change: it is previewed
  // again from the state the gallery found (whatever was previewed last).
  OnSubmenuElementEnter(Sender);
  // Stays false when the tile had nothing to change, as when the block already has its tag. The
  // submenu then closes without a commit.
  if (FDocumentChanged) CommitPreview();
  HideSubmenu();
}

}  // namespace ht
