#include "htsyntax/highlight.h"

#include <algorithm>

#include "base/exceptions.h"
#include "htdictionary/dictionary.h"
#include "htmarkdown/mdparser.h"
#include "htmlpars/serialize.h"
#include "htmlpars/tokenizer.h"
#include "htutils/charclass.h"
#include "htutils/faststring.h"

namespace ht {

namespace {

// Metaclass of the abstract base: there is nothing to create.
class TAbstractHighlightMeta : public THtSyntaxHighlightClass {
 public:
  using THtSyntaxHighlightClass::THtSyntaxHighlightClass;
  THtSyntaxHighlight* Create(const String&) const override { throw EAbstractError(SAbstractError); }
};

}  // namespace

HT_IMPLEMENT_CLASS(THtSyntaxHighlight, TAbstractHighlightMeta, TObject)
HT_IMPLEMENT_CLASS(THtMarkdownHighlight, THtSyntaxHighlightClassOf<THtMarkdownHighlight>,
                   THtSyntaxHighlight)
HT_IMPLEMENT_CLASS(THtHTMLHighlight, THtSyntaxHighlightClassOf<THtHTMLHighlight>, THtSyntaxHighlight)

THtMarkdownHighlight::THtMarkdownHighlight(const String& ACode) : MD(new TMDParser(ACode)), Code(ACode) {}

THtMarkdownHighlight::~THtMarkdownHighlight() { delete MD; }

String THtMarkdownHighlight::Render() {
  MD->Render();
  return MD->OutStream->AsString();
}

THtHTMLHighlight::THtHTMLHighlight(const String& ACode)
    : HP(new THTMLTokenizer(ACode, false)),
      TagList(new THtObjectDictionary(256, true, KeyFieldOffset<&THtStringRec::Value>())),
      Code(ACode) {
  HP->TagList = TagList;
}

THtHTMLHighlight::~THtHTMLHighlight() {
  delete HP;
  delete TagList;
}

String THtHTMLHighlight::Convert(const String& ACode) { return THtHTMLHighlight(ACode).Render(); }

// Every character of the source is written once, escaped: the tokens'
// source text, and whatever lies between tokens (the blanks the tokenizer
// skips at the start and the end).
String THtHTMLHighlight::Render() {
  TFastString fs(1024);
  fs.Add(u"<pre>");
  const int size = static_cast<int>(Code.size());
  // The tokenizer advances as it is read: a second Render finds it at the
  // end and writes only the wrappers.
  int done = FRendered ? size : 0;
  FRendered = true;
  auto source = [&](int From, int To) {
    From = std::max(From, 0);
    To = std::min(To, size);
    if (To > From) fs.Add(HtmlEscape(Code.substr(static_cast<size_t>(From), static_cast<size_t>(To - From))));
  };
  THTMLTokenType prev = htUnknown;
  bool inTag = false;
  while (HP->NextToken(true)) {
    const THTMLToken& t = HP->Token;
    source(done, t.StartPos);
    switch (t.CType) {
      case htTagStart:
        inTag = true;
        source(t.StartPos, t.EndPos);
        break;
      case htTagEnd:
        inTag = false;
        source(t.StartPos, t.EndPos);
        break;
      case htIdent:
        if (prev == htTagStart || prev == htTagClose)
          fs.Add(u"<span color=\"maroon\"><b>").Add(HtmlEscape(t.Name)).Add(u"</b></span>");
        else if (prev == htEq)
          fs.Add(u"<span color=\"blue\">").Add(HtmlEscape(t.Name)).Add(u"</span>");
        else if (inTag)
          fs.Add(u"<b>").Add(HtmlEscape(t.Name)).Add(u"</b>");
        else
          fs.Add(HtmlEscape(t.Name));
        break;
      case htString:
        if (inTag) fs.Add(u"<span color=\"blue\">");
        source(t.StartPos, t.EndPos);
        if (inTag) fs.Add(u"</span>");
        break;
      case htComment:
        fs.Add(u"<span color=\"green\">");
        source(t.StartPos, t.EndPos);
        fs.Add(u"</span>");
        break;
      default:
        source(t.StartPos, t.EndPos);
        break;
    }
    done = std::max(done, t.EndPos);
    prev = t.CType;
  }
  source(done, size);
  fs.Add(u"</pre>");
  return fs.AsString();
}

}  // namespace ht
