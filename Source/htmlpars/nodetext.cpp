// Text of node trees: the readable inner text (paragraphs on their own
// lines, table cells separated by tabs), the flat text for search and plain
// output, the raw text, and replacing a node's content by text.
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

inline bool InTags(StringView Tag, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (t == Tag) return true;
  return false;
}

inline bool IsContentKind(THTMLTokenType T) {
  return T == htScript || T == htStyle || T == htComment || T == htDirective || T == htCData;
}

inline bool IsLineTag(StringView Tag) {
  return InTags(Tag, {u"p", u"pre", u"blockquote", u"li", u"tr", u"div", u"h1", u"h2", u"h3",
                      u"h4", u"h5"});
}

inline THtmlNode* AsHtml(THtNode* N) {
  return N && N->Is<THtmlNode>() ? static_cast<THtmlNode*>(N) : nullptr;
}

}  // namespace

String THtmlNode::GetInnerText() {
  bool content = IsContentKind(TagType);
  String r;
  if (FTag == u"br")
    r = u"\r\n";
  else if (!content && FTag != u"a" && FTag != u"img")
    r = FContent;
  if (!content && FTag != u"noscript" && FNodes)
    for (THtNode* n : *FNodes)
      if (THtmlNode* h = AsHtml(n)) r += h->GetInnerText();

  if (!r.empty() && IsLineTag(FTag)) {
    THtNode* p = FParent;
    if (p && (IsLineTag(p->FTag) || p->FTag == u"body")) {
      // A line that starts its block only loses its leading blanks; one
      // that follows other content goes on a new line.
      for (THtNode* n : *p->FNodes) {
        if (n == this) {
          r = TrimLeft(r);
          break;
        }
        if (!(n->FTag.empty() && IsBlank(n->FContent))) {
          r = u"\r\n" + Trim(r);
          break;
        }
      }
    } else {
      r = u"\r\n" + Trim(r);
    }
  }
  if ((FTag == u"td" || FTag == u"th") && FParent && FParent->LastChildTag() != this) r += u'\t';
  return r;
}

void THtmlNode::SetInnerText(const String& Value) {
  THtNode* keep = nullptr;
  if (Count() > 0 && FNodes->GetNode(0)->FTag.empty()) keep = FNodes->GetNode(0);
  while (Count() > (keep ? 1 : 0)) FNodes->Delete(Count() - 1);
  if (!keep) keep = AddChild(GetElementClass(u""));
  if (keep) keep->SetContent(Value);
}

void THtmlNode::FastInnerText(TFastString& FS) {
  if (FTag == u"br") {
    FS.Add2Char(u'\r', u'\n');
  } else if (FTag == u"a") {
    // Link targets and titles are searchable text.
    if (HasAttribute(u"href")) FS.AddChar(u' ').Add(GetAttribute(u"href")).AddChar(u' ');
    if (HasAttribute(u"title")) FS.AddChar(u' ').Add(GetAttribute(u"title")).AddChar(u' ');
  } else if (FTag == u"text") {
    FS.AddChar(u' ');
  } else if (!IsContentKind(TagType) && FTag != u"img") {
    FS.Add(FContent);
  }
  if (FTag != u"head" && FNodes)
    for (THtNode* n : *FNodes)
      if (THtmlNode* h = AsHtml(n)) h->FastInnerText(FS);
  if (IsLineTag(FTag) || FTag == u"td" || FTag == u"th" || FTag == u"text")
    FS.Add2Char(u'\r', u'\n');
}

String THtmlNode::GetRawInnerText() {
  String r;
  if (FNodes)
    for (THtNode* n : *FNodes) {
      if (IsContentKind(n->TagType) || n->FTag == u"noscript") continue;
      if (THtmlNode* h = AsHtml(n)) r += h->GetRawInnerText();
    }
  return r;
}

String THtmlNode::HTMLtoText(const String& HTML) {
  THtmlNode n;
  n.Parse(HTML);
  return n.GetInnerText();
}

}  // namespace ht
