// THtDocument::SupportedCSSProperties: the CSS property table as an HTML
// table in XML text, one row per property, sorted by name.
#include "htmlcss/cssprops.h"
#include "htmldraw/dom/document.h"
#include "htxml/xmlnode.h"
#include "htutils/faststring.h"

namespace ht {

namespace {
constexpr char16_t SPropertyReference[] = u"https://developer.mozilla.org/en-US/docs/Web/CSS/";
}

String THtDocument::SupportedCSSProperties() {
  String s = u"<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th>"
             u"<th>Inherited</th><th>Values</th></tr></thead><tbody>";
  if (CSSPropertyTable) {
    // Next advances pos by itself and returns null at the end, which ends the loop.
    int pos = 0;
    while (TObject* o = CSSPropertyTable->Next(pos)) {
      auto* p = static_cast<TCSSPropRec*>(o);
      if (p->Name.empty()) continue;
      String kind = EnumName(p->PropType);
      // The first three characters of the enum name are cut off and the rest is put in lower case.
      // An eight-character name keeps its last five; a name shorter than three is kept whole.
      kind = LowerCase(StringView(kind).substr(kind.size() >= 3 ? 3 : 0));
      String values;
      if (p->EnumType)
        for (int i = 0; i < p->EnumType->Count(); ++i) {
          StringView v = p->EnumType->Name(i);
          // The prefix goes only when the name really starts with it, so other names are listed in
          // full.
          if (!p->EnumPrefix.empty() && v.starts_with(p->EnumPrefix)) v.remove_prefix(p->EnumPrefix.size());
          values += String(v) + u" ";
        }
      s += u"<tr name=\"" + p->Name + u"\"><td><a href=\"" + SPropertyReference + p->Name + u"\">" + p->Name +
           u"</a></td><td>" + kind + u"</td><td>" + (p->Inherited ? u"yes" : u"no") + u"</td><td>" + values +
           u"</td></tr>";
    }
  }
  s += u"</tbody></table>";
  // The text is parsed again only to sort it: each row carries the property name as an attribute
  // for SortbyAttr. When neither lookup finds the body, the rows stay in table order.
  THtXMLNode x(s);
  THtXMLNode* body = x.NodebyName(u"tbody");
  if (!body) body = x.NodebyName(u"table/tbody");
  if (body) body->SortbyAttr(u"name", true);
  return x.FormattedCode();
}

}  // namespace ht
