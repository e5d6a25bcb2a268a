// Attributes of elements as the parser hands them over: presentational
// attributes become virtual style, and the style, script and link elements
// feed the document's sheet and script text.
#include <algorithm>

#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htmlpars/parser.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

// Removes the comment or CDATA wrapper that old pages put around style
// text. The closing mark goes only when the text really ends with it: an
// unclosed wrapper keeps all of its CSS.
String UnwrapStyleText(String S) {
  auto cut = [&S](size_t Open, std::u16string_view Close) {
    S.erase(0, Open);
    if (S.ends_with(Close)) S.erase(S.size() - Close.size());
  };
  if (S.starts_with(u"<!--"))
    cut(4, u"-->");
  else if (S.starts_with(u"<![CDATA["))
    cut(9, u"]]>");
  return S;
}

}  // namespace

void TElement::ParseAttributes(THtmlParser* HP) {
  if (FTag == u"xbody" && Container != this && Document && Document != this) {
    Document->ParseAttributes(HP);
    return;
  }
  TStyledHTMLNode::ParseAttributes(HP);
  if (FTag == u"style")
    ParseStyleElement();
  else if (FTag == u"script")
    ParseScriptElement();
  if (!FAttributes || FAttributes->Count == 0) return;
  if (FTag == u"link") ParseLinkElement();
  // ParseAttribute may add attributes (the class records do not, but
  // overrides might): the list is read by index each time.
  for (int i = 0; i < FAttributes->Count; ++i) {
    const String name = FAttributes->GetName(i);
    const String value = FAttributes->GetValue(i);
    ParseAttribute(name, value);
  }
}

void TElement::ParseStyleElement() {
  if (!Document) return;
  const String type = GetAttribute(u"type");
  if (!type.empty() && !SameText(type, u"text/css")) return;
  const String text = UnwrapStyleText(Trim(FContent));
  if (!text.empty()) Document->ParseStyles(text);
}

void TElement::ParseScriptElement() {
  if (!Document) return;
  const String src = GetAttribute(u"src");
  const String text = src.empty() ? FContent : Document->GetURL(src, this);
  if (text.empty()) return;
  if (THtScriptAdapter* sa = Document->GetScriptAdapter()) sa->AddScript(text, GetAttribute(u"type"));
}

void TElement::ParseLinkElement() {
  if (!Document || !Document->Styles) return;
  const String rel = GetAttribute(u"rel");
  if (GetAttribute(u"type") != u"text/css" && rel != u"stylesheet") return;
  const String media = GetAttribute(u"media");
  if (!media.empty() && !SameText(media, u"all")) {
    TCSSMedia m = cmScreen;
    if (StrToEnumValue(u"cm", media, m) && m != Document->Media) return;
  }
  const String href = GetAttribute(u"href");
  if (href.empty() || rel.starts_with(u"alternate")) return;
  // Pages link their other themes disabled and turn one on by script; loading
  // them all puts the last theme's colours over the first (white on white).
  if (HasAttribute(u"disabled")) return;
  const String text = Document->GetURL(href, this);
  if (text.empty()) return;
  const String& file = Document->CurrentFile;
  const size_t slash = file.find_last_of(u"/\\");
  // The sheet's own URL is the base of the pictures it names, for its
  // rules only: sheets written in the page resolve against the page.
  TCSSStyleSheet* styles = Document->Styles;
  const String pageBase = styles->URL;
  styles->URL = CombineURL(slash == String::npos ? String() : file.substr(0, slash + 1), href);
  styles->Parse(text, -1, false);
  styles->URL = pageBase;
}

void TElement::ParseAttribute(StringView Param, StringView Value) {
  TStyledHTMLNode::ParseAttribute(Param, Value);
  if (Param == u"link" && FTag == u"body" && Document && Document->Styles) {
    // A presentational hint: it beats the built-in sheets but no rule of the
    // page's own, so it takes the first order of the document's rules.
    TCSSStyleSheet* sheet = Document->Styles;
    const int counter = sheet->SelectorCounter;
    sheet->SelectorCounter = CSSDocumentOrderBase - 1;
    sheet->Parse(u"a {color: " + String(Value) + u";}", -1, false);
    sheet->SelectorCounter = std::max(counter, sheet->SelectorCounter);
  }
}

void TElement::ParseAttributesString(const String& s) {
  THtmlParser hp(u"<p " + s + u"/>", false);
  if (hp.NextItem()) ParseAttributes(&hp);
}

void TElement::AfterParse() {
  TStyledHTMLNode::AfterParse();
  if (!Document || FClassHashes.empty()) return;
  THtStringList* classes = Document->DocumentClasses();
  if (!classes) return;
  for (const auto& c : FClassHashes)
    if (!classes->Contains(c.s)) classes->Add(c.s, nullptr);
}

void THtDocument::ConvertAttributesToStyle() {
  static const char16_t* const kPresentational[] = {
      u"bgcolor", u"leftmargin", u"rightmargin", u"bottommargin", u"topmargin", u"align", u"color", u"size",
      u"background", u"dir", u"face", u"family", u"height", u"marginwidth", u"marginheight", u"nowrap",
      u"text", u"valign", u"width", u"wrap", u"hspace", u"vspace"};
  XPath(String(u"//*"), std::function<void(THtNode*, bool&)>([](THtNode* N, bool&) {
    auto* e = ObjectAs<TStyledHTMLNode>(N);
    if (!e || !e->FAttributes || e->VirtualSelfStyle().empty()) return;
    const String old = e->GetAttribute(u"style");
    e->FAttributes->SetAttribute(u"style", old.empty() ? e->VirtualSelfStyle() : old + u";" + e->VirtualSelfStyle());
    for (const char16_t* a : kPresentational) e->FAttributes->ClearAttr(a);
  }));
}

}  // namespace ht
