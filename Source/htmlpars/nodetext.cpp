// Text of node trees: the readable inner text (paragraphs on their own
// lines, table cells separated by tabs), the flat text for search and plain
// output, the raw text, and replacing a node's content by text.
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/nodewalk.h"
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

namespace {

// A node whose text is being gathered: its own part, then its children's.
struct TTextFrame {
  THtmlNode* N;
  int I = 0;
  String R;
  bool Walk = false;  // the children count
};

TTextFrame OpenInnerText(THtmlNode* N) {
  bool content = IsContentKind(N->TagType);
  TTextFrame f{N, 0, String(), false};
  if (N->FTag == u"br")
    f.R = u"\r\n";
  else if (!content && N->FTag != u"a" && N->FTag != u"img")
    f.R = N->FContent;
  f.Walk = !content && N->FTag != u"noscript";
  return f;
}

// The text of F.N from its gathered text.
String CloseInnerText(TTextFrame& F) {
  THtmlNode* n = F.N;
  String& r = F.R;
  if (!r.empty() && IsLineTag(n->FTag)) {
    THtNode* p = n->FParent;
    if (p && (IsLineTag(p->FTag) || p->FTag == u"body")) {
      // A line that starts its block only loses its leading blanks; one
      // that follows other content goes on a new line.
      for (THtNode* c : *p->FNodes) {
        if (c == n) {
          r = TrimLeft(r);
          break;
        }
        if (!(c->FTag.empty() && IsBlank(c->FContent))) {
          r = u"\r\n" + Trim(r);
          break;
        }
      }
    } else {
      r = u"\r\n" + Trim(r);
    }
  }
  if ((n->FTag == u"td" || n->FTag == u"th") && n->FParent && n->FParent->LastChildTag() != n)
    r += u'\t';
  return std::move(r);
}

}  // namespace

String THtmlNode::GetInnerText() {
  TTextFrame top = OpenInnerText(this);
  if (!top.Walk || !FNodes) return CloseInnerText(top);
  String result;
  nodewalk::Walk(
      std::move(top),
      [](TTextFrame& F, THtNode* C) -> std::optional<TTextFrame> {
        if (THtmlNode* h = nodewalk::PlainHtml(C)) {
          TTextFrame f = OpenInnerText(h);
          if (f.Walk && h->FNodes) return f;
          F.R += CloseInnerText(f);
        } else if (THtmlNode* d = AsHtml(C)) {
          nodewalk::TDerivedCall level;
          F.R += d->GetInnerText();
        }
        return std::nullopt;
      },
      [&result](TTextFrame& F, TTextFrame* Parent) {
        (Parent ? Parent->R : result) += CloseInnerText(F);
      });
  return result;
}

void THtmlNode::SetInnerText(const String& Value) {
  THtNode* keep = nullptr;
  if (Count() > 0 && FNodes->GetNode(0)->FTag.empty()) keep = FNodes->GetNode(0);
  while (Count() > (keep ? 1 : 0)) FNodes->Delete(Count() - 1);
  if (!keep) keep = AddChild(GetElementClass(u""));
  if (keep) keep->SetContent(Value);
}

namespace {

struct TNodeFrame {
  THtmlNode* N;
  int I = 0;
};

// Writes N's own part of the flat text; True when its children follow.
bool OpenFlatText(THtmlNode* N, TFastString& FS) {
  if (N->FTag == u"br") {
    FS.Add2Char(u'\r', u'\n');
  } else if (N->FTag == u"a") {
    // Link targets and titles are searchable text.
    if (N->HasAttribute(u"href")) FS.AddChar(u' ').Add(N->GetAttribute(u"href")).AddChar(u' ');
    if (N->HasAttribute(u"title")) FS.AddChar(u' ').Add(N->GetAttribute(u"title")).AddChar(u' ');
  } else if (N->FTag == u"text") {
    FS.AddChar(u' ');
  } else if (!IsContentKind(N->TagType) && N->FTag != u"img") {
    FS.Add(N->FContent);
  }
  return N->FTag != u"head" && N->FNodes;
}

void CloseFlatText(THtmlNode* N, TFastString& FS) {
  if (IsLineTag(N->FTag) || N->FTag == u"td" || N->FTag == u"th" || N->FTag == u"text")
    FS.Add2Char(u'\r', u'\n');
}

}  // namespace

void THtmlNode::FastInnerText(TFastString& FS) {
  if (OpenFlatText(this, FS))
    nodewalk::Walk(
        TNodeFrame{this},
        [&FS](TNodeFrame&, THtNode* C) -> std::optional<TNodeFrame> {
          if (THtmlNode* h = nodewalk::PlainHtml(C)) {
            if (OpenFlatText(h, FS)) return TNodeFrame{h};
            CloseFlatText(h, FS);
          } else if (THtmlNode* d = AsHtml(C)) {
            nodewalk::TDerivedCall level;
            d->FastInnerText(FS);
          }
          return std::nullopt;
        },
        [&FS](TNodeFrame& F, TNodeFrame*) { CloseFlatText(F.N, FS); });
  else
    CloseFlatText(this, FS);
}

String THtmlNode::GetRawInnerText() {
  // Only derived nodes (text nodes of documents) give raw text of their
  // own; plain nodes pass on their children's.
  String r;
  if (!FNodes) return r;
  nodewalk::Walk(
      TNodeFrame{this},
      [&r](TNodeFrame&, THtNode* C) -> std::optional<TNodeFrame> {
        if (IsContentKind(C->TagType) || C->FTag == u"noscript") return std::nullopt;
        if (THtmlNode* h = nodewalk::PlainHtml(C)) {
          if (h->FNodes) return TNodeFrame{h};
        } else if (THtmlNode* d = AsHtml(C)) {
          nodewalk::TDerivedCall level;
          r += d->GetRawInnerText();
        }
        return std::nullopt;
      },
      [](TNodeFrame&, TNodeFrame*) {});
  return r;
}

String THtmlNode::HTMLtoText(const String& HTML) {
  THtmlNode n;
  n.Parse(HTML);
  return n.GetInnerText();
}

}  // namespace ht
