#include "editor/hteditcontextitems/styleitems.h"

#include <cmath>

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtStyleBookItem, TObject)
HT_IMPLEMENT_CLASS(THtStyleBook, THtObjectListClassOf<THtStyleBook>, THtObjectList)
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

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
  THtObjectList::Add(item.get());
  return item.release();
}

void StyleBookStartup() {
  if (HtStyleBook) return;
  HtStyleBook = NewObject<THtStyleBook>(true);
  struct TDefault {
    const char16_t *Name, *Tag, *Attr;
    bool IsBlock;
  };
  static const TDefault kDefaults[] = {
      {u"Normal", u"p", u"", true},      {u"Header 1", u"h1", u"", true}, {u"Header 2", u"h2", u"", true},
      {u"Header 3", u"h3", u"", true},   {u"Header 4", u"h4", u"", true}, {u"Header 5", u"h5", u"", true},
      {u"Pre", u"pre", u"", true},       {u"Quote", u"blockquote", u"type=\"cite\"", true},
      {u"Citation", u"cite", u"", true}, {u"Marked", u"mark", u"", false}};
  for (const TDefault& d : kDefaults) HtStyleBook->Add(d.Name, d.Tag, d.Attr, String(), d.IsBlock);
}

void StyleBookShutdown() { FreeAndNil(HtStyleBook); }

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
  const float px = std::isfinite(s->IntFontSize) ? std::round(s->IntFontSize) : 0.0f;
  return s->FontFamily() + u" " + FormatFloatDot(u"0.#", px * 72.0 / 96.0);
}

}  // namespace

String THtEditContextStyleList::Render() {
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  String sheets;
  if (doc)
    for (THtNode* n : *doc->XPath(u"//style")) sheets += static_cast<THtmlNode*>(n)->GetRawInnerText() + u"\r\n";
  TOwned<THtDocument> scratch(NewObject<THtDocument>(nullptr, false));
  ++ScratchDocuments;
  scratch->Parse(u"<style>" + sheets + u"</style><body></body>");
  TFastString f(4096 + sheets.size());
  f.Add(u"<style>").Add(sheets);
  f.Add(u"body {margin: 0; padding: 0; } .eclistbox {width: 160px; height: 55px; overflow: hidden; position: "
        u"relative} ._tsname {position: absolute; bottom: 0px; left: 2px; width: 100%; font-size: 10pt;}</style>");
  TElement* body = scratch->Body();
  for (int i = 0; HtStyleBook && i < HtStyleBook->Count(); ++i) {
    const THtStyleBookItem& item = *HtStyleBook->GetItem(i);
    String info;
    if (body) {
      TElement* e = scratch->CreateElement(item.Tag.empty() ? String(u"span") : item.Tag);
      body->Add(e);
      if (!item.Attr.empty()) e->ParseAttributesString(item.Attr);
      if (!item.Style.empty()) e->AddCSS(item.Style, false);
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

void THtEditContextStyleList::AddItem(THtStyleBookItem* AItem, TElement* Sender) {
  THtDocument* d = Document();
  if (!AItem || !Sender || !d || !Sender->Parent()) return;
  TElement* tile = d->CreateElement(u"div");
  Sender->Parent()->InsertBefore(Sender, tile);
  tile->SetOuterHTML(StyleTileHTML(this, *AItem, String(), u"0px", u"40px"));
  d->Refresh();
}

}  // namespace ht
